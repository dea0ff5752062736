#pragma once
// Which of Qt's window-system plug-ins the program runs on. The palette's placement and its
// drag need global window positions, which a Wayland client neither knows nor sets; through
// XWayland it has them. So on a Wayland session with QT_QPA_PLATFORM unset, X is chosen when
// an X server (XWayland) is at hand. QT_QPA_PLATFORM or -platform, when given, decide.
#include <QString>

#include "app/AppPaths.h"

// The plug-in to ask Qt for ("xcb"), or empty to leave the choice to Qt.
QString PreferredPlatform(const EnvLookup& env);

// Sets QT_QPA_PLATFORM for this process as PreferredPlatform says; before the application
// object exists.
void ChooseWindowSystem();

// True on a window system where windows learn and set their own global positions (X11, the
// offscreen one); false natively on Wayland.
bool WindowPositionsKnown();
