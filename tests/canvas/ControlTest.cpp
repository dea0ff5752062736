// The drawing control, the interval timer and the wheel accumulation.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "canvas/WheelAccumulator.h"
#include "platform/qt/DXDraw.h"
#include "platform/qt/DXTimer.h"
#include "tests/canvas/CanvasKit.h"

namespace canvastest {
namespace {

// Drives the drawing control through its lifecycle, resizing, presenting and mouse input, then
// checks the timer and the wheel arithmetic. Handlers record what they receive, and the tests
// compare the record with the expected order or values. The presenting test also needs a shown
// window, since it compares grabbed screen pixels with the back surface.
TEST(DXDraw, LifecycleRaisesItsEventsInOrder) {
    plm::DXDraw draw;
    std::vector<std::string> events;
    draw.OnInitializeSurface = [&] { events.push_back("init"); };
    draw.OnRestoreCollection = [&] { events.push_back("collection"); };
    draw.OnRestoreSurface = [&] {
        events.push_back("restore");
        EXPECT_EQ(draw.BackSurface(), plm::Surface(480, 320)) << "black before the event";
    };
    draw.OnFinalizeSurface = [&] { events.push_back("final"); };
    EXPECT_FALSE(draw.CanDraw());
    draw.Initialize();
    EXPECT_TRUE(draw.CanDraw());
    // Without this fill, the black check in OnRestoreSurface would pass on the second restore even
    // if Restore kept the old pixels.
    draw.BackSurface().Fill(0x123456);
    draw.Restore();
    draw.Finalize();
    EXPECT_FALSE(draw.CanDraw());
    // Initialize accounts for the first three entries; Restore repeats the last two of them
    // without a second init.
    EXPECT_EQ(events, (std::vector<std::string>{"init", "collection", "restore", "collection",
                                                "restore", "final"}));
}

TEST(DXDraw, SurfaceFollowsTheControlSize) {
    plm::DXDraw draw;
    EXPECT_EQ(draw.size(), QSize(480, 320));
    draw.Initialize();
    draw.SetSurfaceSize(33, 21);
    EXPECT_EQ(draw.size(), QSize(33, 21));
    EXPECT_EQ(draw.BackSurface(), plm::Surface(33, 21));
}

// Only the flipped rectangles are repainted, and the screen still equals the back surface.
TEST(DXDraw, FlipPresentsTheChangedRectangles) {
    plm::DXDraw draw;
    draw.Initialize();
    draw.SetSurfaceSize(64, 40);
    draw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&draw));
    draw.Flip();
    ASSERT_EQ(Screen(draw), plm::Surface(64, 40));

    const plm::Surface src = RandomSurface(64, 40, 5);
    draw.CopyToBack(src, {10, 5, 30, 20});
    draw.CopyToBack(src, {50, 30, 90, 90});  // clipped to both surfaces
    // Rect holds edges, QRegion takes position and size: {10, 5, 30, 20} becomes 20 by 15, and
    // {50, 30, 90, 90} is cut at the 64 by 40 edge to 14 by 10.
    EXPECT_EQ(draw.Pending(), QRegion(10, 5, 20, 15) + QRegion(50, 30, 14, 10));
    draw.Flip();
    EXPECT_TRUE(draw.Pending().isEmpty());
    EXPECT_EQ(Screen(draw), draw.BackSurface());

    // A change that was not flipped is not on screen yet.
    draw.BackSurface().SetPixel(0, 0, 0xFFFFFF);
    // This pixel lies outside both copied rectangles, so the screen still has the black of the
    // first flip.
    EXPECT_EQ(Screen(draw).Pixel(0, 0), 0u);
    // A direct SetPixel is not a copy through CopyToBack, so the test marks the changed pixel
    // itself before flipping.
    draw.Invalidate({0, 0, 1, 1});
    draw.Flip();
    EXPECT_EQ(Screen(draw), draw.BackSurface());
}

TEST(DXDraw, MouseEventsInControlPixels) {
    plm::DXDraw draw;
    std::vector<std::tuple<char, int, int, int>> seen;  // kind, button, x, y
    draw.OnMouseDown = [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        seen.emplace_back('d', static_cast<int>(b), x, y);
    };
    draw.OnMouseMove = [&](Qt::KeyboardModifiers, int x, int y) { seen.emplace_back('m', 0, x, y); };
    draw.OnMouseUp = [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        seen.emplace_back('u', static_cast<int>(b), x, y);
    };
    draw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&draw));
    QTest::mouseMove(&draw, QPoint(7, 9));
    QTest::mousePress(&draw, Qt::LeftButton, Qt::NoModifier, QPoint(12, 13));
    QTest::mouseRelease(&draw, Qt::LeftButton, Qt::NoModifier, QPoint(14, 15));
    // A lower bound, so extra moves before the press are tolerated; it also guards the indexing
    // from the end below.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), std::make_tuple('m', 0, 7, 9));
    EXPECT_EQ(seen[seen.size() - 2], std::make_tuple('d', int(Qt::LeftButton), 12, 13));
    EXPECT_EQ(seen.back(), std::make_tuple('u', int(Qt::LeftButton), 14, 15));
}

TEST(DXTimer, FiresUntilItsHandlerDisablesIt) {
    plm::DXTimer timer;
    timer.SetInterval(120);
    int fired = 0;
    timer.OnTimer = [&] {
        // Disabling from inside the second call tests that the timer can be stopped by its own
        // handler.
        if (++fired == 2) timer.SetEnabled(false);
    };
    EXPECT_FALSE(timer.Enabled());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    QTRY_COMPARE_WITH_TIMEOUT(fired, 2, 10000);
    EXPECT_FALSE(timer.Enabled());
    // Keeps events running after the stop, so a late firing would show in the count.
    QTest::qWait(400);
    EXPECT_EQ(fired, 2);
}

struct WheelRun {
    std::vector<int> deltas;
    std::vector<int> notches;
    int remainder;
};

class Accumulate : public ::testing::TestWithParam<WheelRun> {};

// One accumulator takes the whole run, and a notch is 120 units. For -100, -30, -110 the sums are
// -100 (no notch), -130 (one down, -10 kept) and -120 (one down, 0 kept). Division goes toward
// zero, so -119 alone gives no notch.
TEST_P(Accumulate, WholeNotchesAndCarriedRemainder) {
    WheelAccumulator wheel;
    std::vector<int> notches;
    for (int d : GetParam().deltas) notches.push_back(wheel.Add(d));
    EXPECT_EQ(notches, GetParam().notches);
    EXPECT_EQ(wheel.Remainder(), GetParam().remainder);
}

INSTANTIATE_TEST_SUITE_P(
    Deltas, Accumulate,
    ::testing::Values(WheelRun{{120, -120, 360}, {1, -1, 3}, 0},       // a classic wheel
                      WheelRun{{40, 40, 40, 40}, {0, 0, 1, 0}, 40},     // high resolution
                      WheelRun{{-100, -30, -110}, {0, -1, -1}, 0},      // carries over
                      WheelRun{{90, -50, -100}, {0, 0, 0}, -60},        // turning back eats the rest
                      WheelRun{{250}, {2}, 10},                         // two notches at once
                      WheelRun{{-119}, {0}, -119}));

}  // namespace
}  // namespace canvastest
