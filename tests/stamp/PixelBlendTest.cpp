#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Surface.h"
#include "stamp/PatternDraw.h"
#include "stamp/PatternKernels.h"
#include "stamp/PixelBlend.h"
#include "tests/stamp/PatternOracle.h"
#include "tests/stamp/RandomSheets.h"

using plm::Blend;
using plm::Surface;

// ---- The per-pixel contract, function by function, with values worked out by hand.

TEST(PixelBlend, ScaleOfUsesTheSourceAsItIsFromFullStrength) {
    EXPECT_EQ(plm::kernels::ScaleOf(255, true), 256);
    EXPECT_EQ(plm::kernels::ScaleOf(999, true), 256);
    EXPECT_EQ(plm::kernels::ScaleOf(254, true), 254);
    EXPECT_EQ(plm::kernels::ScaleOf(1, true), 1);
    EXPECT_EQ(plm::kernels::ScaleOf(255, false), 0);
}

struct ScaleCase {
    uint32_t s;
    int scale;
    uint32_t want;
};

TEST(PixelBlend, ScalePixelScalesEachChannelAndDropsTheTopByte) {
    const ScaleCase cases[] = {
        {0xFFFFFF, 256, 0xFFFFFF}, {0x0000FF, 254, 0x0000FD}, {0x80FF01, 128, 0x407F00},
        {0xFFFFFF, 5, 0x040404},   {0xFFFFFF, 1, 0x000000},   {0xAB0000FF, 256, 0x0000FF},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(plm::kernels::ScalePixel(c.s, c.scale), c.want)
            << std::hex << c.s << " at " << std::dec << c.scale;
}

struct SaturateCase {
    uint32_t d, sub, add, want;
};

TEST(PixelBlend, SaturateBytesSubtractsThenAddsEachByteWithinZeroTo255) {
    const SaturateCase cases[] = {
        {0x646464, 0, 0xC8C8C8, 0xFFFFFF},
        {0x808080, 0xFF102030, 0, 0x00706050},
        {0x64FF08, 0xFFC80010, 0, 0x00FF00},
        {0x12345678, 0xFF000000, 0, 0x00345678},
        // The subtract saturates before the add: 0x10 - 0x20 + 0x05 is 0x05, not 0.
        {0x000010, 0x000020, 0x000005, 0x000005},
        {0xAB000000, 0, 0x01, 0xAB000001},
    };
    for (const SaturateCase& c : cases)
        EXPECT_EQ(plm::kernels::SaturateBytes(c.d, c.sub, c.add), c.want)
            << std::hex << c.d << " - " << c.sub << " + " << c.add;
}

struct PrepareCase {
    const char* name;
    uint32_t subSrc, addSrc;
    int subScale, addScale;
    uint32_t wantSub, wantAdd;
};

TEST(PixelBlend, PreparePixelGivesEachPassItsAmountAndMarksDrawnPixels) {
    const PrepareCase cases[] = {
        {"both keyed", 0x000000, 0xFF000000, 256, 256, 0, 0},
        {"subtractive only", 0x102030, 0x000000, 256, 256, 0xFF102030, 0},
        {"additive only, stray top byte", 0, 0x7F000010, 256, 256, 0xFF000000, 0x000010},
        {"both, scaled", 0x0000FF, 0x80FF01, 254, 128, 0xFF0000FD, 0x407F00},
        {"absent passes draw nothing", 0x102030, 0x405060, 0, 0, 0, 0},
        {"alpha 1 still marks the pixel", 0xFFFFFF, 0, 1, 0, 0xFF000000, 0},
    };
    for (const PrepareCase& c : cases) {
        uint32_t sub = 1, add = 1;
        plm::kernels::PreparePixel(c.subSrc, c.addSrc, c.subScale, c.addScale, sub, add);
        EXPECT_EQ(sub, c.wantSub) << c.name;
        EXPECT_EQ(add, c.wantAdd) << c.name;
    }
}

TEST(PixelBlend, PrepareBlendPixelIsTheSubtractivePassThenTheAdditiveOne) {
    uint32_t d = 0xAB808080;
    plm::kernels::PrepareBlendPixel(d, 0x102030, 0x050505, 256, 256);
    EXPECT_EQ(d, 0x00756555u);
    uint32_t keyed = 0xAB808080;
    plm::kernels::PrepareBlendPixel(keyed, 0, 0, 256, 256);
    EXPECT_EQ(keyed, 0xAB808080u);
}

// ---- The same arithmetic through the draw on every kernel level, one pixel at a time: {blend, source, destination, alpha → result}.

struct PixelCase {
    Blend blend;
    uint32_t s, d;
    int alpha;
    uint32_t want;
};

class BlendArithmetic : public ::testing::TestWithParam<PixelCase> {};

TEST_P(BlendArithmetic, GivesExactResult) {
    const PixelCase& c = GetParam();
    Surface src(1, 1), dst(1, 1);
    src.Row(0)[0] = c.s;
    dst.Row(0)[0] = c.d;
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        Surface out = dst;
        plm::DrawPattern(out, {0, 0, 1, 1}, src, {0, 0, 1, 1}, c.blend, c.alpha);
        EXPECT_EQ(out.Pixel(0, 0), c.want)
            << std::hex << "s " << c.s << " d " << c.d << std::dec << " a " << c.alpha << " on "
            << randomsheets::LevelName(level);
    }
    Surface viaOracle = dst;
    oracle::DrawPattern(viaOracle, {0, 0, 1, 1}, src, {0, 0, 1, 1}, c.blend, c.alpha);
    EXPECT_EQ(viaOracle.Pixel(0, 0), c.want) << "oracle";
}

constexpr Blend Add = Blend::Additive;
constexpr Blend Sub = Blend::Subtractive;

INSTANTIATE_TEST_SUITE_P(
    PatternDraw, BlendArithmetic,
    ::testing::Values(
        // Full strength adds and subtracts the source as it is, saturating.
        PixelCase{Add, 0xC8C8C8, 0x646464, 255, 0xFFFFFF},
        PixelCase{Add, 0x102030, 0x405060, 255, 0x507090},
        PixelCase{Sub, 0x102030, 0x808080, 255, 0x706050},
        PixelCase{Sub, 0xC80010, 0x64FF08, 255, 0x00FF00},
        PixelCase{Add, 0x102030, 0x405060, 256, 0x507090},
        PixelCase{Sub, 0x102030, 0x808080, 999, 0x706050},
        // Below 255 the source is scaled by (s × a) >> 8 first: 255 at 254 gives 253.
        PixelCase{Add, 0x0000FF, 0x000000, 254, 0x0000FD},
        PixelCase{Sub, 0xC8C8C8, 0x646464, 254, 0x000000},
        PixelCase{Add, 0xFFFFFF, 0x000000, 5, 0x040404},
        PixelCase{Sub, 0xFFFFFF, 0x000000, 4, 0x000000},
        PixelCase{Add, 0x80FF01, 0x000000, 128, 0x407F00},
        PixelCase{Sub, 0x80FF01, 0xFFFFFF, 128, 0xBF80FF},
        // Alpha 1 scales every channel to 0, yet the pixel is written: its top byte is cleared.
        PixelCase{Add, 0xFFFFFF, 0x12345678, 1, 0x00345678},
        PixelCase{Sub, 0x010203, 0xAB000000, 255, 0x00000000},
        // Black sources are keyed in the low 24 bits: the destination stays as it was.
        PixelCase{Add, 0x000000, 0xAB123456, 255, 0xAB123456},
        PixelCase{Sub, 0xFF000000, 0x00808080, 255, 0x00808080},
        // A stray top byte in the source is not a colour.
        PixelCase{Add, 0x7F000010, 0x000000, 255, 0x000010},
        // Alpha 0 or less draws nothing.
        PixelCase{Add, 0xFFFFFF, 0xAB000000, 0, 0xAB000000},
        PixelCase{Sub, 0xFFFFFF, 0x808080, -1, 0x808080}));

