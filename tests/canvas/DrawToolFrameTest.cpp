#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "canvas/DrawToolFrame.h"
#include "tests/stamp/PatternOracle.h"
#include "tests/stamp/RandomSheets.h"

using plm::Blend;
using plm::Rect;
using plm::Surface;

// Tool 0 with 1×1 patterns: pattern k is pixel k of a one-row sheet, drawn onto a 1×1
// destination, so each case is one pixel of exact arithmetic.
struct FrameCase {
    const char* name;
    int patterns;  // sheet width
    int splitMasks;
    int t, n, o;
    uint32_t source;  // pattern n (and the rest of the sheet, unless mask is set)
    uint32_t mask;    // pattern n + 8 when not 0
    uint32_t d, want;
};

class ToolFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ToolFrame, DrawsSubtractiveThenAdditivePass) {
    const FrameCase& c = GetParam();
    ToolTable tools;
    plm::PictureCollectionItem& item = tools.Items[0];
    item.PatternWidth = item.PatternHeight = 1;
    item.Picture.SetSize(c.patterns, 1);
    item.Picture.Fill(c.source);
    if (c.mask != 0) item.Picture.SetPixel(c.n + 8, 0, c.mask);
    tools.SplitMasks[0] = c.splitMasks;
    tools.BuildPatterns();
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        Surface d(1, 1);
        d.Row(0)[0] = c.d;
        DrawToolFrame(tools, c.t, c.n, d, {0, 0, 1, 1}, c.o);
        EXPECT_EQ(d.Pixel(0, 0), c.want)
            << std::hex << d.Pixel(0, 0) << " on " << randomsheets::LevelName(level);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DrawToolFrame, ToolFrame,
    ::testing::Values(
        // 100 − ((200 × 254) >> 8) clamps to 0, then + 200.
        FrameCase{"full_opacity", 64, 0, 0, 0, 255, 0xC8C8C8, 0, 0x646464, 0xC8C8C8},
        // Subtractive at alpha 4 leaves 0, additive gives (255 × 5) >> 8 = 4.
        FrameCase{"lowest_opacity", 64, 0, 0, 0, 5, 0xFFFFFF, 0, 0x000000, 0x040404},
        // Separate masks: pattern n + 8 subtracted at full strength, then pattern n added.
        FrameCase{"separate_masks", 16, 1, 0, 0, 255, 0x101010, 0x303030, 0x808080, 0x606060},
        FrameCase{"separate_masks_scaled", 16, 1, 0, 3, 128, 0x101010, 0x404040, 0x808080,
                  0x686868},
        // Masks asked for but not on the sheet: only the additive pass.
        FrameCase{"masks_missing", 8, 1, 0, 0, 255, 0x101010, 0, 0x808080, 0x909090},
        // Opacity 1: the subtractive alpha is 0, so only the additive pass, which adds 0.
        FrameCase{"opacity_one", 8, 0, 0, 0, 1, 0xFFFFFF, 0, 0xAB808080, 0x00808080},
        FrameCase{"black_source", 64, 0, 0, 5, 255, 0x000000, 0, 0xAB808080, 0xAB808080},
        FrameCase{"black_mask", 16, 1, 0, 0, 255, 0x101010, 0xFF000000, 0x808080, 0x909090},
        FrameCase{"pattern_beyond_sheet", 64, 0, 0, 64, 255, 0xFFFFFF, 0, 0x808080, 0x808080},
        FrameCase{"negative_pattern", 64, 0, 0, -1, 255, 0xFFFFFF, 0, 0x808080, 0x808080},
        FrameCase{"largest_pattern_number", 64, 1, 0, INT_MAX, 255, 0xFFFFFF, 0, 0x808080,
                  0x808080},
        FrameCase{"tool_out_of_range", 64, 0, 48, 0, 255, 0xFFFFFF, 0, 0x808080, 0x808080},
        FrameCase{"tool_without_picture", 64, 0, 1, 0, 255, 0xFFFFFF, 0, 0x808080, 0x808080}),
    [](const auto& info) { return std::string(info.param.name); });

// The fused loop against the two passes drawn one after the other by the oracle.
TEST(DrawToolFrame, MatchesTwoOraclePassesOnRandomCases) {
    using namespace randomsheets;
    ForEachSeedOnEveryLevel(3000, [](Rng& rng) {
        ToolTable tools;
        plm::PictureCollectionItem& item = tools.Items[0];
        item.PatternWidth = Between(rng, 0, 3) == 0 ? 0 : Between(rng, 1, 24);
        item.PatternHeight = Between(rng, 1, 24);
        item.Picture.SetSize(Between(rng, 1, 100), Between(rng, 1, 100));
        FillRandom(item.Picture, rng, 40);
        tools.SplitMasks[0] = Between(rng, 0, 1);
        tools.BuildPatterns();
        Surface d(Between(rng, 1, 90), Between(rng, 1, 40));
        FillRandom(d, rng, 0);
        const Rect r = TargetRect(rng, d.Width(), d.Height());
        const int count = item.PatternCount();
        const int n = Between(rng, -1, count + 1);
        const int o = Between(rng, 0, 4) == 0 ? Alpha(rng) : Between(rng, 5, 255);

        Surface want = d;
        const bool split = tools.SplitMasks[0] != 0;
        const int subK = split ? n + 8 : n;
        if (subK >= 0 && subK < count)
            oracle::DrawPattern(want, r, item.Picture, item.PatternRect(subK), Blend::Subtractive,
                                split ? o : o - 1);
        if (n >= 0 && n < count)
            oracle::DrawPattern(want, r, item.Picture, item.PatternRect(n), Blend::Additive, o);
        DrawToolFrame(tools, 0, n, d, r, o);
        return FirstDifference(d, want);
    });
}
