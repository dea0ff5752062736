#include "canvas/PaintCanvas.h"

#include <algorithm>

#include "canvas/DrawToolFrame.h"

namespace {

constexpr int kTimerInterval = 120;

// Unknown content: larger than any surface, clipped wherever it is used.
constexpr plm::Rect kEverything{0, 0, 1 << 30, 1 << 30};

plm::Rect Union(const plm::Rect& a, const plm::Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

plm::Rect Clip(const plm::Rect& r, const plm::Surface& s) {
    const plm::Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.Width()),
                      std::min(r.bottom, s.Height())};
    return c.Empty() ? plm::Rect{} : c;
}

plm::Rect Square(int x, int y, int half) { return {x - half, y - half, x + half, y + half}; }

// The parts of b outside a: up to four bands, none overlapping a or each other.
int Subtract(const plm::Rect& b, const plm::Rect& a, plm::Rect out[4]) {
    const plm::Rect i{std::max(a.left, b.left), std::max(a.top, b.top),
                      std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (i.Empty()) {
        out[0] = b;
        return b.Empty() ? 0 : 1;
    }
    int n = 0;
    const auto add = [&](plm::Rect r) {
        if (!r.Empty()) out[n++] = r;
    };
    add({b.left, b.top, b.right, i.top});
    add({b.left, i.bottom, b.right, b.bottom});
    add({b.left, i.top, i.left, i.bottom});
    add({i.right, i.top, b.right, i.bottom});
    return n;
}

// r of src onto dst at the same place.
void CopyInPlace(plm::Surface& dst, const plm::Surface& src, const plm::Rect& r) {
    if (!r.Empty()) plm::CopyRect(dst, r.left, r.top, src, r);
}

}  // namespace

PaintCanvas::PaintCanvas(plm::DXDraw& draw, ToolTable& tools, PaletteLink& palette,
                         const plm::Surface& picture)
    : draw_(draw), tools_(tools), palette_(palette), picture_(picture) {
    ActivateMainWindow = [this] {
        QWidget* window = draw_.window();
        if (!window->isActiveWindow()) window->activateWindow();
    };
    timer_.SetInterval(kTimerInterval);
    timer_.OnTimer = [this] { DXTimerTimer(); };
    draw_.OnInitializeSurface = [this] { DXDrawInitializeSurface(); };
    draw_.OnFinalizeSurface = [this] { DXDrawFinalizeSurface(); };
    draw_.OnRestoreCollection = [this] { tools_.BuildPatterns(); };
    draw_.OnRestoreSurface = [this] { DXDrawRestoreSurface(); };
    draw_.OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        DXDrawMouseDown(b, s, x, y);
    };
    draw_.OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) {
        DXDrawMouseMove(s, x, y);
    };
    draw_.OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        DXDrawMouseUp(b, s, x, y);
    };
    draw_.OnMouseEnter = [this] { DXDrawMouseEnter(); };
    draw_.OnMouseLeave = [this] { DXDrawMouseLeave(); };
    // A control initialised before we were attached gets our surfaces now.
    if (draw_.Initialized()) {
        DXDrawInitializeSurface();
        draw_.Restore();
    } else {
        draw_.Initialize();
    }
}

PaintCanvas::~PaintCanvas() {
    timer_.SetEnabled(false);
    draw_.Finalize();
    draw_.OnInitializeSurface = nullptr;
    draw_.OnFinalizeSurface = nullptr;
    draw_.OnRestoreCollection = nullptr;
    draw_.OnRestoreSurface = nullptr;
    draw_.OnMouseDown = nullptr;
    draw_.OnMouseMove = nullptr;
    draw_.OnMouseUp = nullptr;
    draw_.OnMouseEnter = nullptr;
    draw_.OnMouseLeave = nullptr;
}

// --- surfaces and undo ---------------------------------------------------------------------

void PaintCanvas::DXDrawInitializeSurface() {
    surfaces_ = Surfaces{};
    record_.Clear();
    historyDiff_ = kEverything;
    scratchDiff_ = kEverything;
    backDiff_ = kEverything;
}

void PaintCanvas::DXDrawFinalizeSurface() { DXDrawInitializeSurface(); }

void PaintCanvas::DXDrawRestoreSurface() {
    Surfaces& s = surfaces_;
    const plm::Surface& picture = PictureSurface();
    s.backup.SetSize(picture.Width(), picture.Height());
    s.scratch.SetSize(picture.Width(), picture.Height());
    s.edit.SetSize(picture.Width(), picture.Height());
    plm::CopySurface(s.edit, 0, 0, picture);
    plm::CopySurface(s.backup, 0, 0, picture);
    record_.Clear();  // the surfaces hold the picture alone
    historyDiff_ = {};
    scratchDiff_ = kEverything;  // resized: black, not the picture
    backDiff_ = kEverything;     // the control blackened it
}

void PaintCanvas::SetUndoState(bool undo, bool redo) {
    if (undo != undo_) {
        // The current picture switches to the other surface.
        scratchDiff_ = Union(scratchDiff_, historyDiff_);
        backDiff_ = Union(backDiff_, historyDiff_);
    }
    const bool changed = undo != undo_ || redo != redo_;
    undo_ = undo;
    redo_ = redo;
    if (changed && OnUndoStateChange) OnUndoStateChange(undo_, redo_);
}

void PaintCanvas::mUndoClick() {
    if (!undo_) return;
    SetUndoState(false, true);
    FormPaint();
}

void PaintCanvas::mRedoClick() {
    if (!redo_) return;
    SetUndoState(true, false);
    FormPaint();
}

void PaintCanvas::PrepareStroke() {
    record_.Settle(undo_, tools_, PictureSurface());
    // The two surfaces only differ where the last stroke drew.
    CopyInPlace(Other(), Current(), Clip(historyDiff_, Current()));
    historyDiff_ = {};
    SetUndoState(undo_, false);
}

void PaintCanvas::ResetHistory() {
    record_.Settle(undo_, tools_, PictureSurface());
    CopyInPlace(Other(), Current(), Clip(historyDiff_, Current()));
    historyDiff_ = {};
    SetUndoState(false, false);
}

void PaintCanvas::EditChanged(const plm::Rect& r) {
    const plm::Rect c = Clip(r, surfaces_.edit);
    historyDiff_ = Union(historyDiff_, c);
    if (undo_) {
        scratchDiff_ = Union(scratchDiff_, c);
        backDiff_ = Union(backDiff_, c);
    }
}

// --- display -------------------------------------------------------------------------------

void PaintCanvas::Present(const plm::Surface& src, const plm::Rect& srcDiff) {
    if (draw_.width() != backWidth_ || draw_.height() != backHeight_ ||
        draw_.ShowsBackSurface()) {
        backDiff_ = kEverything;
        backWidth_ = draw_.width();
        backHeight_ = draw_.height();
    }
    // The screen equals the current picture outside backDiff_, src outside srcDiff, so only
    // their union is repainted: not their bounding box, as a preview move far away would
    // repaint everything between the two stamps, and not the overlap twice.
    const plm::Rect old = Clip(backDiff_, src);
    plm::Rect parts[4];
    const int n = Subtract(Clip(srcDiff, src), old, parts);
    for (int k = 0; k < n; ++k) draw_.Invalidate(parts[k]);
    draw_.Present(src, old);
    backDiff_ = srcDiff;
}

void PaintCanvas::FormPaint() {
    if (timer_.Enabled() || !draw_.CanDraw()) return;
    Present(Current(), {});
}

bool PaintCanvas::PreviewShown() const {
    return !timer_.Enabled() && &draw_.Shown() == &surfaces_.scratch;
}

void PaintCanvas::RepaintRequested() {
    // A repaint of the window comes after the first move activated it, say: the preview just
    // drawn under the pointer would go until the pointer moved again.
    if (PreviewShown() && !pointerAway_) return;
    FormPaint();
}

void PaintCanvas::FormDeactivate() { FormPaint(); }

// --- strokes -------------------------------------------------------------------------------

void PaintCanvas::DrawTool(int t, int n, plm::Surface& d, const plm::Rect& r) {
    if (t < 0 || t >= kToolCount) return;
    DrawToolFrame(tools_, t, n, d, r, palette_.GetOpacity());
}

void PaintCanvas::DrawStrokeFrame() {
    Surfaces& s = surfaces_;
    plm::CopyRect(s.edit, stampRect_.left, stampRect_.top, s.scratch, stampRect_);
    DrawTool(palette_.PrimaryTool(), patternA_, s.edit, stampRect_);
    if (patternB_ >= 0) DrawTool(palette_.SecondaryTool(), patternB_, s.edit, stampRect_);
    EditChanged(stampRect_);
}

RecordedStroke PaintCanvas::FinalStroke() const {
    // What DrawStrokeFrame just drew: the tools and opacity read now, the patterns reached.
    RecordedStroke s;
    s.square = stampRect_;
    s.opacity = static_cast<int16_t>(palette_.GetOpacity());
    const int tools[2] = {palette_.PrimaryTool(), patternB_ >= 0 ? palette_.SecondaryTool() : -1};
    const int patterns[2] = {patternA_, patternB_};
    for (int i = 0; i < 2; ++i) {
        if (tools[i] < 0 || tools[i] >= kToolCount || patterns[i] < 0) continue;
        s.tool[i] = static_cast<int8_t>(tools[i]);
        s.pattern[i] = static_cast<int8_t>(patterns[i]);
        if (strokeAnimated_[i]) s.animated |= static_cast<uint8_t>(1u << i);
    }
    return s;
}

bool PaintCanvas::DrawsAnything(int t, int first, int last) const {
    if (t < 0 || t >= kToolCount) return false;
    for (int n = first; n <= last; ++n) {
        if (ToolFrameDraws(tools_, t, n)) return true;
    }
    return false;
}

void PaintCanvas::DXDrawMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y) {
    const int primary = palette_.PrimaryTool();
    if (button != Qt::LeftButton || primary < 0 || primary >= kToolCount || timer_.Enabled())
        return;
    const int v = palette_.VariantNumber();
    const bool animatedA = tools_.Animated[primary];
    const int secondary = palette_.SecondaryTool();
    const bool animatedB = secondary >= 0 && secondary < kToolCount && tools_.Animated[secondary];
    // A press that would draw nothing is no edit: no undo step, nothing to save.
    if (Current().Empty() ||
        (!DrawsAnything(primary, FirstPattern(animatedA, v), LastPattern(animatedA, v)) &&
         !DrawsAnything(secondary, FirstPattern(animatedB, v), LastPattern(animatedB, v)))) {
        return;
    }
    Modified = true;
    PrepareStroke();
    lastX_ = X;
    lastY_ = Y;
    stampRect_ = Square(X, Y, palette_.GetBrushSize());
    // The snapshot the stroke restores from. After the undo copy EditSurface is the current
    // picture, which ScratchSurface already equals outside scratchDiff_.
    CopyInPlace(surfaces_.scratch, surfaces_.edit, Clip(scratchDiff_, surfaces_.edit));
    scratchDiff_ = {};

    strokeAnimated_[0] = animatedA;
    strokeAnimated_[1] = animatedB;
    patternA_ = FirstPattern(animatedA, v);
    lastPatternA_ = LastPattern(animatedA, v);
    if (secondary < 0 || secondary >= kToolCount) {
        patternB_ = lastPatternB_ = -1;
    } else {
        patternB_ = FirstPattern(animatedB, v);
        lastPatternB_ = LastPattern(animatedB, v);
    }
    timer_.SetEnabled(true);
    if (OnStrokeStart) OnStrokeStart();
}

void PaintCanvas::DXTimerTimer() {
    if (patternA_ == lastPatternA_ && patternB_ == lastPatternB_) {
        timer_.SetEnabled(false);
        FinishStroke();
        return;
    }
    if (draw_.CanDraw()) {
        DrawStrokeFrame();
        // EditSurface equals the current picture except where it differs from BackupSurface.
        Present(surfaces_.edit, undo_ ? plm::Rect{} : historyDiff_);
    }
    if (patternA_ < lastPatternA_) ++patternA_;
    if (patternB_ < lastPatternB_) ++patternB_;
}

void PaintCanvas::FinishStroke() {
    SetUndoState(true, redo_);
    DrawStrokeFrame();
    record_.Finished(FinalStroke());
    FormPaint();
}

void PaintCanvas::DXDrawMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button != Qt::LeftButton || !timer_.Enabled()) return;
    timer_.SetEnabled(false);
    FinishStroke();
}

// --- preview and wheel ---------------------------------------------------------------------

void PaintCanvas::DXDrawMouseEnter() { pointerAway_ = false; }

void PaintCanvas::DXDrawMouseLeave() {
    pointerAway_ = true;
    // A stamp where the pointer no longer is would look drawn.
    if (PreviewShown()) FormPaint();
}

void PaintCanvas::DXDrawMouseMove(Qt::KeyboardModifiers, int X, int Y) {
    pointerAway_ = false;
    if (ActivateMainWindow) ActivateMainWindow();
    const int primary = palette_.PrimaryTool();
    if (primary < 0 || primary >= kToolCount || timer_.Enabled()) return;
    lastX_ = X;
    lastY_ = Y;
    const plm::Rect square = Square(X, Y, palette_.GetBrushSize());
    if (!draw_.CanDraw()) return;
    const int c = LastPattern(tools_.Animated[primary], palette_.VariantNumber());

    // The composition is the current picture with this stamp: put back what the last stamp
    // covered, then draw the new one.
    plm::Surface& scratch = surfaces_.scratch;
    CopyInPlace(scratch, Current(), Clip(scratchDiff_, scratch));
    DrawTool(primary, c, scratch, square);
    scratchDiff_ = Clip(square, scratch);
    Present(scratch, scratchDiff_);
}

void PaintCanvas::Repreview() {
    // Only where the pointer is: a wheel turned over the palette or a scroll bar changes the
    // values and shows no stamp on the picture.
    if (!pointerAway_) DXDrawMouseMove(Qt::NoModifier, lastX_, lastY_);
}

void PaintCanvas::FormMouseWheel(int angleDelta) {
    for (int n = wheel_.Add(angleDelta); n != 0; n += n > 0 ? -1 : 1) {
        if (n > 0)
            FormMouseWheelUp();
        else
            FormMouseWheelDown();
    }
}

void PaintCanvas::FormMouseWheelDown() {
    if (wheelSetsOpacity_) {
        palette_.SetOpacity(palette_.GetOpacity() - 2);
        palette_.RepaintPalette();
    } else {
        palette_.SetBrushSize(palette_.GetBrushSize() - 1);
        palette_.RepaintPalette();
    }
    Repreview();
}

void PaintCanvas::FormMouseWheelUp() {
    if (wheelSetsOpacity_) {
        palette_.SetOpacity(palette_.GetOpacity() + 5);
        palette_.RepaintPalette();
    } else {
        palette_.SetBrushSize(palette_.GetBrushSize() + 3);
        palette_.RepaintPalette();
    }
    Repreview();
}
