#pragma once
// The main window: the picture, its working surfaces (through the canvas), the tool table, the
// context menu, the loading sequence, the open / drop / save commands and the placement file.
// It is the one place that wires the windows together.
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/AppPaths.h"
#include "app/Placement.h"
#include "canvas/PaintCanvas.h"
#include "picturefiles/AnimationSave.h"
#include "picturefiles/PictureCodec.h"
#include "platform/Surface.h"
#include "platform/qt/DXDraw.h"
#include "platform/qt/Prompts.h"
#include "toolsets/ToolTable.h"

class QAction;
class QMenu;
class QScrollArea;
class QSessionManager;
class TFormAbout;
class TToolForm;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // FormCreate: reads the placement file (paths.ConfigFile) and places the window. picture
    // is the path named on the command line (its bytes) or empty; the loading sequence opens it.
    TMainForm(AppPaths paths, std::string picture, plm::Prompts& prompts);
    // Data, plug-ins and plm.cfg all in appDir (which ends in '/').
    TMainForm(const QString& appDir, std::string picture, plm::Prompts& prompts);
    // FormDestroy: writes the placement file.
    ~TMainForm() override;

    // The other windows, created after this one. The splash is released by the loading
    // sequence; the palette and the about box stay owned by the caller.
    void SetWindows(TToolForm* toolForm, TFormAbout* formAbout,
                    std::unique_ptr<TFormAbout> splash);

    // The loading sequence; runs once, when the window is first shown.
    void FormShow();
    // The loading sequence ended in a failure message: the application is terminating.
    bool Terminated() const { return terminated_; }
    bool SplashReleased() const { return splash_ == nullptr; }

    // Open, drop and save. Paths are the file system's bytes (see LocalPath.h). Opening offers
    // to save unsaved strokes first; only a picture that replaces the one on screen changes
    // FileName and the caption and clears Modified. A missing or undecodable file is reported
    // and the picture on screen stays, its strokes still unsaved.
    void OpenPicture(const std::string& path);
    void OpenPictureDialog();
    // Writes the current picture to path; it then is the picture on screen. With an animation
    // filter chosen in the save dialog, SaveAnimation instead.
    void SavePicture(const QString& path);
    // The first local file among urls; the rest are ignored.
    void OpenDroppedFiles(const QList<QUrl>& urls);
    // The clipboard's picture opened as a new picture, as a dropped file is: the save question
    // first, then the size rule; it is named by no file, so a save asks for a name. Nothing
    // happens when the clipboard holds no picture.
    void PastePicture();
    // The picture on screen, with its strokes, onto the clipboard: as an image, and as PNG data
    // for programs that take files. Nothing happens before a picture is opened.
    void CopyPicture();
    // The clipboard holds something that may be a picture (a format named as one).
    static bool ClipboardHasPicture();
    // The picture on screen came from the clipboard: it is named by no file.
    bool PictureFromClipboard() const { return fromClipboard_; }
    // Decodes into Picture; on failure shows the message and leaves Picture as it was. A
    // picture over the memory budget is refused before it is decoded, with its own message.
    bool LoadPictureFile(const std::string& path);
    // Writes the picture's animation (AnimationCommand.cpp): an export, after which the
    // caption, FileName, undo and Modified are as they were. False, with the reason shown,
    // when it failed; false when cancelled.
    bool SaveAnimation(const QString& path, AnimationFormat format);
    // The animation the save dialog's filter chose, or nothing for a still format.
    std::optional<AnimationFormat> ChosenAnimation() const;
    // How long an animation save runs before its progress shows.
    int AnimationProgressDelayMs = 500;
    // Called on the saving thread at each step of an animation save, before the step is shown
    // (tests hold the save there).
    std::function<void()> AnimationStepHook;
    // Writes the current picture; throws plm::FileError.
    void WritePictureFile(const QString& path);
    // What the save's replace question adds for the file at path: when it is the file the
    // picture on screen was opened from, reduced, that its own size is lost. Empty otherwise.
    QString ReplaceNote(const QString& path) const;

    // Before the program ends (the menu's 終了, the window's close box, a session's logout):
    // with unsaved strokes, the save question. True when the program may end.
    bool QueryEnd();

    void mAboutClick();
    // The palette's place as the placement file will store it (taken at close).
    void CaptureToolPosition();

    bool Modified() const { return canvas_->Modified; }
    PaintCanvas& Canvas() { return *canvas_; }
    plm::DXDraw& Draw() { return *draw_; }

    const AppPaths Paths;
    const QString AppDir;  // the folder holding dat/: Paths.DataDir
    // The picture on screen, as the file system names it (its bytes); empty before the first.
    std::string FileName;
    plm::Surface Picture;
    ToolTable Tools;
    Placement Placed;  // as read and clamped; the palette goes to ToolX/ToolY after loading
    // False natively on Wayland: the windows' places are then not written to plm.cfg (the
    // values read are kept), since the program cannot know them.
    bool PositionsKnown = true;
    // Bytes an opened picture may take (PictureMemoryNeed); asked at every open.
    std::function<uint64_t()> PictureBudget = PictureMemoryBudget;

    QMenu* PopupMenu = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* wheelOpacityAction = nullptr;  // the wheel changes the opacity
    QAction* wheelSizeAction = nullptr;     // the wheel changes the stamp size
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;         // shown disabled while the clipboard holds no picture
    QAction* aboutAction = nullptr;
    QAction* exitAction = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PaletteAdapter;

    void CreateMenu();
    // The client area takes w×h as far as the screen's available area allows.
    void TakePictureSize(int w, int h);
    void SetCaption();
    // Where a picture is opened from: a file (its bytes), or the clipboard.
    struct PictureSource {
        std::string path;  // empty for the clipboard
        bool clipboard = false;
    };
    // The open of a file, a drop and a paste: the save question, then the picture replaced.
    void OpenPictureFrom(const PictureSource& source);
    // Decodes source and shows it in place of the picture on screen, asking nothing; false,
    // with the reason shown, when the file is missing or cannot be opened.
    bool ReplacePicture(const PictureSource& source);
    // The clipboard's picture into Picture, as LoadPictureFile does for a file.
    bool LoadClipboardPicture();
    // The dialogs start where the picture on screen is.
    void DialogsFollowPicture();
    // Offers to save unsaved changes; false when the command is to be abandoned: Cancel, Yes
    // with the save dialog cancelled, or a failed save (reported here).
    bool AskSave();
    // The session manager asks before a logout; the question may cancel it.
    void CommitData(QSessionManager& manager);
    // True, after telling the user, when there is no picture to save.
    bool NothingToSave();
    void SetMessage(const QString& text);
    // Closes the splash, shows the failure, and ends the program.
    void FailStartup(const QString& text, bool splashFirst);
    void ReleaseSplash();
    // The palette follows the main window into and out of the minimised state.
    void FollowMinimised();
    bool LoadBuiltinData();

    plm::Prompts& prompts_;
    std::string startPicture_;  // the command line's, opened by the loading sequence
    QScrollArea* scroll_ = nullptr;
    plm::DXDraw* draw_ = nullptr;  // the drawing control
    std::unique_ptr<PaletteAdapter> paletteLink_;
    std::unique_ptr<PaintCanvas> canvas_;
    TToolForm* toolForm_ = nullptr;
    TFormAbout* formAbout_ = nullptr;
    std::unique_ptr<TFormAbout> splash_;
    // The file the picture on screen was read from, while it holds a larger picture than the
    // one on screen: the size rule reduced it when it was opened.
    struct ReducedOriginal {
        std::string path;  // its bytes
        PictureSize size;
    };
    std::optional<ReducedOriginal> reducedOriginal_;
    // The Exif data and colour profile of the file the picture on screen came from, which a
    // save as JPEG writes again.
    PictureMetadata pictureMetadata_;
    bool shown_ = false;
    bool terminated_ = false;
    bool fromClipboard_ = false;  // the picture on screen was pasted
    // The palette was hidden because the main window was minimised.
    bool paletteWithdrawn_ = false;
    // The user let the work as it stands go (a logout's question): the close that follows
    // does not ask again. A later stroke asks anew.
    bool endAgreed_ = false;
};

// The bitmap compiled into the executable at a resource path; empty if it is not there.
plm::Surface ResourceBitmap(const QString& path);
