// Program entry: the splash first, then the main window, the palette and the about box, then
// the message loop. "--check-plugins [folder]" checks plug-in descriptions without a window.
#include <QFile>
#include <QStringList>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "about/TFormAbout.h"
#include "app/AppPaths.h"
#include "app/PorumeraApplication.h"
#include "app/TMainForm.h"
#include "palette/TToolForm.h"
#include "toolsets/PluginCheck.h"

int main(int argc, char** argv) {
    const AppPaths paths = LocateAppPaths();
    if (argc >= 2 && std::string(argv[1]) == "--check-plugins") {
        // No window, and so no display, needed. Without a folder: the folders start-up reads,
        // the user's own one being optional.
        std::vector<PluginFolder> folders;
        if (argc >= 3) {
            folders.push_back({argv[2], false});
        } else {
            for (qsizetype i = 0; i < paths.PluginDirs.size(); ++i) {
                folders.push_back({QFile::encodeName(paths.PluginDirs[i]).toStdString(), i > 0});
            }
        }
        return RunPluginCheck(folders, std::cout);
    }

    PorumeraApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("porumera"));
    QApplication::setApplicationDisplayName(QString());
    InstallJapaneseUi(app);
    plm::QtPrompts prompts;
    app.SetPrompts(&prompts);

    // The splash is painted before anything is loaded.
    auto splash = std::make_unique<TFormAbout>();
    splash->SetSplashMode(true);
    splash->show();
    QCoreApplication::processEvents();

    const QStringList args = QCoreApplication::arguments();
    const QString fileName = args.size() >= 2 ? args[1] : QString();
    auto mainForm = std::make_unique<TMainForm>(paths, fileName, prompts);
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
