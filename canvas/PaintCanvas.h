#pragma once
// The painting canvas: the four working surfaces and the one-level undo, strokes, the preview
// under the pointer and the wheel. It is attached to a drawing control and handles that
// control's events; the main window forwards its own paint, deactivation, wheel and menu
// commands to it.
//
// Display. What reaches the screen is exactly what whole-surface copies of the current picture,
// the preview composition or the edited surface would give, but only the rectangles that can
// differ are copied and presented, so a preview costs the same over any picture size. Between
// strokes ScratchSurface holds the preview composition; the canvas tracks where it and the
// screen may differ from the current picture, and where EditSurface and BackupSurface may
// differ from each other, and copies and repaints only those rectangles. The control presents
// the working surfaces themselves, so no surface is copied whole for the screen.
#include <QtGlobal>
#include <functional>

#include "canvas/PaletteLink.h"
#include "canvas/StrokeRecord.h"
#include "canvas/WheelAccumulator.h"
#include "platform/Rect.h"
#include "platform/Surface.h"
#include "platform/qt/DXDraw.h"
#include "platform/qt/DXTimer.h"
#include "toolsets/ToolTable.h"

class PaintCanvas {
public:
    // Takes over draw's surface and mouse events and initialises it. picture is the main
    // window's Picture, read at every restore. All four must outlive the canvas.
    PaintCanvas(plm::DXDraw& draw, ToolTable& tools, PaletteLink& palette,
                const plm::Surface& picture);
    ~PaintCanvas();
    PaintCanvas(const PaintCanvas&) = delete;
    PaintCanvas& operator=(const PaintCanvas&) = delete;

    // Called on every pointer move over the picture, before anything else; it should give the
    // main window the focus if it is not the active window. By default it activates draw's
    // window.
    std::function<void()> ActivateMainWindow;
    // Raised whenever undo's or redo's enabled state changes, so the menu items can follow.
    std::function<void(bool undoEnabled, bool redoEnabled)> OnUndoStateChange;

    // Set by every press that starts a stroke; opening a picture and saving clear it.
    bool Modified = false;
    // Raised by every press that starts a stroke, after Modified is set.
    std::function<void()> OnStrokeStart;

    // Handlers of the drawing control (connected by the constructor).
    void DXDrawInitializeSurface();
    void DXDrawFinalizeSurface();
    void DXDrawRestoreSurface();
    // A press starts a stroke only when it would draw: with a picture, and with a tool whose
    // sheet holds a pattern the stroke uses.
    void DXDrawMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int X, int Y);
    void DXDrawMouseMove(Qt::KeyboardModifiers modifiers, int X, int Y);
    void DXDrawMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int X, int Y);
    // The pointer came over the picture again, or left it: leaving takes the preview away.
    void DXDrawMouseEnter();
    void DXDrawMouseLeave();
    // The stroke timer's tick (connected to Timer()).
    void DXTimerTimer();
    void FinishStroke();

    // Display refresh: the current picture on screen, unless a stroke runs.
    void FormPaint();
    // The system asks for the main window to be repainted (its activation, an exposure): a
    // display refresh, except that a preview still under the pointer stays.
    void RepaintRequested();
    // A preview is on screen.
    bool PreviewShown() const;
    void FormDeactivate();
    // As the menu items: each does nothing while its item is disabled.
    void mUndoClick();
    void mRedoClick();
    // The undo copy before a stroke: the current picture into the other surface; redo off.
    void PrepareStroke();
    // Both EditSurface and BackupSurface hold the current picture; undo and redo off.
    void ResetHistory();

    // A wheel event's angle delta (QWheelEvent::angleDelta().y()); each whole notch runs
    // FormMouseWheelUp or FormMouseWheelDown once.
    void FormMouseWheel(int angleDelta);
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    // Exclusive: what the wheel changes. Brush size at start.
    void mTransparentClick() { wheelSetsOpacity_ = true; }
    void mSizeClick() { wheelSetsOpacity_ = false; }
    bool WheelSetsOpacity() const { return wheelSetsOpacity_; }

    bool UndoEnabled() const { return undo_; }
    bool RedoEnabled() const { return redo_; }
    // A stroke runs exactly while the timer is enabled.
    bool StrokeRunning() const { return timer_.Enabled(); }
    plm::DXTimer& Timer() { return timer_; }

    // The main window's Picture itself: it holds exactly what PictureSurface would be loaded
    // with, so the two share one buffer (a picture is replaced only by opening, which restores).
    const plm::Surface& PictureSurface() const { return picture_; }
    const plm::Surface& EditSurface() const { return surfaces_.edit; }
    const plm::Surface& BackupSurface() const { return surfaces_.backup; }
    const plm::Surface& ScratchSurface() const { return surfaces_.scratch; }
    // EditSurface while undo is enabled, else BackupSurface.
    const plm::Surface& CurrentPicture() const { return undo_ ? surfaces_.edit : surfaces_.backup; }

    // Read from the palette whenever it is needed, as the opacity is: the palette holds both.
    int BrushSize() const { return palette_.GetBrushSize(); }
    int LastX() const { return lastX_; }
    int LastY() const { return lastY_; }
    const plm::Rect& StampRect() const { return stampRect_; }
    // The strokes on the current picture, in order, and the picture they are drawn over (the
    // picture as opened): what an animation of the picture is drawn from.
    std::vector<RecordedStroke> Strokes() const { return record_.Shown(undo_); }
    const plm::Surface& StrokeBase() const { return record_.Base(PictureSurface()); }
    const ToolTable& Tools() const { return tools_; }

    int PatternA() const { return patternA_; }
    int LastPatternA() const { return lastPatternA_; }
    int PatternB() const { return patternB_; }
    int LastPatternB() const { return lastPatternB_; }

private:
    struct Surfaces {
        plm::Surface edit, backup, scratch;
    };

    plm::Surface& Current() { return undo_ ? surfaces_.edit : surfaces_.backup; }
    plm::Surface& Other() { return undo_ ? surfaces_.backup : surfaces_.edit; }
    void SetUndoState(bool undo, bool redo);
    // Some frame first..last of tool t has a pattern on its sheet.
    bool DrawsAnything(int t, int first, int last) const;
    // Draws frame n of tool t at the palette's opacity; nothing for a tool outside the table.
    void DrawTool(int t, int n, plm::Surface& d, const plm::Rect& r);
    // The stamp of the running stroke, restored from the snapshot and drawn into EditSurface.
    void DrawStrokeFrame();
    // After a wheel notch: the preview again at (LastX, LastY), while the pointer is there.
    void Repreview();
    // The running stroke as its final frame is drawn, for the record.
    RecordedStroke FinalStroke() const;
    // Records that EditSurface changed inside r.
    void EditChanged(const plm::Rect& r);
    // Shows src, given that src equals the current picture outside srcDiff: the control
    // presents src itself, repainting where the screen may differ from it.
    void Present(const plm::Surface& src, const plm::Rect& srcDiff);

    plm::DXDraw& draw_;
    ToolTable& tools_;
    PaletteLink& palette_;
    const plm::Surface& picture_;
    plm::DXTimer timer_;
    WheelAccumulator wheel_;
    Surfaces surfaces_;
    StrokeRecord record_;

    bool undo_ = false;
    bool redo_ = false;
    bool wheelSetsOpacity_ = false;
    // The pointer left the picture and has not come back: no preview is shown.
    bool pointerAway_ = false;

    int lastX_ = 0;
    int lastY_ = 0;
    plm::Rect stampRect_;
    int patternA_ = -1;
    int lastPatternA_ = -1;
    int patternB_ = -1;
    int lastPatternB_ = -1;
    // The press's frame rule ran each tool through eight frames.
    bool strokeAnimated_[2] = {false, false};

    // Where EditSurface and BackupSurface may differ.
    plm::Rect historyDiff_;
    // Where ScratchSurface and the screen may differ from the current picture.
    plm::Rect scratchDiff_;
    plm::Rect backDiff_;
    // The control's size when backDiff_ was last brought up to date; a resize blackens it.
    int backWidth_ = -1;
    int backHeight_ = -1;
};
