#pragma once
// Where the program's files are: the one place that knows the build tree, an installed tree
// and the user's XDG folders. Nothing else builds such a path.
//
//   build tree, portable copy   <exe folder>/porumera, dat/, plugin/ beside it
//   installed (GNUInstallDirs)  <prefix>/bin/porumera, <prefix>/share/porumera/{dat,plugin}/
//
// Both are found relative to the executable, so an installed tree can be moved as a whole.
// plm.cfg sits beside the executable only in a build tree or a portable copy (dat/ beside the
// executable) whose folder is writable; otherwise, and always for an installed tree, in
// $XDG_CONFIG_HOME/porumera/. With no home folder known at all an installed program keeps no
// plm.cfg (ConfigFile empty: nothing read, nothing written). Plug-ins are read from the
// program's own plug-in folder, then from $XDG_DATA_HOME/porumera/plugin/.
#include <QString>
#include <QStringList>

#include <functional>

struct AppPaths {
    QString DataDir;         // holds dat/ (and the program's plugin/); ends in '/'
    QStringList PluginDirs;  // in scan order, each ending in '/'
    QString ConfigFile;      // plm.cfg; empty when there is nowhere to keep it

    // Everything in one folder (which ends in '/'): data, one plug-in folder, plm.cfg. The
    // layout of the build tree; tests start the program this way.
    static AppPaths InOneFolder(const QString& dir);
};

// The environment as the rules read it: a variable's value, empty when it is unset.
using EnvLookup = std::function<QString(const char* name)>;

// The rules above for an executable in exeDir (ends in '/'). writable(dir) says whether a
// file may be created in dir. A data folder that is found nowhere is taken as exeDir, so the
// start-up reports the missing files there.
AppPaths LocateAppPaths(const QString& exeDir, const EnvLookup& env,
                        const std::function<bool(const QString& dir)>& writable);
// The same for this process: its executable, its environment, the file system.
AppPaths LocateAppPaths();

// The executable's folder with a trailing '/', resolved from /proc/self/exe so that a symlink
// to the executable still finds the data beside the real one. Needs no application object.
QString ExecutableDir();

// Creates the folder that will hold path if it is missing (the XDG folder on a first run).
// False when it cannot be made; the caller's write then fails as writes do.
bool MakeParentFolder(const QString& path);
