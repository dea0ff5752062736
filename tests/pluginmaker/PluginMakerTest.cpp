// The plug-in maker: sheets numbered as the program numbers patterns, transparency turned into
// the colour key, the page, the description, and what it refuses to do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "picturefiles/Bitmap.h"
#include "platform/IniFile.h"
#include "pluginmaker/PluginMaker.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A distinct opaque colour for each picture: variant v (1..8), frame f (1..8), s for the
// subtractive folder.
uint32_t Colour(int v, int f, bool s = false) {
    return static_cast<uint32_t>(v * 30) << 16 | static_cast<uint32_t>(f * 30) << 8 | (s ? 0xC0 : 0x40);
}

class Source {
public:
    explicit Source(fs::path root) : root_(std::move(root)) {
        fs::create_directories(root_);
        Text("title.txt", "テスト\n");
        Text("size.txt", "16 16\n");
    }
    void Text(const std::string& rel, const std::string& text) const {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    void Picture(const std::string& rel, const QImage& image) const {
        fs::create_directories((root_ / rel).parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString((root_ / rel).string()), "PNG")) << rel;
    }
    void Solid(const std::string& rel, uint32_t colour, int w = 16, int h = 16) const {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(0xFF000000u | colour));
        Picture(rel, image);
    }
    // tool<t>/variant1.png … variant<n>.png
    void Single(int t, int n, const std::string& sub = "") const {
        for (int v = 1; v <= n; ++v) {
            Solid("tool" + std::to_string(t) + sub + "/variant" + std::to_string(v) + ".png",
                  Colour(v, 0, !sub.empty()));
        }
    }
    // tool<t>/variant<v>/frame1.png … frame<n>.png
    void Animated(int t, int v, int n, const std::string& sub = "") const {
        for (int f = 1; f <= n; ++f) {
            Solid("tool" + std::to_string(t) + sub + "/variant" + std::to_string(v) + "/frame" +
                      std::to_string(f) + ".png",
                  Colour(v, f, !sub.empty()));
        }
    }
    std::string Path() const { return root_.string(); }

private:
    fs::path root_;
};

struct MakerRun {
    int status;
    std::string out, err;
};

// startup: the folders start-up reads; the last is the default output.
MakerRun Make(const std::vector<std::string>& args,
              const std::vector<PluginFolder>& startup = {{"/nonexistent", false}}) {
    std::ostringstream out, err;
    const int status = RunPluginMaker(args, startup, out, err);
    return {status, out.str(), err.str()};
}

// Every tool kind, and the repetition rules, at 16 × 16 patterns.
void FullSource(const Source& s) {
    s.Single(1, 8);                             // single frame, all variants
    s.Single(2, 1);                             // single frame, variant 1 for all
    s.Single(2, 2, "/subtractive");             // subtractive: 1, 2, then variant 1 again
    for (int v = 1; v <= 8; ++v) s.Animated(3, v, 8);  // animated, every frame
    s.Animated(4, 1, 3);                        // frames 4..8 repeat frame 3
    s.Animated(4, 3, 8);                        // variant 2 missing: repeats variant 1
    s.Animated(4, 8, 2, "/subtractive");        // variant 8's subtractive frames
    s.Single(5, 8);
    s.Single(6, 8);
}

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

}  // namespace
