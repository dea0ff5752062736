// A plug-in author's journey: the sample source folder the build makes is turned into a
// plug-in set by "porumera --make-plugin" (no window), the program finds it at start-up as
// its third page, and what its tools stamp is exactly the sheets the maker wrote, drawn by the
// reference draw.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"
#include "tests/stamp/PatternOracle.h"

namespace {

constexpr int kPattern = 64;  // the sample's size.txt
// The size slider starts at position 53 (asked for 100): 53 · 180 div 120 + 20 = 99, so the
// stamp squares are 198 wide.
constexpr int kBrush = 99;
constexpr int kOpacity = 255;

struct Tool {
    int cell;
    bool animated, split;
};

// Frame n of a tool (pattern rectangles counted row by row, eight a row), both passes, as
// the program draws one: the subtractive pass first (pattern n + 8 at full opacity when the
// sheet has its own, else pattern n at one less), then pattern n added.
void Stamp(plm::Surface& picture, const plm::Surface& sheet, const Tool& t, int n, int cx, int cy) {
    const auto rect = [](int k) {
        return plm::Rect{k % 8 * kPattern, k / 8 * kPattern, k % 8 * kPattern + kPattern,
                         k / 8 * kPattern + kPattern};
    };
    const plm::Rect square{cx - kBrush, cy - kBrush, cx + kBrush, cy + kBrush};
    oracle::DrawPattern(picture, square, sheet, rect(t.split ? n + 8 : n), plm::Blend::Subtractive,
                        t.split ? kOpacity : kOpacity - 1);
    oracle::DrawPattern(picture, square, sheet, rect(n), plm::Blend::Additive, kOpacity);
}

// The picture as a PNG file, as a drawing program saves one (Qt's writer, not the program's).
std::string Png(const plm::Surface& picture) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) image.setPixel(x, y, 0xFF000000u | picture.Pixel(x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// What the maker says, read in each language.
class PluginMaker : public e2e::InLanguage {};

TEST_P(PluginMaker, MadeSetLoadsAtStartUpAndStampsItsSheets) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    {
        e2e::Program maker(x, folder,
                           {"--make-plugin", e2e::BuildDir() + "/sample-plugin", folder.Path("plugin")});
        ASSERT_EQ(maker.WaitExit(), 0) << maker.Log();
        EXPECT_NE(maker.Log().find(e2e::Fill(t.madeSetIsPage3, "sample-plugin.plp")), std::string::npos)
            << maker.Log();
        EXPECT_TRUE(x.Windows().empty()) << "the maker opened a window";
    }

    // The picture to stamp on, a PNG given on the command line.
    const plm::Surface picture = e2e::TestPicture(480, 320, 11);
    folder.WriteFile("pic.png", Png(picture));
    e2e::Session s(x, folder, {folder.Path("pic.png")}, "ぽるめら - " + folder.Path("pic.png"));
    const e2e::Win p = s.palette;
    const e2e::Win m = s.main;

    // Page 3 is the made set: its title strip shows.
    const plm::Surface page = plm::ReadBitmapFile(folder.Path("plugin/sample-plugin-page.dat"));
    plm::Surface strip(252, 11);
    plm::CopyRect(strip, 0, 0, page, {0, 80, 252, 91});
    for (int i = 0; i < 2; ++i) x.Click(p.x + e2e::pal::kNextX, p.y + e2e::pal::kNextY);
    x.WaitShows(p.x + 110, p.y + 5, strip, "the made page");

    // Animated, animated with subtractive patterns, single frame with them, single frame.
    const Tool tools[] = {{0, true, false}, {1, true, true}, {4, false, true}, {2, false, false}};
    const int px = 120, py = 160;  // where the strokes go
    const int qx = 360, qy = 160;  // where the pointer rests after: a preview, away from them
    plm::Surface expected = picture;
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.cell);
        const plm::Surface sheet = plm::ReadBitmapFile(
            folder.Path("plugin/sample-plugin-tool" + std::to_string(t.cell + 1) + ".dat"));
        // Variant 1: the stroke ends on its last frame by itself; the preview shows that frame.
        const int last = t.animated ? 7 : 0;
        x.Click(p.x + e2e::pal::CellX(t.cell), p.y + e2e::pal::kCellY);
        x.Move(m.x + px, m.y + py);
        x.Down();
        Stamp(expected, sheet, t, last, px, py);
        plm::Surface shown = expected;
        Stamp(shown, sheet, t, last, qx, qy);
        // While the stroke runs the pointer draws no preview: once one shows at the resting
        // place, the stroke is over and drawn.
        const bool over = x.WaitUntil([&] {
            x.Move(m.x + qx + 1, m.y + qy);
            x.Move(m.x + qx, m.y + qy);
            x.Sync();
            return e2e::SamePixels(shown, x.Grab(m.x, m.y, 480, 320));
        });
        x.Up();
        EXPECT_TRUE(over) << "stroke and preview never matched the reference draw";
        x.WaitShows(m.x, m.y, shown, "after the stroke of cell " + std::to_string(t.cell));
    }
    // The strokes are unsaved, so exiting would ask to save; the session ends the program.
}

INSTANTIATE_TEST_SUITE_P(Languages, PluginMaker, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

}  // namespace
