// Where the program looks for its data, its plug-ins and plm.cfg: the build tree, an installed
// tree (moved or not, writable or not), and the user's XDG folders.
#include <QDir>
#include <QFile>
#include <QMap>

#include <filesystem>

#include "app/AppPaths.h"
#include "tests/app/MainFormFixture.h"

namespace {

struct Layout {
    const char* title;
    QString exe;                 // the executable's folder, under the temporary root
    QStringList folders;         // made under the root
    QMap<QString, QString> env;  // variables set; a value "@" is the temporary root
    bool writable;               // the executable's folder accepts new files
    QString dataDir;             // expected, relative to the root
    QStringList pluginDirs;
    QString configFile;          // empty: none kept
};

TEST(AppPathsRules, BuildTreeInstalledTreeAndXdgFolders) {
    const Layout layouts[] = {
        {"build tree: everything beside the executable, plm.cfg too",
         "build/", {"build/dat"}, {{"HOME", "@home"}}, true,
         "build/", {"build/plugin/", "home/.local/share/porumera/plugin/"}, "build/plm.cfg"},
        {"installed tree, read-only: data under share, plm.cfg in the XDG config folder",
         "usr/bin/", {"usr/share/porumera/dat"},
         {{"HOME", "@home"}, {"XDG_CONFIG_HOME", "@cfg"}, {"XDG_DATA_HOME", "@data"}}, false,
         "usr/share/porumera/", {"usr/share/porumera/plugin/", "data/porumera/plugin/"},
         "cfg/porumera/plm.cfg"},
        {"installed tree moved elsewhere and writable: still the XDG config folder",
         "opt/moved/bin/", {"opt/moved/share/porumera/dat"}, {{"HOME", "@home"}}, true,
         "opt/moved/share/porumera/", {"opt/moved/share/porumera/plugin/",
                                       "home/.local/share/porumera/plugin/"},
         "home/.config/porumera/plm.cfg"},
        {"installed and run as root, /usr/bin writable: never beside the executable",
         "usr/bin/", {"usr/share/porumera/dat"},
         {{"HOME", "@root"}, {"XDG_CONFIG_HOME", "@cfg"}}, true,
         "usr/share/porumera/", {"usr/share/porumera/plugin/", "root/.local/share/porumera/plugin/"},
         "cfg/porumera/plm.cfg"},
        {"portable copy on a read-only medium: the XDG config folder",
         "stick/", {"stick/dat"}, {{"HOME", "@home"}}, false,
         "stick/", {"stick/plugin/", "home/.local/share/porumera/plugin/"},
         "home/.config/porumera/plm.cfg"},
        {"portable copy, read-only, no home: beside the executable (its own folder)",
         "stick/", {"stick/dat"}, {}, false, "stick/", {"stick/plugin/"}, "stick/plm.cfg"},
        {"read-only, no XDG variables: the defaults under the home folder",
         "usr/bin/", {"usr/share/porumera/dat"}, {{"HOME", "@home"}}, false,
         "usr/share/porumera/", {"usr/share/porumera/plugin/", "home/.local/share/porumera/plugin/"},
         "home/.config/porumera/plm.cfg"},
        {"relative XDG paths are ignored",
         "usr/bin/", {"usr/share/porumera/dat"},
         {{"HOME", "@home"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "data"}}, false,
         "usr/share/porumera/", {"usr/share/porumera/plugin/", "home/.local/share/porumera/plugin/"},
         "home/.config/porumera/plm.cfg"},
        {"no data anywhere: the executable's folder, where start-up reports what is missing; "
         "no data beside it, so not a portable copy",
         "empty/", {}, {{"HOME", "@home"}}, true,
         "empty/", {"empty/plugin/", "home/.local/share/porumera/plugin/"},
         "home/.config/porumera/plm.cfg"},
        {"dat/ beside the executable wins over an installed tree",
         "x/bin/", {"x/bin/dat", "x/share/porumera/dat"}, {{"HOME", "@home"}}, true,
         "x/bin/", {"x/bin/plugin/", "home/.local/share/porumera/plugin/"}, "x/bin/plm.cfg"},
        {"installed, no home and no XDG folder: no user plug-ins and no plm.cfg at all",
         "usr/bin/", {"usr/share/porumera/dat"}, {}, true,
         "usr/share/porumera/", {"usr/share/porumera/plugin/"}, ""},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.title);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString root = tmp.path() + "/";
        for (const QString& f : l.folders) ASSERT_TRUE(QDir().mkpath(root + f));
        ASSERT_TRUE(QDir().mkpath(root + l.exe));
        const auto env = [&](const char* name) {
            const QString v = l.env.value(QString::fromLatin1(name));
            return v.startsWith('@') ? root + v.mid(1) : v;
        };
        QStringList askedWritable;
        const AppPaths paths = LocateAppPaths(root + l.exe, env, [&](const QString& dir) {
            askedWritable << dir;
            return l.writable;
        });
        EXPECT_EQ(paths.DataDir, root + l.dataDir);
        QStringList plugins;
        for (const QString& p : l.pluginDirs) plugins << root + p;
        EXPECT_EQ(paths.PluginDirs, plugins);
        EXPECT_EQ(paths.ConfigFile, l.configFile.isEmpty() ? QString() : root + l.configFile);
        // Writability is asked of the executable's folder, nothing else.
        for (const QString& asked : askedWritable) EXPECT_EQ(asked, root + l.exe);
    }
}

// The real start-up with the installed layout: data in one folder, a plug-in only in the
// user's folder, plm.cfg in an XDG folder that does not exist yet.
class InstalledStartUp : public MainFormFixture {
protected:
    void StartInstalled() {
        auto splash = std::make_unique<TFormAbout>();
        splash->SetSplashMode(true);
        main = std::make_unique<TMainForm>(paths, std::string(), prompts);
        tool = std::make_unique<TToolForm>(prompts, main.get());
        about = std::make_unique<TFormAbout>(main.get());
        main->SetWindows(tool.get(), about.get(), std::move(splash));
        main->FormShow();
    }
    void Stop() {
        main->close();
        TearDown();
    }

    AppPaths paths;
};

TEST_F(InstalledStartUp, UserPluginAndConfigInXdgFolders) {
    const QString user = appDir + "xdgdata/porumera/plugin/";
    ASSERT_TRUE(QDir().mkpath(user));
    // A plug-in made of copies of the built-in set 1's files.
    QFile::copy(appDir + "dat/b0.dat", user + "page.dat");
    for (int i = 1; i <= 6; ++i) {
        QFile::copy(appDir + QString("dat/b%1.dat").arg(i), user + QString("t%1.dat").arg(i));
    }
    QFile desc(user + "mine.plp");
    ASSERT_TRUE(desc.open(QIODevice::WriteOnly));
    desc.write("[PLMPLUGIN]\nD0=page\nD1=t1\nD2=t2\nD3=t3\nD4=t4\nD5=t5\nD6=t6\n");
    desc.close();
    paths.DataDir = appDir;
    paths.PluginDirs = {appDir + "plugin/", user};
    paths.ConfigFile = appDir + "xdgconfig/porumera/plm.cfg";

    StartInstalled();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main->Tools.SetCount, 3);
    EXPECT_EQ(tool->PageCount, 3);
    tool->move(64, 48);
    Stop();
    ASSERT_TRUE(QFile::exists(paths.ConfigFile));
    EXPECT_FALSE(QFile::exists(appDir + "plm.cfg"));

    // Read from there on the next start.
    StartInstalled();
    EXPECT_EQ(tool->pos(), QPoint(64, 48));
    Stop();
}

// Nowhere to keep the placement (an installed program without any home folder): the start
// uses the defaults and the exit writes nothing, beside the executable least of all.
TEST_F(InstalledStartUp, NoConfigFileStartsAtDefaultsAndWritesNothing) {
    paths.DataDir = appDir;
    paths.PluginDirs = {appDir + "plugin/"};
    paths.ConfigFile.clear();
    StartInstalled();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main->Tools.SetCount, 2);
    Stop();
    EXPECT_FALSE(QFile::exists(appDir + "plm.cfg"));
    EXPECT_EQ(QDir(appDir).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "a file was written into the program's folder";
}

}  // namespace
