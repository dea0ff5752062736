// The BMP suite: good files load with their stated size and the right pixels, bad ones fail
// cleanly or load as documented in Bitmap.cpp, and nothing in any folder crashes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <span>

#include "picturefiles/Bitmap.h"
#include "tests/picturefiles/BmpTestSupport.h"

using namespace bmptest;

namespace {

struct Probe {
    int x, y;
    uint32_t colour;
};
struct GoodFile {
    const char* name;
    int width, height;
    Probe probes[6];
};

// Corners, the white bar and black outline of the "B", and two points of the letters' green
// fill, as the suite's reference pictures show them. 16-bit channels are scaled, so 5-bit white
// reads as 0xFF.
// clang-format off
const GoodFile kGood[] = {
    {"pal1.bmp", 127, 64, {{0, 0, 0xFFFFFF}, {126, 63, 0x000000}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x000000}, {32, 16, 0xFFFFFF}}},
    {"pal1bg.bmp", 127, 64, {{0, 0, 0x40FF40}, {126, 63, 0x4040FF}, {30, 32, 0x40FF40}, {25, 32, 0x4040FF}, {33, 27, 0x4040FF}, {32, 16, 0x40FF40}}},
    {"pal1wb.bmp", 127, 64, {{0, 0, 0xFFFFFF}, {126, 63, 0x000000}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x000000}, {32, 16, 0xFFFFFF}}},
    {"pal4.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x000000}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x008000}, {32, 16, 0x00FF00}}},
    {"pal4gs.bmp", 127, 64, {{0, 0, 0x8B8B8B}, {126, 63, 0x5D5D5D}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x747474}, {32, 16, 0xB9B9B9}}},
    {"pal4rle.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x000000}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x008000}, {32, 16, 0x00FF00}}},
    {"pal8-0.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8gs.bmp", 127, 64, {{0, 0, 0x808080}, {126, 63, 0x636363}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x7D7D7D}, {32, 16, 0xA5A5A5}}},
    {"pal8nonsquare.bmp", 127, 32, {{0, 0, 0xFF0000}, {126, 31, 0x665566}, {30, 16, 0xFFFFFF}, {25, 16, 0x000000}, {33, 13, 0x00AA00}, {32, 8, 0x00D500}}},
    {"pal8os2.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8rle.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8topdown.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8v4.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8v5.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8w124.bmp", 124, 61, {{0, 0, 0xFF0000}, {123, 60, 0x335566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8w125.bmp", 125, 62, {{0, 0, 0xFF0000}, {124, 61, 0x665566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"pal8w126.bmp", 126, 63, {{0, 0, 0xFF0000}, {125, 62, 0x335566}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x00AA00}, {32, 16, 0x00D500}}},
    {"rgb16-565.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x63617B}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb16-565pal.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x63617B}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb16.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x63637B}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089408}, {32, 16, 0x00BD00}}},
    {"rgb16bfdef.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x63637B}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089408}, {32, 16, 0x00BD00}}},
    {"rgb24.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x60607E}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb24pal.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x60607E}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb32.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x60607E}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb32bf.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x60607E}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
    {"rgb32bfdef.bmp", 127, 64, {{0, 0, 0xFF0000}, {126, 63, 0x60607E}, {30, 32, 0xFFFFFF}, {25, 32, 0x000000}, {33, 27, 0x089208}, {32, 16, 0x00BE00}}},
};
// clang-format on

void PrintTo(const GoodFile& f, std::ostream* os) { *os << f.name; }

class GoodCorpus : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodCorpus, LoadsWithItsSizeAndColours) {
    const GoodFile& f = GetParam();
    const plm::Surface s = plm::ReadBitmapFile(CorpusPath(std::string("g/") + f.name));
    ASSERT_EQ(s.Width(), f.width);
    ASSERT_EQ(s.Height(), f.height);
    for (const Probe& p : f.probes)
        EXPECT_EQ(s.Pixel(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Bmp, GoodCorpus, ::testing::ValuesIn(kGood), [](const auto& info) {
    std::string n = info.param.name;
    n = n.substr(0, n.find('.'));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Width and height as the info header states them (OS/2 1.x headers hold 16-bit fields).
std::pair<int, int> StatedSize(const std::vector<uint8_t>& b) {
    if (Get32(b, kHeaderSize) == 12) return {b[18] | (b[19] << 8), b[20] | (b[21] << 8)};
    return {static_cast<int>(Get32(b, kWidth)), std::abs(static_cast<int>(Get32(b, kHeight)))};
}

TEST(BmpCorpus, EveryGoodFileLoadsFromFileAndMemoryAlike) {
    for (const std::string& name : CorpusFolder("g")) {
        SCOPED_TRACE(name);
        const auto bytes = CorpusBytes(name);
        const plm::Surface fromFile = plm::ReadBitmapFile(CorpusPath(name));
        const auto [w, h] = StatedSize(bytes);
        EXPECT_EQ(fromFile.Width(), w);
        EXPECT_EQ(fromFile.Height(), h);
        EXPECT_EQ(plm::ReadBitmapMemory(bytes), fromFile);
    }
}

// What each bad file does; the reasons are in the comment at the top of Bitmap.cpp.
TEST(BmpCorpus, BadFilesFailCleanlyOrLoadAsDecided) {
    const std::pair<const char*, bool> kLoads[] = {
        {"b/badbitcount.bmp", false},   {"b/badbitssize.bmp", true}, {"b/baddens1.bmp", true},
        {"b/baddens2.bmp", true},       {"b/badfilesize.bmp", true}, {"b/badheadersize.bmp", false},
        {"b/badpalettesize.bmp", true}, {"b/badplanes.bmp", false},  {"b/badrle.bmp", true},
        {"b/badrle4.bmp", true},        {"b/badrle4bis.bmp", true},  {"b/badrle4ter.bmp", true},
        {"b/badrlebis.bmp", true},      {"b/badrleter.bmp", true},   {"b/badwidth.bmp", false},
        {"b/pal8badindex.bmp", true},   {"b/reallybig.bmp", false},  {"b/rgb16-880.bmp", true},
        {"b/rletopdown.bmp", false},    {"b/shortfile.bmp", false},
    };
    ASSERT_EQ(CorpusFolder("b").size(), std::size(kLoads)) << "a bad file without a decision";
    for (const auto& [name, loads] : kLoads) {
        SCOPED_TRACE(name);
        if (loads) {
            const plm::Surface s = plm::ReadBitmapFile(CorpusPath(name));
            EXPECT_EQ(s.Width(), 127);
        } else {
            EXPECT_THROW(plm::ReadBitmapFile(CorpusPath(name)), plm::DecodeError);
        }
    }
}

// Wrong size fields and an absurd colour count do no harm: the picture is the good one.
TEST(BmpCorpus, UntrustedFieldsDoNotChangeThePicture) {
    const std::pair<const char*, const char*> kSame[] = {
        {"b/badbitssize.bmp", "g/pal1.bmp"},     {"b/badfilesize.bmp", "g/pal1.bmp"},
        {"b/baddens1.bmp", "g/pal1.bmp"},        {"b/badpalettesize.bmp", "g/pal8.bmp"},
        {"q/pal8oversizepal.bmp", "g/pal8.bmp"}, {"q/pal8os2sp.bmp", "g/pal8.bmp"},
        {"q/pal8offs.bmp", "g/pal8.bmp"},        {"q/pal8os2v2-16.bmp", "g/pal8.bmp"},
    };
    for (const auto& [name, good] : kSame) {
        SCOPED_TRACE(name);
        EXPECT_EQ(plm::ReadBitmapFile(CorpusPath(name)), plm::ReadBitmapFile(CorpusPath(good)));
    }
}

// Pixels the file does not say how to draw are black, everything else is as in the good
// picture: RLE deltas and early end-of-line / end-of-bitmap codes, indices past the palette.
TEST(BmpCorpus, SkippedPixelsAndMissingPaletteEntriesAreBlack) {
    const std::pair<const char*, const char*> kPartial[] = {
        {"q/pal8rletrns.bmp", "g/pal8.bmp"},  {"q/pal8rlecut.bmp", "g/pal8.bmp"},
        {"q/pal4rletrns.bmp", "g/pal4.bmp"},  {"q/pal4rlecut.bmp", "g/pal4.bmp"},
        {"b/pal8badindex.bmp", "g/pal8.bmp"},
    };
    for (const auto& [name, good] : kPartial) {
        SCOPED_TRACE(name);
        const plm::Surface s = plm::ReadBitmapFile(CorpusPath(name));
        const plm::Surface g = plm::ReadBitmapFile(CorpusPath(good));
        ASSERT_EQ(s.Width(), g.Width());
        ASSERT_EQ(s.Height(), g.Height());
        int black = 0;
        for (int y = 0; y < s.Height(); ++y) {
            for (int x = 0; x < s.Width(); ++x) {
                if (s.Pixel(x, y) == g.Pixel(x, y)) continue;
                ASSERT_EQ(s.Pixel(x, y), 0u) << "at " << x << "," << y;
                ++black;
            }
        }
        EXPECT_GT(black, 100);
    }
}

TEST(BmpCorpus, ZeroBlueMaskGivesNoBlue) {
    const plm::Surface s = plm::ReadBitmapFile(CorpusPath("b/rgb16-880.bmp"));
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) ASSERT_EQ(s.Pixel(x, y) & 0xFF, 0u);
}

// Every file of every folder either loads, with the top byte of every pixel 0 (alpha is
// ignored), or throws DecodeError; run under the sanitizers this also shows no file makes
// the reader touch memory it should not.
TEST(BmpCorpus, NothingCrashesAndAlphaIsIgnored) {
    int loaded = 0;
    for (const char* folder : {"g", "q", "b", "x"}) {
        for (const std::string& name : CorpusFolder(folder)) {
            SCOPED_TRACE(name);
            const auto bytes = CorpusBytes(name);
            try {
                const plm::Surface s = plm::ReadBitmapMemory(bytes);
                for (int y = 0; y < s.Height(); ++y)
                    for (int x = 0; x < s.Width(); ++x) ASSERT_EQ(s.Pixel(x, y) >> 24, 0u);
                ++loaded;
            } catch (const plm::DecodeError&) {
            }
        }
    }
    EXPECT_GT(loaded, 0);
}

// Files whose features we do not read: embedded JPEG or PNG, OS/2 Huffman and RLE24, 64-bit
// pixels, the OS/2 bitmap-array container.
TEST(BmpCorpus, UnsupportedVariantsAreRejected) {
    for (const char* name : {"q/rgb24jpeg.bmp", "q/rgb24png.bmp", "q/pal1huffmsb.bmp",
                             "q/rgb24rle24.bmp", "q/rgba64.bmp", "x/ba-bm.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(plm::ReadBitmapFile(CorpusPath(name)), plm::DecodeError);
    }
}

}  // namespace
