// The main window driven through Qt events, as a user drives it: shortcuts, the wheel, the
// right button and dropped files.
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "platform/IniFile.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ShownToolTip.h"

namespace {

class WindowInput : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Start();
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void Wheel(int delta) {
        // A real wheel over the picture reaches the scroll area's viewport, since the drawing
        // control ignores it; a synthetic one does not propagate, so it goes there directly.
        QWidget* viewport = main->findChild<QScrollArea*>()->viewport();
        const QPointF at(100, 100);
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }
    // Opens a picture, then the user resizes the window. Window geometry settles
    // asynchronously, so each step waits for it.
    void OpenThenResize(const QString& picture, int w, int h) {
        main->OpenPicture(LocalPath(picture));
        SettleAt(main->Draw().size());
        main->resize(w, h);
        SettleAt(QSize(w, h));
    }
    void SettleAt(QSize size) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->size() == size; }, 5000))
            << main->width() << "x" << main->height();
        QApplication::processEvents();
    }
};

TEST_F(WindowInput, ShortcutsWorkWhileTheMenuIsClosed) {
    QTest::keyClick(main.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(main->wheelOpacityAction->isChecked());
    EXPECT_TRUE(main->Canvas().WheelSetsOpacity());
    QTest::keyClick(main.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(main->wheelSizeAction->isChecked());
    EXPECT_FALSE(main->Canvas().WheelSetsOpacity());

    main->OpenPicture(LocalPath(WritePicture("pic.bmp", 120, 90)));
    Stroke(40, 40);
    ASSERT_TRUE(main->undoAction->isEnabled());
    QTest::keyClick(main.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(main->undoAction->isEnabled());
    EXPECT_TRUE(main->redoAction->isEnabled());
    QTest::keyClick(main.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(main->undoAction->isEnabled());
    EXPECT_FALSE(main->redoAction->isEnabled());
}

TEST_F(WindowInput, WheelStepsTheSizeOrTheOpacityPerWholeNotch) {
    ASSERT_EQ(tool->GetBrushSize(), 99);
    Wheel(120);  // +3 → 102, quantised by the slider to 101
    EXPECT_EQ(tool->GetBrushSize(), 101);
    EXPECT_EQ(main->Canvas().BrushSize(), 101);
    Wheel(60);  // half a notch: nothing yet
    EXPECT_EQ(tool->GetBrushSize(), 101);
    Wheel(60);  // completes it
    EXPECT_EQ(tool->GetBrushSize(), 104);
    Wheel(-120);
    EXPECT_EQ(tool->GetBrushSize(), 102);

    main->wheelOpacityAction->trigger();
    Wheel(-120);  // 255 − 2 = 253 → position 119 → 252
    EXPECT_EQ(tool->GetOpacity(), 252);
    Wheel(120);
    EXPECT_EQ(tool->GetOpacity(), 255);
}

// The value the wheel set, beside the pointer, as it changes.
TEST_F(WindowInput, WheelShowsTheValueItSetBesideThePointer) {
    const QPoint pointer = main->findChild<QScrollArea*>()->viewport()->mapToGlobal(QPoint(100, 100));
    Wheel(120);
    QWidget* tip = testsupport::ShownToolTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("大きさ 101"));
    EXPECT_TRUE(testsupport::BesidePointer(tip, pointer)) << tip->x() << "," << tip->y();
    Wheel(-120);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("大きさ 99"));

    main->wheelOpacityAction->trigger();
    Wheel(-120);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("不透明度 252"));
    // It goes once the wheel has rested a moment.
    EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::ShownToolTip() == nullptr; }, 5000));
}

TEST_F(WindowInput, WheelNeverScrollsThePicture) {
    OpenThenResize(WritePicture("big.bmp", 700, 500), 300, 200);
    auto* scroll = main->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible())
        << main->width() << "x" << main->height() << " viewport " << scroll->viewport()->width()
        << " draw " << main->Draw().width() << "x" << main->Draw().height()
        << " max " << scroll->verticalScrollBar()->maximum();
    Wheel(-360);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// A wheel turned over a widget as the window system delivers it (to the widget under the
// pointer).
void WheelOver(QWidget* w, int delta) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST_F(WindowInput, WheelOverTheScrollBarsChangesTheSizeOrOpacity) {
    OpenThenResize(WritePicture("big.bmp", 700, 500), 300, 200);
    auto* scroll = main->findChild<QScrollArea*>();
    QScrollBar* across = scroll->horizontalScrollBar();
    QScrollBar* down = scroll->verticalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());
    ASSERT_EQ(tool->GetBrushSize(), 99);
    WheelOver(across, 120);  // +3, quantised by the slider
    EXPECT_EQ(tool->GetBrushSize(), 101);
    WheelOver(down, 120);
    EXPECT_EQ(tool->GetBrushSize(), 104);
    WheelOver(down, -120);
    EXPECT_EQ(tool->GetBrushSize(), 102);
    WheelOver(across, -240);
    EXPECT_EQ(across->value(), 0);
    EXPECT_EQ(down->value(), 0);
    main->wheelOpacityAction->trigger();
    WheelOver(scroll->verticalScrollBar(), -120);
    EXPECT_EQ(tool->GetOpacity(), 252);  // 255 − 2 = 253, quantised by the slider
}

// The wheel goes to the window with the focus: over the palette while the main window has the
// focus, it changes the size; once the palette has it, the palette's own (nothing).
TEST_F(WindowInput, WheelOverThePaletteWhileTheMainWindowHasTheFocus) {
    tool->show();
    ASSERT_TRUE(main->isActiveWindow());
    ASSERT_EQ(tool->GetBrushSize(), 99);
    WheelOver(tool.get(), 120);
    EXPECT_EQ(tool->GetBrushSize(), 101);
    EXPECT_EQ(main->Canvas().BrushSize(), 101);

    QApplication::setActiveWindow(tool.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == tool.get(); }));
    WheelOver(tool.get(), 120);
    EXPECT_EQ(tool->GetBrushSize(), 101);
}

// Below the 480×320 that the placement file enforces at start, the client area still takes
// the picture's size.
TEST_F(WindowInput, ClientAreaTakesTinyPictureSizes) {
    for (const QSize size : {QSize(10, 10), QSize(200, 10), QSize(10, 200), QSize(1, 1)}) {
        main->OpenPicture(LocalPath(WritePicture("tiny.bmp", size.width(), size.height())));
        SettleAt(size);
        EXPECT_EQ(main->size(), size);
        EXPECT_EQ(main->Draw().size(), size);
    }
}

// A picture larger than the screen: the window is as large as the screen's available area
// allows and stays inside it; the scroll bars show the rest; the placement file keeps the
// client size as it is.
TEST_F(WindowInput, PictureLargerThanTheScreen) {
    const QRect avail = main->screen()->availableGeometry();
    main->move(avail.left() + 40, avail.top() + 30);
    const QSize frameExtra = main->frameGeometry().size() - main->size();
    const QSize expected = avail.size() - frameExtra;
    main->OpenPicture(LocalPath(WritePicture("huge.bmp", avail.width() + 200, avail.height() + 100)));
    SettleAt(expected);
    EXPECT_TRUE(avail.contains(main->frameGeometry()))
        << main->frameGeometry().x() << "," << main->frameGeometry().y();
    EXPECT_EQ(main->Draw().size(), QSize(avail.width() + 200, avail.height() + 100));
    auto* scroll = main->findChild<QScrollArea*>();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());

    about.reset();
    tool.reset();
    main.reset();
    const plm::IniFile cfg = plm::IniFile::Load((appDir + "plm.cfg").toStdString());
    EXPECT_EQ(cfg.ReadInteger("MainWindow", "W", 0), expected.width());
    EXPECT_EQ(cfg.ReadInteger("MainWindow", "H", 0), expected.height());
}

TEST_F(WindowInput, RightButtonOnThePictureOpensTheMenuAndStartsNothing) {
    tool->Page = 1;
    tool->SelectTool(6);
    QTest::mouseClick(&main->Draw(), Qt::RightButton, {}, QPoint(60, 60));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(60, 60),
                                main->Draw().mapToGlobal(QPoint(60, 60)));
    QApplication::sendEvent(&main->Draw(), &menuEvent);
    EXPECT_TRUE(main->PopupMenu->isVisible());
    main->PopupMenu->hide();
    EXPECT_FALSE(main->Modified());
    EXPECT_FALSE(main->Canvas().StrokeRunning());
}

TEST_F(WindowInput, DroppedFileOpens) {
    const QString picture = WritePicture("dropped.bmp", 160, 120);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(picture)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &drop);
    EXPECT_EQ(main->FileName, LocalPath(picture));
    EXPECT_EQ(main->Draw().size(), QSize(160, 120));
}

TEST_F(WindowInput, ExitClosesTheMainWindow) {
    main->exitAction->trigger();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(WindowInput, RestOfTheClientAreaShowsTheButtonFace) {
    OpenThenResize(WritePicture("tiny.bmp", 100, 80), 400, 300);
    const QImage shot = main->grab().toImage();
    const QColor face = main->palette().color(QPalette::Button);
    EXPECT_EQ(shot.pixelColor(300, 200), face);
    EXPECT_EQ(shot.pixelColor(50, 200), face);
    // The picture itself at (0,0).
    EXPECT_EQ(shot.pixel(5, 7) & 0xFFFFFFu, 0x102030u + 5 + 256 * 7);
}

}  // namespace
