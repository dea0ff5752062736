/*
 * Picks the Qt platform plug-in from environment variables before the application starts, and
 * afterwards judges by the plug-in actually running.
 */
#include "app/WindowSystem.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>

#include <cstdlib>

QString PreferredPlatform(const EnvLookup& env) {
    if (!env("QT_QPA_PLATFORM").isEmpty()) return {};
    const bool wayland = !env("WAYLAND_DISPLAY").isEmpty() ||
                         env("XDG_SESSION_TYPE").compare(QLatin1String("wayland"),
                                                         Qt::CaseInsensitive) == 0;
    // WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives xcb; with DISPLAY empty, Qt chooses.
    if (wayland && !env("DISPLAY").isEmpty()) return QStringLiteral("xcb");
    return {};
}

void ChooseWindowSystem() {
    // getenv's null for an unset variable becomes an empty string, so unset and empty count alike.
    const QString platform =
        PreferredPlatform([](const char* name) { return QFile::decodeName(std::getenv(name)); });
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform.toLatin1());
}

bool WindowPositionsKnown() {
    // The prefix test also covers variants such as wayland-egl.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
