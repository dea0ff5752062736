// Program entry: the command line first (--help, --version, --check-plugins and --make-plugin
// need no display), then the splash, the main window, the palette and the about box, then the
// message loop.
#include <QFile>
#include <QGuiApplication>

#include <malloc.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "about/TFormAbout.h"
#include "app/AppPaths.h"
#include "app/CommandLine.h"
#include "app/Language.h"
#include "app/PorumeraApplication.h"
#include "app/TMainForm.h"
#include "app/WindowSystem.h"
#include "palette/TToolForm.h"
#include "pluginmaker/PluginMaker.h"
#include "toolsets/PluginCheck.h"

int main(int argc, char** argv) {
    // Large buffers (pictures, tool sheets) get their own mappings and go back to the system
    // when freed, so resident memory follows what is held: glibc would otherwise raise this
    // threshold after the first large free and keep later ones in its heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Everything up to the application object works without a display.
    const CommandLine cl = ParseCommandLine(argc, argv);
    const UiLanguage language = ChooseUiLanguage(ProcessLocaleEnvironment());
    // What prints without a display speaks the interface's language too: an application
    // object without a window system holds the translator.
    std::optional<QCoreApplication> terminal;
    if (cl.What != CommandLine::Action::Run && cl.What != CommandLine::Action::MakePlugin) {
        terminal.emplace(argc, argv);
        InstallUiLanguage(*terminal, language);
    }
    switch (cl.What) {
        case CommandLine::Action::Help:
            std::cout << UsageText();
            return 0;
        case CommandLine::Action::Version:
            std::cout << VersionText();
            return 0;
        case CommandLine::Action::BadOption:
            std::cerr << BadOptionText(cl.BadOption);
            return 2;
        case CommandLine::Action::CheckPlugins:
        case CommandLine::Action::MakePlugin:
        case CommandLine::Action::Run:
            break;
    }
    const AppPaths paths = LocateAppPaths();
    // The plug-in folders start-up reads, in its order; the user's own one (the last) may be
    // absent.
    std::vector<PluginFolder> startupFolders;
    for (qsizetype i = 0; i < paths.PluginDirs.size(); ++i) {
        startupFolders.push_back({QFile::encodeName(paths.PluginDirs[i]).toStdString(), i > 0});
    }
    if (cl.What == CommandLine::Action::CheckPlugins) {
        // Without a folder: the folders start-up reads, the user's own one being optional.
        if (cl.PluginFolder) {
            return RunPluginCheck(std::vector<PluginFolder>{{*cl.PluginFolder, false}}, std::cout);
        }
        return RunPluginCheck(startupFolders, std::cout);
    }
    if (cl.What == CommandLine::Action::MakePlugin) {
        // Fonts and image scaling need a GUI application, but no window and no display: the
        // title is drawn into a bitmap.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QuietQtMessages quiet;  // from the application's start on
        QGuiApplication app(argc, argv);
        InstallUiLanguage(app, language);
        return RunPluginMaker(cl.MakerArgs, startupFolders, std::cout, std::cerr);
    }

    ChooseWindowSystem();
    PorumeraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("porumera"));
    QApplication::setApplicationDisplayName(QString());
    SetProgramIdentity();
    InstallUi(app, language);
    plm::QtPrompts prompts;
    app.SetPrompts(&prompts);

    // The splash is painted before anything is loaded.
    auto splash = std::make_unique<TFormAbout>();
    splash->SetSplashMode(true);
    splash->show();
    QCoreApplication::processEvents();

    auto mainForm = std::make_unique<TMainForm>(paths, cl.Picture, prompts);
    prompts.SetMainWindow(mainForm.get());
    auto toolForm = std::make_unique<TToolForm>(prompts, mainForm.get());
    toolForm->TrackImageList = ResourceBitmap(QStringLiteral(":/art/thumb.bmp"));
    auto formAbout = std::make_unique<TFormAbout>(mainForm.get());
    mainForm->SetWindows(toolForm.get(), formAbout.get(), std::move(splash));
    mainForm->show();

    const int code = QCoreApplication::exec();
    // Destroyed in the reverse order of creation; the palette's place was taken at close.
    formAbout.reset();
    toolForm.reset();
    mainForm.reset();
    return code;
}
