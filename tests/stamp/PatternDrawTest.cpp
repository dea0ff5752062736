#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "stamp/PatternDraw.h"
#include "stamp/PatternKernels.h"
#include "tests/stamp/PatternOracle.h"
#include "tests/stamp/RandomSheets.h"

using plm::Blend;
using plm::Rect;
using plm::Surface;

// ---- Geometry and the "nothing is drawn" rules.
// The sheet's pixel (x, y) is 0x01yyxx, so an additive full-strength draw onto black shows
// exactly which source pixel each destination pixel took.

struct Probe {
    int x, y;
    uint32_t want;
};

struct GeometryCase {
    const char* name;
    int dstW, dstH;
    int srcW, srcH;
    Rect p, r;
    int alpha;
    std::vector<Probe> probes;  // empty: nothing at all is drawn
};

constexpr uint32_t kUntouched = 0xAB5A5A5Au;

uint32_t SheetPixel(int x, int y) {
    return 0x010000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}

class PatternGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PatternGeometry, SamplesNearestAndClips) {
    const GeometryCase& c = GetParam();
    Surface src(c.srcW, c.srcH), dst(c.dstW, c.dstH);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) src.SetPixel(x, y, SheetPixel(x, y));
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) dst.Row(y)[x] = c.probes.empty() ? kUntouched : 0u;
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        Surface out = dst;
        plm::DrawPattern(out, c.r, src, c.p, Blend::Additive, c.alpha);
        SCOPED_TRACE(randomsheets::LevelName(level));
        if (c.probes.empty()) {
            EXPECT_EQ(out, dst);
        }
        for (const Probe& probe : c.probes)
            EXPECT_EQ(out.Pixel(probe.x, probe.y), probe.want)
                << std::hex << "at " << std::dec << probe.x << "," << probe.y;
        Surface viaOracle = dst;
        oracle::DrawPattern(viaOracle, c.r, src, c.p, Blend::Additive, c.alpha);
        EXPECT_EQ(randomsheets::FirstDifference(out, viaOracle), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    PatternDraw, PatternGeometry,
    ::testing::Values(
        // stepX = 200 × 65536 div 198 = 66197: offset 197 samples column 198, never 199.
        GeometryCase{
            "narrower_by_two",
            198,
            1,
            200,
            1,
            {0, 0, 200, 1},
            {0, 0, 198, 1},
            255,
            {{0, 0, SheetPixel(0, 0)}, {1, 0, SheetPixel(1, 0)}, {197, 0, SheetPixel(198, 0)}}},
        // Twice as wide from a pattern at column 10; 50 columns cut off at the left advance the
        // source by 25.
        GeometryCase{"cut_at_left",
                     300,
                     1,
                     220,
                     1,
                     {10, 0, 210, 1},
                     {-50, 0, 350, 1},
                     255,
                     {{0, 0, SheetPixel(35, 0)},
                      {1, 0, SheetPixel(35, 0)},
                      {2, 0, SheetPixel(36, 0)},
                      {299, 0, SheetPixel(184, 0)}}},
        GeometryCase{"cut_at_top",
                     1,
                     60,
                     1,
                     70,
                     {0, 10, 1, 70},
                     {0, -30, 1, 90},
                     255,
                     {{0, 0, SheetPixel(0, 25)}, {0, 59, SheetPixel(0, 54)}}},
        // Larger than the destination on every side: step 100 × 65536 div 310 = 21140.
        GeometryCase{
            "larger_than_destination",
            50,
            50,
            100,
            100,
            {0, 0, 100, 100},
            {-10, -10, 300, 300},
            255,
            {{0, 0, SheetPixel(3, 3)}, {49, 49, SheetPixel(19, 19)}, {49, 0, SheetPixel(19, 3)}}},
        // Narrowing: step 200 × 65536 div 64 = 204800, so offset 63 samples 196.
        GeometryCase{"narrowing",
                     64,
                     2,
                     200,
                     2,
                     {0, 0, 200, 2},
                     {0, 0, 64, 2},
                     255,
                     {{1, 0, SheetPixel(3, 0)}, {63, 1, SheetPixel(196, 1)}}},
        GeometryCase{"single_pixel_target",
                     3,
                     3,
                     20,
                     20,
                     {4, 6, 14, 16},
                     {1, 1, 2, 2},
                     256,
                     {{1, 1, SheetPixel(4, 6)}, {0, 0, 0}, {2, 2, 0}}},
        // Very wide rectangles: 64-bit widths and products. 200 × 65536 div 2000000 = 6, and
        // offset 1000000 × 6 >> 16 = 91; across nearly the whole int range the step is 0.
        GeometryCase{"wide_rect",
                     4,
                     1,
                     200,
                     1,
                     {0, 0, 200, 1},
                     {-1000000, 0, 1000000, 1},
                     255,
                     {{0, 0, SheetPixel(91, 0)}, {3, 0, SheetPixel(91, 0)}}},
        GeometryCase{"huge_rect",
                     4,
                     1,
                     200,
                     1,
                     {0, 0, 200, 1},
                     {-2000000000, 0, 2000000000, 1},
                     255,
                     {{0, 0, SheetPixel(0, 0)}, {3, 0, SheetPixel(0, 0)}}},
        GeometryCase{"alpha_zero", 4, 4, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, 0, {}},
        GeometryCase{"alpha_negative", 4, 4, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, INT_MIN, {}},
        GeometryCase{"no_destination", 0, 4, 8, 8, {0, 0, 8, 8}, {0, 0, 4, 4}, 255, {}},
        GeometryCase{"no_source", 4, 4, 0, 0, {0, 0, 0, 0}, {0, 0, 4, 4}, 255, {}},
        GeometryCase{"empty_target", 4, 4, 8, 8, {0, 0, 8, 8}, {2, 0, 2, 4}, 255, {}},
        GeometryCase{"inverted_target", 4, 4, 8, 8, {0, 0, 8, 8}, {3, 3, 1, 1}, 255, {}},
        GeometryCase{"target_outside", 4, 4, 8, 8, {0, 0, 8, 8}, {4, 0, 9, 4}, 255, {}},
        GeometryCase{"empty_pattern", 4, 4, 8, 8, {2, 2, 2, 8}, {0, 0, 4, 4}, 255, {}},
        GeometryCase{"pattern_left_of_sheet", 4, 4, 8, 8, {-1, 0, 7, 8}, {0, 0, 4, 4}, 255, {}},
        GeometryCase{"pattern_below_sheet", 4, 4, 8, 8, {0, 1, 8, 9}, {0, 0, 4, 4}, 255, {}},
        GeometryCase{"pattern_right_of_sheet", 4, 4, 8, 8, {1, 0, 9, 8}, {0, 0, 4, 4}, 255, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The fast draw against the oracle on seeded random cases, on every kernel level.

namespace {

constexpr int kSeeds = 4000;

struct RandomCase {
    Surface src, dst;
    Rect r;
};

RandomCase MakeCase(randomsheets::Rng& rng) {
    using namespace randomsheets;
    RandomCase c;
    c.src.SetSize(Between(rng, 1, 70), Between(rng, 1, 70));
    FillRandom(c.src, rng, 35);
    const bool wide = Between(rng, 0, 3) == 0;  // many vector groups plus a tail
    c.dst.SetSize(Between(rng, 0, 12) == 0 ? 0 : Between(rng, 1, wide ? 140 : 40),
                  Between(rng, 1, 40));
    FillRandom(c.dst, rng, 0);
    c.r = TargetRect(rng, std::max(c.dst.Width(), 1), c.dst.Height());
    return c;
}

}  // namespace

TEST(PatternDraw, MatchesOracleOnRandomCases) {
    randomsheets::ForEachSeedOnEveryLevel(kSeeds, [](randomsheets::Rng& rng) {
        RandomCase c = MakeCase(rng);
        const Rect p = randomsheets::PatternRectIn(rng, c.src);
        const Blend blend = randomsheets::Between(rng, 0, 1) ? Blend::Additive : Blend::Subtractive;
        const int alpha = randomsheets::Alpha(rng);
        Surface want = c.dst;
        oracle::DrawPattern(want, c.r, c.src, p, blend, alpha);
        plm::DrawPattern(c.dst, c.r, c.src, p, blend, alpha);
        return randomsheets::FirstDifference(c.dst, want);
    });
}

// Two patterns of one sheet: the pair equals the subtractive then the additive oracle draw,
// whether the patterns have one size (one fused loop) or not, and when either pass is absent.
TEST(PatternDraw, PairMatchesTwoOracleDrawsOnRandomCases) {
    randomsheets::ForEachSeedOnEveryLevel(kSeeds, [](randomsheets::Rng& rng) {
        RandomCase c = MakeCase(rng);
        const Rect subP = randomsheets::PatternRectIn(rng, c.src);
        Rect addP = subP;
        switch (randomsheets::Between(rng, 0, 3)) {
            case 0:
                break;  // the same pattern for both passes
            case 1: {   // another place, same size
                const int dx = randomsheets::Between(rng, -subP.left, c.src.Width() - subP.right);
                const int dy = randomsheets::Between(rng, -subP.top, c.src.Height() - subP.bottom);
                addP = {subP.left + dx, subP.top + dy, subP.right + dx, subP.bottom + dy};
                break;
            }
            default:
                addP = randomsheets::PatternRectIn(rng, c.src);
                break;
        }
        const int subAlpha = randomsheets::Alpha(rng), addAlpha = randomsheets::Alpha(rng);
        Surface want = c.dst;
        oracle::DrawPattern(want, c.r, c.src, subP, Blend::Subtractive, subAlpha);
        oracle::DrawPattern(want, c.r, c.src, addP, Blend::Additive, addAlpha);
        plm::DrawPatternPair(c.dst, c.r, c.src, subP, subAlpha, addP, addAlpha);
        return randomsheets::FirstDifference(c.dst, want);
    });
}

// A 200-pixel pattern over squares a little smaller than itself: one source column in up to
// eight is skipped, so some groups of eight destination columns take nine source columns.
TEST(PatternDraw, SlightlyShrunkPatternsMatchTheOracle) {
    randomsheets::Rng rng(11);
    Surface src(200, 200);
    randomsheets::FillRandom(src, rng, 35);
    Surface dst(260, 8);
    randomsheets::FillRandom(dst, rng, 0);
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        for (int edge = 170; edge <= 200; ++edge) {
            const Rect r{3, -100, 3 + edge, edge - 100};
            Surface want = dst, got = dst;
            oracle::DrawPattern(want, r, src, {0, 0, 200, 200}, Blend::Subtractive, 199);
            oracle::DrawPattern(want, r, src, {0, 0, 200, 200}, Blend::Additive, 200);
            plm::DrawPatternPair(got, r, src, {0, 0, 200, 200}, 199, {0, 0, 200, 200}, 200);
            ASSERT_EQ(randomsheets::FirstDifference(got, want), "")
                << "edge " << edge << " on " << randomsheets::LevelName(level);
        }
    }
}

// Patterns keyed in runs, as drawn patterns are: groups of eight source pixels all keyed leave
// their destination pixels as they were (keyed pixels with a stray top byte among them), beside
// groups partly keyed, at every size (shrunk, at size, enlarged), clipped, with both passes
// from one pattern or two.
TEST(PatternDraw, PairOverKeyedRunsMatchesTwoOracleDraws) {
    randomsheets::ForEachSeedOnEveryLevel(kSeeds / 2, [](randomsheets::Rng& rng) {
        using randomsheets::Between;
        Surface src(Between(rng, 8, 90), Between(rng, 1, 40));
        for (int y = 0; y < src.Height(); ++y) {
            for (int x = 0; x < src.Width();) {
                const bool keyed = Between(rng, 0, 1) == 0;
                const int run = Between(rng, 1, 24);
                for (int k = 0; k < run && x < src.Width(); ++k, ++x) {
                    const uint32_t p = randomsheets::Pixel(rng, 0);
                    src.Row(y)[x] = keyed ? p & 0xFF000000u : p;
                }
            }
        }
        Surface dst(Between(rng, 1, 150), Between(rng, 1, 30));
        randomsheets::FillRandom(dst, rng, 0);
        const Rect r = randomsheets::TargetRect(rng, dst.Width(), dst.Height());
        const int w = Between(rng, 1, src.Width()), h = Between(rng, 1, src.Height() / 2 + 1);
        const Rect subP{0, 0, w, h};
        const Rect addP = Between(rng, 0, 1) ? subP
                                             : Rect{src.Width() - w, src.Height() - h,
                                                    src.Width(), src.Height()};
        const int subAlpha = randomsheets::Alpha(rng), addAlpha = randomsheets::Alpha(rng);
        Surface want = dst;
        oracle::DrawPattern(want, r, src, subP, Blend::Subtractive, subAlpha);
        oracle::DrawPattern(want, r, src, addP, Blend::Additive, addAlpha);
        plm::DrawPatternPair(dst, r, src, subP, subAlpha, addP, addAlpha);
        return randomsheets::FirstDifference(dst, want);
    });
}
