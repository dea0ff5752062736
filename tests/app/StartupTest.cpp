#include <QFile>
#include <QMenu>
#include <QPointer>

#include "tests/app/MainFormFixture.h"

namespace {

using StartUp = MainFormFixture;

TEST_F(StartUp, ReachesTheReadyState) {
    QFile cfg(appDir + "plm.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[ToolBox]\nX=40\nY=30\n");
    cfg.close();
    Start();

    EXPECT_FALSE(main->Terminated());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - "));
    EXPECT_EQ(main->Tools.SetCount, 2);
    EXPECT_EQ(tool->PageCount, 2);
    EXPECT_EQ(tool->pos(), QPoint(40, 30));
    EXPECT_TRUE(tool->isVisible());  // shown once its bitmaps were loaded
    EXPECT_TRUE(main->SplashReleased());
    // The built-in sets are divided: six animated sheets, six stamps.
    for (int t = 0; t < 12; ++t) EXPECT_GE(main->Tools.Items[t].PatternCount(), 8) << t;
    EXPECT_EQ(main->Tools.Items[0].PatternCount(), 64);
    EXPECT_TRUE(tool->OnOpenRequest && tool->OnSaveRequest);
    EXPECT_EQ(main->Canvas().BrushSize(), tool->GetBrushSize());
    // Undo and redo start disabled; the wheel sets the size.
    EXPECT_FALSE(main->undoAction->isEnabled());
    EXPECT_FALSE(main->redoAction->isEnabled());
    EXPECT_TRUE(main->wheelSizeAction->isChecked());
    EXPECT_FALSE(main->wheelOpacityAction->isChecked());
    EXPECT_EQ(main->Draw().size(), QSize(480, 320));
}

TEST_F(StartUp, MissingDataFileShowsOnlyTheMissingFilesMessage) {
    const QString picture = WritePicture("photo.bmp", 40, 30);
    QFile::remove(appDir + "dat/b4.dat");
    Start(picture);

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              QStringLiteral("必要なファイルが揃っていません. 詳しくはマニュアルをご確認ください."));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("終了します"));
    EXPECT_TRUE(main->Terminated());
    EXPECT_TRUE(main->SplashReleased());
    // The picture was not opened.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら"));
    EXPECT_TRUE(main->Picture.Empty());
}

// Data copied from a Windows archive may come in capitals: found as plug-in files are, the
// folder's name too. A large page is kept as the part the palette draws, which paints as the
// page itself does.
TEST_F(StartUp, DataFilesInAnyCaseAndALargePage) {
    const plm::Surface face = [&] {
        Start();
        plm::Surface rendered = tool->RenderFace();
        TearDown();
        return rendered;
    }();
    const plm::Surface page0 = plm::ReadBitmapFile((appDir + "dat/a0.dat").toStdString());
    plm::Surface large(1000, 600);
    large.Fill(0x00FF00);
    plm::CopySurface(large, 0, 0, page0);
    ASSERT_TRUE(QFile::remove(appDir + "dat/a0.dat"));
    plm::WriteBitmapFile((appDir + "dat/A0.DAT").toStdString(), large);
    ASSERT_TRUE(QFile::rename(appDir + "dat/plm.dat", appDir + "dat/Plm.Dat"));
    ASSERT_TRUE(QFile::rename(appDir + "dat/b6.dat", appDir + "dat/B6.dat"));
    ASSERT_TRUE(QFile::rename(appDir + "dat", appDir + "DAT"));

    Start();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(main->Terminated());
    EXPECT_EQ(main->Tools.Items[11].PictureWidth(), 1600);  // B6.dat
    EXPECT_EQ(tool->PageBitmaps[0].Width(), 252);
    EXPECT_EQ(tool->PageBitmaps[0].Height(), 91);
    EXPECT_TRUE(tool->RenderFace() == face);
}

TEST_F(StartUp, UnreadableOrNarrowDataFileShowsTheReadFailure) {
    for (const char* damage : {"narrow", "garbage"}) {
        SCOPED_TRACE(damage);
        TearDown();
        prompts.shown.clear();
        const QString target = appDir + "dat/a3.dat";
        QFile::remove(target);
        if (std::string(damage) == "narrow") {
            plm::WriteBitmapFile(target.toStdString(), plm::Surface(3, 3));
        } else {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a bitmap at all");
        }
        Start();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("必要なファイルの読込に失敗しました."));
        EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("終了します"));
        EXPECT_TRUE(main->Terminated());
        EXPECT_TRUE(main->SplashReleased());
    }
}

TEST_F(StartUp, CommandLinePictureOpensAtItsSize) {
    const QString picture = WritePicture("small.bmp", 200, 100);
    Start(picture);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + picture);
    EXPECT_EQ(main->Draw().size(), QSize(200, 100));
    // The client area takes the picture's size, also below the 480×320 minimum.
    EXPECT_EQ(main->size(), QSize(200, 100));
    EXPECT_EQ(main->Canvas().CurrentPicture().Pixel(5, 7), 0x102030u + 5 + 256 * 7);
}

// The caption names no picture, as none is on screen; the message names the missing one.
TEST_F(StartUp, MissingCommandLinePictureIsReported) {
    Start(appDir + "nothing-here.jpg");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              QStringLiteral("「") + appDir + QStringLiteral("nothing-here.jpg」が見つかりません"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("警告"));
    EXPECT_FALSE(main->Terminated());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - "));
    EXPECT_TRUE(main->FileName.empty());
    EXPECT_TRUE(main->Picture.Empty());
}

TEST_F(StartUp, PlacementIsWrittenAtExit) {
    Start();
    main->move(12, 34);
    tool->move(56, 78);
    main->close();
    TearDown();
    const plm::IniFile cfg = plm::IniFile::Load((appDir + "plm.cfg").toStdString());
    EXPECT_EQ(cfg.ReadInteger("MainWindow", "W", -1), 480);
    EXPECT_EQ(cfg.ReadInteger("MainWindow", "H", -1), 320);
    EXPECT_EQ(cfg.ReadInteger("ToolBox", "X", -1), 56);
    EXPECT_EQ(cfg.ReadInteger("ToolBox", "Y", -1), 78);
}

TEST_F(StartUp, MenuHasTheCaptionsInOrder) {
    Start();
    QStringList captions;
    for (QAction* a : main->PopupMenu->actions()) captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions, (QStringList{"元に戻す(&U)", "やり直し(&R)", "-", "ホイールは透明度(&T)",
                                     "ホイールは縮尺率(&S)", "-", "バージョン情報(&A)", "終了(&X)"}));
    main->wheelOpacityAction->trigger();
    EXPECT_TRUE(main->wheelOpacityAction->isChecked());
    EXPECT_FALSE(main->wheelSizeAction->isChecked());
    EXPECT_TRUE(main->Canvas().WheelSetsOpacity());
}

}  // namespace
