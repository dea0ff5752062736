// Who the program is to the desktop: the app id a Wayland compositor reads names the installed
// desktop entry, and every window's icon is the program's icon at the sizes a desktop shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "app/PorumeraApplication.h"

namespace {

TEST(Identity, AppIdNamesTheDesktopEntryAndEveryWindowHasTheIcon) {
    SetProgramIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.example.porumera");
    QFile entry(QStringLiteral(PORUMERA_BUILD_DIR "/desktop/org.example.porumera.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("\nIcon=org.example.porumera\n"));

    QWidget window;
    const QIcon icon = window.windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_EQ(sizes.size(), 5);
    for (const int size : {16, 32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(sizes.contains(QSize(size, size)));
        const QString installed =
            QStringLiteral(PORUMERA_BUILD_DIR "/data/icons/%1x%1/apps/org.example.porumera.png")
                .arg(size);
        EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32),
                  QImage(installed).convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace
