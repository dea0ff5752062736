// The open, drop and save commands with the save question, on a started main window.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "picturefiles/JpegCodec.h"
#include "picturefiles/PictureCodec.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/Mounted.h"

namespace {

using plm::Answer;
using plm::FileDialog;

class Commands : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        first = WritePicture("first.bmp", 300, 200, 0x101010);
        second = WritePicture("second.bmp", 120, 90, 0x204060);
        Start(first);
        ASSERT_TRUE(prompts.shown.empty());
    }
    plm::Surface Current() { return main->Canvas().CurrentPicture(); }

    QString first, second;
};

TEST_F(Commands, CancelledSaveQuestionLeavesEverything) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    ASSERT_TRUE(main->Modified());
    ASSERT_TRUE(main->undoAction->isEnabled());

    prompts.answers = {Answer::Cancel};
    main->OpenPicture(LocalPath(second));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("編集中の画像を保存しますか"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("確認"));
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_TRUE(main->Modified());
    EXPECT_TRUE(main->undoAction->isEnabled());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
    EXPECT_EQ(Current(), stroked);
}

// Yes asks to keep the work: when it is then not saved, nothing is opened over it.
TEST_F(Commands, YesThenCancelledDialogIsACancel) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {CancelDialog()};
    const auto before = QDir(appDir).entryList(QDir::Files);
    main->OpenPicture(LocalPath(second));
    EXPECT_EQ(QDir(appDir).entryList(QDir::Files), before);
    EXPECT_TRUE(main->Modified());
    EXPECT_TRUE(main->undoAction->isEnabled());
    EXPECT_EQ(Current(), stroked);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
}

// Yes and a save that fails: the reason is shown and nothing is opened over the work.
TEST_F(Commands, YesThenFailedSaveOpensNothing) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {Choose(appDir + "missing/kept", 2)};
    main->OpenPicture(LocalPath(second));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text,
              QStringLiteral("「") + appDir +
                  QStringLiteral("missing/kept.jpg」を保存できませんでした。\n保存先のフォルダーがありません。"));
    EXPECT_TRUE(main->Modified());
    EXPECT_EQ(Current(), stroked);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
}

TEST_F(Commands, YesSavesWithTheCorrectedNameThenOpens) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {Choose(appDir + "kept", 1)};
    main->OpenPicture(LocalPath(second));
    ASSERT_TRUE(QFileInfo::exists(appDir + "kept.bmp"));
    EXPECT_EQ(DecodePicture((appDir + "kept.bmp").toStdString()), stroked);
    EXPECT_EQ(Current().Width(), 120);
}

TEST_F(Commands, NoOpensWithoutSaving) {
    Stroke(50, 50);
    prompts.answers = {Answer::No};
    main->OpenPicture(LocalPath(second));
    EXPECT_TRUE(prompts.dialogsRun.empty());
    EXPECT_EQ(Current().Width(), 120);
    EXPECT_FALSE(main->undoAction->isEnabled());
    EXPECT_FALSE(main->redoAction->isEnabled());
}

TEST_F(Commands, DroppingThreeFilesOpensTheFirst) {
    const QString third = WritePicture("third.bmp", 64, 48);
    main->OpenDroppedFiles({QUrl("https://example.org/x.bmp"), QUrl::fromLocalFile(second),
                            QUrl::fromLocalFile(third), QUrl::fromLocalFile(first)});
    EXPECT_EQ(main->FileName, LocalPath(second));
    EXPECT_EQ(main->Draw().size(), QSize(120, 90));
    EXPECT_EQ(main->size(), QSize(120, 90));
}

TEST_F(Commands, DroppedLongPathIsUsedWhole) {
    QString deep = appDir;
    for (int i = 0; i < 6; ++i) deep += QString(50, QChar('d' + i)) + "/";
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longName = deep + "picture.bmp";
    ASSERT_GT(longName.size(), 300);
    ASSERT_TRUE(QFile::copy(second, longName));
    main->OpenDroppedFiles({QUrl::fromLocalFile(longName)});
    EXPECT_EQ(main->FileName, LocalPath(longName));
    EXPECT_EQ(Current().Width(), 120);
}

// The bytes of a JPEG of the picture, up to the end of its scan header (where the image data
// would start) and up to half of its data.
struct CutJpeg {
    std::string headerOnly, half;
};
CutJpeg CutJpegOf(const plm::Surface& picture) {
    const std::vector<uint8_t> b = EncodeJpeg(picture, 100);
    size_t i = 2;
    while (i + 3 < b.size() && b[i + 1] != 0xDA) i += 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
    const size_t start = i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
    return {{b.begin(), b.begin() + static_cast<long>(start)},
            {b.begin(), b.begin() + static_cast<long>(start + (b.size() - start) / 2)}};
}

plm::Surface Flat(int w, int h) {
    plm::Surface picture(w, h);
    picture.Fill(0x3366CC);
    return picture;
}

// A JPEG header without any image data after it is as undecodable as junk.
TEST_F(Commands, UndecodableFileKeepsThePictureAndShowsTheMessage) {
    const std::pair<const char*, std::string> files[] = {
        {"junk.jpg", "\xFF\xD8\xFF\xE0 this is not a picture"},
        {"header.jpg", CutJpegOf(Flat(64, 48)).headerOnly},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        prompts.shown.clear();
        const QString path = appDir + name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        f.close();
        const plm::Surface before = Current();
        main->OpenPicture(LocalPath(path));
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("開けないファイル形式です"));
        EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("警告"));
        EXPECT_EQ(Current(), before);
        EXPECT_EQ(main->Picture.Width(), 300);
        // The caption names the picture still on screen.
        EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
        EXPECT_EQ(main->FileName, LocalPath(first));
    }
}

TEST_F(Commands, JpegCutOffAfterSomeRowsOpensWithWhatItHas) {
    const std::string half = CutJpegOf(Flat(64, 48)).half;
    QFile f(appDir + "half.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(half.data(), static_cast<qint64>(half.size()));
    f.close();
    main->OpenPicture(LocalPath(appDir + "half.jpg"));
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(Current().Width(), 64);
    EXPECT_EQ(Current().Height(), 48);
}

// 800 × 600 needs 1.92 MB a copy, 9.6 MB for five: over a 4 MB budget, which the 120 × 90
// picture (43 200 bytes a copy) fits.
TEST_F(Commands, PictureOverTheMemoryBudgetIsRefusedAndThePictureStays) {
    const QString big = WritePicture("big.bmp", 800, 600);
    main->PictureBudget = [] { return uint64_t{4'000'000}; };
    const plm::Surface before = Current();
    main->OpenPicture(LocalPath(big));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("画像が大きすぎるため、メモリが足りず開けません"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(main->Picture.Width(), 300);
    EXPECT_EQ(main->Picture.Height(), 200);

    main->OpenPicture(LocalPath(second));
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Current().Width(), 120);
}

// An open that replaces nothing leaves the strokes on screen unsaved, whatever went wrong, and
// says what: the exit still asks about them.
struct FailedOpenCase {
    const char* name;
    const char* file;      // written with these bytes into the AppDir; nullptr: missing
    const char* bytes;
    const char* message;   // after 「path」 for a missing file, else whole
    bool viaDialog;
};

void PrintTo(const FailedOpenCase& c, std::ostream* os) { *os << c.name; }

class FailedOpen : public Commands, public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpen, KeepsTheStrokesUnsavedAndSaysWhy) {
    const FailedOpenCase& c = GetParam();
    const QString path = appDir + c.file;
    if (c.bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
    }
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::No};
    if (c.viaDialog) {
        prompts.dialogs = {Choose(path, 3)};
        main->OpenPictureDialog();
    } else {
        main->OpenPicture(LocalPath(path));
    }
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, c.bytes ? QString::fromUtf8(c.message)
                                             : QStringLiteral("「") + path + QString::fromUtf8(c.message));
    EXPECT_EQ(prompts.shown[1].caption, QStringLiteral("警告"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
    EXPECT_EQ(main->FileName, LocalPath(first));
    EXPECT_EQ(Current(), stroked);
    EXPECT_EQ(main->Picture.Width(), 300);
    EXPECT_TRUE(main->Modified());
    // The history is fresh after any open attempt.
    EXPECT_FALSE(main->undoAction->isEnabled());

    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(main->QueryEnd());
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[2].text, QStringLiteral("編集中の画像を保存しますか"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedOpen,
    ::testing::Values(
        FailedOpenCase{"Missing", "gone.bmp", nullptr, "」が見つかりません", false},
        FailedOpenCase{"MissingChosenInTheDialog", "gone.bmp", nullptr, "」が見つかりません", true},
        FailedOpenCase{"Undecodable", "junk.bmp", "BM not a bitmap", "開けないファイル形式です", false},
        FailedOpenCase{"UndecodableChosenInTheDialog", "junk.bmp", "BM not a bitmap",
                       "開けないファイル形式です", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, SaveResetsHistoryAndWritesTheCurrentPicture) {
    Stroke(50, 50);
    const plm::Surface once = Current();
    Stroke(150, 120);
    main->Canvas().mUndoClick();  // back to the picture with one stroke
    ASSERT_EQ(Current(), once);

    main->SavePicture(appDir + "out.bmp");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(main->Modified());
    EXPECT_FALSE(main->undoAction->isEnabled());
    EXPECT_FALSE(main->redoAction->isEnabled());
    EXPECT_EQ(main->FileName, LocalPath(appDir + "out.bmp"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + appDir + "out.bmp");
    EXPECT_EQ(DecodePicture((appDir + "out.bmp").toStdString()), once);
    // The next stroke starts from the picture saved.
    EXPECT_EQ(Current(), once);
}

TEST_F(Commands, SaveButtonReachesSavePictureWithTheCorrectedName) {
    prompts.dialogs = {Choose(appDir + "viaButton", 2)};
    ClickSaveButton();
    EXPECT_EQ(main->FileName, LocalPath(appDir + "viaButton.jpg"));
    QFile written(appDir + "viaButton.jpg");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(2) == QByteArray("\xFF\xD8", 2));
}

// A PNG is dropped like any picture, and the third save filter writes one.
TEST_F(Commands, PngIsDroppedAndSavedThroughTheButton) {
    plm::Surface shot(150, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 150; ++x) shot.SetPixel(x, y, static_cast<uint32_t>(x << 16 | y << 8 | 0x40));
    ::WritePicture((appDir + "shot.png").toStdString(), shot);
    main->OpenDroppedFiles({QUrl::fromLocalFile(appDir + "shot.png")});
    ASSERT_TRUE(prompts.shown.empty());
    EXPECT_EQ(main->Draw().size(), QSize(150, 80));
    EXPECT_EQ(Current(), shot);

    Stroke(60, 40);
    const plm::Surface stroked = Current();
    prompts.dialogs = {Choose(appDir + "stamped", 3)};
    ClickSaveButton();
    EXPECT_EQ(main->FileName, LocalPath(appDir + "stamped.png"));
    QFile written(appDir + "stamped.png");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(4) == QByteArray("\x89PNG", 4));
    EXPECT_EQ(DecodePicture((appDir + "stamped.png").toStdString()), stroked);
}

TEST_F(Commands, FailedSaveLosesNothing) {
    Stroke(50, 50);
    // A target inside a path that is a file cannot be written, whoever runs the test.
    main->SavePicture(first + "/inside.bmp");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("ぽるめら"));
    EXPECT_FALSE(prompts.shown[0].text.isEmpty());
    EXPECT_TRUE(main->Modified());
    EXPECT_TRUE(main->undoAction->isEnabled());
    EXPECT_EQ(main->FileName, LocalPath(first));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
}

// A real full disk: the save fails with the reason named, and neither the work nor the old
// file is lost.
TEST_F(Commands, FullDiskLosesNothing) {
    const QString small = appDir + "small";
    ASSERT_TRUE(QDir().mkpath(small));
    testsupport::Mounted disk;
    if (!disk.Tmpfs(small.toStdString(), 256 << 10)) GTEST_SKIP() << "mounting a tmpfs is refused here";
    const QString target = small + "/old.bmp";
    ASSERT_TRUE(QFile::copy(second, target));
    struct statvfs v {};
    ASSERT_EQ(::statvfs(small.toLocal8Bit().constData(), &v), 0);
    QFile filler(small + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_TRUE(filler.write(QByteArray(static_cast<qsizetype>(v.f_bavail * v.f_bsize) - 16384, 'f')) > 0);
    filler.close();

    Stroke(50, 50);
    main->SavePicture(target);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("「") + target +
                                         QStringLiteral("」を保存できませんでした。\nディスクの空き容量が足りません。"));
    EXPECT_TRUE(main->Modified());
    EXPECT_TRUE(main->undoAction->isEnabled());
    EXPECT_EQ(main->FileName, LocalPath(first));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
    EXPECT_EQ(DecodePicture(target.toStdString()).Width(), 120);
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "old.bmp"}));
}

// No to the question, then the dialog cancelled: nothing replaced the strokes, so they are
// still unsaved and the exit asks about them.
TEST_F(Commands, CancelledOpenDialogKeepsTheStrokeUnsavedWithHistoryReset) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::No};
    prompts.dialogs = {CancelDialog()};
    main->OpenPictureDialog();
    ASSERT_EQ(prompts.dialogsRun.size(), 1u);
    EXPECT_EQ(prompts.dialogsRun[0].Title, QStringLiteral("画像ファイルを開く"));
    EXPECT_EQ(prompts.shown.size(), 1u);  // the question, no message
    EXPECT_EQ(Current(), stroked);
    EXPECT_FALSE(main->undoAction->isEnabled());
    EXPECT_FALSE(main->redoAction->isEnabled());
    EXPECT_TRUE(main->Modified());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);

    prompts.answers = {Answer::Cancel};
    EXPECT_FALSE(main->QueryEnd());
    EXPECT_EQ(prompts.shown.size(), 2u);
}

// Yes to the question and a name: the strokes are saved, so once the dialog is cancelled
// there is nothing left to ask about at the exit.
TEST_F(Commands, SavedThenCancelledOpenLeavesNothingUnsaved) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {Choose(appDir + "saved.bmp", 1), CancelDialog()};
    main->OpenPictureDialog();
    ASSERT_EQ(prompts.dialogsRun.size(), 2u);
    EXPECT_EQ(plm::ReadBitmapFile((appDir + "saved.bmp").toStdString()), stroked);
    EXPECT_EQ(Current(), stroked);
    EXPECT_FALSE(main->Modified());
    EXPECT_TRUE(main->QueryEnd());
    EXPECT_EQ(prompts.shown.size(), 1u);  // the one question, none at the exit
}

TEST_F(Commands, OpenDialogConfirmedOpensWithoutAskingAgain) {
    Stroke(50, 50);
    prompts.answers = {Answer::No};
    prompts.dialogs = {Choose(second, 3)};
    main->OpenPictureDialog();
    EXPECT_EQ(prompts.shown.size(), 1u);  // the one question
    EXPECT_EQ(main->FileName, LocalPath(second));
    EXPECT_EQ(Current().Width(), 120);
    // The dialog starts at the opened file next time.
    EXPECT_EQ(tool->Dialogs().Open().FileName, second);
}

// A press that draws nothing is no edit: on an empty canvas, or with a tool whose sheet holds
// no pattern (a 100×100 sheet of 200×200 patterns).
TEST_F(Commands, PressThatDrawsNothingAsksNothingLater) {
    for (const bool emptyCanvas : {true, false}) {
        SCOPED_TRACE(emptyCanvas ? "empty canvas" : "sheet without patterns");
        TearDown();
        prompts.shown.clear();
        if (emptyCanvas) {
            Start();
            Stroke(10, 10);
        } else {
            Start(first);
            plm::PictureCollectionItem& item = main->Tools.Items[6];
            item = plm::PictureCollectionItem{};
            item.PatternWidth = item.PatternHeight = 200;
            item.Picture = plm::Surface(100, 100);
            item.Picture.Fill(0xFFFFFF);
            main->Tools.BuildPatterns();
            ASSERT_EQ(item.PatternCount(), 0);
            Stroke(50, 50);
            EXPECT_EQ(Current(), DecodePicture(first.toStdString()));
        }
        EXPECT_FALSE(main->Modified());
        EXPECT_FALSE(main->undoAction->isEnabled());
        EXPECT_FALSE(main->Canvas().StrokeRunning());
        main->OpenPicture(LocalPath(second));
        EXPECT_TRUE(prompts.shown.empty());
        EXPECT_EQ(Current().Width(), 120);
        EXPECT_TRUE(main->QueryEnd());
        EXPECT_TRUE(prompts.shown.empty());
    }
}

// The caption and FileName change only once the new picture has been read: while it is read
// they still name the picture on screen.
TEST_F(Commands, CaptionChangesOnlyOnceThePictureIsRead) {
    QString captionWhileReading;
    std::string nameWhileReading;
    main->PictureBudget = [&] {
        captionWhileReading = main->windowTitle();
        nameWhileReading = main->FileName;
        return uint64_t{1} << 40;
    };
    main->OpenDroppedFiles({QUrl::fromLocalFile(second)});
    EXPECT_EQ(captionWhileReading, QStringLiteral("ぽるめら - ") + first);
    EXPECT_EQ(nameWhileReading, LocalPath(first));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + second);
}

// A picture whose name is Shift-JIS bytes, as copied from a Windows archive: "表紙.bmp".
struct ForeignNameCase {
    const char* way;
};

void PrintTo(const ForeignNameCase& c, std::ostream* os) { *os << c.way; }

class ForeignName : public Commands, public ::testing::WithParamInterface<ForeignNameCase> {};

TEST_P(ForeignName, OpensAndTheCaptionReadsIt) {
    const std::string way = GetParam().way;
    const std::string bytes = LocalPath(appDir) + "\x95\x5C\x8E\x86.bmp";
    std::filesystem::rename(LocalPath(WritePicture("sjis.bmp", 64, 48, 0x405060)), bytes);
    if (way == "command line") {
        TearDown();
        Start(bytes);
    } else if (way == "drop") {
        // A file manager percent-encodes the name's bytes, whatever they are.
        main->OpenDroppedFiles({QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"))});
    } else {
        // Qt's dialog lists no such name; it is typed as the caption would show it.
        prompts.dialogs = {Choose(appDir + QStringLiteral("表紙.bmp"), 3)};
        main->OpenPictureDialog();
    }
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text.toStdString();
    EXPECT_EQ(Current().Width(), 64);
    EXPECT_EQ(Current().Pixel(3, 2), 0x405060u + 3 + 256 * 2);
    EXPECT_EQ(main->FileName, bytes);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + appDir + QStringLiteral("表紙.bmp"));
    // The open dialog starts there next time, by the name it can be typed as.
    EXPECT_EQ(tool->Dialogs().Open().FileName, appDir + QStringLiteral("表紙.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ForeignName,
                         ::testing::Values(ForeignNameCase{"command line"}, ForeignNameCase{"drop"},
                                           ForeignNameCase{"dialog"}),
                         [](const auto& info) {
                             std::string n = info.param.way;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// Before any picture is opened there is nothing to save: a file without pixels could never be
// opened again.
class NoPicture : public Commands {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Start();
        second = WritePicture("second.bmp", 120, 90, 0x204060);
    }
};

TEST_F(NoPicture, SaveButtonSaysSoAndWritesNothing) {
    for (const char* name : {"out.jpg", "out.bmp"}) {
        SCOPED_TRACE(name);
        prompts.shown.clear();
        prompts.dialogs.push_back(Choose(appDir + name, 2));
        ClickSaveButton();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("保存する画像がありません"));
        EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("警告"));
        EXPECT_FALSE(QFile::exists(appDir + name));
        EXPECT_FALSE(main->Modified());
        EXPECT_TRUE(main->FileName.empty());
        EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - "));
    }
}

// A PNG whose header claims 100000 × 40000 RGB pixels (12 GB of rows) over an empty image
// data chunk: refused as too large, at once, whatever memory the machine has; the picture on
// screen stays.
TEST_F(Commands, PngClaimingGigabytesIsRefusedAsTooLarge) {
    std::string png = "\x89PNG\r\n\x1a\n";
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const auto put32 = [&](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) png += static_cast<char>(v >> s & 0xFF);
        };
        put32(static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        put32(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    chunk("IHDR", std::string("\0\x01\x86\xA0\0\0\x9C\x40\x08\x02\0\0\0", 13));
    chunk("IDAT", "");
    chunk("IEND", "");
    QFile f(appDir + "bomb.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png.data(), static_cast<qint64>(png.size()));
    f.close();
    main->PictureBudget = [] { return UINT64_MAX; };
    const plm::Surface before = Current();
    main->OpenPicture(LocalPath(appDir + "bomb.png"));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("画像が大きすぎるため、メモリが足りず開けません"));
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(Current(), before);
}

}  // namespace
