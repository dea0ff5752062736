#pragma once
// The canvas done the plain way: every copy whole, every present the whole back surface. The
// soak test runs it beside the real canvas and compares every surface after every step.
#include "canvas/DrawToolFrame.h"
#include "platform/Surface.h"
#include "tests/canvas/CanvasKit.h"
#include "toolsets/ToolTable.h"

namespace canvastest {

struct LiteralCanvas {
    const ToolTable& tools;
    FakePalette palette;  // its own copy, changed the same way as the real one
    plm::Surface picture, edit, backup, scratch, back;
    bool undo = false, redo = false, timer = false, modified = false;
    bool wheelSetsOpacity = false;
    bool away = false;     // the pointer left the control
    bool preview = false;  // the screen shows the preview composition
    int lastX = 0, lastY = 0;
    plm::Rect stamp;
    int pa = -1, lpa = -1, pb = -1, lpb = -1;

    explicit LiteralCanvas(const ToolTable& t) : tools(t) {}

    plm::Surface& Current() { return undo ? edit : backup; }
    plm::Surface& Other() { return undo ? backup : edit; }

    // The control resized to w×h and restored.
    void Restore(const plm::Surface& pic, int w, int h) {
        back.SetSize(w, h);
        back.Fill(0);
        picture = pic;
        backup.SetSize(picture.Width(), picture.Height());
        scratch.SetSize(picture.Width(), picture.Height());
        edit.SetSize(picture.Width(), picture.Height());
        plm::CopySurface(edit, 0, 0, picture);
        plm::CopySurface(backup, 0, 0, picture);
        preview = false;
    }
    void Paint() {
        if (timer) return;
        plm::CopySurface(back, 0, 0, Current());
        preview = false;
    }
    // A repaint the system asks for keeps a preview under the pointer.
    void RepaintRequested() {
        if (preview && !timer && !away) return;
        Paint();
    }
    void Leave() {
        away = true;
        if (preview && !timer) Paint();
    }
    void Enter() { away = false; }
    void Undo() {
        if (!undo) return;
        undo = false;
        redo = true;
        Paint();
    }
    void Redo() {
        if (!redo) return;
        undo = true;
        redo = false;
        Paint();
    }
    void Prepare() {
        plm::CopySurface(Other(), 0, 0, Current());
        redo = false;
    }
    void ResetHistory() {
        plm::CopySurface(Other(), 0, 0, Current());
        undo = redo = false;
    }
    void Draw(int t, int n, plm::Surface& d, const plm::Rect& r) {
        if (t >= 0 && t < kToolCount) DrawToolFrame(tools, t, n, d, r, palette.GetOpacity());
    }
    // Some pattern first..last of tool t is on its sheet, for either pass.
    bool HasPattern(int t, int first, int last) const {
        if (t < 0 || t >= kToolCount) return false;
        const int count = tools.Items[t].PatternCount();
        const int sub = tools.SplitMasks[t] != 0 ? 8 : 0;
        for (int n = first; n <= last; ++n) {
            if (n < count || n + sub < count) return true;
        }
        return false;
    }
    void Press(Qt::MouseButton b, int x, int y) {
        const int p = palette.PrimaryTool();
        if (b != Qt::LeftButton || p < 0 || timer) return;
        const int s = palette.SecondaryTool();
        const int v = palette.VariantNumber();
        const bool as = s >= 0 && tools.Animated[s];
        // Nothing to draw on, or nothing to draw: the press is no edit.
        if (Current().Empty() ||
            (!HasPattern(p, FirstPattern(tools.Animated[p], v), LastPattern(tools.Animated[p], v)) &&
             !HasPattern(s, FirstPattern(as, v), LastPattern(as, v)))) {
            return;
        }
        modified = true;
        Prepare();
        lastX = x;
        lastY = y;
        const int brush = palette.GetBrushSize();
        stamp = {x - brush, y - brush, x + brush, y + brush};
        plm::CopySurface(scratch, 0, 0, edit);
        pa = FirstPattern(tools.Animated[p], v);
        lpa = LastPattern(tools.Animated[p], v);
        pb = s < 0 ? -1 : FirstPattern(as, v);
        lpb = s < 0 ? -1 : LastPattern(as, v);
        timer = true;
    }
    void DrawFrame() {
        plm::CopyRect(edit, stamp.left, stamp.top, scratch, stamp);
        Draw(palette.PrimaryTool(), pa, edit, stamp);
        if (pb >= 0) Draw(palette.SecondaryTool(), pb, edit, stamp);
    }
    void Finish() {
        undo = true;
        DrawFrame();
        Paint();
    }
    void Tick() {
        if (pa == lpa && pb == lpb) {
            timer = false;
            Finish();
            return;
        }
        DrawFrame();
        plm::CopySurface(back, 0, 0, edit);
        preview = false;
        if (pa < lpa) ++pa;
        if (pb < lpb) ++pb;
    }
    void Release(Qt::MouseButton b) {
        if (b != Qt::LeftButton || !timer) return;
        timer = false;
        Finish();
    }
    void Move(int x, int y) {
        away = false;
        const int p = palette.PrimaryTool();
        if (p < 0 || timer) return;
        lastX = x;
        lastY = y;
        const int c = LastPattern(tools.Animated[p], palette.VariantNumber());
        const int brush = palette.GetBrushSize();
        plm::CopySurface(scratch, 0, 0, Current());
        Draw(p, c, scratch, {x - brush, y - brush, x + brush, y + brush});
        plm::CopySurface(back, 0, 0, scratch);
        preview = true;
    }
    void Wheel(bool up) {
        if (wheelSetsOpacity) {
            palette.SetOpacity(palette.GetOpacity() + (up ? 5 : -2));
        } else {
            palette.SetBrushSize(palette.GetBrushSize() + (up ? 3 : -1));
        }
        ++palette.repaints;
        if (!away) Move(lastX, lastY);
    }
};

}  // namespace canvastest
