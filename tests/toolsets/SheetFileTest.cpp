// Tool sheets read from their files when drawn: the stamps are the same as from a sheet held
// whole, only the most recently drawn sheets stay in memory, and a file gone since start-up
// draws nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "canvas/DrawToolFrame.h"
#include "picturefiles/Bitmap.h"
#include "tests/support/TempDir.h"
#include "toolsets/ToolTable.h"

namespace {

// Rings of random colours on black, as the tool sheets are.
plm::Surface RingSheet(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x % 40 - 20, dy = y % 40 - 20;
            if ((dx * dx + dy * dy) / 50 % 2 == 1) s.SetPixel(x, y, rng() | 0x010101u);
        }
    return s;
}

plm::Surface RandomPicture(uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) s.SetPixel(x, y, rng());
    return s;
}

struct Sheets {
    testsupport::TempDir dir{"porumera-sheets"};
    ToolTable fromFiles, held;

    // Tools 0 .. count-1: animated 320×320 sheets of 40×40 patterns, tool 1 with masks.
    explicit Sheets(int count) {
        for (int t = 0; t < count; ++t) {
            const plm::Surface sheet = RingSheet(320, 320, static_cast<uint32_t>(t + 1));
            const std::string path = dir.File("t" + std::to_string(t) + ".dat");
            plm::WriteBitmapFile(path, sheet);
            for (ToolTable* tools : {&fromFiles, &held}) {
                tools->Items[t].PatternWidth = tools->Items[t].PatternHeight = 40;
                tools->Animated[t] = 1;
                tools->SplitMasks[t] = t == 1 ? 1 : 0;
            }
            fromFiles.Items[t].SetPictureFile(path, 320, 320);
            held.Items[t].Picture = sheet;
        }
        fromFiles.BuildPatterns();
        held.BuildPatterns();
    }
};

TEST(SheetFiles, ReadWhenFirstDrawnAndStampsAsAHeldSheet) {
    Sheets s(2);
    EXPECT_EQ(s.fromFiles.Items[0].PatternCount(), 64) << "divided from the file's size";
    EXPECT_FALSE(s.fromFiles.Items[0].SheetHeld());
    const struct {
        int t, n, o;
        plm::Rect r;
    } draws[] = {{0, 9, 200, {10, 10, 70, 70}},    {1, 3, 255, {-15, 20, 45, 80}},
                 {0, 63, 5, {50, 40, 130, 120}}, {1, 55, 128, {30, 30, 69, 69}}};
    plm::Surface a = RandomPicture(5), b = a;
    for (const auto& d : draws) {
        DrawToolFrame(s.fromFiles, d.t, d.n, a, d.r, d.o);
        DrawToolFrame(s.held, d.t, d.n, b, d.r, d.o);
        ASSERT_EQ(a, b) << "tool " << d.t << " pattern " << d.n;
    }
    EXPECT_TRUE(s.fromFiles.Items[0].SheetHeld());
    EXPECT_TRUE(s.fromFiles.Items[1].SheetHeld());
}

TEST(SheetFiles, OnlyTheTwelveMostRecentlyDrawnStayHeld) {
    Sheets s(14);
    plm::Surface d = RandomPicture(6);
    for (int t = 0; t < 14; ++t) DrawToolFrame(s.fromFiles, t, 0, d, {0, 0, 40, 40}, 200);
    DrawToolFrame(s.fromFiles, 2, 0, d, {0, 0, 40, 40}, 200);  // 2 is recent again
    DrawToolFrame(s.fromFiles, 0, 0, d, {0, 0, 40, 40}, 200);  // read again: 3 goes
    int held = 0;
    for (int t = 0; t < 14; ++t) held += s.fromFiles.Items[t].SheetHeld() ? 1 : 0;
    EXPECT_EQ(held, 12);
    EXPECT_TRUE(s.fromFiles.Items[0].SheetHeld());
    EXPECT_FALSE(s.fromFiles.Items[1].SheetHeld());
    EXPECT_TRUE(s.fromFiles.Items[2].SheetHeld());
    EXPECT_FALSE(s.fromFiles.Items[3].SheetHeld());
    EXPECT_TRUE(s.fromFiles.Items[13].SheetHeld());
}

TEST(SheetFiles, FileGoneOrChangedDrawsNothing) {
    Sheets s(2);
    std::filesystem::remove(s.dir.File("t0.dat"));
    plm::WriteBitmapFile(s.dir.File("t1.dat"), RingSheet(200, 320, 9));  // another size
    const plm::Surface before = RandomPicture(7);
    plm::Surface d = before;
    DrawToolFrame(s.fromFiles, 0, 9, d, {10, 10, 70, 70}, 200);
    DrawToolFrame(s.fromFiles, 1, 9, d, {10, 10, 70, 70}, 200);
    EXPECT_EQ(d, before);
}

}  // namespace
