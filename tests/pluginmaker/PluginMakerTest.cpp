// The plug-in maker: sheets numbered as the program numbers patterns, transparency turned into
// the colour key, the page, the description, and what it refuses to do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "picturefiles/Bitmap.h"
#include "platform/IniFile.h"
#include "pluginmaker/PluginMaker.h"
#include "tests/pluginmaker/MakerSource.h"
#include "tests/support/Mounted.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using namespace makertest;

class Maker : public ::testing::Test {
protected:
    testsupport::TempDir dir{"porumera-maker"};
    Source source{dir.Path() / "Sample Set"};
    fs::path output = dir.Path() / "plugin";
};

// What pattern k of each tool must hold, as the program numbers patterns.
uint32_t ExpectedPattern(int tool, int k) {
    switch (tool) {
    case 1: return Colour(k + 1, 0);
    case 2: return k < 8 ? Colour(1, 0) : Colour(k == 9 ? 2 : 1, 0, true);
    case 3: return Colour(k / 8 + 1, k % 8 + 1);
    case 4: {
        if (k >= 64) return Colour(8, std::min(k % 8 + 1, 2), true);
        const int v = k / 8 + 1, f = k % 8 + 1;
        if (v == 3) return Colour(3, f);
        return Colour(1, std::min(f, 3));
    }
    default: return Colour(k + 1, 0);
    }
}

TEST_F(Maker, SheetsDescriptionAndReport) {
    FullSource(source);
    const MakerRun run = Make({source.Path(), output.string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.err, "");

    // Named after the source folder, its blank made safe for a description.
    const plm::IniFile plp = plm::IniFile::Load((output / "Sample_Set.plp").string());
    struct Expect {
        int split, animated, w, h, sheetW, sheetH;
    };
    const Expect tools[] = {{0, 0, 16, 16, 128, 16}, {1, 0, 16, 16, 128, 32},
                            {0, 1, 16, 16, 128, 128}, {1, 1, 16, 16, 128, 144},
                            {0, 0, 16, 16, 128, 16}, {0, 0, 16, 16, 128, 16}};
    EXPECT_EQ(plp.ReadString("PLMPLUGIN", "D0", ""), "Sample_Set-page");
    for (int t = 1; t <= 6; ++t) {
        SCOPED_TRACE(t);
        const std::string n = std::to_string(t);
        const Expect& e = tools[t - 1];
        EXPECT_EQ(plp.ReadString("PLMPLUGIN", "D" + n, ""), "Sample_Set-tool" + n);
        EXPECT_EQ(plp.ReadInteger("PLMPLUGIN", "T" + n, -1), e.split);
        EXPECT_EQ(plp.ReadInteger("PLMPLUGIN", "M" + n, -1), e.animated);
        EXPECT_EQ(plp.ReadInteger("PLMPLUGIN", "W" + n, -1), e.w);
        EXPECT_EQ(plp.ReadInteger("PLMPLUGIN", "H" + n, -1), e.h);
        const plm::Surface sheet =
            plm::ReadBitmapFile((output / ("Sample_Set-tool" + n + ".dat")).string());
        ASSERT_EQ(sheet.Width(), e.sheetW);
        ASSERT_EQ(sheet.Height(), e.sheetH);
        for (int k = 0; k < e.sheetW / 16 * (e.sheetH / 16); ++k) {
            // Row by row, eight patterns a row; every pixel of a solid picture keeps its colour.
            const int x = k % 8 * 16, y = k / 8 * 16;
            EXPECT_EQ(sheet.Pixel(x, y), ExpectedPattern(t, k)) << "pattern " << k;
            EXPECT_EQ(sheet.Pixel(x + 15, y + 15), ExpectedPattern(t, k)) << "pattern " << k;
        }
    }
    const plm::Surface page = plm::ReadBitmapFile((output / "Sample_Set-page.dat").string());
    EXPECT_EQ(page.Width(), 252);
    EXPECT_EQ(page.Height(), 91);
    // Each file written is listed, then the checker's report: the set is added.
    EXPECT_NE(run.out.find("Sample_Set-tool4.dat (128x144)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("「Sample_Set.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("が 72 個 (減算用の模様を持つ動くツールには 72 個必要): OK"),
              std::string::npos)
        << run.out;
    // Nothing but the eight files, no temporary left.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(output)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Sample_Set.plp", "Sample_Set-page.dat",
                                            "Sample_Set-tool1.dat", "Sample_Set-tool2.dat",
                                            "Sample_Set-tool3.dat", "Sample_Set-tool4.dat",
                                            "Sample_Set-tool5.dat", "Sample_Set-tool6.dat"}));
}

// The checker's status is the maker's: a folder that already holds six sets has no room.
TEST_F(Maker, ExitStatusIsTheCheckers) {
    FullSource(source);
    fs::create_directories(output);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        const MakerRun r = Make({source.Path(), output.string(), "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        fs::rename(output / "Sample_Set.plp", output / (std::string(name) + ".plp"));
    }
    const MakerRun run = Make({source.Path(), output.string(), "--force"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("「Sample_Set.plp」: 追加されません: 上限の 8 セットに達しています"),
              std::string::npos)
        << run.out;
}

TEST(PatternPixels, TransparencyBecomesTheColourKeyByPremultiplying) {
    QImage image(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        row[0] = row[1] = qRgba(255, 0, 0, 255);    // opaque red
        row[2] = row[3] = qRgba(0, 255, 0, 0);      // clear, whatever its colour
        row[4] = row[5] = qRgba(255, 255, 255, 128);  // half white
        row[6] = row[7] = qRgba(0, 0, 255, 64);     // a quarter blue
    }
    const plm::Surface p = PatternPixels(image, 8, 8);
    EXPECT_EQ(p.Pixel(0, 3), 0xFF0000u);
    EXPECT_EQ(p.Pixel(2, 3), 0x000000u);
    EXPECT_EQ(p.Pixel(4, 3), 0x808080u);
    EXPECT_EQ(p.Pixel(6, 3), 0x000040u);
}

TEST(PatternPixels, ScaledSmoothlyToThePatternSize) {
    // Left half opaque orange, right half clear green: scaled down 4 times, the left stays
    // orange, the right black, and the column between mixes, softly, orange only.
    QImage image(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 64; ++x) row[x] = x < 30 ? qRgba(240, 120, 0, 255) : qRgba(0, 255, 0, 0);
    }
    const plm::Surface p = PatternPixels(image, 16, 8);
    ASSERT_EQ(p.Width(), 16);
    ASSERT_EQ(p.Height(), 8);
    EXPECT_EQ(p.Pixel(0, 4), 0xF07800u);
    EXPECT_EQ(p.Pixel(5, 4), 0xF07800u);
    EXPECT_EQ(p.Pixel(9, 4), 0x000000u);
    EXPECT_EQ(p.Pixel(15, 4), 0x000000u);
    const uint32_t edge = p.Pixel(7, 4);
    EXPECT_GT(edge >> 16, 0u);
    EXPECT_LT(edge >> 16, 240u);
    EXPECT_EQ(edge & 0xFF, 0u) << std::hex << edge;  // no green bleeds in from the clear side
}

TEST_F(Maker, PageHasIconsInBothRowsAndTheTitle) {
    FullSource(source);
    ASSERT_EQ(Make({source.Path(), output.string()}).status, 0);
    const plm::Surface a = plm::ReadBitmapFile((output / "Sample_Set-page.dat").string());
    source.Text("title.txt", "ちがう題名\n");
    ASSERT_EQ(Make({source.Path(), output.string(), "--force"}).status, 0);
    const plm::Surface b = plm::ReadBitmapFile((output / "Sample_Set-page.dat").string());
    int titleDiffers = 0, iconsDiffer = 0;
    for (int y = 0; y < 91; ++y) {
        for (int x = 0; x < 252; ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) (y >= 80 ? titleDiffers : iconsDiffer)++;
        }
    }
    EXPECT_GT(titleDiffers, 20) << "the title is drawn in the strip";
    EXPECT_EQ(iconsDiffer, 0) << "the title stays in its strip";
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        int differs = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 42; ++x) differs += a.Pixel(42 * i + x, y) != a.Pixel(42 * i + x, y + 40);
        EXPECT_GT(differs, 100) << "normal and selected icons look different";
    }
    // Tool 1's icon is its variant 1 (Colour(1, 0), drawn additively over a dark ground): its
    // centre is at least that bright in each channel.
    const uint32_t centre = a.Pixel(21, 20);
    EXPECT_GE(centre >> 16 & 0xFF, 30u);
    EXPECT_GE(centre & 0xFF, 0x40u);
}

TEST_F(Maker, NeverOverwritesWithoutForce) {
    FullSource(source);
    ASSERT_EQ(Make({source.Path(), output.string()}).status, 0);
    const std::string sheet = (output / "Sample_Set-tool1.dat").string();
    const plm::Surface before = plm::ReadBitmapFile(sheet);
    source.Solid("tool1/variant1.png", 0x123456);

    const MakerRun refused = Make({source.Path(), output.string()});
    EXPECT_EQ(refused.status, kMakerFailed);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Sample_Set-tool1.dat"), std::string::npos) << refused.err;
    EXPECT_TRUE(plm::ReadBitmapFile(sheet) == before);

    const MakerRun forced = Make({"--force", source.Path(), output.string()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(plm::ReadBitmapFile(sheet).Pixel(0, 0), 0x123456u);
}

TEST_F(Maker, WritesOnlyIntoTheOutputFolder) {
    FullSource(source);
    const auto listing = [&] {
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            all.insert(fs::relative(e.path(), dir.Path()).string());
        }
        return all;
    };
    // Start-up reads the program's folder, then the user's, which does not exist yet.
    const fs::path programs = dir.Path() / "program-plugins";
    fs::create_directories(programs);
    const std::set<std::string> before = listing();
    // No OUTPUT: the user's folder, created as needed; the check covers both.
    const MakerRun run = Make({source.Path()}, {{programs.string(), false}, {output.string(), true}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("「Sample_Set.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(programs.string()), std::string::npos) << run.out;
    std::set<std::string> added;
    for (const std::string& p : listing())
        if (!before.count(p)) added.insert(p);
    for (const std::string& p : added) EXPECT_EQ(p.rfind("plugin", 0), 0u) << p;
    EXPECT_EQ(added.size(), 9u);  // the folder and its eight files
}

struct BadCase {
    const char* name;
    void (*spoil)(const Source&);
    const char* says;
};

const BadCase kBadCases[] = {
    {"no title", [](const Source& s) { fs::remove(fs::path(s.Path()) / "title.txt"); }, "title.txt がありません"},
    {"empty title", [](const Source& s) { s.Text("title.txt", "  \n2 行目\n"); },
     "title.txt の題名（最初の行）が空です"},
    {"no tool 4", [](const Source& s) { fs::remove_all(fs::path(s.Path()) / "tool4"); }, "tool4 フォルダーがありません"},
    {"pictures and folders mixed", [](const Source& s) { s.Animated(2, 2, 1); },
     "tool2 に variantN.png と variantN フォルダーが混在しています"},
    {"animated subtractive beside variant 8",
     [](const Source& s) { s.Animated(4, 1, 1, "/subtractive"); }, "variant8 だけを置けます"},
    {"animated without frame 1", [](const Source& s) {
         fs::remove(fs::path(s.Path()) / "tool3/variant5/frame1.png"); }, "tool3/variant5/frame1.png がありません"},
    {"not a PNG", [](const Source& s) { s.Text("tool5/variant1.png", "GIF89a"); },
     "tool5/variant1.png を PNG 画像として読めません（PNG 画像ではありません）"},
    {"a damaged PNG", [](const Source& s) { s.Text("tool5/variant1.png", "\x89PNG\r\n\x1a\nIHDR"); },
     "tool5/variant1.png を PNG 画像として読めません（画像のデータが壊れています）"},
    {"size out of range", [](const Source& s) { s.Text("size.txt", "4 4"); }, "size.txt"},
    {"size not numbers", [](const Source& s) { s.Text("size.txt", "big"); }, "size.txt"},
};

TEST_F(Maker, BadSourcesAreRefusedWithTheReason) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir own("porumera-maker-bad");
        const Source s(own.Path() / "set");
        FullSource(s);
        c.spoil(s);
        const MakerRun run = Make({s.Path(), (own.Path() / "out").string()});
        EXPECT_EQ(run.status, kMakerFailed);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(own.Path() / "out"));
    }
}

TEST(MakerArguments, UsageWhenNoSourceOrTooMany) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--force"}, {"a", "b", "c"}, {"a", "--verbose"}}) {
        const MakerRun run = Make(args);
        EXPECT_EQ(run.status, kMakerFailed);
        EXPECT_NE(run.err.find("使い方: porumera --make-plugin"), std::string::npos);
    }
}

// The sample the build makes: every sheet the size its kind needs at 64 × 64 patterns.
TEST(SampleSource, BecomesAPluginThatTheCheckerAccepts) {
    testsupport::TempDir out("porumera-maker-sample");
    const MakerRun run = Make({PORUMERA_BUILD_DIR "/sample-plugin", out.File("plugin")});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const int sizes[6][2] = {{512, 512}, {512, 576}, {512, 64}, {512, 64}, {512, 128}, {512, 64}};
    for (int t = 0; t < 6; ++t) {
        const plm::Surface sheet = plm::ReadBitmapFile(
            out.File("plugin/sample-plugin-tool" + std::to_string(t + 1) + ".dat"));
        EXPECT_EQ(sheet.Width(), sizes[t][0]) << t;
        EXPECT_EQ(sheet.Height(), sizes[t][1]) << t;
    }
}


// Every entry of a folder (links as links) with what it holds: to see that nothing changed.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        all[e.path().filename().string()] =
            e.is_symlink() ? "link to " + fs::read_symlink(e.path()).string() : bytes.str();
    }
    return all;
}

// An entry already in OUTPUT under a set's name is the folder's own: a link to a file
// elsewhere, a dangling link or a hard link is in the way without --force, and replaced by
// the new file with it; what it leads to is never written.
TEST_F(Maker, LinksInTheOutputFolderAreNeverWrittenThrough) {
    FullSource(source);
    const fs::path outside = dir.Path() / "outside.dat";
    const struct {
        const char* name;
        void (*place)(const fs::path& outside, const fs::path& entry);
    } cases[] = {
        {"link to a file elsewhere", [](const fs::path& o, const fs::path& e) { fs::create_symlink(o, e); }},
        {"dangling link", [](const fs::path& o, const fs::path& e) { fs::create_symlink(o.string() + ".none", e); }},
        {"hard link", [](const fs::path& o, const fs::path& e) { fs::create_hard_link(o, e); }},
    };
    for (const auto& c : cases) {
        for (const char* file : {"Sample_Set-tool3.dat", "Sample_Set.plp"}) {
            SCOPED_TRACE(std::string(c.name) + " as " + file);
            fs::remove_all(output);
            fs::create_directories(output);
            std::ofstream(outside, std::ios::binary) << "the user's own";
            c.place(outside, output / file);
            const auto before = Contents(output);

            const MakerRun refused = Make({source.Path(), output.string()});
            EXPECT_EQ(refused.status, kMakerFailed);
            EXPECT_NE(refused.err.find(std::string("--force）: ") + file), std::string::npos) << refused.err;
            EXPECT_EQ(Contents(output), before);

            const MakerRun forced = Make({source.Path(), output.string(), "--force"});
            EXPECT_EQ(forced.status, 0) << forced.err;
            EXPECT_EQ(Contents(outside.parent_path())["outside.dat"], "the user's own");
            EXPECT_FALSE(fs::exists(outside.string() + ".none"));
            EXPECT_EQ(fs::hard_link_count(outside), 1u);
            const fs::file_status st = fs::symlink_status(output / file);
            EXPECT_TRUE(fs::is_regular_file(st));
            EXPECT_EQ(Contents(output).size(), 8u);
        }
    }
    // The new entry holds the new sheet.
    EXPECT_EQ(plm::ReadBitmapFile((output / "Sample_Set-tool3.dat").string()).Pixel(0, 0), ExpectedPattern(3, 0));
}

// A title the strip cannot show is a warning naming it; the set is still made.
TEST_F(Maker, TitleTheStripCannotShowIsAWarning) {
    FullSource(source);
    const std::string wide = "とてもながいだいめいのプラグインセットですこれはおびにおさまりません";
    const struct {
        std::string title;
        std::vector<std::string> says;
    } cases[] = {
        {wide, {"警告: 題名「" + wide + "」は幅 ", "ピクセルで、題名の帯（幅 252 ピクセル）に収まりません"}},
        {"星😀セット", {"警告: 題名「星😀セット」には日本語ゴシック体", "で描けない文字があります: 😀\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        source.Text("title.txt", c.title + "\n");
        const MakerRun run = Make({source.Path(), output.string(), "--force"});
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& text : c.says) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        EXPECT_TRUE(fs::exists(output / "Sample_Set.plp"));
    }
}

// Why the source is refused with that memory budget; "read" when it is not.
std::string Refusal(const Source& source, uint64_t budget) {
    try {
        ReadPluginSource(source.Path(), budget);
        return "read";
    } catch (const SourceError& e) {
        return e.what();
    }
}

// An interlaced RGBA PNG of one colour, written with libpng (Qt's writer does not interlace).
void InterlacedPng(const fs::path& path, int w, int h, const uint8_t rgba[4]) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = rgba[i % 4];
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass) {
        for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A picture whose decoding would pass the memory budget is reduced while it is read, its
// colours multiplied by their opacity first: 1024 × 512 into 16 × 16 patterns, the left half
// opaque orange and the right half clear green, gives orange and black, no green; a half
// opaque white gives 128 in every channel. Read whole (a larger budget) they come out alike.
TEST_F(Maker, PictureOverTheMemoryBudgetIsReducedWhileRead) {
    FullSource(source);
    QImage halves(1024, 512, QImage::Format_ARGB32);
    for (int y = 0; y < 512; ++y) {
        auto* row = reinterpret_cast<QRgb*>(halves.scanLine(y));
        for (int x = 0; x < 1024; ++x) row[x] = x < 512 ? qRgba(240, 120, 0, 255) : qRgba(0, 255, 0, 0);
    }
    source.Picture("tool2/variant1.png", halves);
    QImage halfWhite(1000, 1000, QImage::Format_ARGB32);
    halfWhite.fill(qRgba(255, 255, 255, 128));
    source.Picture("tool6/variant1.png", halfWhite);
    for (const uint64_t budget : {uint64_t{1} << 20, uint64_t{64} << 20}) {
        SCOPED_TRACE(budget);
        const PluginSource read = ReadPluginSource(source.Path(), budget);
        const QImage& p = read.tools[1].patterns[0];
        ASSERT_EQ(p.size(), QSize(16, 16));
        for (int x = 0; x < 16; ++x) EXPECT_EQ(p.pixel(x, 8), x < 8 ? 0xFFF07800u : 0u) << x;
        EXPECT_EQ(read.tools[5].patterns[0].pixel(8, 8), 0x80808080u);
    }
    // A file that ends early says so, read whole or reduced.
    const fs::path cut = fs::path(source.Path()) / "tool2/variant1.png";
    fs::resize_file(cut, fs::file_size(cut) / 2);
    for (const uint64_t budget : {uint64_t{1} << 20, uint64_t{64} << 20}) {
        SCOPED_TRACE(budget);
        EXPECT_EQ(Refusal(source, budget), "tool2/variant1.png を PNG 画像として読めません（画像のデータが壊れています）");
    }
}

// A picture claiming more pixels than any source could need (here its first rows only)
// is refused at once when it would have to be read row by row, with its size and the limit.
TEST_F(Maker, PictureClaimingTooManyPixelsIsRefusedAtOnce) {
    FullSource(source);
    const fs::path path = fs::path(source.Path()) / "tool4/variant1/frame1.png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 40000, 30000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_buffer_size(png, 256);
    png_write_info(png, info);
    // Enough rows for libpng to write its first chunk of pixel data; then the file ends.
    const std::vector<uint8_t> row(40000 * 3);
    for (int y = 0; y < 8; ++y) png_write_row(png, row.data());
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    EXPECT_EQ(Refusal(source, uint64_t{1} << 20),
              "tool4/variant1/frame1.png は大きすぎて読めません: 40000×30000 画素です"
              "（読めるのは 1073741824 画素まで）");
}

// An interlaced picture cannot be reduced row by row: over the budget it is refused before it
// is decoded, with its size and the budget: 1000 × 1000 × 4 bytes is 4 MB (rounded up).
TEST_F(Maker, InterlacedPictureOverTheBudgetIsRefusedWithItsSize) {
    FullSource(source);
    const uint8_t colour[4] = {0x40, 0x50, 0x60, 0xFF};
    InterlacedPng(fs::path(source.Path()) / "tool2/variant1.png", 1000, 1000, colour);
    EXPECT_EQ(Refusal(source, uint64_t{1} << 20),
              "tool2/variant1.png は大きすぎて読めません: 1000×1000 画素で、読むには 4 MB "
              "のメモリが要ります（使えるのは 1 MB まで）");
    // Within a budget it is read whole.
    const PluginSource read = ReadPluginSource(source.Path(), uint64_t{5} << 20);
    EXPECT_EQ(read.tools[1].patterns[0].pixel(8, 8), 0xFF405060u);
}

// OUTPUT on a full disk (a 1.5 MB tmpfs) or read-only: the maker says why, in Japanese, and
// what was there stays as it was; nothing is half written.
TEST_F(Maker, FullOrReadOnlyOutputLeavesTheEarlierSet) {
    FullSource(source);
    fs::create_directories(output);
    testsupport::Mounted disk;
    if (!disk.Tmpfs(output.string(), 1536 * 1024)) GTEST_SKIP() << "mounting a tmpfs is refused here";

    // Empty: the sample's sheets alone take more than 1.5 MB.
    MakerRun run = Make({PORUMERA_BUILD_DIR "/sample-plugin", output.string()});
    EXPECT_EQ(run.status, kMakerFailed);
    EXPECT_NE(run.err.find("ディスクの空き容量が足りません。"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contents(output).empty());

    // An earlier set at 16 × 16, then the same set at 200 × 200 patterns with --force.
    ASSERT_EQ(Make({source.Path(), output.string()}).status, 0);
    const auto earlier = Contents(output);
    source.Text("size.txt", "200 200\n");
    run = Make({source.Path(), output.string(), "--force"});
    EXPECT_EQ(run.status, kMakerFailed);
    EXPECT_NE(run.err.find("ディスクの空き容量が足りません。"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(output), earlier);

    // The same folder read-only.
    const fs::path view = dir.Path() / "read-only";
    fs::create_directories(view);
    testsupport::Mounted readOnly;
    if (!readOnly.ReadOnlyBind(output.string(), view.string())) GTEST_SKIP() << "a read-only bind is refused here";
    source.Text("size.txt", "8 8\n");
    run = Make({source.Path(), view.string(), "--force"});
    EXPECT_EQ(run.status, kMakerFailed);
    EXPECT_NE(run.err.find("読み取り専用のファイルシステムです。"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(output), earlier);
}

}  // namespace
