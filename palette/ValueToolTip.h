#pragma once
// A value shown beside the pointer while the user changes it (a slider dragged, the wheel
// turned). Qt hides any tooltip when a window is activated, as a press on the palette or the
// wheel over an inactive window does; this one is shown again then, until it is hidden or its
// time is up.
#include <QPoint>
#include <QString>

class QWidget;

// Shows text at globalPos for widget w, for displayMs milliseconds (-1: until hidden or the
// pointer leaves w).
void ShowValueToolTip(QPoint globalPos, const QString& text, QWidget* w, int displayMs = -1);
// Hides it now.
void HideValueToolTip();
