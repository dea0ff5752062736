/*
 * Keeps one open and one save dialog description, whose file names and filter indexes carry over
 * from one run to the next. The constructor fills in titles and filters, and PictureOnScreen
 * points both at the current picture. ChooseSave loops through dialog, extension correction and
 * replace question until a name is settled or the dialog is cancelled, leaving the accepted name
 * in save_ for later readers.
 */
#include "palette/PictureDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <string>

#include "picturefiles/SaveExtension.h"

namespace {

// Something other than a folder is there (a link too, even one that leads nowhere).
bool WouldReplace(const QString& path) {
    std::error_code ec;
    const std::filesystem::path p(QFile::encodeName(path).toStdString());
    // symlink_status looks at the link itself, so a dangling link still counts as present;
    // is_directory below follows links, so a link to a folder counts as a folder.
    if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return false;
    return !std::filesystem::is_directory(p, ec);
}

// After the still filters: the animations, whose filter decides the format.
QString AnimationFilters() {
    // Each piece starts with a bar because it is appended to a filter string that ends without
    // one.
    const auto filter = [](const char* text, const char* pattern) {
        return QStringLiteral("|") + QCoreApplication::translate("PictureDialogs", text) +
               QStringLiteral("|") + QLatin1String(pattern);
    };
    return filter(QT_TRANSLATE_NOOP("PictureDialogs", "アニメーションWebP(*.webp)"), "*.webp") +
           filter(QT_TRANSLATE_NOOP("PictureDialogs", "アニメーションPNG(*.png)"), "*.png") +
           filter(QT_TRANSLATE_NOOP("PictureDialogs", "アニメーションGIF(*.gif)"), "*.gif");
}

}  // namespace

PictureDialogs::PictureDialogs() {
    open_.Title = QCoreApplication::translate("PictureDialogs", "画像ファイルを開く");
    open_.Filter = QCoreApplication::translate(
        "PictureDialogs",
        "ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|"
        "全てのファイル|*.jpg;*.jpeg;*.bmp;*.png;*.webp|PNGイメージ(*.png)|*.png|"
        "WebPイメージ(*.webp)|*.webp");
    // Filter indexes count label and pattern pairs from 1, so 3 is the entry matching every listed
    // format.
    open_.FilterIndex = 3;
    save_.Title = QCoreApplication::translate("PictureDialogs", "画像ファイルを保存する");
    save_.Filter = QCoreApplication::translate(
        "PictureDialogs",
        "ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|"
        "PNGイメージ(*.png)|*.png|WebPイメージ(*.webp)|*.webp") +
        AnimationFilters();
    save_.FilterIndex = 2;
    save_.IsSave = true;
}

void PictureDialogs::PictureOnScreen(const QString& path) {
    open_.FileName = path;
    // Its base name only: the filter chosen adds its extension, so the proposal never becomes
    // "photo.png.jpg" under the JPEG filter.
    const QFileInfo picture(path);
    // Only the last suffix is dropped: "cat.v2.png" proposes "cat.v2" in the same folder.
    save_.FileName =
        path.isEmpty() ? QString() : picture.dir().filePath(picture.completeBaseName());
}

std::optional<QString> PictureDialogs::ChooseOpen(plm::Prompts& prompts, QWidget* parent) {
    if (!prompts.RunFileDialog(parent, open_)) return std::nullopt;
    return open_.FileName;
}

std::optional<QString> PictureDialogs::ChooseSave(
    plm::Prompts& prompts, QWidget* parent, QWidget* questionParent,
    const std::function<QString(const QString& path)>& replaceNote) {
    for (;;) {
        if (!prompts.RunFileDialog(parent, save_)) return std::nullopt;
        const QString typed = save_.FileName;
        // The corrected name is stored before the check, so the question and the caller both see
        // the name that will be used.
        save_.FileName =
            QString::fromStdString(CorrectSaveExtension(typed.toStdString(), save_.FilterIndex));
        if (!WouldReplace(save_.FileName)) return save_.FileName;
        QString text =
            QCoreApplication::translate("PictureDialogs", "「%1」は既にあります。置き換えますか？")
                .arg(QFileInfo(save_.FileName).fileName());
        // Calling an empty std::function would throw, so a missing replaceNote simply adds no
        // line.
        const QString note = replaceNote ? replaceNote(save_.FileName) : QString();
        if (!note.isEmpty()) text += QLatin1Char('\n') + note;
        const QString title = QCoreApplication::translate("PictureDialogs", "保存の確認");
        if (prompts.YesNo(questionParent, text, title) == plm::Answer::Yes) {
            return save_.FileName;
        }
        // Undoes the correction, so the next round starts from the user's own text even if another
        // filter is chosen.
        save_.FileName = typed;
    }
}
