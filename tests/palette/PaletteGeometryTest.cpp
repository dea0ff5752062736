/*
 * Checks RegionAt against a table of points: first and last pixels of regions, pixels just past
 * them, and points outside the 368 by 120 face, with -1 meaning no region.
 */
#include <gtest/gtest.h>

#include "palette/PaletteGeometry.h"

namespace {

struct Hit {
    int x, y, region;
};

// Edges of the regions (right and bottom exclusive), the overlaps and the gaps between them.
TEST(RegionAt, FindsTheHighestNumberedRegionOrBackground) {
    // Cells are 42 wide and start every 48 columns, so 83 is the last column of cell 0, 84 to 89
    // are gap and 90 starts cell 1.
    const Hit hits[] = {
        {42, 17, 0},   {83, 56, 0},    {84, 17, -1},   {90, 17, 1},    {41, 17, -1},  {282, 30, 5},
        {323, 56, 5},  {324, 30, -1},  {42, 57, -1},   {42, 16, -1},   {12, 30, 6},   {27, 49, 6},
        {28, 30, -1},  {342, 30, 7},   {357, 49, 7},   {358, 30, -1},  {195, 77, 8},  {242, 89, 8},
        {243, 77, -1}, {195, 93, 9},   {242, 105, 9},  {242, 106, -1}, {12, 77, 10},  {135, 88, 10},
        {136, 77, -1}, {12, 93, 11},   {135, 104, 11}, {12, 105, -1},  {244, 77, 12}, {361, 88, 12},
        {362, 77, -1}, {244, 93, 13},  {361, 104, 13}, {142, 77, 14},  {191, 89, 14}, {192, 77, -1},
        {142, 93, 15}, {191, 105, 15}, {0, 0, -1},     {367, 119, -1}, {-1, 40, -1},  {400, 40, -1},
        {100, 5, -1},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(RegionAt(h.x, h.y), h.region) << "at (" << h.x << ", " << h.y << ")";
    }
}

}  // namespace
