// The main window's picture commands: the save question, open (by path, from the dialog, by a
// drop), save, and what a failure leaves. Only a picture that really replaces the one on screen
// clears Modified; the exit asks the same question (QueryEnd).
#include <QSessionManager>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "app/LocalPath.h"
#include "app/PorumeraApplication.h"
#include "app/TMainForm.h"
#include "palette/TToolForm.h"
#include "picturefiles/PictureCodec.h"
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

void TMainForm::OpenPicture(const std::string& path) {
    if (!AskSave()) return;
    canvas_->ResetHistory();
    ReplacePicture(path);
}

bool TMainForm::ReplacePicture(const std::string& path) {
    if (!FileExists(path)) {
        prompts_.Message(this, tr("「%1」が見つかりません").arg(ShownPath(path)), tr("警告"));
        return false;
    }
    // The dialog starts there next time, the name as the caption shows it.
    if (toolForm_) toolForm_->Dialogs().StartOpenAt(ShownPath(path));
    if (!LoadPictureFile(path)) return false;

    canvas_->Modified = false;
    FileName = path;
    SetCaption();
    draw_->SetSurfaceSize(Picture.Width(), Picture.Height());
    draw_->Restore();
    TakePictureSize(Picture.Width(), Picture.Height());
    canvas_->FormPaint();
    return true;
}

void TMainForm::OpenPictureDialog() {
    if (!AskSave()) return;
    canvas_->ResetHistory();
    // Cancelled, the picture and its unsaved strokes stay.
    const std::optional<QString> chosen =
        toolForm_ ? toolForm_->Dialogs().ChooseOpen(prompts_, this) : std::nullopt;
    if (chosen) ReplacePicture(DialogPath(*chosen));
}

bool TMainForm::NothingToSave() {
    // No picture was ever opened: a file of no pixels could never be opened again.
    if (!canvas_->CurrentPicture().Empty()) return false;
    prompts_.Message(this, tr("保存する画像がありません"), tr("警告"));
    return true;
}

void TMainForm::SavePicture(const QString& path) {
    if (NothingToSave()) return;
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
    SetCaption();
}

void TMainForm::OpenDroppedFiles(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        OpenPicture(UrlPath(url));
        return;
    }
}

bool TMainForm::LoadPictureFile(const std::string& path) {
    try {
        PictureSize inFile;
        Picture = DecodePicture(path, PictureBudget(), &inFile);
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
    WritePicture(LocalPath(path), canvas_->CurrentPicture());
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
