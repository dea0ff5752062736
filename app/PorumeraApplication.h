#pragma once
#include <QApplication>

#include "app/Language.h"

namespace plm {
class Prompts;
}

// The application object. Exceptions never cross Qt's event loop: any that escapes an event
// handler is caught here and shown as the general error report (a message box with its text).
class PorumeraApplication : public QApplication {
public:
    PorumeraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Where the general error report goes; the real message boxes unless a test sets it.
    void SetPrompts(plm::Prompts* prompts) { prompts_ = prompts; }

private:
    plm::Prompts* prompts_ = nullptr;
};

// The interface's language (see Language.h) and the window font "ＭＳ Ｐゴシック" at 12
// pixels, falling back to an installed Japanese Gothic.
void InstallUi(QApplication& app, UiLanguage language);

// Who the program is to the desktop: every window's icon is the program's (_NET_WM_ICON on
// X11), and on Wayland the app id is the desktop entry's name, which names the icon there.
void SetProgramIdentity();
QIcon ProgramIcon();

// The application title, also the main window's caption before " - " and the file name.
QString ApplicationTitle();

// Shows the general error report for an exception that escaped a handler.
void ReportGeneralError(plm::Prompts& prompts, const char* what);
