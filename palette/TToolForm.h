#pragma once
// The tool palette: a borderless, always-on-top window whose face is drawn from the skin and
// page bitmaps. It owns the tool selection, the opacity and size sliders, the four switches and
// the two file dialogs; the main window reads its values and receives its three events.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "palette/PaletteGeometry.h"
#include "palette/PictureDialogs.h"
#include "platform/Surface.h"
#include "platform/qt/Prompts.h"

class TToolForm : public QWidget {
    Q_OBJECT

public:
    // Not shown yet: the main window shows it once its bitmaps are loaded and it stands at
    // its place. prompts runs the save dialog.
    explicit TToolForm(plm::Prompts& prompts, QWidget* parent = nullptr);
    ~TToolForm() override;

    // Filled by the main window's loading sequence. Skin: 368 wide, rows 0..119 the normal
    // face, rows 120..239 the lit one. Page bitmaps: icons at (42·i, 0) normal and (42·i, 40)
    // selected, 42×40 each, the title strip at (0, 80, 252, 91). TrackImageList: the 6×12
    // slider thumb at its top left. Missing or short bitmaps paint as black, never fail.
    plm::Surface Skin;
    std::array<plm::Surface, 16> PageBitmaps;
    plm::Surface TrackImageList;

    int Page = 0;
    int PageCount = 0;                    // 0 until loading ends; page turns wait for it
    int HoverRegion = 0;                  // until the pointer first moves
    int PressRegion = 0;                  // region of the last left press
    std::array<bool, RegionCount> Lit{};  // cell marks (0..5) and switch states (8, 9, 14, 15)
    int OpacityPos = 0;                   // thumb offsets 0..120
    int SizePos = 0;
    int PrimaryTool = -1;  // tool index (set × 6 + cell) or −1
    int SecondaryTool = -1;
    int DownX = 0;  // client position of the last press or non-dragging move
    int DownY = 0;
    bool Dragging = false;  // the window follows the pointer
    bool DraggingOpacity = false;
    bool DraggingSize = false;

    // Each is raised only when set; the argument is this palette.
    std::function<void(TToolForm&)> OnOpenRequest;      // open button released
    std::function<void(TToolForm&)> OnSaveRequest;      // save dialog confirmed: Dialogs().Save()
    std::function<void(TToolForm&)> OnBrushSizeChange;  // size thumb pressed or dragged
    // Asked when a save would replace the file at path: a line the question adds about what
    // replacing it loses, or empty.
    std::function<QString(const QString& path)> ReplaceNote;

    int GetOpacity() const;    // 5..255
    int GetBrushSize() const;  // 20..200
    // Clamp and move the thumb; neither repaints.
    void SetOpacity(int opacity);
    void SetBrushSize(int size);
    // 1 for Lit[14], 2 for Lit[9], 4 for Lit[8]: 0..7.
    int VariantNumber() const;

    // Toggles tool t (Page × 6 + cell) in the selection, keeping a second tool only while the
    // pairing switch is on, and repaints.
    void SelectTool(int t);
    // Cell i is marked exactly when it holds the primary or the secondary tool.
    void MarkCells();

    // The pointer handlers, in client pixels; globalPos is where the pointer is on the screen
    // (a window drag places the window from it, so the pressed point stays under the pointer).
    void FormMouseMove(int x, int y, QPoint globalPos);
    void FormMouseDown(Qt::MouseButton button, int x, int y);
    void FormMouseUp(Qt::MouseButton button);

    // Runs the save dialog (Dialogs().ChooseSave), the replace question asked over the main
    // window (the palette's parent). False when the dialog is cancelled; else the name chosen
    // is Dialogs().Save().FileName.
    bool RunSaveDialog();

    // The face as the state shows it now, 368×120, composed off screen; paintEvent draws it 1:1.
    plm::Surface RenderFace() const;
    // Asks for the face to be painted again (after a setter, for instance).
    void Repaint();

    // The open and save dialogs the palette carries.
    PictureDialogs& Dialogs() { return dialogs_; }
    const PictureDialogs& Dialogs() const { return dialogs_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Presses and releases always act where the pointer is: one that arrives without a move
    // to its position (a window shown under a resting pointer, a synthetic click) is first
    // delivered as a move there, as the window system does on other platforms.
    void FollowPointer(QMouseEvent* event);
    void TurnPage(int step);
    // The slider being dragged shows its value beside the pointer.
    void ShowSliderValue(QPoint globalPos);
    void Raise(const std::function<void(TToolForm&)>& handler);

    plm::Prompts& prompts_;
    PictureDialogs dialogs_;
    std::optional<QPoint> lastPointer_;
};
