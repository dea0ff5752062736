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
                                     "ホイールは縮尺率(&S)", "-", "コピー(&C)", "貼り付け(&P)", "-",
                                     "バージョン情報(&A)", "終了(&X)"}));
    main->wheelOpacityAction->trigger();
    EXPECT_TRUE(main->wheelOpacityAction->isChecked());
    EXPECT_FALSE(main->wheelSizeAction->isChecked());
    EXPECT_TRUE(main->Canvas().WheelSetsOpacity());
}

// Start-up checks a tool sheet without decoding it, and still tells a damaged one: an
// uncompressed sheet by its size, a run-length encoded one by walking its stream.
TEST_F(StartUp, ToolSheetCutShortShowsTheReadFailure) {
    // 1600 × 1600 RLE8: each of the first 1599 rows eight runs of 200 white pixels and an
    // end of line; the last row and the end of the bitmap are missing.
    std::string rle = "BM";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) rle.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string stream;
    for (int row = 0; row < 1599; ++row) {
        for (int run = 0; run < 8; ++run) stream += std::string("\xC8\x01", 2);
        stream += std::string("\0\0", 2);
    }
    put(14 + 40 + 8 + static_cast<uint32_t>(stream.size()), 4), put(0, 4), put(14 + 40 + 8, 4);
    put(40, 4), put(1600, 4), put(1600, 4), put(1, 2), put(8, 2), put(1, 4);
    put(static_cast<uint32_t>(stream.size()), 4), put(0, 4), put(0, 4), put(2, 4), put(0, 4);
    put(0, 4), put(0xFFFFFF, 4);
    rle += stream;
    for (const char* damage : {"uncompressed", "run-length"}) {
        SCOPED_TRACE(damage);
        TearDown();
        prompts.shown.clear();
        std::filesystem::remove_all((appDir + "dat").toStdString());
        std::filesystem::copy(PORUMERA_BUILD_DIR "/dat", (appDir + "dat").toStdString());
        const QString target = appDir + "dat/b2.dat";
        QFile f(target);
        if (std::string(damage) == "uncompressed") {
            ASSERT_TRUE(f.resize(f.size() - 4 * 1600 * 3));  // three rows short
        } else {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(rle.data(), static_cast<qint64>(rle.size()));
            f.close();
        }
        Start();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("必要なファイルの読込に失敗しました."));
        EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("終了します"));
        EXPECT_TRUE(main->Terminated());
    }
}

// The data files are held open from start-up: one removed or renamed afterwards (a package
// upgrade, say) still draws as it did; one rewritten in place into something unreadable
// draws nothing and leaves nothing unsaved.
TEST_F(StartUp, ToolSheetRemovedAfterStartDrawsAsBeforeAndOneSpoiledDrawsNothing) {
    const QString picture = WritePicture("photo.bmp", 300, 200);
    const plm::Surface original = plm::ReadBitmapFile(picture.toStdString());
    plm::Surface drawn;
    for (const char* change : {"kept", "removed", "renamed", "spoiled in place"}) {
        SCOPED_TRACE(change);
        TearDown();
        prompts.shown.clear();
        Start(picture);
        ASSERT_FALSE(main->Terminated());
        const std::string sheet = (appDir + "dat/b1.dat").toStdString();  // tool 6's sheet
        const std::string what = change;
        if (what == "removed") std::filesystem::remove(sheet);
        if (what == "renamed") std::filesystem::rename(sheet, sheet + ".old");
        if (what == "spoiled in place") {
            QFile f(QString::fromStdString(sheet));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a bitmap any more");
        }
        Stroke(150, 100);
        const plm::Surface& now = main->Canvas().CurrentPicture();
        if (what == "kept") {
            ASSERT_NE(now, original) << "the stamp draws";
            drawn = now;
        } else if (what == "spoiled in place") {
            EXPECT_EQ(now, original);
            EXPECT_FALSE(main->Modified());
            EXPECT_FALSE(main->undoAction->isEnabled());
        } else {
            EXPECT_EQ(now, drawn);
            EXPECT_TRUE(main->Modified());
        }
        EXPECT_TRUE(prompts.shown.empty());
        // Put back for the next round.
        TearDown();
        std::filesystem::remove_all((appDir + "dat").toStdString());
        std::filesystem::copy(PORUMERA_BUILD_DIR "/dat", (appDir + "dat").toStdString());
    }
}

}  // namespace
