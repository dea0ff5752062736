#pragma once
// The palette's open and save dialogs: their titles and filters, and what each keeps between
// uses (the file name and the filter chosen last). Both the palette's save button and the
// main window's save question choose a save name here, so the extension is corrected in one
// place.
#include <QString>

#include <functional>
#include <optional>

#include "platform/qt/Prompts.h"

class QWidget;

class PictureDialogs {
public:
    PictureDialogs();

    // Runs the open dialog: the name chosen, or nothing when it was cancelled.
    std::optional<QString> ChooseOpen(plm::Prompts& prompts, QWidget* parent);
    // Runs the save dialog until a name is chosen that may be written: its extension corrected
    // by the filter chosen (CorrectSaveExtension), and a file already there only when the user
    // agrees to replace it, asked over questionParent (No shows the dialog again, with the
    // name as it was typed). replaceNote gives a line the question adds about what replacing
    // the file loses, or empty. Nothing when the dialog was cancelled.
    std::optional<QString> ChooseSave(
        plm::Prompts& prompts, QWidget* parent, QWidget* questionParent,
        const std::function<QString(const QString& path)>& replaceNote = {});

    // The picture on screen is now the file at path (as it can be typed), or is named by no
    // file (empty): both dialogs start in its folder, the save dialog proposing its name, so
    // that confirming saves over it (after the replace question) in the same format; a picture
    // of no file gives neither a folder nor a name.
    void PictureOnScreen(const QString& path);

    // The dialog starts at this file next time.
    void StartOpenAt(const QString& path) { open_.FileName = path; }
    void StartSaveAt(const QString& path) { save_.FileName = path; }
    // The save dialog starts at this file with this filter (1-based) next time.
    void StartSaveAt(const QString& path, int filterIndex) {
        save_.FileName = path;
        save_.FilterIndex = filterIndex;
    }

    const plm::FileDialog& Open() const { return open_; }
    const plm::FileDialog& Save() const { return save_; }

private:
    plm::FileDialog open_;
    plm::FileDialog save_;
};
