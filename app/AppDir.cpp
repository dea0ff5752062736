/*
 * Takes the folder of the /proc/self/exe link's target, or "./" when the link cannot be read.
 */
#include "app/AppDir.h"

#include <QFile>

#include <filesystem>
#include <system_error>

QString ExecutableDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return QStringLiteral("./");
    return QFile::decodeName(exe.parent_path().string().c_str()) + QLatin1Char('/');
}
