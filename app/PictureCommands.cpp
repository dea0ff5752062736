// The main window's picture commands: the save question, open (by path, from the dialog, by a
// drop), save, and what a failure leaves. Only a picture that really replaces the one on screen
// clears Modified; the exit asks the same question (QueryEnd).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSessionManager>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "app/LocalPath.h"
#include "app/PorumeraApplication.h"
#include "app/TMainForm.h"
#include "palette/TToolForm.h"
#include "picturefiles/Bitmap.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"

namespace {

// A file, not a folder, exists at the path.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool TMainForm::AskSave() {
    if (!canvas_->Modified) return true;
    switch (prompts_.YesNoCancel(this, tr("編集中の画像を保存しますか"), tr("確認"))) {
        case plm::Answer::Yes: {
            if (NothingToSave()) return true;
            // Cancelling the save dialog keeps the work: the command is abandoned.
            if (!toolForm_ || !toolForm_->RunSaveDialog()) return false;
            if (const std::optional<AnimationFormat> format = ChosenAnimation()) {
                if (!SaveAnimation(toolForm_->Dialogs().Save().FileName, *format)) return false;
                canvas_->Modified = false;  // the strokes are in a file, as the user chose
                return true;
            }
            try {
                WritePictureFile(toolForm_->Dialogs().Save().FileName);
            } catch (const std::exception& e) {
                // Reported here, not through the event loop: a close must not go on.
                ReportGeneralError(prompts_, e.what());
                return false;
            }
            // The strokes are in the file now: an open that then fails or is cancelled
            // leaves nothing unsaved to ask about.
            canvas_->Modified = false;
            return true;
        }
        case plm::Answer::No:
            return true;
        default:
            return false;
    }
}

bool TMainForm::QueryEnd() {
    if (endAgreed_) return true;
    endAgreed_ = AskSave();
    return endAgreed_;
}

void TMainForm::CommitData(QSessionManager& manager) {
    if (!canvas_->Modified || endAgreed_) return;
    // Without leave to interact the session ends regardless; there is no one to ask.
    if (!manager.allowsInteraction()) return;
    const bool end = QueryEnd();
    manager.release();
    if (!end) manager.cancel();
}

void TMainForm::OpenPicture(const std::string& path) { OpenPictureFrom({path, false}); }

void TMainForm::OpenPictureFrom(const PictureSource& source) {
    if (!AskSave()) return;
    canvas_->ResetHistory();
    ReplacePicture(source);
}

bool TMainForm::ReplacePicture(const PictureSource& source) {
    if (source.clipboard) {
        if (!LoadClipboardPicture()) return false;
    } else {
        if (!FileExists(source.path)) {
            prompts_.Message(this, tr("「%1」が見つかりません").arg(ShownPath(source.path)),
                             tr("警告"));
            return false;
        }
        if (!LoadPictureFile(source.path)) return false;
    }

    canvas_->Modified = false;
    FileName = source.path;
    fromClipboard_ = source.clipboard;
    SetCaption();
    DialogsFollowPicture();
    draw_->SetSurfaceSize(Picture.Width(), Picture.Height());
    draw_->Restore();
    TakePictureSize(Picture.Width(), Picture.Height());
    canvas_->FormPaint();
    return true;
}

void TMainForm::DialogsFollowPicture() {
    // By the name as the caption shows it, which is how it can be typed.
    if (toolForm_) toolForm_->Dialogs().PictureOnScreen(FileName.empty() ? QString() : ShownPath(FileName));
}

void TMainForm::OpenPictureDialog() {
    if (!AskSave()) return;
    canvas_->ResetHistory();
    // Cancelled, the picture and its unsaved strokes stay.
    const std::optional<QString> chosen =
        toolForm_ ? toolForm_->Dialogs().ChooseOpen(prompts_, this) : std::nullopt;
    if (chosen) ReplacePicture({DialogPath(*chosen), false});
}

bool TMainForm::NothingToSave() {
    // No picture was ever opened: a file of no pixels could never be opened again.
    if (!canvas_->CurrentPicture().Empty()) return false;
    prompts_.Message(this, tr("保存する画像がありません"), tr("警告"));
    return true;
}

void TMainForm::SavePicture(const QString& path) {
    if (NothingToSave()) return;
    if (const std::optional<AnimationFormat> format = ChosenAnimation()) {
        SaveAnimation(path, *format);
        return;
    }
    // Written first: a failed save reports the error and leaves the work marked unsaved.
    try {
        WritePictureFile(path);
    } catch (const std::exception& e) {
        ReportGeneralError(prompts_, e.what());
        return;
    }
    canvas_->Modified = false;
    canvas_->ResetHistory();
    FileName = LocalPath(path);
    fromClipboard_ = false;
    SetCaption();
    DialogsFollowPicture();
}

void TMainForm::OpenDroppedFiles(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        OpenPicture(UrlPath(url));
        return;
    }
}

namespace {

// The formats a picture is taken from, in the order asked for: the encoded ones go through the
// program's own decoders, as a file would.
const char* const kEncodedPictureFormats[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg"};

std::span<const uint8_t> Bytes(const QByteArray& a) {
    return {reinterpret_cast<const uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

}  // namespace

bool TMainForm::ClipboardHasPicture() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return false;
    if (mime->hasImage()) return true;
    for (const char* format : kEncodedPictureFormats) {
        if (mime->hasFormat(QLatin1String(format))) return true;
    }
    return false;
}

void TMainForm::PastePicture() {
    // An empty or non-picture clipboard changes nothing: not even the question is asked.
    if (!ClipboardHasPicture()) return;
    OpenPictureFrom({std::string(), true});
}

bool TMainForm::LoadClipboardPicture() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QByteArray encoded;
    for (const char* format : kEncodedPictureFormats) {
        if (!mime || !mime->hasFormat(QLatin1String(format))) continue;
        encoded = mime->data(QLatin1String(format));
        if (!encoded.isEmpty()) break;
    }
    try {
        if (encoded.isEmpty() && mime && mime->hasImage()) {
            // Only a decoded image is offered (a program in this process, or a format Qt
            // converts): flattened over white like a transparent PNG, and read back as a bitmap
            // so that the size rule and the budget apply as to any other picture.
            const QImage image = qvariant_cast<QImage>(mime->imageData());
            if (!image.isNull()) {
                QImage flat(image.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                QPainter(&flat).drawImage(0, 0, image);
                plm::Surface s(flat.width(), flat.height());
                for (int y = 0; y < flat.height(); ++y) {
                    const auto* row = reinterpret_cast<const uint32_t*>(flat.constScanLine(y));
                    for (int x = 0; x < flat.width(); ++x) s.SetPixel(x, y, row[x]);
                }
                const std::vector<uint8_t> bmp = plm::EncodeBitmap(s);
                encoded = QByteArray(reinterpret_cast<const char*>(bmp.data()),
                                     static_cast<qsizetype>(bmp.size()));
            }
        }
        if (encoded.isEmpty()) throw plm::DecodeError("no picture on the clipboard");
        Picture = DecodePictureMemory(Bytes(encoded), PictureBudget());
        reducedOriginal_.reset();
        // No file's Exif data or profile goes with a pasted picture.
        pictureMetadata_ = {};
        return true;
    } catch (const plm::PictureTooLargeError&) {
        prompts_.Message(this, tr("画像が大きすぎるため、メモリが足りず開けません"),
                         tr("警告"));
        return false;
    } catch (const std::exception&) {
        prompts_.Message(this, tr("開けないファイル形式です"), tr("警告"));
        return false;
    }
}

void TMainForm::CopyPicture() {
    const plm::Surface& current = canvas_->CurrentPicture();
    if (current.Empty()) return;
    QImage image(current.Width(), current.Height(), QImage::Format_RGB32);
    for (int y = 0; y < current.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < current.Width(); ++x) row[x] = 0xFF000000u | current.Pixel(x, y);
    }
    const std::vector<uint8_t> png = EncodePng(current);
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"),
                  QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

bool TMainForm::LoadPictureFile(const std::string& path) {
    try {
        PictureSize inFile;
        PictureMetadata metadata;
        Picture = DecodePicture(path, PictureBudget(), &inFile, &metadata);
        pictureMetadata_ = std::move(metadata);
        reducedOriginal_.reset();
        if (inFile != PictureSize{Picture.Width(), Picture.Height()}) reducedOriginal_ = {path, inFile};
        return true;
    } catch (const plm::PictureTooLargeError&) {
        prompts_.Message(this, tr("画像が大きすぎるため、メモリが足りず開けません"), tr("警告"));
        return false;
    } catch (const std::exception&) {
        prompts_.Message(this, tr("開けないファイル形式です"), tr("警告"));
        return false;
    }
}

namespace {

// Both name one file (through links or another spelling of the path).
bool SameFile(const QString& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(LocalPath(a), b, ec);
}

}  // namespace

void TMainForm::WritePictureFile(const QString& path) {
    const bool overOriginal = reducedOriginal_ && SameFile(path, reducedOriginal_->path);
    WritePicture(LocalPath(path), canvas_->CurrentPicture(), pictureMetadata_);
    // The file now holds the picture at the size on screen.
    if (overOriginal) reducedOriginal_.reset();
}

QString TMainForm::ReplaceNote(const QString& path) const {
    if (!reducedOriginal_ || !SameFile(path, reducedOriginal_->path)) return {};
    const plm::Surface& current = canvas_->CurrentPicture();
    const auto size = [](int w, int h) {
        return QString::number(w) + QStringLiteral("×") + QString::number(h);
    };
    return tr("このファイルは元の大きさ %1 の画像です。\n置き換えると %2 に縮小され、元の大きさには戻せません。")
        .arg(size(reducedOriginal_->size.width, reducedOriginal_->size.height),
             size(current.Width(), current.Height()));
}
