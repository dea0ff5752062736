// The stroke record and the animation drawn from it: the strokes kept follow undo and redo,
// frame 0 is the picture on screen pixel for pixel, and frame f moves every animated tool on
// f frames. The expected frames are drawn by the test from its own account of the strokes it
// made, with DrawToolFrame.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas/AnimationScene.h"
#include "canvas/StrokeRecord.h"
#include "tests/canvas/CanvasKit.h"

namespace canvastest {
namespace {

// A stroke as the test made it: tools, variant, ticks before the release, square, opacity.
struct Made {
    int tool[2];
    bool animated[2];
    int variant;
    int reached;  // frames the stroke advanced before it was fixed (0…7)
    plm::Rect square;
    int opacity;
};

// The pattern tool i of m shows in frame f: an animated tool moves on within its variant.
int PatternIn(const Made& m, int i, int f) {
    if (!m.animated[i]) return m.variant;
    return 8 * m.variant + (m.reached + f) % 8;
}

plm::Surface Reference(const ToolTable& tools, plm::Surface picture, const std::vector<Made>& strokes,
                       int f) {
    for (const Made& m : strokes) {
        for (int i = 0; i < 2; ++i) {
            if (m.tool[i] >= 0)
                DrawToolFrame(tools, m.tool[i], PatternIn(m, i, f), picture, m.square, m.opacity);
        }
    }
    return picture;
}

class Record : public ::testing::Test {
protected:
    CanvasRig rig{90, 70, 11};
    PaintCanvas& c = *rig.canvas;
    std::vector<Made> shown;  // what the test expects on the picture
    std::optional<Made> undone;

    // A stroke of primary (and secondary, −1 none) at (x, y), released after `ticks` ticks or
    // left to finish; the opacity is changed by a wheel notch halfway, as a user may.
    void MakeStroke(int primary, int secondary, int variant, int x, int y, int ticks) {
        rig.palette.primary = primary;
        rig.palette.secondary = secondary;
        rig.palette.variant = variant;
        rig.Press(x, y);
        ASSERT_TRUE(c.StrokeRunning());
        const int half = rig.palette.GetBrushSize();
        int ran = 0;
        for (; ran < ticks && c.StrokeRunning(); ++ran) {
            rig.Tick();
            if (ran == 1) {
                c.mTransparentClick();
                c.FormMouseWheelUp();
            }
        }
        if (c.StrokeRunning()) rig.Release(x, y);
        Made m{{primary, secondary},
               {rig.tools.Animated[primary], secondary >= 0 && rig.tools.Animated[secondary]},
               variant,
               0,
               {x - half, y - half, x + half, y + half},
               rig.palette.GetOpacity()};
        // Each tick before the last frame moves an animated tool on by one.
        const bool anyAnimated = m.animated[0] || m.animated[1];
        m.reached = anyAnimated ? std::min(ran, 7) : 0;
        undone.reset();
        shown.push_back(m);
    }
    void Undo() {
        if (!c.UndoEnabled()) return;
        c.mUndoClick();
        undone = shown.back();
        shown.pop_back();
    }
    void Redo() {
        if (!c.RedoEnabled()) return;
        c.mRedoClick();
        shown.push_back(*undone);
        undone.reset();
    }
    void Reset() {
        c.ResetHistory();
        undone.reset();
    }

    AnimationScene Scene() const { return AnimationScene(rig.tools, c.StrokeBase(), c.Strokes()); }

    // Every frame against the reference, and frame 0 against the picture on screen.
    void ExpectFrames(const char* where) {
        SCOPED_TRACE(where);
        const AnimationScene scene = Scene();
        ASSERT_EQ(c.Strokes().size(), shown.size());
        plm::Surface frame;
        for (int f = 0; f < 8; ++f) {
            scene.DrawFrame(f, frame);
            EXPECT_EQ(frame, Reference(rig.tools, rig.picture, shown, f)) << "frame " << f;
        }
        scene.DrawFrame(0, frame);
        EXPECT_EQ(frame, c.CurrentPicture());
    }
};

TEST_F(Record, StrokesFollowUndoRedoAndSaves) {
    MakeStroke(kAnimated, -1, 3, 30, 30, 2);              // released after two ticks
    MakeStroke(kSingleSplit, -1, 5, 60, 40, 9);           // single frame
    MakeStroke(kSingle, kAnimatedSplit, 6, 45, 50, 9);    // paired, held to the end
    ExpectFrames("three strokes");
    Undo();
    ExpectFrames("the pair undone");
    Redo();
    ExpectFrames("the pair redone");
    Undo();
    MakeStroke(kAnimatedSplit, kAnimated, 1, 85, 65, 4);  // at the edge, replacing the undone
    ExpectFrames("a stroke after an undo");
    Redo();  // disabled: nothing comes back
    ExpectFrames("redo after a new stroke");
    Reset();  // a still save: the strokes stay
    ExpectFrames("after a save");
    Undo();   // disabled after the save
    Undo();
    ExpectFrames("undo after a save");
    MakeStroke(kAnimated, -1, 7, 10, 10, 0);              // released before any tick
    Undo();
    Reset();  // the undone stroke is gone for good
    Redo();
    ExpectFrames("undone, then saved");
    EXPECT_EQ(shown.size(), 3u);

    // A picture opened: nothing recorded, the frames are the picture.
    rig.Open(RandomSurface(50, 40, 3));
    shown.clear();
    ExpectFrames("a new picture");
    EXPECT_FALSE(Scene().Moves());
}

TEST_F(Record, RandomEditsKeepFrameZeroThePictureOnScreen) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        for (int step = 0; step < 40; ++step) {
            const int what = static_cast<int>(rng() % 10);
            if (what < 6) {
                const int tools[] = {kSingle, kSingleSplit, kAnimated, kAnimatedSplit};
                const int secondary = rng() % 3 == 0 ? tools[rng() % 4] : -1;
                MakeStroke(tools[rng() % 4], secondary, static_cast<int>(rng() % 8),
                           static_cast<int>(rng() % 110) - 10, static_cast<int>(rng() % 90) - 10,
                           static_cast<int>(rng() % 10));
            } else if (what < 8) {
                Undo();
            } else if (what < 9) {
                Redo();
            } else {
                Reset();
            }
            if (HasFatalFailure()) return;
        }
        ExpectFrames("after the edits");
    }
}

TEST_F(Record, PastTheCapTheOldestStrokesStandStill) {
    // Animated strokes released after one tick, each in its own place along a row.
    const std::size_t count = StrokeRecord::KeptStrokes + 5;
    for (std::size_t k = 0; k < count; ++k) {
        MakeStroke(kAnimated, -1, 2, static_cast<int>(k % 90), 35, 1);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(c.Strokes().size(), StrokeRecord::KeptStrokes + 1);  // the cap and the last
    // The four oldest were baked (the last stroke is not settled yet) at the frame they reached.
    std::vector<Made> still(shown.begin(), shown.begin() + 4);
    plm::Surface base = Reference(rig.tools, rig.picture, still, 0);
    EXPECT_EQ(c.StrokeBase(), base);
    std::vector<Made> moving(shown.begin() + 4, shown.end());
    const AnimationScene scene = Scene();
    plm::Surface frame;
    for (int f : {0, 3}) {
        scene.DrawFrame(f, frame);
        EXPECT_EQ(frame, Reference(rig.tools, base, moving, f)) << "frame " << f;
    }
    scene.DrawFrame(0, frame);
    EXPECT_EQ(frame, c.CurrentPicture());
}

TEST(RecordedStrokeTest, SizeAndPatternsOfTheFrames) {
    EXPECT_LE(sizeof(RecordedStroke), 24u);
    RecordedStroke s;
    s.tool[0] = 2;
    s.pattern[0] = 8 * 3 + 6;
    s.tool[1] = 0;
    s.pattern[1] = 3;
    s.animated = 1;
    EXPECT_EQ(s.PatternAt(0, 0), 30);
    EXPECT_EQ(s.PatternAt(0, 1), 31);
    EXPECT_EQ(s.PatternAt(0, 2), 24);  // wraps within variant 3
    EXPECT_EQ(s.PatternAt(0, 7), 29);
    EXPECT_EQ(s.PatternAt(1, 5), 3);   // single frame
}

}  // namespace
}  // namespace canvastest
