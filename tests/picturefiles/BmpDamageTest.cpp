// Damaged bitmaps made from good ones, and small bitmaps built field by field: each either
// loads with the stated pixels or throws DecodeError, and never allocates what the file cannot
// back (the sanitizer build would report an absurd allocation).
#include <gtest/gtest.h>

#include <climits>

#include "picturefiles/Bitmap.h"
#include "tests/picturefiles/BmpTestSupport.h"

using namespace bmptest;

namespace {

void ExpectRejected(const std::vector<uint8_t>& bytes) {
    EXPECT_THROW(plm::ReadBitmapMemory(bytes), plm::DecodeError);
}

TEST(BmpDamage, CutFilesAreRejected) {
    for (const char* name : {"g/pal1.bmp", "g/pal4.bmp", "g/pal8.bmp", "g/pal8os2.bmp",
                             "g/pal8v5.bmp", "g/pal8topdown.bmp", "g/rgb16-565.bmp", "g/rgb24.bmp",
                             "g/rgb32bf.bmp", "g/pal4rle.bmp", "g/pal8rle.bmp"}) {
        const auto good = CorpusBytes(name);
        const std::size_t offset = Get32(good, kPixelOffset);
        const std::size_t header = 14 + Get32(good, kHeaderSize);
        for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{13}, std::size_t{17},
                                header - 1, header + 1, offset - 1, offset, offset + 1,
                                (offset + good.size()) / 2, good.size() - 200}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(len));
            ExpectRejected({good.begin(), good.begin() + static_cast<long>(len)});
        }
    }
}

TEST(BmpDamage, OnlyTheLastRowsPaddingMayBeMissing) {
    // 127 pixels of 24 bits: 381 bytes a row, stored in 384.
    const auto good = CorpusBytes("g/rgb24.bmp");
    const plm::Surface whole = plm::ReadBitmapMemory(good);
    EXPECT_EQ(plm::ReadBitmapMemory({good.data(), good.size() - 3}), whole);
    ExpectRejected({good.begin(), good.end() - 4});
}

TEST(BmpDamage, HeaderFieldsPointingOutsideTheFile) {
    const auto good = CorpusBytes("g/pal8.bmp");
    struct Case {
        const char* what;
        std::size_t field;
        uint32_t value;
    };
    const Case kCases[] = {
        {"pixel offset past the end", kPixelOffset, static_cast<uint32_t>(good.size() + 1)},
        {"pixel offset at 4 GiB", kPixelOffset, 0xFFFFFFFF},
        {"pixel offset inside the header", kPixelOffset, 20},
        {"pixel offset leaving no room for the palette", kPixelOffset, 54},
        {"header size of no known version", kHeaderSize, 41},
        {"header size 4 GiB", kHeaderSize, 0xFFFFFFFF},
        {"width zero", kWidth, 0},
        {"width negative", kWidth, 0x80000000},
        {"height zero", kHeight, 0},
        {"height INT_MIN", kHeight, 0x80000000},
        {"bit count 3", kBitCount, 3},
        {"bit count 64", kBitCount, 64},
        {"unknown compression", kCompression, 7},
        {"RLE4 on an 8-bit bitmap", kCompression, 2},
        {"bit fields on an 8-bit bitmap", kCompression, 3},
        {"more rows than the file holds", kHeight, 65},
        {"wider than the file holds", kWidth, 128 * 64},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto bad = good;
        Put32(bad, c.field, c.value);
        ExpectRejected(bad);
    }
}

TEST(BmpDamage, HeaderRunningPastTheEndIsRejected) {
    auto b = MakeBmp({.width = 1, .height = 1, .bpp = 24, .pixels = {1, 2, 3, 0}});
    Put32(b, kHeaderSize, 108);
    ExpectRejected(b);
}

// Width × height beyond 32 bits, for every kind of pixel data: the file cannot back them, so
// they are refused before anything is allocated.
TEST(BmpDamage, SizesOverflowing32BitsAreRejected) {
    const std::pair<uint32_t, uint32_t> kSizes[] = {
        {65536, 65536},
        {0x7FFFFFFF, 0x7FFFFFFF},
        {0x7FFFFFFF, 2},
        {3, 0x7FFFFFFF},
        {0x40000000, static_cast<uint32_t>(-0x40000000)}};
    for (const char* name : {"g/pal1.bmp", "g/pal8.bmp", "g/rgb24.bmp", "g/rgb32bf.bmp",
                             "g/pal8rle.bmp", "g/pal4rle.bmp"}) {
        for (const auto& [w, h] : kSizes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h));
            auto bad = CorpusBytes(name);
            Put32(bad, kWidth, w);
            Put32(bad, kHeight, h);
            ExpectRejected(bad);
        }
    }
}

// A colour count larger than the bit count or the space before the pixels allows is cut to
// what fits, so the picture does not change.
TEST(BmpDamage, TooLongPalettesAreCut) {
    for (const char* name : {"g/pal1.bmp", "g/pal4.bmp", "g/pal8.bmp", "g/rgb24.bmp"}) {
        SCOPED_TRACE(name);
        const auto good = CorpusBytes(name);
        for (uint32_t count : {257u, 1000u, 0xFFFFFFFFu}) {
            auto bad = good;
            Put32(bad, kColoursUsed, count);
            EXPECT_EQ(plm::ReadBitmapMemory(bad), plm::ReadBitmapMemory(good));
        }
    }
}

TEST(BmpDamage, PaletteRunningPastTheEndIsRejected) {
    // A 1-bit picture of one byte whose palette is cut after its first entry.
    auto b = MakeBmp({.width = 8,
                      .height = 1,
                      .bpp = 1,
                      .palette = {0x112233, 0x445566},
                      .pixels = {0x0F, 0, 0, 0}});
    b.resize(54 + 6);
    ExpectRejected(b);
}

TEST(BmpDamage, PalettedBitmapWithoutPaletteIsRejected) {
    ExpectRejected(MakeBmp({.width = 4, .height = 1, .bpp = 8, .pixels = {0, 1, 2, 3}}));
}

// RLE8 bitmaps, 4 × 2 pixels; the first stored row is the bottom one.
struct RleCase {
    const char* what;
    std::vector<uint8_t> stream;
    bool loads;
    std::vector<uint32_t> top, bottom;  // when it loads
};

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;

const RleCase kRle8[] = {
    {"runs and literals",
     {2, 0, 2, 1, 0, 0, 0, 4, 3, 3, 2, 2, 0, 1},
     true,
     {W, W, B, B},
     {R, R, G, G}},
    {"a run past the row end is clipped, not wrapped",
     {6, 1, 0, 0, 1, 2, 0, 1},
     true,
     {B, K, K, K},
     {G, G, G, G}},
    {"a literal past the row end is clipped",
     {0, 6, 1, 1, 1, 1, 2, 2, 0, 0, 0, 1},
     true,
     {K, K, K, K},
     {G, G, G, G}},
    {"a delta skips pixels, which stay black",
     {0, 2, 1, 1, 2, 3, 0, 1},
     true,
     {K, W, W, K},
     {K, K, K, K}},
    {"a delta past the picture ends it",
     {1, 1, 0, 2, 200, 200, 4, 1},
     true,
     {K, K, K, K},
     {G, K, K, K}},
    {"early end of bitmap", {4, 2, 0, 1}, true, {K, K, K, K}, {B, B, B, B}},
    {"end of bitmap left off after the last row",
     {4, 1, 0, 0, 4, 2},
     true,
     {B, B, B, B},
     {G, G, G, G}},
    {"index past the palette is black", {4, 9, 0, 0, 4, 3, 0, 1}, true, {W, W, W, W}, {K, K, K, K}},
    {"stream ends before the picture is complete", {4, 1, 0, 0}, false, {}, {}},
    {"stream ends inside a code", {4, 1, 0}, false, {}, {}},
    {"delta cut off", {0, 2, 1}, false, {}, {}},
    {"literal run past the end of the file", {0, 5, 1, 2}, false, {}, {}},
};

// RLE4, same picture size: runs alternate the two nibbles, literals take them in order.
const RleCase kRle4[] = {
    {"alternating run and odd literal",
     {3, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1},
     true,
     {W, G, B, K},
     {G, B, G, K}},
    {"a run past the row end is clipped",
     {9, 0x33, 0, 0, 2, 0x11, 0, 1},
     true,
     {G, G, K, K},
     {W, W, W, W}},
    {"literal run past the end of the file", {0, 7, 0x12}, false, {}, {}},
};

void CheckRle(const RleCase& c, int bpp, uint32_t compression) {
    SCOPED_TRACE(c.what);
    const auto bytes = MakeBmp({.width = 4,
                                .height = 2,
                                .bpp = bpp,
                                .compression = compression,
                                .palette = {R, G, B, W},
                                .pixels = c.stream});
    if (!c.loads) {
        ExpectRejected(bytes);
        return;
    }
    const plm::Surface s = plm::ReadBitmapMemory(bytes);
    ASSERT_EQ(s.Width(), 4);
    ASSERT_EQ(s.Height(), 2);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(s.Pixel(x, 0), c.top[x]) << "top, x " << x;
        EXPECT_EQ(s.Pixel(x, 1), c.bottom[x]) << "bottom, x " << x;
    }
}

TEST(BmpRle, Rle8) {
    for (const RleCase& c : kRle8) CheckRle(c, 8, 1);
}

TEST(BmpRle, Rle4) {
    for (const RleCase& c : kRle4) CheckRle(c, 4, 2);
}

// An RLE header may claim a picture no larger than its data could draw.
TEST(BmpRle, PictureLargerThanItsDataIsRejected) {
    const std::vector<uint8_t> eob = {0, 1};
    auto b = MakeBmp(
        {.width = 16, .height = 32, .bpp = 8, .compression = 1, .palette = {R}, .pixels = eob});
    EXPECT_NO_THROW(plm::ReadBitmapMemory(b));  // 512 pixels from 2 bytes
    Put32(b, kHeight, 33);
    ExpectRejected(b);
}

TEST(BmpRle, TopDownIsRejected) {
    auto b = MakeBmp(
        {.width = 4, .height = -2, .bpp = 8, .compression = 1, .palette = {R}, .pixels = {0, 1}});
    ExpectRejected(b);
}

// Bit fields of odd widths are scaled to 8 bits with rounding; alpha bits never show.
TEST(BmpFormats, BitFieldsScaleEachChannel) {
    // 16 bits: 1 bit red, 3 bits green, 4 bits blue, 8 bits left over.
    const auto b = MakeBmp({.width = 2,
                            .height = 1,
                            .bpp = 16,
                            .compression = 3,
                            .masks = {0x8000, 0x7000, 0x0F00},
                            .pixels = {0xFF, 0xFF, 0x55, 0x35}});
    const plm::Surface s = plm::ReadBitmapMemory(b);
    EXPECT_EQ(s.Pixel(0, 0), 0xFFFFFFu);
    // 0x3555: red 0, green 3 of 7, blue 5 of 15.
    EXPECT_EQ(s.Pixel(1, 0), (0u << 16) | (109u << 8) | 85u);
}

TEST(BmpFormats, ThirtyTwoBitsDropAlpha) {
    const auto b = MakeBmp({.width = 2,
                            .height = 1,
                            .bpp = 32,
                            .pixels = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80}});
    const plm::Surface s = plm::ReadBitmapMemory(b);
    EXPECT_EQ(s.Pixel(0, 0), 0x302010u);
    EXPECT_EQ(s.Pixel(1, 0), 0x605040u);
}

TEST(BmpFormats, FullWidthMaskAndAlphaBitFields) {
    // BI_ALPHABITFIELDS: four masks after the header; red takes all 32 bits.
    const auto b = MakeBmp({.width = 1,
                            .height = 1,
                            .bpp = 32,
                            .compression = 6,
                            .masks = {0xFFFFFFFF, 0, 0, 0xFF000000},
                            .pixels = {0xFF, 0xFF, 0xFF, 0x7F}});
    // 0x7FFFFFFF of 0xFFFFFFFF is 127.49… of 255.
    EXPECT_EQ(plm::ReadBitmapMemory(b).Pixel(0, 0), 0x7F0000u);
}

}  // namespace
