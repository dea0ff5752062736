// Tool sheets read from their open files when drawn: the stamps are the same as from a sheet
// held whole, only the patterns of the variant drawn by the two most recently drawn tools stay
// in memory, a file removed or renamed since start-up draws as it did, and one changed in
// place into something else draws nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "canvas/DrawToolFrame.h"
#include "picturefiles/Bitmap.h"
#include "tests/stamp/PatternOracle.h"
#include "tests/support/TempDir.h"
#include "toolsets/ToolTable.h"

namespace {

// Rings of 255 palette colours on black, as the tool sheets are: index 0 is black.
std::vector<uint8_t> RingIndices(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> s(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x % 40 - 20, dy = y % 40 - 20;
            if ((dx * dx + dy * dy) / 50 % 2 == 1)
                s[static_cast<std::size_t>(y) * w + x] = 1 + rng() % 255;
        }
    return s;
}

uint32_t PaletteColour(int i) {
    return i == 0 ? 0u : 0x010101u * static_cast<uint32_t>(i) ^ 0x3070B0u;
}

plm::Surface RingSheet(int w, int h, uint32_t seed) {
    const std::vector<uint8_t> idx = RingIndices(w, h, seed);
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.SetPixel(x, y, PaletteColour(idx[static_cast<std::size_t>(y) * w + x]));
    return s;
}

// The same sheet as a run-length encoded 8-bit bitmap (bottom row first, runs of one colour).
std::string RleSheet(int w, int h, uint32_t seed) {
    const std::vector<uint8_t> idx = RingIndices(w, h, seed);
    std::string stream;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w;) {
            int n = 1;
            const uint8_t c = idx[static_cast<std::size_t>(y) * w + x];
            while (x + n < w && n < 255 && idx[static_cast<std::size_t>(y) * w + x + n] == c) ++n;
            stream += static_cast<char>(n);
            stream += static_cast<char>(c);
            x += n;
        }
        stream += std::string("\0\0", 2);
    }
    stream += std::string("\0\1", 2);
    std::string b = "BM";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    const uint32_t offset = 14 + 40 + 256 * 4;
    put(offset + static_cast<uint32_t>(stream.size()), 4), put(0, 4), put(offset, 4);
    put(40, 4), put(static_cast<uint32_t>(w), 4), put(static_cast<uint32_t>(h), 4), put(1, 2),
        put(8, 2);
    put(1, 4), put(static_cast<uint32_t>(stream.size()), 4), put(0, 4), put(0, 4), put(256, 4),
        put(0, 4);
    for (int i = 0; i < 256; ++i) put(PaletteColour(i), 4);
    return b + stream;
}

plm::Surface RandomPicture(uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) s.SetPixel(x, y, rng());
    return s;
}

// Rewrites the file itself (the same inode, as an editor saving in place would), not a new
// file renamed over it.
void OverwriteInPlace(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct Sheets {
    testsupport::TempDir dir{"porumera-sheets"};
    ToolTable fromFiles, held;

    // Tools 0 .. count-1: animated 320×320 sheets of 40×40 patterns, tool 1 with masks, tool
    // 2 run-length encoded.
    explicit Sheets(int count) {
        for (int t = 0; t < count; ++t) {
            const plm::Surface sheet = RingSheet(320, 320, static_cast<uint32_t>(t + 1));
            const std::string path = dir.File("t" + std::to_string(t) + ".dat");
            if (t == 2) {
                OverwriteInPlace(path, RleSheet(320, 320, static_cast<uint32_t>(t + 1)));
            } else {
                plm::WriteBitmapFile(path, sheet);
            }
            for (ToolTable* tools : {&fromFiles, &held}) {
                tools->Items[t].PatternWidth = tools->Items[t].PatternHeight = 40;
                tools->Animated[t] = 1;
                tools->SplitMasks[t] = t == 1 ? 1 : 0;
            }
            const CheckedSheet checked = CheckSheetFile(path);
            fromFiles.Items[t].SetPictureFile(checked.File, checked.Width, checked.Height);
            held.Items[t].Picture = sheet;
        }
        fromFiles.BuildPatterns();
        held.BuildPatterns();
    }
};

struct Draw {
    int t, n, o;
    plm::Rect r;
};
const Draw kDraws[] = {{0, 9, 200, {10, 10, 70, 70}},  {1, 3, 255, {-15, 20, 45, 80}},
                       {2, 63, 5, {50, 40, 130, 120}}, {1, 55, 128, {30, 30, 69, 69}},
                       {2, 17, 255, {0, 0, 120, 90}},  {0, 62, 90, {-30, -30, 150, 120}}};

void ExpectSameStamps(const ToolTable& fromFiles, const ToolTable& held) {
    plm::Surface a = RandomPicture(5), b = a;
    for (const Draw& d : kDraws) {
        EXPECT_TRUE(ToolFrameDraws(fromFiles, d.t, d.n));
        DrawToolFrame(fromFiles, d.t, d.n, a, d.r, d.o);
        DrawToolFrame(held, d.t, d.n, b, d.r, d.o);
        ASSERT_EQ(a, b) << "tool " << d.t << " pattern " << d.n;
    }
}

TEST(SheetFiles, ReadWhenFirstDrawnAndStampsAsAHeldSheet) {
    Sheets s(3);
    EXPECT_EQ(s.fromFiles.Items[0].PatternCount(), 64) << "divided from the file's size";
    EXPECT_FALSE(s.fromFiles.HoldsPatterns(0));
    ExpectSameStamps(s.fromFiles, s.held);
    for (int t = 0; t < 3; ++t) EXPECT_FALSE(s.fromFiles.Items[t].SheetHeld()) << "never whole";
    // The whole sheet, when asked for, is the file's.
    EXPECT_EQ(s.fromFiles.Items[2].Sheet(), s.held.Items[2].Picture);
}

TEST(SheetFiles, OnlyTheVariantDrawnByTheTwoMostRecentToolsIsHeld) {
    Sheets s(4);
    plm::Surface d = RandomPicture(6);
    for (int t = 0; t < 4; ++t) DrawToolFrame(s.fromFiles, t, 8, d, {0, 0, 40, 40}, 200);
    DrawToolFrame(s.fromFiles, 2, 9, d, {0, 0, 40, 40}, 200);  // 2 is recent again
    EXPECT_FALSE(s.fromFiles.HoldsPatterns(0));
    EXPECT_FALSE(s.fromFiles.HoldsPatterns(1));
    EXPECT_TRUE(s.fromFiles.HoldsPatterns(2));
    EXPECT_TRUE(s.fromFiles.HoldsPatterns(3));
    DrawToolFrame(s.fromFiles, 1, 8, d, {0, 0, 40, 40}, 200);  // read again: 3 goes
    EXPECT_TRUE(s.fromFiles.HoldsPatterns(1));
    EXPECT_TRUE(s.fromFiles.HoldsPatterns(2));
    EXPECT_FALSE(s.fromFiles.HoldsPatterns(3));
    // Variant 1's eight frames, 40×40 each; with masks their eight subtractive ones too.
    EXPECT_EQ(s.fromFiles.FrameOf(2, 12).source->Width(), 40);
    EXPECT_EQ(s.fromFiles.FrameOf(2, 12).source->Height(), 8 * 40);
    EXPECT_EQ(s.fromFiles.FrameOf(1, 15).source->Height(), 16 * 40);
    // Another variant takes the first one's place.
    const auto before = s.fromFiles.FrameOf(2, 12).source;
    EXPECT_NE(s.fromFiles.FrameOf(2, 40).source, before);
    EXPECT_EQ(s.fromFiles.FrameOf(2, 40).source->Height(), 8 * 40);
}

// For redrawing recorded strokes: any tool's pattern, held or not, without disturbing what
// is held.
TEST(SheetFiles, PatternsOfAnyToolWithoutHoldingThem) {
    Sheets s(4);
    plm::Surface d = RandomPicture(8);
    DrawToolFrame(s.fromFiles, 0, 16, d, {0, 0, 40, 40}, 200);  // tool 0 holds variant 2
    const struct { int t, v, f; } asks[] = {{0, 2, 5}, {1, 6, 7}, {2, 7, 0}, {3, 0, 3}};
    for (const auto& a : asks) {
        const ToolTable::Frame got = s.fromFiles.PatternsOf(a.t, a.v, a.f);
        ASSERT_TRUE(got.Draws()) << a.t;
        const plm::PictureCollectionItem& item = s.held.Items[a.t];
        const int n = 8 * a.v + a.f;
        plm::Surface want(40, 40), have(40, 40);
        plm::CopyRect(want, 0, 0, item.Picture, item.PatternRect(n));
        plm::CopyRect(have, 0, 0, *got.source, got.add);
        EXPECT_EQ(have, want) << "additive, tool " << a.t;
        plm::CopyRect(want, 0, 0, item.Picture, item.PatternRect(n + (a.t == 1 ? 8 : 0)));
        plm::CopyRect(have, 0, 0, *got.source, got.sub);
        EXPECT_EQ(have, want) << "subtractive, tool " << a.t;
    }
    EXPECT_EQ(s.fromFiles.PatternsOf(0, 2, 5).source, s.fromFiles.FrameOf(0, 16).source)
        << "the held variant is handed out as it is";
    EXPECT_TRUE(s.fromFiles.HoldsPatterns(0));
    for (int t = 1; t < 4; ++t) EXPECT_FALSE(s.fromFiles.HoldsPatterns(t)) << t;
}

TEST(SheetFiles, RemovedOrRenamedSinceStartUpStillDraws) {
    Sheets s(3);
    std::filesystem::remove(s.dir.File("t0.dat"));
    std::filesystem::rename(s.dir.File("t1.dat"), s.dir.File("renamed.dat"));
    std::filesystem::remove(s.dir.File("t2.dat"));
    ExpectSameStamps(s.fromFiles, s.held);
}

// A stroke's eight frames drawn twice (the second time from what the draws kept), then the
// tool's sheet replaced, by another file (a plug-in set read again) or by another picture
// held whole in the same item: every frame after that is the new sheet's, by the oracle.
TEST(SheetFiles, AReplacedSheetNeverDrawsWhatWasKeptFromTheOldOne) {
    Sheets s(2);
    const plm::Surface next = RingSheet(320, 320, 77);
    const std::string nextPath = s.dir.File("next.dat");
    plm::WriteBitmapFile(nextPath, next);
    const plm::Rect r{-12, 15, 88, 115};
    const int o = 180;
    for (const int t : {0, 1}) {
        for (ToolTable* tools : {&s.fromFiles, &s.held}) {
            SCOPED_TRACE(testing::Message() << "tool " << t << (tools == &s.held ? " held" : " file"));
            plm::Surface d = RandomPicture(11);
            for (int round = 0; round < 2; ++round)
                for (int n = 8; n < 16; ++n) DrawToolFrame(*tools, t, n, d, r, o);
            if (tools == &s.held) {
                tools->Items[t].Picture = next;
            } else {
                const CheckedSheet checked = CheckSheetFile(nextPath);
                tools->Items[t].SetPictureFile(checked.File, checked.Width, checked.Height);
            }
            tools->BuildPatterns();
            const plm::PictureCollectionItem& item = s.held.Items[0];  // 40×40 patterns
            for (int n = 8; n < 16; ++n) {
                plm::Surface want = d;
                const int subK = t == 1 ? n + 8 : n;
                oracle::DrawPattern(want, r, next, item.PatternRect(subK), plm::Blend::Subtractive,
                                    t == 1 ? o : o - 1);
                oracle::DrawPattern(want, r, next, item.PatternRect(n), plm::Blend::Additive, o);
                DrawToolFrame(*tools, t, n, d, r, o);
                ASSERT_EQ(d, want) << "frame " << n;
            }
        }
    }
}

TEST(SheetFiles, ChangedInPlaceIntoAnotherSizeOrNoBitmapDrawsNothing) {
    Sheets s(3);
    const std::vector<uint8_t> other = plm::EncodeBitmap(RingSheet(200, 320, 9));
    OverwriteInPlace(s.dir.File("t0.dat"), std::string(other.begin(), other.end()));
    OverwriteInPlace(s.dir.File("t1.dat"), "no bitmap at all");
    std::string rle = RleSheet(320, 320, 3);
    rle.resize(rle.size() / 2);  // the stream cut short
    OverwriteInPlace(s.dir.File("t2.dat"), rle);
    const plm::Surface before = RandomPicture(7);
    plm::Surface d = before;
    for (const Draw& draw : kDraws) {
        EXPECT_FALSE(ToolFrameDraws(s.fromFiles, draw.t, draw.n)) << draw.t;
        DrawToolFrame(s.fromFiles, draw.t, draw.n, d, draw.r, draw.o);
    }
    EXPECT_EQ(d, before);
    EXPECT_FALSE(s.fromFiles.PatternsOf(1, 0, 0).Draws());
}

// Start-up's check tells a damaged sheet without decoding it: the headers and size of an
// uncompressed one, the whole stream of a run-length encoded one.
TEST(SheetFiles, CheckTellsDamageAtOnce) {
    testsupport::TempDir dir{"porumera-sheetcheck"};
    const std::vector<uint8_t> good = plm::EncodeBitmap(RingSheet(80, 80, 1));
    std::string rle = RleSheet(80, 80, 2);
    std::string rleCut = rle.substr(0, rle.size() - 200);
    // The first code becomes a literal run of 255 pixels, of which the file holds 98.
    std::string rleBadRun = rle.substr(0, 14 + 40 + 1024 + 100);
    rleBadRun[14 + 40 + 1024] = 0;
    rleBadRun[14 + 40 + 1024 + 1] = static_cast<char>(255);
    const struct {
        const char* name;
        std::string bytes;
        bool reads;
    } cases[] = {
        {"good", std::string(good.begin(), good.end()), true},
        {"good run-length", rle, true},
        {"cut short", std::string(good.begin(), good.end() - 400), false},
        {"run-length stream cut short", rleCut, false},
        {"run-length literal past the end", rleBadRun, false},
        {"no bitmap", "BMnot really", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("s.dat");
        OverwriteInPlace(path, c.bytes);
        if (c.reads) {
            const CheckedSheet sheet = CheckSheetFile(path);
            EXPECT_EQ(sheet.Width, 80);
            EXPECT_EQ(sheet.Height, 80);
            EXPECT_NE(sheet.File, nullptr);
        } else {
            EXPECT_ANY_THROW(CheckSheetFile(path));
        }
    }
    EXPECT_ANY_THROW(CheckSheetFile(dir.File("missing.dat")));
    OverwriteInPlace(dir.File("s.dat"), std::string(good.begin(), good.end()));
    EXPECT_ANY_THROW(CheckSheetFile(dir.File("s.dat"), 80 * 80 - 1)) << "over the limit";
    EXPECT_NO_THROW(CheckSheetFile(dir.File("s.dat"), 80 * 80));
}

}  // namespace
