// PNG reading: every colour type and bit depth, interlaced or not, transparency over white,
// the size rule, colour chunks left alone, damaged files; and PNG writing.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>

#include "CodecTestSupport.h"
#include "PngTestSupport.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"

using namespace codectest;
using namespace pngtest;

namespace {

struct FormatCase {
    const char* name;
    int colorType;
    int bits;
};

const FormatCase FormatCases[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1},        {"grey2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4},        {"grey8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16},      {"palette1", PNG_COLOR_TYPE_PALETTE, 1},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2},  {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8},  {"rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16},        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {"rgba8", PNG_COLOR_TYPE_RGBA, 8},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16},
};

// Independent of the reader: the stored samples as the picture a paint program shows after
// flattening it over white. Low depths stretch to 0..255, 16 bits round to 8, and alpha a
// (in 8 bits) gives (c·a + 255·(255 − a) + 127) div 255.
unsigned To8(unsigned v, int bits) {
    if (bits == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << bits) - 1);
}
uint32_t Flatten(unsigned r, unsigned g, unsigned b, unsigned a) {
    const auto over = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return over(r) << 16 | over(g) << 8 | over(b);
}

plm::Surface Expected(PngPicture& p) {
    plm::Surface out(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto s = [&](int c) { return static_cast<unsigned>(p.At(x, y, c)); };
            uint32_t v = 0;
            switch (p.colorType) {
            case PNG_COLOR_TYPE_GRAY: {
                const unsigned g = To8(s(0), p.bits);
                v = p.key && s(0) == (*p.key)[0] ? 0xFFFFFF : Flatten(g, g, g, 255);
                break;
            }
            case PNG_COLOR_TYPE_PALETTE: {
                const PaletteEntry& e = p.palette[s(0)];
                const unsigned a = s(0) < p.paletteAlpha.size() ? p.paletteAlpha[s(0)] : 255;
                v = Flatten(e.r, e.g, e.b, a);
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const unsigned g = To8(s(0), p.bits);
                v = Flatten(g, g, g, To8(s(1), p.bits));
                break;
            }
            case PNG_COLOR_TYPE_RGB:
                v = p.key && s(0) == (*p.key)[0] && s(1) == (*p.key)[1] && s(2) == (*p.key)[2]
                        ? 0xFFFFFF
                        : Flatten(To8(s(0), p.bits), To8(s(1), p.bits), To8(s(2), p.bits), 255);
                break;
            default:
                v = Flatten(To8(s(0), p.bits), To8(s(1), p.bits), To8(s(2), p.bits),
                            To8(s(3), p.bits));
            }
            out.SetPixel(x, y, v);
        }
    }
    return out;
}

// Samples spread over the whole range of the depth (the extremes included), and for an
// alpha channel fully clear, fully opaque and in between; with a tRNS chunk on the types
// that take one, its transparent value occurring.
PngPicture Sampled(const FormatCase& c, bool interlaced, int w = 13, int h = 11) {
    PngPicture p;
    p.width = w;
    p.height = h;
    p.colorType = c.colorType;
    p.bits = c.bits;
    p.interlaced = interlaced;
    p.samples.resize(static_cast<std::size_t>(w) * h * p.Channels());
    const unsigned top = (1u << c.bits) - 1;
    uint32_t state = 7;
    for (uint16_t& s : p.samples) {
        state = state * 1664525u + 1013904223u;
        const unsigned pick = state >> 24;
        s = static_cast<uint16_t>(pick < 16 ? 0 : pick < 32 ? top : (state >> 8) % (top + 1));
    }
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (unsigned i = 0; i <= top; ++i) {
            p.palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                                 static_cast<uint8_t>(i * 101)});
        }
        // Fewer alphas than colours: the rest are opaque.
        for (unsigned i = 0; i < (top + 1) / 2 + 1 && i <= top; ++i) {
            p.paletteAlpha.push_back(static_cast<uint8_t>(i * 97));
        }
    } else if (c.colorType == PNG_COLOR_TYPE_GRAY) {
        p.key = std::vector<uint16_t>{p.samples[3]};
    } else if (c.colorType == PNG_COLOR_TYPE_RGB) {
        p.key = std::vector<uint16_t>{p.samples[6], p.samples[7], p.samples[8]};
    }
    return p;
}

class PngFormats : public testing::TestWithParam<std::tuple<FormatCase, bool>> {};

TEST_P(PngFormats, DecodeToTheFlattenedPicture) {
    const auto& [c, interlaced] = GetParam();
    PngPicture p = Sampled(c, interlaced);
    const std::vector<uint8_t> png = EncodeTestPng(p);
    EXPECT_TRUE(DecodePictureMemory(png) == Expected(p));
    TempDir dir;
    WriteBytes(dir.File("p.png"), png);
    EXPECT_TRUE(DecodePicture(dir.File("p.png")) == Expected(p));
}

INSTANTIATE_TEST_SUITE_P(Table, PngFormats,
                         testing::Combine(testing::ValuesIn(FormatCases), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_interlaced" : "");
                         });

// A few pixels worked out by hand.
TEST(PngPixels, LiteralValues) {
    PngPicture grey2 = Sampled({"", PNG_COLOR_TYPE_GRAY, 2}, false, 4, 1);
    grey2.samples = {0, 1, 2, 3};
    grey2.key.reset();
    plm::Surface got = DecodePictureMemory(EncodeTestPng(grey2));
    EXPECT_EQ(got.Pixel(0, 0), 0x000000u);
    EXPECT_EQ(got.Pixel(1, 0), 0x555555u);
    EXPECT_EQ(got.Pixel(2, 0), 0xAAAAAAu);
    EXPECT_EQ(got.Pixel(3, 0), 0xFFFFFFu);

    // Half-transparent red over white; a clear pixel is white whatever its colour.
    PngPicture rgba = Sampled({"", PNG_COLOR_TYPE_RGBA, 16}, true, 3, 1);
    rgba.samples = {0xFFFF, 0, 0, 0x8080, 0, 0, 0, 0, 0x8080, 0x8080, 0x8080, 0xFFFF};
    got = DecodePictureMemory(EncodeTestPng(rgba));
    EXPECT_EQ(got.Pixel(0, 0), 0xFF7F7Fu);
    EXPECT_EQ(got.Pixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(got.Pixel(2, 0), 0x808080u);
}

// Index 2 of a palette of two: out of range, decoded as black rather than read beyond it.
TEST(PngPixels, IndexBeyondThePaletteIsBlack) {
    PngPicture p = Sampled({"", PNG_COLOR_TYPE_PALETTE, 2}, false, 3, 1);
    p.palette = {{10, 20, 30}, {40, 50, 60}};
    p.paletteAlpha.clear();
    p.samples = {0, 1, 2};
    const plm::Surface got = DecodePictureMemory(EncodeTestPng(p));
    EXPECT_EQ(got.Pixel(0, 0), 0x0A141Eu);
    EXPECT_EQ(got.Pixel(1, 0), 0x28323Cu);
    EXPECT_EQ(got.Pixel(2, 0), 0x000000u);
}

struct SizeCase {
    int w, h;
    PictureSize expected;
};

class PngSizeRule : public testing::TestWithParam<std::tuple<SizeCase, bool>> {};

// The reduction keeps only the rows and columns taken; interlaced files, whose passes each
// bring a sub-grid of the pixels, give the same picture.
TEST_P(PngSizeRule, ReducedByNearestNeighbour) {
    const auto& [c, interlaced] = GetParam();
    const plm::Surface source = PhotoLike(c.w, c.h, 5);
    const plm::Surface got = DecodePictureMemory(EncodeTestPng(FromSurface(source, interlaced)));
    ASSERT_EQ((PictureSize{got.Width(), got.Height()}), c.expected);
    EXPECT_TRUE(got == NearestReference(source, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, PngSizeRule,
                         testing::Combine(testing::Values(SizeCase{2400, 1800, {1600, 1200}},
                                                          SizeCase{37, 2500, {17, 1200}},
                                                          SizeCase{2500, 20, {1200, 9}},
                                                          SizeCase{1000, 800, {1000, 800}}),
                                          testing::Bool()));

// The stored values are shown as they are: a gamma and a colour profile (here not even a valid
// one) change nothing.
TEST(PngChunks, ColourChunksAreIgnored) {
    PngPicture p = Sampled({"", PNG_COLOR_TYPE_RGB, 8}, false);
    const std::vector<uint8_t> plain = EncodeTestPng(p);
    std::vector<uint8_t> marked = InsertChunk(plain, "gAMA", {0, 0, 0x4E, 0x20});  // 0.2
    marked = InsertChunk(marked, "iCCP", {'x', 0, 0, 1, 2, 3, 4, 5});
    marked = InsertChunk(marked, "sRGB", {0});
    EXPECT_TRUE(DecodePictureMemory(marked) == Expected(p));
}

TEST(PngDamage, FailsCleanly) {
    const std::vector<uint8_t> png = EncodeTestPng(FromSurface(PhotoLike(64, 48), false));
    // Cut inside the signature, inside IHDR, right after it, inside the image data.
    for (const std::size_t keep : {std::size_t{4}, std::size_t{20}, std::size_t{33},
                                   std::size_t{45}, png.size() / 2}) {
        SCOPED_TRACE(keep);
        EXPECT_THROW(DecodePictureMemory(std::span(png.data(), keep)), plm::DecodeError);
    }
    std::vector<uint8_t> badCrc = png;
    badCrc[ChunkData(png, "IDAT") + 10] ^= 0x55;
    EXPECT_THROW(DecodePictureMemory(badCrc), plm::DecodeError);

    // IHDR with no pixels, and with a width over libpng's limit; CRCs fixed up.
    for (const uint32_t width : {0u, 2000000u}) {
        std::vector<uint8_t> ihdr(png.begin() + 16, png.begin() + 29);
        for (int i = 0; i < 4; ++i) ihdr[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        const std::vector<uint8_t> rest(png.begin() + 33, png.end());
        std::vector<uint8_t> file(png.begin(), png.begin() + 8);
        std::vector<uint8_t> chunk = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        chunk.insert(chunk.end(), ihdr.begin(), ihdr.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, 17));
        for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<uint8_t>(crc >> s));
        file.insert(file.end(), chunk.begin(), chunk.end());
        file.insert(file.end(), rest.begin(), rest.end());
        SCOPED_TRACE(width);
        EXPECT_THROW(DecodePictureMemory(file), plm::DecodeError);
    }
}

TEST(PngDamage, HugeHeaderWithLittleDataFailsQuickly) {
    // 1000000 × 1000000 declared, 64 × 48 of data: reading stops where the data does.
    std::vector<uint8_t> png = EncodeTestPng(FromSurface(PhotoLike(64, 48), false));
    for (int i = 16; i < 24; ++i) png[i] = 0;
    png[17] = 0x0F, png[18] = 0x42, png[19] = 0x40;  // 1000000
    png[21] = 0x0F, png[22] = 0x42, png[23] = 0x40;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_THROW(DecodePictureMemory(png), plm::DecodeError);
}

TEST(PngFile, OpensWhateverItIsCalledAndRoundTrips) {
    TempDir dir;
    const plm::Surface picture = PhotoLike(123, 77);
    WritePicture(dir.File("shot.PNG"), picture);
    const std::vector<uint8_t> bytes = ReadBytes(dir.File("shot.PNG"));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    EXPECT_TRUE(DecodePicture(dir.File("shot.PNG")) == picture);
    WriteBytes(dir.File("shot.jpg"), bytes);
    WriteBytes(dir.File("shot.bmp"), bytes);
    EXPECT_TRUE(DecodePicture(dir.File("shot.jpg")) == picture);
    EXPECT_TRUE(DecodePicture(dir.File("shot.bmp")) == picture);
    EXPECT_THROW(DecodePngFile(dir.File("missing.png")), plm::DecodeError);
}

}  // namespace

// Picture bombs: gigabytes of pixels, all zeros, in files of a few megabytes; and a header that
// claims twelve gigabytes over sixteen rows of data. Each is refused as too large before any
// row is decoded: cut right after the header, the same file is refused the same way, where
// reading a single row would find the data missing.
TEST(PngBombs, RefusedAsTooLargeBeforeAnyRow) {
    struct Bomb {
        const char* name;
        std::vector<uint8_t> png;
    };
    const Bomb bombs[] = {
        {"4 GiB of RGBA", ZeroPng(32768, 32768, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)},
        {"8 GiB of interlaced 16-bit RGBA", ZeroPng(32768, 32768, PNG_COLOR_TYPE_RGB_ALPHA, 16, true)},
        {"100000 x 40000 claimed, 16 rows held", ZeroPng(100000, 40000, PNG_COLOR_TYPE_RGB, 8, false, 16)},
    };
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.name);
        EXPECT_LT(b.png.size(), std::size_t{9} << 20);
        EXPECT_THROW(DecodePictureMemory(b.png), plm::PictureTooLargeError);
        EXPECT_THROW(DecodePictureMemory(UpToImageData(b.png)), plm::PictureTooLargeError);
    }
}

// The limit is 384 MiB of filtered image data: 6144 rows of 65535 grey bytes and their filter
// bytes are exactly that, and one row more is over. Cut after the header, the first is read
// (and found short), the second refused unread.
TEST(PngBombs, LimitIsOnTheImageData) {
    const std::vector<uint8_t> at = UpToImageData(ZeroPng(65535, 6144, PNG_COLOR_TYPE_GRAY, 8, false, 0));
    const std::vector<uint8_t> over = UpToImageData(ZeroPng(65535, 6145, PNG_COLOR_TYPE_GRAY, 8, false, 0));
    try {
        DecodePictureMemory(at);
        ADD_FAILURE() << "a file with no image data decoded";
    } catch (const plm::PictureTooLargeError& e) {
        ADD_FAILURE() << "refused at the limit: " << e.what();
    } catch (const plm::DecodeError&) {
    }
    EXPECT_THROW(DecodePictureMemory(over), plm::PictureTooLargeError);
    // A large picture well inside the limit opens: 16384 × 8192 grey, 128 MiB.
    EXPECT_EQ(DecodePictureMemory(ZeroPng(16384, 8192, PNG_COLOR_TYPE_GRAY, 8, false)).Width(), 2400);
}
