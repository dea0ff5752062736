#include "app/AppPaths.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifndef PORUMERA_DATA_FROM_BIN
// The installed data folder relative to the installed executable's folder; the build sets it
// from GNUInstallDirs.
#define PORUMERA_DATA_FROM_BIN "../share/porumera"
#endif

namespace {

std::filesystem::path Local(const QString& path) { return QFile::encodeName(path).constData(); }

bool IsFolder(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_directory(Local(path), ec);
}

// Whether dir holds the data folder "dat", whatever the case of its name (the data files
// themselves are found so too).
bool HasDataFolder(const QString& dir) {
    if (IsFolder(dir + QStringLiteral("dat"))) return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Local(dir), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (QString::fromLatin1(it->path().filename().c_str())
                    .compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0 &&
            it->is_directory(ec))
            return true;
    }
    return false;
}

QString WithSlash(QString dir) {
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else the default under the home folder; empty when neither is known.
QString XdgFolder(const EnvLookup& env, const char* variable, const char* homeDefault) {
    const QString value = env(variable);
    if (value.startsWith(QLatin1Char('/'))) return WithSlash(value);
    const QString home = env("HOME");
    if (home.startsWith(QLatin1Char('/'))) return WithSlash(home) + QLatin1String(homeDefault);
    return {};
}

}  // namespace

AppPaths AppPaths::InOneFolder(const QString& dir) {
    return AppPaths{dir, {dir + QStringLiteral("plugin/")}, dir + QStringLiteral("plm.cfg")};
}

AppPaths LocateAppPaths(const QString& exeDir, const EnvLookup& env,
                        const std::function<bool(const QString& dir)>& writable) {
    AppPaths paths;
    const QString installed =
        WithSlash(QDir::cleanPath(exeDir + QStringLiteral(PORUMERA_DATA_FROM_BIN)));
    if (HasDataFolder(exeDir)) {
        paths.DataDir = exeDir;
    } else if (HasDataFolder(installed)) {
        paths.DataDir = installed;
    } else {
        paths.DataDir = exeDir;
    }

    paths.PluginDirs << paths.DataDir + QStringLiteral("plugin/");
    const QString dataHome = XdgFolder(env, "XDG_DATA_HOME", ".local/share/");
    if (!dataHome.isEmpty()) {
        const QString user = dataHome + QStringLiteral("porumera/plugin/");
        if (QDir::cleanPath(user) != QDir::cleanPath(paths.PluginDirs.front())) {
            paths.PluginDirs << user;
        }
    }

    // Only a tree with its data beside the executable keeps plm.cfg there: an installed
    // program's folder is the system's (/usr/bin), writable or not, and the package manager
    // would leave a file written there behind.
    const bool portable = paths.DataDir == exeDir && HasDataFolder(exeDir);
    const QString configHome = XdgFolder(env, "XDG_CONFIG_HOME", ".config/");
    if (portable && (writable(exeDir) || configHome.isEmpty())) {
        paths.ConfigFile = exeDir + QStringLiteral("plm.cfg");
    } else if (!configHome.isEmpty()) {
        paths.ConfigFile = configHome + QStringLiteral("porumera/plm.cfg");
    }
    return paths;
}

AppPaths LocateAppPaths() {
    return LocateAppPaths(
        ExecutableDir(),
        [](const char* name) {
            QString value = QFile::decodeName(std::getenv(name));
            // Without HOME (a service, sudo -i with a cleared environment) the account's own
            // home folder still holds the user's settings.
            if (value.isEmpty() && std::string_view(name) == "HOME") {
                if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
                    value = QFile::decodeName(pw->pw_dir);
            }
            return value;
        },
        // access() answers for this process: permissions, and a read-only file system.
        [](const QString& dir) { return ::access(QFile::encodeName(dir).constData(), W_OK) == 0; });
}

QString ExecutableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return QStringLiteral("./");
    return QFile::decodeName(exe.parent_path().string().c_str()) + QLatin1Char('/');
}

bool MakeParentFolder(const QString& path) {
    std::error_code ec;
    const std::filesystem::path parent = Local(path).parent_path();
    if (parent.empty()) return true;
    std::filesystem::create_directories(parent, ec);
    return !ec;
}
