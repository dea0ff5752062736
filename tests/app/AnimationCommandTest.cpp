// Saving the picture as an animation from the main window: the filter decides the format, the
// file's frame 0 is the picture on screen and the animated stroke moves in the others, the
// save is an export (caption, file name, undo and Modified stay), a long save shows its
// progress and can be cancelled while the window goes on.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>

#include "canvas/DrawToolFrame.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/AnimationDecode.h"

namespace {

class AnimationCommand : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Start(WritePicture("first.bmp", 160, 120, 0x101010));
        ASSERT_TRUE(prompts.shown.empty());
    }
    // Tool 0 (animated) held until it finishes at its last frame, at (x, y).
    void AnimatedStroke(int x, int y) {
        tool->Page = 0;
        if (tool->PrimaryTool != 0) tool->SelectTool(0);
        PaintCanvas& c = main->Canvas();
        c.DXDrawMouseDown(Qt::LeftButton, {}, x, y);
        for (int k = 0; k < 9 && c.StrokeRunning(); ++k) c.DXTimerTimer();
        ASSERT_FALSE(c.StrokeRunning());
    }
    testsupport::DecodedAnimation Decode(const QString& file) {
        const std::string out = (appDir + "decoded").toStdString();
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        return testsupport::DecodeWithPil(file.toStdString(), out);
    }
};

TEST_F(AnimationCommand, FilterDecidesTheFormatAndTheSaveIsAnExport) {
    Stroke(40, 40);
    const plm::Surface withOne = main->Canvas().CurrentPicture();
    AnimatedStroke(100, 70);
    Stroke(120, 30);
    main->Canvas().mUndoClick();  // the last single stamp undone
    const plm::Surface shown = main->Canvas().CurrentPicture();
    const QString title = main->windowTitle();
    const std::string fileName = main->FileName;

    struct Case {
        const char* typed;
        int filter;
        const char* written;
        const char* format;
    };
    for (const Case& c : {Case{"clip.png", 5, "clip.png.webp", "WEBP"},
                          Case{"clip.gif", 6, "clip.gif.png", "PNG"},
                          Case{"clip", 7, "clip.gif", "GIF"}}) {
        SCOPED_TRACE(c.written);
        prompts.dialogs = {Choose(appDir + c.typed, c.filter)};
        ClickSaveButton();
        EXPECT_TRUE(prompts.shown.empty());
        const testsupport::DecodedAnimation d = Decode(appDir + c.written);
        EXPECT_EQ(d.format, c.format);
        ASSERT_EQ(d.frames.size(), 8u);
        // The animated stamp ended at frame 7 of variant 0: frame f shows its frame f − 1.
        plm::Surface want = withOne;
        const int half = tool->GetBrushSize();
        DrawToolFrame(main->Tools, 0, (7 + 3) % 8, want, {100 - half, 70 - half, 100 + half, 70 + half},
                      tool->GetOpacity());
        if (std::string(c.format) == "GIF") {
            EXPECT_EQ(testsupport::OffPalettePixels(d.frames[0], shown, d.palette), 0);
            EXPECT_EQ(testsupport::OffPalettePixels(d.frames[3], want, d.palette), 0);
        } else {
            EXPECT_EQ(d.frames[0], shown);
            EXPECT_EQ(d.frames[3], want);
        }
        // An export: the picture is still the one opened, with its strokes unsaved.
        EXPECT_TRUE(main->Modified());
        EXPECT_EQ(main->windowTitle(), title);
        EXPECT_EQ(main->FileName, fileName);
        EXPECT_TRUE(main->redoAction->isEnabled());
        EXPECT_EQ(main->Canvas().CurrentPicture(), shown);
    }
}

TEST_F(AnimationCommand, SavedAtTheQuestionTheOpenGoesOn) {
    AnimatedStroke(60, 60);
    const QString second = WritePicture("second.bmp", 80, 60, 0x204060);
    prompts.answers = {plm::Answer::Yes};
    prompts.dialogs = {Choose(appDir + "asked", 6)};
    main->OpenPicture(LocalPath(second));
    EXPECT_TRUE(std::filesystem::exists((appDir + "asked.png").toStdString()));
    EXPECT_EQ(main->FileName, LocalPath(second));
    EXPECT_FALSE(main->Modified());
}

TEST_F(AnimationCommand, ALongSaveShowsItsProgressAndCancelWritesNothing) {
    AnimatedStroke(60, 60);
    main->AnimationProgressDelayMs = 0;
    std::atomic<bool> release{false};
    // The save is held at its first step until the test has seen the dialog (or, should it
    // never come, a while, so that the failure shows rather than a hang).
    main->AnimationStepHook = [&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    };
    QString label;
    bool modal = false;
    int polls = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++polls;  // the event loop runs while the file is made
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible()) return;
        label = progress->labelText();
        modal = progress->windowModality() == Qt::ApplicationModal;
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
        cancel->click();
        release = true;
        watch.stop();
    });
    watch.start(10);
    prompts.dialogs = {Choose(appDir + "held", 5)};
    ClickSaveButton();
    release = true;
    EXPECT_EQ(label, QStringLiteral("アニメーションを保存しています…"));
    EXPECT_TRUE(modal);
    EXPECT_GT(polls, 0);
    EXPECT_FALSE(std::filesystem::exists((appDir + "held.webp").toStdString()));
    EXPECT_TRUE(prompts.shown.empty());  // a cancel is no failure
    EXPECT_TRUE(main->Modified());
}

}  // namespace
