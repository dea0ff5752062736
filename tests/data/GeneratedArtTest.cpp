// The built-in data files and window pictures against the layouts the program relies on:
// sizes, pattern counts, black (transparent) pattern edges. Not their looks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "picturefiles/Bitmap.h"
#include "platform/FileReading.h"
#include "stamp/PictureCollection.h"

namespace {

const std::string kDat = PORUMERA_DAT_DIR;

plm::Surface ReadDat(const std::string& name) { return plm::ReadBitmapFile(kDat + "/" + name); }

struct SheetCase {
    const char* file;
    bool animated;
};

// Runs once per sheet. The animated flag selects which layout is expected and how far apart the
// variants lie.
class ToolSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(ToolSheetTest, DividesIntoPatternsWithBlackEdges) {
    const SheetCase c = GetParam();
    plm::PictureCollectionItem item;
    item.Picture = ReadDat(c.file);
    item.Restore();
    if (c.animated) {
        // Row v holds the eight frames of variant v.
        EXPECT_EQ(item.Picture.Width(), 1600);
        // 1600 / 200 gives 8 patterns across and 8 rows down, hence 64: eight variants of eight
        // frames.
        EXPECT_EQ(item.Picture.Height(), 1600);
        EXPECT_EQ(item.PatternCount(), 64);
    } else {
        EXPECT_EQ(item.Picture.Height() % 200, 0);
        // At least one pattern for each of the eight variants, since the last loop reads patterns
        // 0 to 7. More are allowed.
        EXPECT_GE(item.PatternCount(), 8);
    }
    // Looks at every pixel but reports once per pattern, so a bad sheet does not flood the output.
    for (int k = 0; k < item.PatternCount(); ++k) {
        const plm::Rect r = item.PatternRect(k);
        bool edgeBlack = true;
        bool drawn = false;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Drops the top byte, so that only the colour decides whether a pixel is black.
                const uint32_t p = item.Picture.Pixel(x, y) & 0xFFFFFFu;
                // The outermost ring, one pixel wide. right and bottom lie just past the pattern,
                // hence the - 1.
                const bool edge =
                    x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
                if (edge && p != 0) edgeBlack = false;
                if (!edge && p != 0) drawn = true;
            }
        }
        EXPECT_TRUE(edgeBlack) << c.file << " pattern " << k << " touches its edge";
        EXPECT_TRUE(drawn) << c.file << " pattern " << k << " is blank";
    }
    // Animated: a variant's first and last frames differ; every sheet: its variants differ.
    auto pattern = [&](int k) {
        // Copied to a surface of its own, so that two patterns can be compared whole, wherever
        // they lie on the sheet.
        const plm::Rect r = item.PatternRect(k);
        plm::Surface s(200, 200);
        plm::CopyRect(s, 0, 0, item.Picture, r);
        return s;
    };
    // Distance between the first patterns of neighbouring variants: variant 3 starts at pattern 24
    // on an animated sheet and at 3 on the others.
    const int step = c.animated ? 8 : 1;
    for (int v = 0; v < 8; ++v) {
        if (c.animated) {
            EXPECT_NE(pattern(v * 8), pattern(v * 8 + 7)) << c.file << " variant " << v;
        }
        // Each variant is compared with the one before it, so variant 0 has no partner.
        if (v > 0) {
            EXPECT_NE(pattern(v * step), pattern((v - 1) * step)) << c.file << " variant " << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltinSets, ToolSheetTest,
                         ::testing::Values(SheetCase{"a1.dat", true}, SheetCase{"a2.dat", true},
                                           SheetCase{"a3.dat", true}, SheetCase{"a4.dat", true},
                                           SheetCase{"a5.dat", true}, SheetCase{"a6.dat", true},
                                           SheetCase{"b1.dat", false}, SheetCase{"b2.dat", false},
                                           SheetCase{"b3.dat", false}, SheetCase{"b4.dat", false},
                                           SheetCase{"b5.dat", false}, SheetCase{"b6.dat", false}),
                         [](const auto& info) {
                             // Cuts "a1.dat" to "a1": test names may hold only letters, digits and
                             // underscores, so the dot has to go.
                             return std::string(info.param.file).substr(0, 2);
                         });

// Only the skin's width is exact. The other sizes are lower bounds, so a picture may be larger
// without breaking the test.
TEST(PaletteBitmaps, SkinHoldsBothFacesAndPagesTheirStrips) {
    const plm::Surface skin = ReadDat("plm.dat");
    EXPECT_EQ(skin.Width(), 368);
    EXPECT_GE(skin.Height(), 240);
    for (const char* page : {"a0.dat", "b0.dat"}) {
        const plm::Surface s = ReadDat(page);
        EXPECT_GE(s.Width(), 252) << page;
        EXPECT_GE(s.Height(), 91) << page;
    }
}

// A resource that cannot be opened gives an empty surface, which then fails the callers' size
// checks under its own name.
plm::Surface ReadResource(const char* name) {
    QFile f(QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return plm::ReadBitmapMemory(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           static_cast<size_t>(bytes.size())));
}

TEST(WindowPictures, AreCompiledInAtTheirSizes) {
    struct Case {
        const char* name;
        int w, h;
    };
    // Paths starting with ":/" are Qt resources, read from the program itself and not from disk.
    for (const Case& c : {Case{":/art/splash.bmp", 496, 250}, Case{":/art/about.bmp", 496, 250},
                          Case{":/art/thumb.bmp", 6, 12}}) {
        const plm::Surface s = ReadResource(c.name);
        EXPECT_EQ(s.Width(), c.w) << c.name;
        EXPECT_EQ(s.Height(), c.h) << c.name;
    }
}

TEST(WindowPictures, AboutIsLightUnderItsWidgets) {
    const plm::Surface about = ReadResource(":/art/about.bmp");
    // Stops here if the picture did not load, before any pixel of it is read.
    ASSERT_EQ(about.Width(), 496);
    // The link label, the message label and the OK button lie over these places.
    for (const plm::Rect r : {plm::Rect{288, 152, 480, 164}, plm::Rect{212, 216, 241, 232},
                              plm::Rect{416, 208, 480, 233}}) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = about.Pixel(x, y);
                // The smallest of the three channels, so each one has to reach 200. 0xFFFFC0 would
                // fail, because its blue is only 192.
                const int darkest = std::min({p >> 16 & 255, p >> 8 & 255, p & 255});
                ASSERT_GE(darkest, 200) << "at " << x << "," << y;
            }
        }
    }
}

// The same generator gives the same bytes: nothing in the art depends on time or chance.
TEST(Generator, IsDeterministic) {
    const auto out =
        std::filesystem::temp_directory_path() / ("plm_art_" + std::to_string(::getpid()));
    // The process id keeps runs at the same time apart, but ids are reused. Clearing the folder
    // stops files left by an earlier run from passing as new output.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    // The offscreen platform lets the generator run without a display. The quotes keep paths with
    // spaces whole, and both arguments name the same folder. Its messages are discarded, so the
    // exit status is the only sign of failure.
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + PORUMERA_ARTGEN +
                                "' '" + out.string() + "' '" + out.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compares a selection of the files byte for byte with those in the data folder, so that
    // folder must hold the output of this same generator.
    for (const char* name :
         {"plm.dat", "a0.dat", "b0.dat", "a1.dat", "a4.dat", "b3.dat", "b6.dat"}) {
        EXPECT_EQ(plm::ReadWholeFile((out / name).string()), plm::ReadWholeFile(kDat + "/" + name))
            << name;
    }
    std::filesystem::remove_all(out);
}

}  // namespace
