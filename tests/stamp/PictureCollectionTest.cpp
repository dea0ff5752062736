/*
 * Checks how a collection item cuts its picture into a grid of patterns and draws one of them by
 * index. The table-driven test sets pattern and picture sizes, calls Restore, then compares the
 * division flag, the count and chosen rectangles. The last test draws from one item before and
 * after Restore, since the division exists only from that call on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stamp/PictureCollection.h"

using plm::PictureCollectionItem;
using plm::Rect;

struct DivisionCase {
    const char* name;
    int pictureW, pictureH;  // 0: no picture
    int patternW, patternH;
    bool divided;
    int count;
    // Pattern index and the rectangle expected for it; an empty Rect is expected where the index
    // has no pattern, and an empty list checks the count alone.
    std::vector<std::pair<int, Rect>> rects;
};

class Division : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(Division, CountsAndPlacesPatternsRowByRow) {
    const DivisionCase& c = GetParam();
    PictureCollectionItem item;
    item.PatternWidth = c.patternW;
    item.PatternHeight = c.patternH;
    item.Picture.SetSize(c.pictureW, c.pictureH);
    item.Restore();
    EXPECT_EQ(item.Divided(), c.divided);
    EXPECT_EQ(item.PatternCount(), c.count);
    for (const auto& [k, rect] : c.rects) EXPECT_EQ(item.PatternRect(k), rect) << "pattern " << k;
}

// Indexes run along a row first: with 1600 / 200 = 8 columns, index 9 is row 1, column 1, hence
// {200, 200, 400, 400}. A picture smaller than one pattern still counts as divided, with 0
// patterns. The names become test name suffixes, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PictureCollection, Division,
    ::testing::Values(
        DivisionCase{
            "animated_sheet",
            1600,
            1600,
            200,
            200,
            true,
            64,
            {{0, {0, 0, 200, 200}}, {9, {200, 200, 400, 400}}, {63, {1400, 1400, 1600, 1600}}}},
        // The 50-pixel strip at the right is no pattern.
        DivisionCase{"remainder_unused", 1650, 1600, 200, 200, true, 64, {{8, {0, 200, 200, 400}}}},
        DivisionCase{
            "single_frame_sheet", 1600, 200, 200, 200, true, 8, {{7, {1400, 0, 1600, 200}}}},
        DivisionCase{"exactly_one_pattern", 200, 200, 200, 200, true, 1, {{0, {0, 0, 200, 200}}}},
        // Width 0 makes each row one pattern as wide as the picture.
        DivisionCase{"pattern_width_zero", 1600, 400, 0, 200, true, 2, {{1, {0, 200, 1600, 400}}}},
        DivisionCase{"both_zero", 30, 40, 0, -5, true, 1, {{0, {0, 0, 30, 40}}}},
        DivisionCase{"narrower_than_pattern", 150, 400, 200, 200, true, 0, {{0, {}}}},
        DivisionCase{"lower_than_pattern", 400, 199, 200, 200, true, 0, {}},
        DivisionCase{"no_picture", 0, 0, 200, 200, false, 0, {{0, {}}}},
        DivisionCase{"beyond_count", 400, 200, 200, 200, true, 2, {{2, {}}, {-1, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureCollection, DrawsOnlyExistingPatternsOfADividedItem) {
    PictureCollectionItem item;
    item.PatternWidth = 2;
    item.PatternHeight = 1;
    item.Picture.SetSize(4, 1);
    item.Picture.Fill(0x101010);
    // Pattern 1 covers columns 2 and 3, and only column 2 gets the brighter colour.
    item.Picture.SetPixel(2, 0, 0x202020);
    plm::Surface dst(1, 1);
    item.Draw(dst, {0, 0, 1, 1}, 0, plm::Blend::Additive, 255);
    EXPECT_EQ(dst.Pixel(0, 0), 0u) << "not divided yet";
    item.Restore();
    // Two patterns exist, so -1 and 2 lie just outside the valid indexes at either end.
    for (int k : {-1, 2}) item.Draw(dst, {0, 0, 1, 1}, k, plm::Blend::Additive, 255);
    EXPECT_EQ(dst.Pixel(0, 0), 0u) << "no such pattern";
    // The destination is still 0, so the additive draw at full alpha leaves the source pixel
    // itself; 0x101010 would mean pattern 0 or column 3 was sampled.
    item.Draw(dst, {0, 0, 1, 1}, 1, plm::Blend::Additive, 255);
    EXPECT_EQ(dst.Pixel(0, 0), 0x202020u);
}
