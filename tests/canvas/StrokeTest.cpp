// Strokes, undo, the preview and the wheel, checked pixel for pixel against DrawToolFrame on a
// copy of the picture.
#include <gtest/gtest.h>

#include "tests/canvas/CanvasKit.h"

namespace canvastest {
namespace {

// Half the side of the stamp, not its whole width. StampAtTheEdgeIsClipped expects a rect reaching
// 20 pixels from the pointer on all four sides, so a stamp covers 40 by 40 pixels.
constexpr int kHalf = 20;  // the rig's brush size

// Each test gets a new rig. Expected pictures come from rig.Stamped, which returns a stamped copy,
// so rig.picture remains the untouched starting point that later comparisons rely on.
class Stroke : public ::testing::Test {
protected:
    CanvasRig rig;
    // Refers into rig, so it has to stay declared after it: members are initialised in declaration
    // order.
    PaintCanvas& c = *rig.canvas;

    // A whole stroke of tool t at (x, y): press, ticks until it finishes by itself.
    void FullStroke(int t, int x, int y) {
        // The tool stays selected in the palette afterwards, so a later Move in the same test
        // would preview it unless the test picks another.
        rig.palette.primary = t;
        rig.Press(x, y);
        // A single-frame tool ends at tick 1 and an animated one at tick 8. The bound of 9 covers
        // both and keeps a stroke that never ends from hanging the test.
        for (int i = 0; i < 9 && c.StrokeRunning(); ++i) rig.Tick();
        // A failed ASSERT leaves only this helper. The calling test carries on, so its later
        // checks may fail as well.
        ASSERT_FALSE(c.StrokeRunning());
    }
    // Compares both the control's back surface and the screen, because a frame can be drawn into
    // the first without reaching the second.
    void ExpectShown(const plm::Surface& expected) {
        EXPECT_EQ(rig.Back(), expected);
        EXPECT_EQ(Screen(*rig.draw), expected);
    }
    // The stroke is over, drawn into EditSurface and on screen.
    void ExpectFixed(const plm::Surface& expected) {
        EXPECT_FALSE(c.StrokeRunning());
        EXPECT_EQ(c.EditSurface(), expected);
        ExpectShown(expected);
    }
};

TEST_F(Stroke, UndoAndRedoSwitchBetweenTheTwoPictures) {
    std::vector<std::pair<bool, bool>> mirrored;
    // Records each report as (undo enabled, redo enabled), in the order the canvas makes them.
    c.OnUndoStateChange = [&](bool u, bool r) { mirrored.emplace_back(u, r); };
    const plm::Surface before = rig.picture;
    FullStroke(kSingle, 50, 40);
    const plm::Surface one = rig.Stamped(before, 50, 40, kHalf, kSingle, 0);
    ExpectShown(one);
    EXPECT_TRUE(c.UndoEnabled());

    c.mUndoClick();
    ExpectShown(before);
    EXPECT_FALSE(c.UndoEnabled());
    EXPECT_TRUE(c.RedoEnabled());
    c.mRedoClick();
    ExpectShown(one);
    // One report each for the stroke, the undo and the redo. Comparing the whole list also catches
    // repeated reports or an extra one at the press.
    EXPECT_EQ((std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}),
              mirrored);

    // A stroke after an undo starts from the picture without the undone stroke.
    c.mUndoClick();
    FullStroke(kSingle, 80, 30);
    ExpectShown(rig.Stamped(before, 80, 30, kHalf, kSingle, 0));
    // The new stroke replaces the undone one, so there is nothing left to redo.
    EXPECT_FALSE(c.RedoEnabled());
    c.mRedoClick();  // disabled: nothing
    ExpectShown(rig.Stamped(before, 80, 30, kHalf, kSingle, 0));
}

TEST_F(Stroke, UndoGoesBackOneStrokeOnly) {
    FullStroke(kSingle, 40, 40);
    const plm::Surface one = rig.Stamped(rig.picture, 40, 40, kHalf, kSingle, 0);
    FullStroke(kAnimated, 60, 50);
    // The eight frames of the animated stroke count as one step: a single undo goes straight back
    // to the picture holding only the first stroke.
    c.mUndoClick();
    ExpectShown(one);
    EXPECT_FALSE(c.UndoEnabled());
    c.mUndoClick();  // disabled: nothing
    ExpectShown(one);
    EXPECT_TRUE(c.RedoEnabled());
}

TEST_F(Stroke, SingleFrameToolFinishesAtFirstTickOrAtRelease) {
    // A single-frame tool uses the variant itself as its pattern number, so v 5 draws pattern 5.
    // An animated tool would start at 8 * 5 = 40.
    for (int v : {0, 5}) {
        for (bool release : {false, true}) {
            // A new rig for each combination, so that no stroke or undo step carries over from the
            // one before.
            CanvasRig r;
            r.palette.primary = kSingleSplit;
            r.palette.variant = v;
            r.Press(60, 45);
            EXPECT_TRUE(r.canvas->Modified);
            EXPECT_EQ(r.Back(), r.picture) << "nothing is shown before the first tick";
            if (release)
                r.Release(60, 45);
            else
                r.Tick();
            EXPECT_FALSE(r.canvas->StrokeRunning());
            EXPECT_TRUE(r.canvas->UndoEnabled());
            const plm::Surface expected = r.Stamped(r.picture, 60, 45, kHalf, kSingleSplit, v);
            EXPECT_EQ(r.canvas->EditSurface(), expected) << "v " << v << " release " << release;
            EXPECT_EQ(r.Back(), expected);
        }
    }
}

TEST_F(Stroke, AnimatedToolShowsEightFramesThenFinishes) {
    // Row 3 holds patterns 24 to 31. Tick 1 shows 24, tick 7 shows 30, and tick 8 draws 31 and
    // ends the stroke.
    const int v = 3;
    rig.palette.primary = kAnimatedSplit;
    rig.palette.variant = v;
    rig.Press(30, 30);
    for (int tick = 1; tick <= 7; ++tick) {
        rig.Tick();
        ASSERT_TRUE(c.StrokeRunning());
        // Expected from the untouched picture each time: a frame replaces the one before it
        // instead of piling up on it.
        ExpectShown(rig.Stamped(rig.picture, 30, 30, kHalf, kAnimatedSplit, 8 * v + tick - 1));
    }
    rig.Tick();
    ExpectFixed(rig.Stamped(rig.picture, 30, 30, kHalf, kAnimatedSplit, 8 * v + 7));
}

TEST_F(Stroke, ReleaseAfterFirstTickFixesTheNextFrame) {
    // Patterns 48 to 55. The tick shows 48, and the release draws 49 and ends the stroke there,
    // leaving out the other six frames.
    const int v = 6;
    rig.palette.primary = kAnimated;
    rig.palette.variant = v;
    rig.Press(30, 30);
    rig.Tick();
    rig.Release(30, 30);
    ExpectFixed(rig.Stamped(rig.picture, 30, 30, kHalf, kAnimated, 8 * v + 1));
}

// A pair runs as long as its animated tool needs, even when that is the secondary one. With v 2
// the primary stays at pattern 2 while the secondary goes from 16 to 23, so a check for animation
// on the primary alone would end this at tick 1.
TEST_F(Stroke, AnimatedSecondaryKeepsTheStrokeGoing) {
    const int v = 2;
    rig.palette.primary = kSingle;
    rig.palette.secondary = kAnimated;
    rig.palette.variant = v;
    rig.Press(70, 40);
    for (int tick = 1; tick <= 7; ++tick) {
        rig.Tick();
        ASSERT_TRUE(c.StrokeRunning()) << tick;
        EXPECT_EQ(rig.Back(),
                  rig.Stamped(rig.picture, 70, 40, kHalf, kSingle, v, kAnimated, 8 * v + tick - 1));
    }
    rig.Tick();
    ExpectFixed(rig.Stamped(rig.picture, 70, 40, kHalf, kSingle, v, kAnimated, 8 * v + 7));
}

TEST_F(Stroke, StampAtTheEdgeIsClipped) {
    rig.palette.primary = kAnimatedSplit;
    rig.Press(3, 88);
    // The rect itself is not cut to the picture: its left side is 3 - 20 = -17. Clipping happens
    // only when the stamp is drawn.
    EXPECT_EQ(c.StampRect(), (plm::Rect{3 - kHalf, 88 - kHalf, 3 + kHalf, 88 + kHalf}));
    rig.Release(3, 88);
    // Released before any tick, the stroke is fixed with frame 0. After one tick it would be frame
    // 1, as in ReleaseAfterFirstTickFixesTheNextFrame.
    ExpectShown(rig.Stamped(rig.picture, 3, 88, kHalf, kAnimatedSplit, 0));
}

// A press that would draw nothing is no edit: no stroke, no undo step, nothing unsaved. A
// pair draws when either of its tools has patterns.
TEST(PressThatDrawsNothing, IsNoEdit) {
    struct Case {
        const char* name;
        int primary, secondary;
        bool emptyPicture;
        bool edits;
    } const cases[] = {
        {"a tool without patterns", kUndivided, -1, false, false},
        {"a pair without patterns", kUndivided, kUndivided, false, false},
        {"no picture", kSingle, -1, true, false},
        {"the secondary tool has patterns", kUndivided, kSingle, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CanvasRig rig;
        if (k.emptyPicture) rig.Open(plm::Surface{});
        rig.palette.primary = k.primary;
        rig.palette.secondary = k.secondary;
        std::vector<std::pair<bool, bool>> undoStates;
        // Set before the press, so that a report made at any point of the press or the release is
        // caught.
        rig.canvas->OnUndoStateChange = [&](bool u, bool r) { undoStates.emplace_back(u, r); };
        rig.Press(30, 30);
        EXPECT_EQ(rig.canvas->Modified, k.edits);
        EXPECT_EQ(rig.canvas->StrokeRunning(), k.edits);
        // Sent in the no-edit cases too: a release without a running stroke must not create an
        // undo step.
        rig.Release(30, 30);
        EXPECT_EQ(rig.canvas->UndoEnabled(), k.edits);
        EXPECT_EQ(undoStates.empty(), !k.edits);
        if (!k.edits) {
            EXPECT_EQ(rig.canvas->EditSurface(), rig.picture);
        }
    }
}

TEST_F(Stroke, RightPressStartsNothing) {
    rig.palette.primary = kAnimated;
    rig.Press(30, 30, Qt::RightButton);
    EXPECT_FALSE(c.StrokeRunning());
    EXPECT_FALSE(c.Modified);
    // The matching release must be ignored as well, or it could fix a stroke that never began.
    rig.Release(30, 30, Qt::RightButton);
    EXPECT_EQ(c.EditSurface(), rig.picture);
    EXPECT_FALSE(c.UndoEnabled());
}

TEST_F(Stroke, OpacityIsReadAtEveryFrame) {
    rig.palette.primary = kAnimated;
    rig.palette.opacityPos = 120;
    rig.Press(50, 50);
    rig.Tick();
    rig.palette.opacityPos = 30;  // as the slider or the wheel would, mid-stroke
    rig.Tick();
    // The whole stamp has the new opacity, with no trace of frame 0 drawn at the old one, because
    // the frame is built again from the clean picture.
    ExpectShown(rig.Stamped(rig.picture, 50, 50, kHalf, kAnimated, 1));
    rig.Release(50, 50);
    EXPECT_EQ(c.EditSurface(), rig.Stamped(rig.picture, 50, 50, kHalf, kAnimated, 2));
}

TEST_F(Stroke, PaintRequestsDoNotOverwriteTheAnimation) {
    rig.palette.primary = kAnimated;
    rig.Press(50, 50);
    rig.Tick();
    rig.Tick();
    // After two ticks the frame on show is number 1, since tick 1 shows frame 0.
    const plm::Surface frame = rig.Stamped(rig.picture, 50, 50, kHalf, kAnimated, 1);
    // Outside a stroke these two calls put the plain picture back on screen. While one runs, both
    // must leave the current frame alone.
    c.FormPaint();
    c.FormDeactivate();
    rig.draw->update();  // the control's own repaint shows its back surface again
    ExpectShown(frame);
}

TEST_F(Stroke, ToolDeselectedMidStrokeDrawsNothing) {
    rig.palette.primary = kAnimated;
    rig.palette.secondary = kAnimatedSplit;
    rig.Press(50, 50);
    rig.Tick();
    rig.palette.secondary = -1;  // PatternB is still a frame number
    rig.Tick();
    // The primary goes on to its frame 1, and the deselected secondary leaves nothing behind from
    // its frame 0.
    ExpectShown(rig.Stamped(rig.picture, 50, 50, kHalf, kAnimated, 1));
    // With both tools gone the release still ends the stroke, but the result is the picture as it
    // was before the press.
    rig.palette.primary = -1;
    rig.Release(50, 50);
    EXPECT_EQ(c.EditSurface(), rig.picture);
}

TEST_F(Stroke, PreviewShowsTheLastFrameOfThePrimaryOnly) {
    // The last frame of variant 4 is pattern 8 * 4 + 7 = 39. The secondary tool is selected only
    // to show that the preview leaves it out.
    const int v = 4;
    rig.palette.primary = kAnimatedSplit;
    rig.palette.secondary = kSingle;
    rig.palette.variant = v;
    rig.Move(40, 30);
    EXPECT_EQ(rig.activations, 1);
    ExpectShown(rig.Stamped(rig.picture, 40, 30, kHalf, kAnimatedSplit, 8 * v + 7));
    rig.Move(90, 70);  // the old stamp is gone
    ExpectShown(rig.Stamped(rig.picture, 90, 70, kHalf, kAnimatedSplit, 8 * v + 7));
    // The preview exists only on the control. If it reached EditSurface, moving the pointer would
    // change the picture.
    EXPECT_EQ(c.EditSurface(), rig.picture);
}

// The preview is laid over whichever picture is current: first the one with the stroke, then,
// after the undo, the one without it.
TEST_F(Stroke, PreviewFollowsTheCurrentPicture) {
    FullStroke(kSingle, 60, 45);
    const plm::Surface stroked = rig.Stamped(rig.picture, 60, 45, kHalf, kSingle, 0);
    rig.palette.primary = kAnimated;
    rig.Move(70, 50);
    ExpectShown(rig.Stamped(stroked, 70, 50, kHalf, kAnimated, 7));
    c.mUndoClick();
    rig.Move(71, 50);
    ExpectShown(rig.Stamped(rig.picture, 71, 50, kHalf, kAnimated, 7));
}

TEST_F(Stroke, NoPreviewWithoutToolOrDuringStroke) {
    rig.Move(40, 30);
    EXPECT_EQ(rig.activations, 1) << "the focus rule comes first";
    ExpectShown(rig.picture);
    rig.palette.primary = kSingle;
    rig.Press(40, 30);
    // Moves are ignored while a stroke runs, so the position stays where the press was and the
    // stamp cannot wander. The back surface is still the plain picture because no tick has come
    // yet.
    rig.Move(60, 30);
    EXPECT_EQ(c.LastX(), 40);
    EXPECT_EQ(rig.Back(), rig.picture);
}

TEST_F(Stroke, DeactivatingRemovesThePreview) {
    rig.palette.primary = kSingle;
    rig.Move(40, 30);
    // Makes sure a preview was there to remove. Without it the last check would pass even if none
    // had ever been drawn.
    ASSERT_NE(rig.Back(), rig.picture);
    c.FormDeactivate();
    ExpectShown(rig.picture);
}

// The preview stays while the pointer is over the picture, whatever repaint the system asks
// for, and goes as soon as the pointer leaves the control; a direct display refresh (undo,
// the end of a stroke) still shows the current picture.
struct PointerCase {
    const char* name;
    const char* steps;  // m: move to (40,30), l: leave, e: enter, r: repaint requested,
                        // f: display refresh, w: wheel up (size 20 → 23)
    bool preview;       // a preview at (40,30) is on screen at the end
};

// Each case plays its string of steps on a new rig and checks only the state at the end.
class PreviewUnderPointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PreviewUnderPointer, StaysUntilThePointerLeaves) {
    const PointerCase& pc = GetParam();
    CanvasRig rig;
    rig.palette.primary = kSingle;
    for (const char* k = pc.steps; *k; ++k) {
        switch (*k) {
            case 'm': rig.Move(40, 30); break;
            case 'l': rig.Leave(); break;
            case 'e': rig.Enter(40, 30); break;
            case 'r': rig.canvas->RepaintRequested(); break;
            case 'f': rig.canvas->FormPaint(); break;
            case 'w': rig.canvas->FormMouseWheelUp(); break;
        }
    }
    // Read from the canvas instead of using kHalf, because a 'w' step changes the size from 20 to
    // 23.
    const int half = rig.canvas->BrushSize();
    const plm::Surface expected =
        pc.preview ? rig.Stamped(rig.picture, 40, 30, half, kSingle, 0) : rig.picture;
    EXPECT_EQ(rig.Back(), expected);
    EXPECT_EQ(Screen(*rig.draw), expected);
}

// The pairs matter here. "mr" and "mf" separate a requested repaint, which keeps the stamp, from a
// direct refresh, which drops it. "mlw" and "mlew" differ only in the enter, so the wheel may
// bring the stamp back only once the pointer is over the control again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewUnderPointer,
    ::testing::Values(PointerCase{"RepaintKeepsIt", "mr", true},
                      PointerCase{"LeavingTakesItAway", "ml", false},
                      PointerCase{"RepaintAfterLeavingShowsThePicture", "mlr", false},
                      PointerCase{"RefreshTakesItAway", "mf", false},
                      PointerCase{"WheelAwayShowsNoStamp", "mlw", false},
                      PointerCase{"WheelBackOverThePictureShowsIt", "mlew", true},
                      PointerCase{"MovingBackShowsIt", "mlm", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Stroke, LeavingDuringAStrokeKeepsTheAnimation) {
    rig.palette.primary = kAnimated;
    rig.Move(50, 40);
    rig.Press(50, 40);
    // Leaving normally clears the preview. During a stroke it must neither clear the frame nor
    // stop the ticks, so tick 1 shows frame 0 and the release fixes frame 1.
    rig.Leave();
    rig.Tick();
    ExpectShown(rig.Stamped(rig.picture, 50, 40, kHalf, kAnimated, 0));
    rig.Release(50, 40);
    ExpectFixed(rig.Stamped(rig.picture, 50, 40, kHalf, kAnimated, 1));
}

TEST_F(Stroke, RestoreDiscardsStrokesAndKeepsTheUndoState) {
    FullStroke(kSingle, 40, 40);
    // Puts both the edited picture and its backup back to the opened one but leaves the undo flag
    // set. The control stays black until the next FormPaint.
    rig.draw->Restore();
    EXPECT_EQ(c.EditSurface(), rig.picture);
    EXPECT_EQ(c.BackupSurface(), rig.picture);
    EXPECT_TRUE(c.UndoEnabled());
    ExpectShown(plm::Surface(rig.picture.Width(), rig.picture.Height()));  // black
    c.FormPaint();
    ExpectShown(rig.picture);
}

TEST_F(Stroke, ResetHistoryKeepsTheShownPicture) {
    FullStroke(kSingle, 40, 40);
    // Undo first, so that redo is enabled and the reset has a flag to clear. Both surfaces must
    // end up as the picture on show, not as the undone stroke.
    c.mUndoClick();
    c.ResetHistory();
    EXPECT_FALSE(c.UndoEnabled());
    EXPECT_FALSE(c.RedoEnabled());
    EXPECT_EQ(c.EditSurface(), rig.picture);
    EXPECT_EQ(c.BackupSurface(), rig.picture);
}

TEST(CanvasNoPicture, EverythingIsANoOpOnBlack) {
    CanvasRig rig(1, 1);
    rig.Open(plm::Surface{});
    // Gives the control a real size, so that there is an area in which a stray stamp or frame
    // would be seen.
    rig.draw->SetSurfaceSize(480, 320);
    rig.draw->Restore();
    rig.palette.primary = kAnimated;
    rig.Move(10, 10);
    rig.Press(10, 10);
    rig.Tick();
    rig.Release(10, 10);
    rig.canvas->mUndoClick();
    EXPECT_TRUE(rig.canvas->EditSurface().Empty());
    EXPECT_EQ(rig.Back(), plm::Surface(480, 320));
    EXPECT_EQ(Screen(*rig.draw), plm::Surface(480, 320));
}

// --- wheel ---------------------------------------------------------------------------------

struct WheelCase {
    bool opacity;
    int delta;
    int opacityPos, sizePos;  // after, from 120 and 53
    // Counts one repaint per whole notch, even when the value is clamped and nothing changes.
    int repaints;
};

class Wheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(Wheel, StepsThroughThePaletteSetters) {
    const WheelCase& w = GetParam();
    CanvasRig rig;
    rig.palette.opacityPos = 120;  // 255
    rig.palette.sizePos = 53;      // 99
    // The wheel sets the size by default, so only the opacity cases need to switch mode.
    if (w.opacity) rig.canvas->mTransparentClick();
    rig.canvas->FormMouseWheel(w.delta);
    EXPECT_EQ(rig.palette.opacityPos, w.opacityPos);
    EXPECT_EQ(rig.palette.sizePos, w.sizePos);
    EXPECT_EQ(rig.palette.repaints, w.repaints);
    // The canvas holds no size of its own: it reads the palette's, however it was set.
    EXPECT_EQ(rig.canvas->BrushSize(), rig.palette.GetBrushSize());
    // No tool selected: nothing previewed.
    EXPECT_EQ(rig.Back(), rig.picture);
}

// Each notch starts from the value its slider position gives, not from the exact sum: in the -240
// case the second notch counts from 252, not 253. Steps up and down differ, +5 and -2 for opacity,
// +3 and -1 for size. Each row also checks that the other slider stays put.
INSTANTIATE_TEST_SUITE_P(
    Notches, Wheel,
    ::testing::Values(WheelCase{true, -120, 119, 53, 1},   // 255 − 2 = 253: pos 119 (252)
                      WheelCase{true, 120, 120, 53, 1},    // 255 + 5 clamps at 255
                      WheelCase{true, -240, 117, 53, 2},   // then 252 − 2 = 250: pos 117
                      WheelCase{false, 120, 120, 54, 1},   // 99 + 3 = 102: pos 54
                      WheelCase{false, -120, 120, 52, 1},  // 99 − 1 = 98: pos 52
                      WheelCase{false, 119, 120, 53, 0},   // less than a notch: nothing
                      WheelCase{false, 0, 120, 53, 0}));

// Size is the starting mode, and choosing one mode turns the other off.
TEST(WheelMode, TransparentAndSizeAreExclusive) {
    CanvasRig rig;
    EXPECT_FALSE(rig.canvas->WheelSetsOpacity());
    rig.canvas->mTransparentClick();
    EXPECT_TRUE(rig.canvas->WheelSetsOpacity());
    rig.canvas->mSizeClick();
    EXPECT_FALSE(rig.canvas->WheelSetsOpacity());
}

TEST(WheelPreview, PreviewRunsAgainWithTheNewSize) {
    CanvasRig rig;
    rig.palette.primary = kSingle;
    rig.Move(60, 45);
    rig.canvas->FormMouseWheelUp();  // 20 + 3 = 23 → pos 2 → 23
    ASSERT_EQ(rig.canvas->BrushSize(), 23);
    // No move follows the wheel: the canvas redraws the stamp by itself at the last pointer
    // position, over the clean picture, so nothing of the smaller one remains.
    EXPECT_EQ(rig.Back(), rig.Stamped(rig.picture, 60, 45, 23, kSingle, 0));
    EXPECT_EQ(Screen(*rig.draw), rig.Back());
}

}  // namespace
}  // namespace canvastest
