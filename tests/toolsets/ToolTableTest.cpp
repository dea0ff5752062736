/*
 * Pins down what a newly built ToolTable holds, how its sheets divide into patterns, which
 * built-in files are listed and in what order, how variant and frame become a pattern number, and
 * how much of a page is kept. The tests share no state: each builds its own table or calls free
 * functions. The numbering is a parameterised test, so a new rule for it is a new row in the list
 * of cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "toolsets/ToolTable.h"

// Six names go to a letter: item 23 is 3 * 6 + 5, so the fourth letter and sixth position, d06.
// Items 5 and 6 check the step from one letter to the next. All 48 items exist from the start,
// though SetCount is only 2.
TEST(ToolTable, DeclaresFortyEightItemsNamedBySetAndPosition) {
    const ToolTable tools;
    EXPECT_EQ(tools.Items[0].Name, "a01");
    EXPECT_EQ(tools.Items[5].Name, "a06");
    EXPECT_EQ(tools.Items[6].Name, "b01");
    EXPECT_EQ(tools.Items[23].Name, "d06");
    EXPECT_EQ(tools.Items[47].Name, "h06");
    for (const plm::PictureCollectionItem& item : tools.Items) {
        EXPECT_EQ(item.PatternWidth, 200) << item.Name;
        EXPECT_EQ(item.PatternHeight, 200) << item.Name;
        EXPECT_TRUE(item.Transparent) << item.Name;
        EXPECT_EQ(item.TransparentColor, 0u) << item.Name;
        EXPECT_TRUE(item.Picture.Empty()) << item.Name;
    }
    EXPECT_EQ(tools.SetCount, 2);
}

TEST(ToolTable, OnlyTheFirstSetAnimatesAndNoToolHasSeparateMasks) {
    const ToolTable tools;
    for (int t = 0; t < kToolCount; ++t) {
        EXPECT_EQ(tools.Animated[t], t < 6 ? 1 : 0) << "tool " << t;
        EXPECT_EQ(tools.SplitMasks[t], 0) << "tool " << t;
    }
}

// With the default 200 × 200 patterns, 1600 × 1600 gives 8 × 8 = 64 and 1600 × 200 gives one row
// of 8. Item 12 has no picture and must come through BuildPatterns undivided.
TEST(ToolTable, BuildPatternsDividesLoadedItemsAndLeavesTheRestUndivided) {
    ToolTable tools;
    tools.Items[0].Picture.SetSize(1600, 1600);
    tools.Items[6].Picture.SetSize(1600, 200);
    tools.BuildPatterns();
    EXPECT_EQ(tools.Items[0].PatternCount(), 64);
    EXPECT_EQ(tools.Items[6].PatternCount(), 8);
    EXPECT_FALSE(tools.Items[12].Divided());
}

// The order of the list is part of what is checked. Tool indices run on across the sets, so b1 is
// tool 6, while a page's index is that of its set.
TEST(ToolTable, BuiltinFilesComeInLoadingOrder) {
    const std::vector<BuiltinFile> want{
        {"dat/plm.dat", BuiltinKind::Skin, 0}, {"dat/a0.dat", BuiltinKind::Page, 0},
        {"dat/b0.dat", BuiltinKind::Page, 1},  {"dat/a1.dat", BuiltinKind::Tool, 0},
        {"dat/a2.dat", BuiltinKind::Tool, 1},  {"dat/a3.dat", BuiltinKind::Tool, 2},
        {"dat/a4.dat", BuiltinKind::Tool, 3},  {"dat/a5.dat", BuiltinKind::Tool, 4},
        {"dat/a6.dat", BuiltinKind::Tool, 5},  {"dat/b1.dat", BuiltinKind::Tool, 6},
        {"dat/b2.dat", BuiltinKind::Tool, 7},  {"dat/b3.dat", BuiltinKind::Tool, 8},
        {"dat/b4.dat", BuiltinKind::Tool, 9},  {"dat/b5.dat", BuiltinKind::Tool, 10},
        {"dat/b6.dat", BuiltinKind::Tool, 11}};
    const std::vector<BuiltinFile>& files = BuiltinFiles();
    // Stops here on a different length, since the loop below indexes files by the length of want.
    ASSERT_EQ(files.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(files[i].path, want[i].path) << i;
        EXPECT_EQ(files[i].kind, want[i].kind) << i;
        EXPECT_EQ(files[i].index, want[i].index) << i;
    }
}

struct NumberingCase {
    bool animated, splitMasks;
    int v, f;
    int additive, subtractive, first, last;
};

class PatternNumbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(PatternNumbering, FollowsToolKind) {
    const NumberingCase& c = GetParam();
    // Animated patterns come from 8 * v + f: 2 and 5 give 21, within the row 16 to 23, and
    // separate masks add 8, giving 29. The last case reaches 71, beyond a sheet of 64, so the
    // numbering itself does not clamp.
    EXPECT_EQ(AdditivePattern(c.animated, c.v, c.f), c.additive);
    EXPECT_EQ(SubtractivePattern(c.animated, c.splitMasks, c.v, c.f), c.subtractive);
    EXPECT_EQ(FirstPattern(c.animated, c.v), c.first);
    EXPECT_EQ(LastPattern(c.animated, c.v), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    ToolTable, PatternNumbering,
    ::testing::Values(
        // Single-frame: the variant is the pattern whatever the frame; masks are the second eight.
        NumberingCase{false, false, 3, 5, 3, 3, 3, 3},
        NumberingCase{false, true, 3, 5, 3, 11, 3, 3},
        NumberingCase{false, true, 7, 0, 7, 15, 7, 7},
        // Animated: row v holds the frames; the masks of variant v are the frames of v + 1.
        NumberingCase{true, false, 0, 0, 0, 0, 0, 7},
        NumberingCase{true, false, 2, 5, 21, 21, 16, 23},
        NumberingCase{true, true, 2, 5, 21, 29, 16, 23},
        NumberingCase{true, true, 7, 7, 63, 71, 56, 63}));

// A page is kept as its top left 252 × 91, pixel for pixel; a page not larger stays whole.
TEST(ToolTable, PagePartIsTheTopLeftThePaletteDraws) {
    struct Case {
        int w, h;          // the page as read
        int keptW, keptH;  // as kept
    };
    // Each side is limited on its own: 300 × 50 loses only width, 100 × 200 only height. The empty
    // page must stay empty.
    for (const Case c : {Case{4000, 4000, 252, 91}, Case{300, 50, 252, 50}, Case{100, 200, 100, 91},
                         Case{252, 91, 252, 91}, Case{42, 40, 42, 40}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        plm::Surface page(c.w, c.h);
        // No x reaches 4096, so each pixel's value is unique to its position, and a part taken
        // from the wrong place or with rows mixed up fails the comparison.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) page.SetPixel(x, y, static_cast<uint32_t>(x + 4096 * y));
        const plm::Surface kept = PagePart(page);
        ASSERT_EQ(kept.Width(), c.keptW);
        ASSERT_EQ(kept.Height(), c.keptH);
        for (int y = 0; y < c.keptH; ++y)
            for (int x = 0; x < c.keptW; ++x)
                ASSERT_EQ(kept.Pixel(x, y), static_cast<uint32_t>(x + 4096 * y)) << x << "," << y;
    }
}
