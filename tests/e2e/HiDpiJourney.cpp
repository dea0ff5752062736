// A HiDPI screen (QT_SCALE_FACTOR=2): the palette and the about box are their 1x pictures with
// every art pixel a crisp 2x2 block, and the palette is hit in the art's own coordinates.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QImage>

#include <algorithm>
#include <string>

#include "tests/e2e/E2e.h"

namespace {

using e2e::Win;
namespace pal = e2e::pal;

// Every pixel of s as a 2x2 block: the 1x picture scaled by two without smoothing.
plm::Surface Doubled(const plm::Surface& s) {
    plm::Surface d(s.Width() * 2, s.Height() * 2);
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) d.SetPixel(x, y, s.Pixel(x / 2, y / 2));
    }
    return d;
}

// The about box's widgets drawn as text and controls (not art), in its own 496x250 pixels:
// the link label, the message label and the OK button. Blacked out before comparing. The
// message label is at least 29x16 and as tall as its font's line (17 here): two rows spare.
struct Box {
    int x, y, w, h;
};
constexpr Box kAboutWidgets[] = {{288, 152, 192, 12}, {212, 216, 29, 18}, {416, 208, 64, 25}};

void MaskWidgets(plm::Surface& s, int scale) {
    for (const Box& b : kAboutWidgets) {
        for (int y = b.y * scale; y < (b.y + b.h) * scale; ++y) {
            for (int x = b.x * scale; x < (b.x + b.w) * scale; ++x) s.SetPixel(x, y, 0);
        }
    }
}

// The about box's art as the build drew it, read by Qt, its widgets blacked out: what the box
// shows at 1x once painted. Before its first paint the box stands in its art's top-left colour,
// which a test waiting only for a steady, non-black box would take for the box.
plm::Surface AboutArt() {
    const QImage art = QImage(QStringLiteral(PORUMERA_BUILD_DIR "/data/art/about.bmp"), "BMP")
                           .convertToFormat(QImage::Format_RGB32);
    plm::Surface s(art.width(), art.height());
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) s.SetPixel(x, y, art.pixel(x, y) & 0xFFFFFFu);
    }
    MaskWidgets(s, 1);
    return s;
}

// Where two surfaces of one size differ: the bounding box of the differing pixels.
std::string Difference(const plm::Surface& a, const plm::Surface& b) {
    int x0 = a.Width(), y0 = a.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return "none";
    return "pixels differ in (" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" +
           std::to_string(x1) + "," + std::to_string(y1) + ")";
}

struct Faces {
    plm::Surface palette;  // after cell 2 and the variant switch worth 1 were clicked
    plm::Surface about;    // the about box, its widgets blacked out
};

// One run at a scale. At 2x the expected faces are given and waited for; at 1x they are
// taken once the clicks show.
Faces RunAtScale(e2e::XServer& x, int scale, const Faces* expected) {
    e2e::ProgramFolder folder;
    // Logical pixels, chosen so that at both scales the about box (centred on the main
    // window) is wholly on the screen and the palette covers neither.
    folder.WritePlacement(200, 100, 480, 320, 700, 0);
    setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
    e2e::Session s(x, folder, {}, "ぽるめら - ");
    unsetenv("QT_SCALE_FACTOR");
    const Win p = s.palette;
    EXPECT_EQ(p.w, 368 * scale);
    EXPECT_EQ(p.h, 120 * scale);
    EXPECT_EQ(s.Main().w, 480 * scale);

    Faces got;
    // The splash goes as loading ends, but the palette's loaded face can reach the screen a
    // moment later; until then it is black but for the slider thumbs. The clicks are seen
    // against the loaded face, not against that.
    const auto face = [&] { return x.Grab(p.x, p.y, p.w, p.h); };
    EXPECT_TRUE(x.WaitUntil([&] {
        const plm::Surface now = face();
        return now.Pixel(4, 4) != 0 && now == face();
    })) << "the palette never showed its face; " << x.Screenshot("palette-unpainted");
    const plm::Surface before = face();
    // Art coordinates times the scale: the same regions must be hit.
    x.Click(p.x + scale * pal::CellX(2), p.y + scale * pal::kCellY);
    x.Click(p.x + scale * pal::kVariant1X, p.y + scale * pal::kVariant1Y);
    x.Move(1590, 990);  // off every window: no hover look
    const auto cellShows = [&](int rx, int ry) {
        return x.Grab(p.x + rx * scale, p.y + ry * scale, 8 * scale, 8 * scale) !=
               [&] {
                   plm::Surface part(8 * scale, 8 * scale);
                   plm::CopyRect(part, 0, 0, before,
                                 {rx * scale, ry * scale, (rx + 8) * scale, (ry + 8) * scale});
                   return part;
               }();
    };
    if (expected) {
        x.WaitShows(p.x, p.y, expected->palette, "palette at 2x");
    } else {
        // The marks below cell 2 (its lit strip from y 57) and the lit switch.
        EXPECT_TRUE(x.WaitUntil([&] { return cellShows(pal::CellX(2) - 4, 58); }));
        EXPECT_TRUE(x.WaitUntil([&] { return cellShows(pal::kVariant1X - 4, 80); }));
        x.Sync();
    }
    got.palette = face();

    x.ContextMenuItem(s.Main(), 'a', 10 * scale, 10 * scale);
    const Win box = x.WaitWindow("バージョン情報");
    EXPECT_EQ(box.w, 496 * scale);
    EXPECT_EQ(box.h, 250 * scale);
    const auto masked = [&] {
        plm::Surface g = x.Grab(box.x, box.y, box.w, box.h);
        MaskWidgets(g, scale);
        return g;
    };
    if (expected) {
        EXPECT_TRUE(x.WaitUntil([&] { return masked() == expected->about; }))
            << "the about box at 2x is not the 1x one doubled: "
            << Difference(masked(), expected->about) << "; " << x.Screenshot("about-2x");
    } else {
        const plm::Surface art = AboutArt();
        EXPECT_EQ(art.Width(), 496);
        EXPECT_TRUE(x.WaitUntil([&] { return masked() == art; }))
            << "the about box at 1x is not its art: " << Difference(masked(), art) << "; "
            << x.Screenshot("about-1x") << " " << box.x << "," << box.y;
    }
    got.about = masked();
    // The OK button, hit at its place times the scale.
    x.Click(box.x + 448 * scale, box.y + 220 * scale);
    EXPECT_TRUE(x.WaitGone("バージョン情報"));
    EXPECT_EQ(s.Exit(), 0);
    return got;
}

TEST(HiDpi, TwiceTheSizeWithCrispPixelsAndArtCoordinates) {
    e2e::XServer x(1600, 1000);
    const Faces one = RunAtScale(x, 1, nullptr);
    ASSERT_FALSE(HasFailure());
    const Faces expected{Doubled(one.palette), [&] {
                             plm::Surface a = Doubled(one.about);
                             MaskWidgets(a, 2);
                             return a;
                         }()};
    RunAtScale(x, 2, &expected);
}

}  // namespace
