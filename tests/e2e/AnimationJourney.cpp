// The picture saved as an animation through the real save dialog: animated, single-frame and
// paired strokes, one undone, saved as animated WebP, PNG and GIF; each file decoded frame by
// frame by PIL and compared with the reference draw of every frame (exactly for WebP and PNG,
// within the palette's error for GIF). The save is an export: the caption stays.
#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/E2eCanvas.h"
#include "tests/support/AnimationDecode.h"

namespace {

using e2e::Dialog;
using e2e::Win;
namespace pal = e2e::pal;

// A stroke as made: its tools, where, and the frame its animated tools reached.
struct Made {
    int primary, secondary, variant, x, y, reached;
};

// Frame g of the animation by the reference draw: the picture, then every stroke, each
// animated tool on g frames from the one it reached.
plm::Surface ReferenceFrame(const plm::Surface& picture, const e2e::Sheets& sheets,
                            const std::vector<Made>& strokes, const e2e::Canvas& c, int g) {
    plm::Surface out = picture;
    for (const Made& m : strokes) {
        for (int t : {m.primary, m.secondary}) {
            if (t < 0) continue;
            const int n = e2e::Canvas::Animated(t) ? 8 * m.variant + (m.reached + g) % 8 : m.variant;
            e2e::DrawToolFrame(out, sheets.sheet[t], n, m.x, m.y, c.brush, c.opacity);
        }
    }
    return out;
}

// Pressed and held until the stroke has reached its last frame on screen. The preview shows
// that frame already, so the first tick's frame 0 is waited for first.
void HeldToTheEnd(e2e::XServer& x, e2e::Canvas& c, int px, int py, const std::string& step) {
    ASSERT_TRUE(c.PreviewAt(px, py, step + ": preview"));
    const plm::Surface first = c.WithStroke(c.model, px, py, 0);
    const plm::Surface last = c.WithStroke(c.model, px, py, 7);
    x.Down();
    const bool ended = x.WaitUntil([&] { return c.Screen() == first; }) &&
                       x.WaitUntil([&] { return c.Screen() == last; });
    x.Up();
    ASSERT_TRUE(ended) << x.Screenshot(step);
    c.model = last;
}

TEST(Animation, SavedAsWebpPngAndGifFrameByFrame) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 320, 240, 600, 560);
    const plm::Surface picture = e2e::TestPicture(320, 240, 8);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    folder.WriteFile("out/.keep", "");
    const std::string title = "ぽるめら - " + folder.Path("pic.bmp");
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, title);
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, picture);
    const Win p = s.palette;
    std::vector<Made> strokes;

    // An animated tool held to its last frame.
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    c.primary = 0;
    ASSERT_NO_FATAL_FAILURE(HeldToTheEnd(x, c, 90, 80, "animated stroke"));
    strokes.push_back({0, -1, 0, 90, 80, 7});

    // A single-frame tool (page 2, tool 8).
    x.Click(p.x + pal::kNextX, p.y + pal::kNextY);
    x.Click(p.x + pal::CellX(2), p.y + pal::kCellY);
    c.primary = 8;
    ASSERT_TRUE(c.PreviewAt(230, 160, "single-frame preview"));
    x.Down();
    x.Up();
    c.model = c.WithStroke(c.model, 230, 160, 0);
    strokes.push_back({8, -1, 0, 230, 160, 0});

    // A pair: tool 1 (animated) with tool 8 kept, variant 1.
    x.Click(p.x + pal::kPairX, p.y + pal::kPairY);
    x.Click(p.x + pal::kPrevX, p.y + pal::kPrevY);
    x.Click(p.x + pal::CellX(1), p.y + pal::kCellY);
    x.Click(p.x + pal::kVariant1X, p.y + pal::kVariant1Y);
    c.primary = 1;
    c.secondary = 8;
    c.variant = 1;
    ASSERT_NO_FATAL_FAILURE(HeldToTheEnd(x, c, 160, 120, "paired stroke"));
    strokes.push_back({1, 8, 1, 160, 120, 7});

    // One more pair, undone.
    const plm::Surface beforeUndone = c.model;
    ASSERT_NO_FATAL_FAILURE(HeldToTheEnd(x, c, 250, 60, "stroke to undo"));
    x.Key("ctrl+z");
    c.model = beforeUndone;
    ASSERT_TRUE(c.PreviewAt(30, 200, "after the undo", plm::Rect{120, 0, 320, 120}));

    struct Save {
        int up;  // from the last filter
        const char* file;
        bool exact;
    };
    for (const Save& save : {Save{2, "anim.webp", true}, Save{1, "anim.png", true}, Save{0, "anim.gif", false}}) {
        SCOPED_TRACE(save.file);
        x.Click(p.x + pal::kSaveX, p.y + pal::kSaveY);
        const Dialog d{x.WaitWindow("画像ファイルを保存する")};
        e2e::ChooseFilter(x, d, "End", save.up);
        e2e::EnterName(x, d, folder.Path("out/anim"));
        x.WaitGone("画像ファイルを保存する");
        const std::string out = std::string("out/") + save.file;
        // Written whole under a temporary name, then renamed: once there, it is complete.
        ASSERT_TRUE(x.WaitUntil([&] { return folder.Exists(out); })) << x.Screenshot(save.file);
        const std::string work = folder.Path(std::string("decoded-") + save.file);
        folder.WriteFile(std::string("decoded-") + save.file + "/.keep", "");
        const testsupport::DecodedAnimation a = testsupport::DecodeWithPil(folder.Path(out), work);
        EXPECT_EQ(a.loop, 0);
        ASSERT_EQ(a.frames.size(), 8u);
        for (int g = 0; g < 8; ++g) {
            const plm::Surface want = ReferenceFrame(picture, sheets, strokes, c, g);
            if (save.exact) {
                EXPECT_TRUE(e2e::SamePixels(want, a.frames[g])) << "frame " << g;
            } else {
                EXPECT_EQ(testsupport::OffPalettePixels(a.frames[g], want, a.palette), 0) << "frame " << g;
            }
        }
        // An export: the caption still names the picture opened.
        EXPECT_TRUE(x.Find(title).has_value()) << x.Screenshot("caption after the animation");
    }
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
