#pragma once
// What a window shows between being mapped and its first paint. On X11 Qt creates its windows
// without a background, so until the program has painted one, the screen keeps whatever was
// there before (a compositor shows black). Given a colour, the X server fills the window with
// it the moment it is mapped or exposed, before any paint.
#include <QRgb>

class QWidget;

// Sets the colour of window's native window (created here if need be). Nothing on window
// systems other than X11, where a window is shown only once painted.
void SetUnpaintedColour(QWidget& window, QRgb colour);
