// The about box and its splash mode: parts, places, visibility, placement and the OK button.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "about/THTLabel.h"
#include "about/TFormAbout.h"

namespace {

TEST(FormAbout, WindowAndParts) {
    TFormAbout box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.size(), QSize(496, 250));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());

    EXPECT_EQ(box.Image->geometry(), QRect(0, 0, 496, 250));
    EXPECT_EQ(box.Image2->geometry(), QRect(0, 0, 496, 250));
    EXPECT_EQ(box.HTLabel->geometry(), QRect(288, 152, 192, 12));
    EXPECT_EQ(box.HTLabel->text(), QString::fromUtf8(kWebAddress));
    EXPECT_TRUE(box.HTLabel->font().underline());
    EXPECT_EQ(box.HTLabel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(box.LabelMessage->pos(), QPoint(212, 216));
    EXPECT_GE(box.LabelMessage->width(), 29);
    EXPECT_GE(box.LabelMessage->height(), 16);
    EXPECT_TRUE(box.LabelMessage->text().isEmpty());
    EXPECT_EQ(box.LabelMessage->font().pixelSize(), 16);
    EXPECT_EQ(box.LabelMessage->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(box.LabelMessage->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(box.Button->geometry(), QRect(416, 208, 64, 25));
    EXPECT_EQ(box.Button->text(), QStringLiteral("OK"));
}

// Each mode shows its own picture, read when first shown (as the splash or as the about box),
// and when the mode changes while the box stands; compared with Qt's own reading of the
// bitmaps compiled into the program.
TEST(FormAbout, EachModeShowsItsPicture) {
    const auto rgb = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB888);
    };
    const QImage splash = rgb(QImage(QStringLiteral(":/art/splash.bmp"), "BMP"));
    const QImage about = rgb(QImage(QStringLiteral(":/art/about.bmp"), "BMP"));
    ASSERT_EQ(splash.size(), QSize(496, 250));
    ASSERT_EQ(about.size(), QSize(496, 250));
    ASSERT_NE(splash, about);
    for (const bool splashFirst : {true, false}) {
        SCOPED_TRACE(splashFirst ? "splash first" : "about box first");
        TFormAbout box;
        box.SetSplashMode(splashFirst);
        box.show();
        // As a screen shows it: the top byte of the pixels drawn is not looked at.
        const auto shown = [&](ArtImage* image) {
            QImage drawn = image->grab().toImage();
            drawn.reinterpretAsFormat(QImage::Format_RGB32);
            return rgb(drawn);
        };
        EXPECT_EQ(shown(splashFirst ? box.Image : box.Image2), splashFirst ? splash : about);
        box.SetSplashMode(!splashFirst);
        EXPECT_EQ(shown(splashFirst ? box.Image2 : box.Image), splashFirst ? about : splash);
    }
}

TEST(FormAbout, SplashAndAboutModes) {
    TFormAbout box;
    box.show();
    const auto visible = [&] {
        return std::vector<bool>{box.Image->isVisible(), box.Image2->isVisible(),
                                 box.HTLabel->isVisible(), box.LabelMessage->isVisible(),
                                 box.Button->isVisible()};
    };
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, true, true, true}));
    box.SetSplashMode(true);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false, true, false}));
    box.SetSplashMode(false);
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, true, true, true}));
}

TEST(FormAbout, MessageGrowsToTheRightFromItsPlace) {
    TFormAbout box;
    box.SetMessage(QStringLiteral("プラグイン読み込み中 -\\sample.plp"));
    EXPECT_EQ(box.LabelMessage->pos(), QPoint(212, 216));
    EXPECT_GE(box.LabelMessage->width(), box.LabelMessage->sizeHint().width());
    EXPECT_GT(box.LabelMessage->width(), 29);
    box.SetMessage(QString());
    EXPECT_EQ(box.LabelMessage->pos(), QPoint(212, 216));
    EXPECT_EQ(box.LabelMessage->width(), 29);
}

TEST(FormAbout, CentredOnItsParentOrTheScreen) {
    QWidget mainWindow;
    mainWindow.setGeometry(100, 80, 800, 600);
    mainWindow.show();
    TFormAbout box(&mainWindow);
    box.show();
    const QRect main = mainWindow.frameGeometry();
    EXPECT_EQ(box.pos(), QPoint(main.left() + (main.width() - 496) / 2,
                                main.top() + (main.height() - 250) / 2));
    box.close();

    TFormAbout splash;
    splash.show();
    const QRect screen = splash.screen()->geometry();
    EXPECT_EQ(splash.pos(), QPoint(screen.left() + (screen.width() - 496) / 2,
                                   screen.top() + (screen.height() - 250) / 2));
}

// A main window at a corner of the screen: centred on it the box would stand partly off the
// screen, so it stands at the screen's edge instead.
TEST(FormAbout, KeptInsideTheScreenAndWhereItFirstStood) {
    QWidget probe;
    const QRect avail = probe.screen()->availableGeometry();
    struct Case {
        const char* title;
        QRect main;
        QPoint expected;
    };
    const Case cases[] = {
        {"top left", QRect(avail.left(), avail.top(), 228, 150), avail.topLeft()},
        {"bottom right", QRect(avail.right() + 1 - 100, avail.bottom() + 1 - 50, 100, 50),
         QPoint(avail.right() + 1 - 496, avail.bottom() + 1 - 250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget mainWindow;
        mainWindow.setGeometry(c.main);
        mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
        TFormAbout box(&mainWindow);
        box.show();
        EXPECT_EQ(box.pos(), c.expected);
        box.close();

        // Shown again after the main window moved: it stays where it was.
        mainWindow.move(avail.left() + 150, avail.top() + 120);
        box.show();
        EXPECT_EQ(box.pos(), c.expected);
        box.close();
    }
}

TEST(FormAbout, OkClosesTheBox) {
    TFormAbout box;
    box.show();
    ASSERT_TRUE(box.isVisible());
    QTest::mouseClick(box.Button, Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
