/*
 * Checks plm::Surface and its copy functions through the pixels they leave behind. Copies mostly
 * start from a numbered surface, where each pixel's colour encodes its own coordinates, so a
 * misplaced pixel shows up as the wrong value. The parameterised cases compare every destination
 * pixel with a rule worked out separately in the test, while the others check chosen pixels or
 * whole surfaces with ==. Each test builds its own surfaces, so order does not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/Surface.h"

using plm::Rect;
using plm::Surface;

namespace {

// Pixel (x, y) of a numbered surface: unique and never black.
uint32_t Numbered(int x, int y) {
    // Bit 16 keeps (0, 0) from being black, and the top byte stays zero as in stored pixels.
    // Values are unique while x and y are below 256: (3, 2) gives 0x010203.
    return 0x010000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
}

Surface NumberedSurface(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, Numbered(x, y));
    return s;
}

}  // namespace

TEST(Surface, SetSizeGivesBlackPixelsOrNoSurface) {
    Surface s(3, 2);
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 2);
    EXPECT_EQ(s.Pixel(2, 1), 0u);
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 3}, {3, INT_MIN}}) {
        s.SetSize(w, h);
        EXPECT_TRUE(s.Empty()) << w << "x" << h;
        EXPECT_EQ(s.Width(), 0);
        EXPECT_EQ(s.Height(), 0);
    }
}

TEST(Surface, FillAndSetPixelWriteTopByteZero) {
    Surface s(2, 2);
    s.Fill(0xFF123456u);
    EXPECT_EQ(s.Pixel(1, 1), 0x123456u);
    s.SetPixel(0, 1, 0xAB654321u);
    EXPECT_EQ(s.Pixel(0, 1), 0x654321u);
}

TEST(Surface, CopiesInvolvingNoSurfaceDoNothing) {
    Surface none, dst(2, 2);
    dst.Fill(0x111111);
    // The non-black fill matters: a stray write of black would differ from this snapshot.
    const Surface before = dst;
    CopySurface(dst, 0, 0, none);
    CopyRect(dst, 0, 0, none, {0, 0, 2, 2});
    EXPECT_EQ(dst, before);
    CopySurface(none, 0, 0, dst);
    CopyRect(none, 0, 0, dst, {0, 0, 2, 2});
    EXPECT_TRUE(none.Empty());
}

// Copies of a numbered 5×4 source into a 4×3 destination, compared with the per-pixel rule:
// destination (dx, dy) takes source (dx − x + r.left, dy − y + r.top) when that lies in r and
// in the source, else keeps its fill.
struct CopyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int x, y;
    Rect r;
};

class CopyRectCases : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyRectCases, MatchesPerPixelRule) {
    const CopyCase& c = GetParam();
    const Surface src = NumberedSurface(5, 4);
    Surface dst(4, 3);
    // No numbered pixel has this value, so an untouched pixel cannot pass for a copied one.
    dst.Fill(0xEEEEEE);
    CopyRect(dst, c.x, c.y, src, c.r);
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
            // 64-bit because the far offsets overflow int: 3 − INT_MIN is 2147483651. For
            // negative_destination, (0, 0) maps to source (2, 1).
            const int64_t sx = int64_t{dx} - c.x + c.r.left, sy = int64_t{dy} - c.y + c.r.top;
            // Right and bottom are exclusive, so an empty or inverted rectangle admits no pixel.
            const bool inside = sx >= c.r.left && sx < c.r.right && sy >= c.r.top &&
                                sy < c.r.bottom && sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
            const uint32_t want =
                inside ? Numbered(static_cast<int>(sx), static_cast<int>(sy)) : 0xEEEEEEu;
            EXPECT_EQ(dst.Pixel(dx, dy), want) << "at " << dx << "," << dy;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Surface, CopyRectCases,
    ::testing::Values(
        CopyCase{"inside", 1, 1, {1, 1, 3, 3}}, CopyCase{"whole_source", 0, 0, {0, 0, 5, 4}},
        CopyCase{"negative_destination", -2, -1, {0, 0, 5, 4}},
        CopyCase{"source_partly_left_above", 1, 1, {-2, -1, 2, 2}},
        CopyCase{"source_partly_right_below", 0, 0, {3, 2, 9, 9}},
        CopyCase{"beyond_destination", 4, 0, {0, 0, 5, 4}},
        CopyCase{"outside_source", 0, 0, {5, 0, 7, 2}}, CopyCase{"empty_rect", 0, 0, {2, 2, 2, 3}},
        CopyCase{"inverted_rect", 0, 0, {3, 3, 1, 1}},
        CopyCase{"huge_rect", 0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        CopyCase{"huge_rect_far_offset", INT_MIN, INT_MAX, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        CopyCase{"far_negative_offset", INT_MIN, INT_MIN, {0, 0, 5, 4}},
        CopyCase{"far_positive_offset", INT_MAX, INT_MAX, {0, 0, 5, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Surface, CopySurfaceClipsToDestination) {
    Surface dst(3, 3);
    CopySurface(dst, 1, -1, NumberedSurface(5, 4));
    EXPECT_EQ(dst.Pixel(0, 0), 0u);
    // Source row 0 falls above the destination, so row 0 here shows source row 1.
    EXPECT_EQ(dst.Pixel(1, 0), Numbered(0, 1));
    EXPECT_EQ(dst.Pixel(2, 2), Numbered(1, 3));
}

TEST(Surface, OverlappingCopyWithinOneSurfaceReadsTheOriginal) {
    // Opposite directions are needed: shifting by (1, 1) breaks a plain front-to-back copy, which
    // rereads pixels it has overwritten, and (-1, -1) breaks a back-to-front one.
    for (auto [x, y] : {std::pair{1, 1}, {-1, -1}, {1, 0}, {0, -1}}) {
        Surface s = NumberedSurface(5, 4);
        const Surface original = s;
        Surface want = s;
        // The expected result comes from a separate source, where nothing overlaps.
        CopyRect(want, x, y, original, {0, 0, 4, 3});
        CopyRect(s, x, y, s, {0, 0, 4, 3});
        EXPECT_EQ(s, want) << x << "," << y;
    }
}
