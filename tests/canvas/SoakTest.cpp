// Thousands of seeded random steps on a small picture, the canvas beside the plain model; every
// surface, what the screen shows, the undo state and the stroke state are compared after every
// step. A failure names the seed and the step so it can be replayed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/canvas/CanvasKit.h"
#include "tests/canvas/LiteralCanvas.h"

namespace canvastest {
namespace {

constexpr int kW = 48;
constexpr int kH = 36;

struct Soak {
    CanvasRig rig{kW, kH, 11};
    LiteralCanvas model{rig.tools};
    std::mt19937 rng;
    std::string last;
    int ticks = 0;

    explicit Soak(uint32_t seed) : rng(seed) {
        // The rig opened its picture already; bring the model to the same point.
        model.palette = rig.palette;
        model.Restore(rig.picture, kW, kH);
        model.Paint();
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    template <class F>
    void BothPalettes(F change) {
        change(rig.palette);
        change(model.palette);
    }

    void Step() {
        PaintCanvas& c = *rig.canvas;
        const int x = Pick(-12, kW + 12), y = Pick(-12, kH + 12);
        const int kind = Pick(0, 102);
        if (kind < 14) {
            const auto b = Pick(0, 5) == 0 ? Qt::RightButton : Qt::LeftButton;
            last = "press " + std::to_string(x) + "," + std::to_string(y);
            rig.Press(x, y, b);
            model.Press(b, x, y);
        } else if (kind < 30) {
            last = "move " + std::to_string(x) + "," + std::to_string(y);
            rig.Move(x, y);
            model.Move(x, y);
        } else if (kind < 56) {
            // The timer only fires while a stroke runs.
            last = "tick";
            if (rig.canvas->StrokeRunning()) {
                rig.Tick();
                model.Tick();
                ++ticks;
            }
        } else if (kind < 64) {
            const auto b = Pick(0, 5) == 0 ? Qt::RightButton : Qt::LeftButton;
            last = "release";
            rig.Release(x, y, b);
            model.Release(b);
        } else if (kind < 70) {
            last = "undo";
            c.mUndoClick();
            model.Undo();
        } else if (kind < 75) {
            last = "redo";
            c.mRedoClick();
            model.Redo();
        } else if (kind < 78) {
            last = "paint";
            if (Pick(0, 1)) c.FormPaint(); else c.FormDeactivate();
            model.Paint();
        } else if (kind < 80) {
            last = "reset history";
            c.ResetHistory();
            model.ResetHistory();
        } else if (kind < 85) {
            const bool up = Pick(0, 1) == 1;
            last = up ? "wheel up" : "wheel down";
            if (up) c.FormMouseWheelUp(); else c.FormMouseWheelDown();
            model.Wheel(up);
        } else if (kind < 86) {
            last = "wheel mode";
            if (Pick(0, 1)) c.mTransparentClick(); else c.mSizeClick();
            model.wheelSetsOpacity = c.WheelSetsOpacity();
        } else if (kind < 94) {
            const int what = Pick(0, 4);
            last = "palette " + std::to_string(what);
            const int t = Pick(-1, 4), v = Pick(0, 7), o = Pick(0, 120), s = Pick(0, 10);
            BothPalettes([&](FakePalette& p) {
                if (what == 0) p.primary = t;
                if (what == 1) p.secondary = t;
                if (what == 2) p.variant = v;
                if (what == 3) p.opacityPos = o;
                if (what == 4) p.sizePos = s;
            });
        } else if (kind < 97) {
            // The size slider dragged far: the next stamp and preview take the new size.
            const int s = Pick(0, 120);
            last = "size slider " + std::to_string(s);
            BothPalettes([&](FakePalette& p) { p.sizePos = s; });
        } else if (kind < 99) {
            // Open a picture, now and then of another size.
            const int w = Pick(0, 3) == 0 ? Pick(20, kW) : kW;
            const int h = Pick(0, 3) == 0 ? Pick(16, kH) : kH;
            last = "open " + std::to_string(w) + "x" + std::to_string(h);
            rig.Open(RandomSurface(w, h, static_cast<uint32_t>(rng())));
            model.Restore(rig.picture, w, h);
            model.Paint();
        } else if (kind < 100) {
            last = "restore";
            rig.draw->Restore();
            model.Restore(rig.picture, rig.picture.Width(), rig.picture.Height());
        } else {
            // The pointer leaving or coming back, and repaints the system asks for.
            last = kind == 100 ? "leave" : kind == 101 ? "enter" : "repaint requested";
            if (kind == 100) {
                rig.Leave();
                model.Leave();
            } else if (kind == 101) {
                rig.Enter(x, y);
                model.Enter();
            } else {
                c.RepaintRequested();
                model.RepaintRequested();
            }
        }
    }

    // Returns an empty string when the canvas and the model agree.
    std::string Mismatch() {
        const PaintCanvas& c = *rig.canvas;
        if (c.EditSurface() != model.edit) return "EditSurface";
        if (c.BackupSurface() != model.backup) return "BackupSurface";
        if (c.ScratchSurface() != model.scratch) return "ScratchSurface";
        // The control presents the working surfaces themselves, so a surface it shows may
        // change before the next flip (a press takes its snapshot into the preview surface);
        // what the screen shows is what must match.
        if (Screen(*rig.draw) != model.back) return "screen";
        if (c.UndoEnabled() != model.undo || c.RedoEnabled() != model.redo) return "undo state";
        if (c.StrokeRunning() != model.timer) return "timer";
        if (c.PatternA() != model.pa || c.PatternB() != model.pb) return "patterns";
        if (c.Modified != model.modified) return "Modified";
        if (c.BrushSize() != model.palette.GetBrushSize() || c.LastX() != model.lastX || c.LastY() != model.lastY)
            return "brush or pointer";
        if (rig.palette.opacityPos != model.palette.opacityPos ||
            rig.palette.sizePos != model.palette.sizePos ||
            rig.palette.repaints != model.palette.repaints)
            return "palette";
        return {};
    }
};

TEST(CanvasSoak, MatchesWholeSurfaceModelAfterEveryStep) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        Soak soak(seed);
        // Start with a tool so that strokes happen from the first steps.
        soak.BothPalettes([](FakePalette& p) { p.primary = kAnimatedSplit; });
        ASSERT_EQ(soak.Mismatch(), "") << "seed " << seed << " before any step";
        for (int step = 0; step < 2600; ++step) {
            soak.Step();
            const std::string m = soak.Mismatch();
            ASSERT_EQ(m, "") << "seed " << seed << ", step " << step << " (" << soak.last << ")";
        }
        EXPECT_GT(soak.ticks, 200) << "strokes ran";
    }
}

}  // namespace
}  // namespace canvastest
