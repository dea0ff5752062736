// A large bitmap of every bit depth and compression, reduced as it is opened, against the
// nearest-neighbour pick of the pixels the test itself stored: odd sizes, so columns and rows
// are skipped unevenly, and pixel values spread over each format's whole range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "picturefiles/PictureCodec.h"
#include "tests/picturefiles/BmpTestSupport.h"

using namespace bmptest;

namespace {

// Picks step by about 2.5 both ways, so source columns and rows run 0, 2, 5, 7. The height 801 ×
// 1200 / 3001 is 320.29, cut to 320. The test states 1200 × 320 outright, so a change here must be
// carried there too.
constexpr int kW = 3001, kH = 801;  // opens as 1200 × 320

struct ReductionCase {
    const char* name;
    int bpp;
    // 0 stores plain rows, 1 and 2 run-length code 8-bit and 4-bit indices, and 3 takes the
    // channels through masks.
    uint32_t compression;
    // In the order red, green, blue; when empty, 16 bits are laid out as 5-5-5 and 32 bits as
    // 8-8-8.
    std::vector<uint32_t> masks;  // bit fields, when the compression says so
    int paletteSize = 0;          // entries written; indices beyond them are black
    // Makes the stored height negative and puts picture row 0 first.
    bool topDown = false;
};

// The result depends on the position alone, so each run of the test stores the same pixels. The
// multiplications rely on unsigned wrap-around.
uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

// A bit-field channel scaled to 8 bits, rounded to nearest.
uint32_t Scaled(uint32_t px, uint32_t mask) {
    // countr_zero(0) is 32, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    // Mask 0x07E0 has shift 5 and max 63, so a field of 32 gives 129.52, rounded to 130.
    const double max = static_cast<double>(mask >> shift);
    return static_cast<uint32_t>(
        std::lround(static_cast<double>((px & mask) >> shift) * 255.0 / max));
}

// Run-length encoding of one row of palette indices (4 or 8 bits), runs where values repeat
// and literal stretches elsewhere.
void EncodeRleRow(const std::vector<uint8_t>& idx, bool four, std::vector<uint8_t>& out) {
    const std::size_t w = idx.size();
    std::size_t x = 0;
    while (x < w) {
        std::size_t run = 1;
        while (x + run < w && run < 255 && idx[x + run] == idx[x]) ++run;
        // A literal needs at least three pixels, so the last one or two go out as runs, even runs
        // of one.
        if (run >= 3 || w - x < 3) {
            out.push_back(static_cast<uint8_t>(run));
            // A 4-bit run alternates the two nibbles of its byte, so both hold the same index.
            out.push_back(four ? static_cast<uint8_t>(idx[x] << 4 | idx[x]) : idx[x]);
            x += run;
            continue;
        }
        std::size_t lit = 0;  // up to the next run of three
        while (x + lit < w && lit < 255 &&
               !(x + lit + 2 < w && idx[x + lit] == idx[x + lit + 1] &&
                 idx[x + lit] == idx[x + lit + 2]))
            ++lit;
        // After a zero byte, the counts 0, 1 and 2 mean end of line, end of bitmap and delta, so a
        // shorter literal is stretched to three and may take the start of the next run: 5 7 7 7 7
        // becomes the literal 5 7 7 and a run of two 7s.
        if (lit < 3) lit = std::min<std::size_t>(3, w - x);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(lit));
        std::vector<uint8_t> bytes;
        for (std::size_t i = 0; i < lit; ++i) {
            if (!four) {
                bytes.push_back(idx[x + i]);
            } else if (i % 2 == 0) {
                bytes.push_back(static_cast<uint8_t>(idx[x + i] << 4));
            } else {
                bytes.back() |= idx[x + i];
            }
        }
        // Literal data fills an even number of bytes: five 4-bit indices take three bytes and one
        // of padding, which the count leaves out.
        if (bytes.size() % 2) bytes.push_back(0);
        out.insert(out.end(), bytes.begin(), bytes.end());
        x += lit;
    }
    out.push_back(0), out.push_back(0);  // end of line
}

class BmpReduction : public testing::TestWithParam<ReductionCase> {};

// Builds the file and its full-size picture side by side, so the expected pixels never pass
// through the bitmap reader.
TEST_P(BmpReduction, TakesTheNearestPixelsExactly) {
    const ReductionCase& c = GetParam();
    BmpSpec spec{.width = kW,
                 .height = c.topDown ? -kH : kH,
                 .bpp = c.bpp,
                 .compression = c.compression,
                 .masks = c.masks};
    for (int i = 0; i < c.paletteSize; ++i)
        spec.palette.push_back(Hash(static_cast<uint32_t>(i), 99) & 0xFFFFFFu);
    const bool rle = c.compression == 1 || c.compression == 2;
    // Rows are padded to four bytes: 3001 pixels of 24 bits are 9003 bytes, stored in 9004.
    const std::size_t stride =
        (static_cast<std::size_t>(kW) * static_cast<std::size_t>(c.bpp) + 31) / 32 * 4;
    plm::Surface expected(kW, kH);
    std::vector<uint8_t> idx(kW);
    for (int stored = 0; stored < kH; ++stored) {
        // Bottom-up files start with the lowest row, so stored row 0 is picture row 800.
        const int y = c.topDown ? stored : kH - 1 - stored;
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < kW; ++x) {
            // Runs of a few equal pixels, so run-length encoding has runs to code.
            const uint32_t v = Hash(static_cast<uint32_t>(x / 4 + (x % 7 == 0 ? x : 0)),
                                    static_cast<uint32_t>(stored));
            uint32_t px = 0;
            if (c.bpp <= 8) {
                const uint32_t i = v & ((1u << c.bpp) - 1);
                idx[static_cast<std::size_t>(x)] = static_cast<uint8_t>(i);
                // With 11 colours at 4 bits, indices 11 to 15 still occur and must come out black.
                px = i < spec.palette.size() ? spec.palette[i] : 0;
                const int perByte = 8 / c.bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0.
                row[static_cast<std::size_t>(x / perByte)] |=
                    static_cast<uint8_t>(i << (8 - c.bpp * (x % perByte + 1)));
            } else {
                const uint32_t raw = c.bpp == 16 ? v & 0xFFFF : c.bpp == 24 ? v & 0xFFFFFF : v;
                for (int b = 0; b < c.bpp / 8; ++b)
                    row[static_cast<std::size_t>(x * c.bpp / 8 + b)] =
                        static_cast<uint8_t>(raw >> (8 * b));
                if (c.bpp == 24) {
                    // Bytes are stored low first, as blue, green, red, so the raw value already is
                    // 0xRRGGBB.
                    px = raw;
                } else {
                    const std::vector<uint32_t> m =
                        !c.masks.empty() ? c.masks
                        : c.bpp == 16    ? std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}
                                         : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
                    px = Scaled(raw, m[0]) << 16 | Scaled(raw, m[1]) << 8 | Scaled(raw, m[2]);
                }
            }
            expected.SetPixel(x, y, px);
        }
        if (rle) {
            EncodeRleRow(idx, c.compression == 2, spec.pixels);
        } else {
            spec.pixels.insert(spec.pixels.end(), row.begin(), row.end());
        }
    }
    if (rle) spec.pixels.push_back(0), spec.pixels.push_back(1);  // end of bitmap
    const std::vector<uint8_t> bytes = MakeBmp(spec);
    const plm::Surface want = codectest::NearestReference(expected, PictureSize{1200, 320});

    codectest::TempDir dir;
    codectest::WriteBytes(dir.File("p.bmp"), bytes);
    const plm::Surface fromFile = DecodePicture(dir.File("p.bmp"));
    ASSERT_EQ(fromFile.Width(), 1200);
    ASSERT_EQ(fromFile.Height(), 320);
    EXPECT_TRUE(fromFile == want);
    EXPECT_TRUE(DecodePictureMemory(bytes) == want);
}

const ReductionCase kCases[] = {
    {"pal1", 1, 0, {}, 2},
    {"pal2", 2, 0, {}, 4},
    {"pal4", 4, 0, {}, 16},
    {"pal4short", 4, 0, {}, 11},
    {"pal8", 8, 0, {}, 256},
    {"pal8short", 8, 0, {}, 200},
    {"rle8", 8, 1, {}, 256},
    {"rle4", 4, 2, {}, 16},
    {"rgb555", 16, 0, {}},
    {"rgb565", 16, 3, {0xF800, 0x07E0, 0x001F}},
    {"rgb444", 16, 3, {0x0F00, 0x00F0, 0x000F}},
    {"rgb24", 24, 0, {}},
    {"rgb24topdown", 24, 0, {}, 0, true},
    {"xrgb32", 32, 0, {}},
    {"bgrx32fields", 32, 3, {0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"rgb101010", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}},
};
// gtest needs these suffixes to be unique and free of spaces and punctuation, which limits the
// names in the table.
INSTANTIATE_TEST_SUITE_P(Table, BmpReduction, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
