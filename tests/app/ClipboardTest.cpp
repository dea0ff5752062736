// The clipboard on a started main window: a picture pasted from it opens as a dropped file
// does, the picture on screen copied onto it, and a clipboard without a picture changing
// nothing. The clipboard's pictures are made and read with Qt's own codecs, not the program's.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <functional>

#include "tests/app/MainFormFixture.h"
#include "tests/support/ExifTool.h"

namespace {

using plm::Answer;

// Pixel (x, y) of the pictures pasted here: a different colour everywhere.
uint32_t Colour(int x, int y) {
    return static_cast<uint32_t>(0x3000A0 + x * 7 + (y * 5 << 8)) & 0xFFFFFF;
}

QImage Picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | Colour(x, y));
    return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

plm::Surface SurfaceOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    plm::Surface s(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) s.SetPixel(x, y, rgb.pixel(x, y));
    return s;
}

void Offer(const QString& format, const QByteArray& bytes) {
    auto* mime = new QMimeData;
    mime->setData(format, bytes);
    QApplication::clipboard()->setMimeData(mime);
}

class Clipboard : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        QApplication::clipboard()->clear();
        first = WritePicture("first.bmp", 300, 200, 0x101010);
        Start(first);
        ASSERT_TRUE(prompts.shown.empty());
    }
    plm::Surface Current() { return main->Canvas().CurrentPicture(); }
    // What the menu shows as it opens.
    bool PasteEnabled() {
        emit main->PopupMenu->aboutToShow();
        return main->pasteAction->isEnabled();
    }
    QString first;
};

TEST_F(Clipboard, CopyAndPasteHaveTheirShortcuts) {
    EXPECT_EQ(main->copyAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(main->pasteAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
}

struct PasteCase {
    const char* how;
    std::function<void(const QImage&)> offer;
};

// However the picture is offered, it opens whole, named by no file, with nothing to undo.
TEST_F(Clipboard, PasteOpensTheClipboardsPicture) {
    const PasteCase cases[] = {
        {"PNG data", [](const QImage& i) { Offer("image/png", Encoded(i, "PNG")); }},
        {"bitmap data", [](const QImage& i) { Offer("image/bmp", Encoded(i, "BMP")); }},
        {"an image",
         [](const QImage& i) {
             auto* mime = new QMimeData;
             mime->setImageData(i);
             QApplication::clipboard()->setMimeData(mime);
         }},
    };
    int w = 150;
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.how);
        const QImage image = Picture(++w, 90);
        c.offer(image);
        Stroke(50, 50);
        prompts.answers = {Answer::No};
        ASSERT_TRUE(PasteEnabled());
        main->pasteAction->trigger();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("編集中の画像を保存しますか"));
        prompts.shown.clear();
        EXPECT_EQ(Current(), SurfaceOf(image));
        EXPECT_EQ(main->Draw().width(), w);
        EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - (クリップボード)"));
        EXPECT_TRUE(main->FileName.empty());
        EXPECT_FALSE(main->Modified());
        EXPECT_FALSE(main->undoAction->isEnabled());
    }
}

// As for a dropped file: Cancel on the save question keeps everything; a picture larger than
// 1200 pixels is reduced (target x takes source x · 2400 div 1200).
TEST_F(Clipboard, PasteAsksFirstAndReducesLargePictures) {
    Offer("image/png", Encoded(Picture(2400, 600), "PNG"));
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    prompts.answers = {Answer::Cancel};
    main->PastePicture();
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(Current(), stroked);
    EXPECT_TRUE(main->Modified());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);

    prompts.answers = {Answer::No};
    main->PastePicture();
    plm::Surface reduced(1200, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 1200; ++x) reduced.SetPixel(x, y, Colour(x * 2, y * 2));
    EXPECT_EQ(Current(), reduced);
}

// Nothing, text, or data named as a picture that is none: nothing changes, and only the last
// says why (as a file that cannot be read does).
TEST_F(Clipboard, NoPictureOnTheClipboardChangesNothing) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    const std::function<void()> offers[] = {
        [] { QApplication::clipboard()->clear(); },
        [] { QApplication::clipboard()->setText(QStringLiteral("テキスト")); },
        [] { Offer("image/png", "not a picture"); },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        offers[i]();
        prompts.shown.clear();
        prompts.answers = {Answer::No};
        EXPECT_EQ(PasteEnabled(), i == 2);
        main->PastePicture();
        if (i == 2) {
            ASSERT_EQ(prompts.shown.size(), 2u);
            EXPECT_EQ(prompts.shown[1].text, QStringLiteral("開けないファイル形式です"));
        } else {
            EXPECT_TRUE(prompts.shown.empty());
        }
        EXPECT_EQ(Current(), stroked);
        EXPECT_EQ(main->windowTitle(), QStringLiteral("ぽるめら - ") + first);
    }
}

// The pasted picture has no file: saving it asks for a name, from no earlier one.
TEST_F(Clipboard, SaveAfterPasteAsksForAName) {
    // A name the save dialog held before.
    tool->Dialogs().StartSaveAt(appDir + "old.bmp");
    Offer("image/png", Encoded(Picture(64, 48), "PNG"));
    main->PastePicture();
    Stroke(20, 20);
    prompts.dialogs = {CancelDialog()};
    ClickSaveButton();
    ASSERT_EQ(prompts.dialogsRun.size(), 1u);
    EXPECT_TRUE(prompts.dialogsRun[0].FileName.isEmpty())
        << prompts.dialogsRun[0].FileName.toStdString();
    EXPECT_FALSE(QFile::exists(appDir + "old.bmp"));
    // The save question at the exit asks the same way.
    prompts.answers = {Answer::Yes};
    prompts.dialogs = {CancelDialog()};
    EXPECT_FALSE(main->QueryEnd());
    ASSERT_EQ(prompts.dialogsRun.size(), 2u);
    EXPECT_TRUE(prompts.dialogsRun[1].FileName.isEmpty());
}

// A picture pasted after a camera photo saves as JPEG without the photo's Exif data or
// colour profile, which the photo's own save keeps.
TEST_F(Clipboard, PastedPictureKeepsNoMetadataOfTheFileBefore) {
    const QString camera = appDir + "camera.jpg";
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(PORUMERA_SOURCE_DIR "/tests/corpus/jpeg/made/camera_mm.jpg"), camera));
    main->OpenPicture(LocalPath(camera));
    main->SavePicture(appDir + "photo.jpg");
    const auto photo = testsupport::ExifToolFields(LocalPath(appDir + "photo.jpg"));
    EXPECT_TRUE(photo.contains("IFD0:Make"));
    EXPECT_TRUE(photo.contains("ICC-header:ProfileClass"));

    Offer("image/png", Encoded(Picture(64, 48), "PNG"));
    main->PastePicture();
    ASSERT_EQ(Current().Width(), 64);
    main->SavePicture(appDir + "pasted.jpg");
    const auto pasted = testsupport::ExifToolFields(LocalPath(appDir + "pasted.jpg"));
    EXPECT_FALSE(pasted.contains("IFD0:Make"));
    EXPECT_FALSE(pasted.contains("ICC-header:ProfileClass"));
}

// The picture on screen with its stroke, as an image and as PNG data that Qt's reader reads
// to the same pixels; before a picture is opened, the clipboard stays as it was.
TEST_F(Clipboard, CopyPutsThePictureWithItsStrokesOnTheClipboard) {
    Stroke(50, 50);
    const plm::Surface stroked = Current();
    main->copyAction->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat("image/png"));
    EXPECT_EQ(SurfaceOf(QImage::fromData(mime->data("image/png"), "PNG")), stroked);
    ASSERT_TRUE(mime->hasImage());
    EXPECT_EQ(SurfaceOf(qvariant_cast<QImage>(mime->imageData())), stroked);

    TearDown();
    QApplication::clipboard()->setText(QStringLiteral("前から"));
    Start();
    main->copyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("前から"));
}

}  // namespace
