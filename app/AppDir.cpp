#include "app/AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ExecutableDir() {
    // /proc/self/exe resolves symlinks, so a link to the executable finds the real dat/.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString target = exe.symLinkTarget();
    if (target.isEmpty()) target = QCoreApplication::applicationFilePath();
    return QFileInfo(target).absolutePath() + QLatin1Char('/');
}
