// Drawing as the user does it: a tool picked on the palette, the preview under the pointer,
// strokes on the real 120 ms timer (held to the end, released after the first tick), a
// single-frame tool, a pair of tools, strokes over the picture's edges, the wheel in both of
// its modes, undo and redo from the menu and from the keys. Every screen is compared exactly
// with the reference draw of tests/platform applied to a model of the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2eCanvas.h"

namespace {

using e2e::Win;
namespace pal = e2e::pal;

// What the steps of the journey share: the program with its picture, and the pages of the
// palette's two tool sets.
struct Journey {
    e2e::XServer& x;
    e2e::Session& s;
    e2e::Canvas& c;
    plm::Surface page0, page1;

    void CellShows(int cell, const plm::Surface& page, bool selected) {
        const Win p = s.palette;
        plm::Surface icon(42, 40);
        plm::CopyRect(icon, 0, 0, page, {42 * cell, selected ? 40 : 0, 42 * cell + 42, selected ? 80 : 40});
        x.WaitShows(p.x + 42 + 48 * cell, p.y + 17, icon,
                    "cell " + std::to_string(cell) + (selected ? " selected" : " normal"));
    }
};

// Picking a tool marks its cell; moving over the picture activates the main window and
// shows the tool's last frame under the pointer.
void PickAToolAndPreview(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Session& s = j.s;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    c.primary = 0;
    j.CellShows(0, j.page0, true);
    j.CellShows(1, j.page0, false);
    x.SetFocus(0);  // nobody has the focus
    ASSERT_TRUE(c.PreviewAt(150, 120, "preview"));
    EXPECT_TRUE(x.WaitUntil([&] { return x.Focus() == s.main.id; }, 3000)) << "main window not activated";

    // Losing the focus takes the preview away.
    x.SetFocus(s.palette.id);
    c.Shows(c.model, "preview gone on deactivation");
}

// Held to its end: ticks show frames 0..6 in order, the last tick fixes frame 7.
void HeldStrokeShowsEveryFrame(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Canvas& c = j.c;
    ASSERT_TRUE(c.PreviewAt(151, 120, "preview before the held stroke"));
    {
        const plm::Surface preview = c.Screen();
        std::vector<plm::Surface> frames;
        for (int f = 0; f < 8; ++f) frames.push_back(c.WithStroke(c.model, 151, 120, f));
        x.Down();
        int last = -1;
        bool inOrder = true;
        const bool ended = x.WaitUntil([&] {
            const plm::Surface now = c.Screen();
            if (now == preview && last < 0) return false;
            for (int f = 0; f < 8; ++f) {
                if (now == frames[f]) {
                    inOrder = inOrder && f >= last;
                    last = f;
                    return f == 7;
                }
            }
            inOrder = false;  // a screen that is no frame at all
            return false;
        });
        x.Up();
        EXPECT_TRUE(ended && inOrder) << "last frame seen " << last << "; " << x.Screenshot("held stroke");
        c.model = frames[7];
    }
}

// Released after the first tick shows: fixed one frame beyond the one shown (the tick
// advances after drawing). Variant 2 this time (frames 16..23). Let go 40 ms after the
// first tick, before a 120 ms timer ticks again, it keeps frame 1 (a loaded machine may
// let a tick slip in, so up to three tries, each undone); held 300 ms, two ticks or more
// have come, so frame 2 or later. The frame is read from the pixels, never from a clock.
void ReleasedStrokesKeepTheFrameAfterTheTick(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    x.Click(p.x + pal::kVariant2X, p.y + pal::kVariant2Y);
    c.variant = 2;
    auto released = [&](int holdMs) -> int {
        if (!c.PreviewAt(330, 200, "preview before the released stroke")) return -1;
        const plm::Surface preview = c.Screen();
        x.Down();
        x.WaitUntil([&] { return c.Screen() != preview; });
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        x.Up();
        const plm::Surface before = c.model;
        // The stroke has ended when a preview shows elsewhere (its square is clear of the
        // stroke's); which frame it kept decides the model.
        if (!c.PreviewAt(60, 60, "end of the released stroke", plm::Rect{0, 0, 160, 100})) return -1;
        const plm::Surface shown = c.Screen();
        for (int f = 0; f < 8; ++f) {
            c.model = c.WithStroke(before, 330, 200, f);
            if (shown == c.WithPreview(c.model, 60, 60)) return f;
        }
        c.model = before;
        ADD_FAILURE() << "the released stroke is no frame at all; " << x.Screenshot("released stroke");
        return -1;
    };
    {
        const plm::Surface start = c.model;
        std::string kept;
        int k = -1;
        for (int attempt = 0; attempt < 3 && k != 1; ++attempt) {
            if (attempt > 0) {
                x.Key("ctrl+z");
                c.model = start;
                ASSERT_TRUE(c.Shows(start, "released stroke undone"));
            }
            k = released(40);
            ASSERT_GE(k, 0);
            kept += " " + std::to_string(k);
        }
        EXPECT_EQ(k, 1) << "let go right after the first tick, kept frames" << kept;
        k = released(300);
        EXPECT_GE(k, 2) << "held 300 ms after the first tick, kept frame " << k;
    }
}

// A single-frame tool of the second page: a click stamps pattern v.
void SingleFrameToolStampsOnce(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    x.Click(p.x + pal::kNextX, p.y + pal::kNextY);
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    c.primary = 6;
    j.CellShows(0, j.page1, true);
    ASSERT_TRUE(c.PreviewAt(120, 250, "preview of the single-frame tool"));
    x.Down();
    x.Up();
    c.model = c.WithStroke(c.model, 120, 250, 0);
    ASSERT_TRUE(c.PreviewAt(400, 60, "single-frame stroke"));
}

// A pair: with the pairing switch on, the new tool is primary and the old one secondary;
// both are stamped, primary first, also where the square reaches over the edges.
void PairAtTheEdges(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    x.Click(p.x + pal::kPairX, p.y + pal::kPairY);
    x.Click(p.x + pal::CellX(1), p.y + pal::kCellY);
    c.primary = 7;
    c.secondary = 6;
    j.CellShows(0, j.page1, true);
    j.CellShows(1, j.page1, true);
    for (auto [px, py] : {std::pair{470, 310}, std::pair{10, 8}}) {
        ASSERT_TRUE(c.PreviewAt(px, py, "preview at the edge"));
        x.Down();
        x.Up();
        c.model = c.WithStroke(c.model, px, py, 0);
        ASSERT_TRUE(c.PreviewAt(240, 160, "paired stroke at the edge"));
    }
}

// The wheel: the stamp size by default (+3 / -1 through the slider's steps), the opacity
// after Ctrl+T (-2 / +5), the size again from the menu. The preview follows each notch.
void WheelSizeAndOpacity(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Session& s = j.s;
    e2e::Canvas& c = j.c;
    struct Notch {
        const char* mode;  // switched before the notch: "", a key, or "menu" + mnemonic
        bool up;
        int brush, opacity;
    };
    const Notch notches[] = {
        {"", true, 101, 255},        {"", false, 99, 255},       {"", false, 98, 255},
        {"ctrl+t", false, 98, 252},  {"", false, 98, 248},       {"", true, 98, 252},
        {"menu s", true, 101, 252},  {"ctrl+t", false, 101, 248},
    };
    for (const Notch& n : notches) {
        const std::string mode = n.mode;
        if (mode.rfind("menu ", 0) == 0) {
            x.ContextMenuItem(s.main, mode.back(), 240, 160);
        } else if (!mode.empty()) {
            x.Key(mode);
        }
        x.Wheel(s.main.x + 240, s.main.y + 160, n.up);
        c.brush = n.brush;
        c.opacity = n.opacity;
        c.Shows(c.WithPreview(c.model, 240, 160),
                "notch to size " + std::to_string(n.brush) + ", opacity " + std::to_string(n.opacity));
    }
}

// One more stroke at the new size and opacity, then undo and redo: keys and menu.
void UndoAndRedoByKeysAndMenu(Journey& j) {
    e2e::XServer& x = j.x;
    e2e::Session& s = j.s;
    e2e::Canvas& c = j.c;
    const Win p = j.s.palette;
    ASSERT_TRUE(c.PreviewAt(200, 150, "preview at opacity 248"));
    const plm::Surface beforeLast = c.model;
    x.Down();
    x.Up();
    c.model = c.WithStroke(c.model, 200, 150, 0);
    const plm::Surface afterLast = c.model;
    ASSERT_TRUE(c.PreviewAt(200, 151, "stroke at opacity 248"));
    // No tool: no preview to cover what undo shows.
    x.Click(p.x + pal::CellX(1), p.y + pal::kCellY);
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    c.primary = c.secondary = -1;
    j.CellShows(0, j.page1, false);
    j.CellShows(1, j.page1, false);
    x.Move(s.main.x + 240, s.main.y + 160);
    x.WaitUntil([&] { return x.Focus() == s.main.id; }, 3000);
    struct Step {
        const char* how;
        bool afterStroke;
    };
    const Step steps[] = {{"ctrl+z", false}, {"ctrl+shift+z", true}, {"menu u", false}, {"menu r", true}};
    for (const Step& st : steps) {
        const std::string how = st.how;
        const plm::Surface& expected = st.afterStroke ? afterLast : beforeLast;
        if (how.rfind("menu ", 0) == 0) {
            // Undo and redo are harmless to repeat (the second finds its item disabled): a
            // menu that closed without taking the key is simply opened again.
            for (int tries = 0; tries < 3 && c.Screen() != expected; ++tries) {
                x.ContextMenuItem(s.main, how.back(), 240, 160);
                x.WaitUntil([&] { return c.Screen() == expected; }, 2000);
            }
        } else {
            x.Key(how);
        }
        c.Shows(expected, how);
    }
}

TEST(Drawing, StrokesMatchTheReferenceDraw) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 500);
    const plm::Surface picture = e2e::TestPicture(480, 320, 11);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, picture);
    Journey j{x, s, c, plm::ReadBitmapFile(folder.Path("dat/a0.dat")),
              plm::ReadBitmapFile(folder.Path("dat/b0.dat"))};
    ASSERT_NO_FATAL_FAILURE(PickAToolAndPreview(j));
    ASSERT_NO_FATAL_FAILURE(HeldStrokeShowsEveryFrame(j));
    ASSERT_NO_FATAL_FAILURE(ReleasedStrokesKeepTheFrameAfterTheTick(j));
    ASSERT_NO_FATAL_FAILURE(SingleFrameToolStampsOnce(j));
    ASSERT_NO_FATAL_FAILURE(PairAtTheEdges(j));
    ASSERT_NO_FATAL_FAILURE(WheelSizeAndOpacity(j));
    ASSERT_NO_FATAL_FAILURE(UndoAndRedoByKeysAndMenu(j));
    EXPECT_EQ(s.Exit(), 0);
}

// The system asking the main window to repaint: where the window is larger than the picture,
// the background around it is the window's own area; its repaint, like one of the picture's
// own area, keeps the preview while the pointer is over the picture. Moving the pointer off
// the picture, onto the background, takes the preview away.
TEST(Drawing, RepaintsKeepThePreviewUnderThePointer) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 500);
    const plm::Surface picture = e2e::TestPicture(240, 160, 5);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, picture);

    // Enlarged by the user: background shows right of and below the picture.
    x.ResizeWindow(s.main, 480, 360);
    ASSERT_TRUE(x.WaitUntil([&] {
        const Win m = s.Main();
        return m.w == 480 && m.h == 360;
    })) << x.Screenshot("enlarged");
    s.main = s.Main();
    ASSERT_TRUE(x.WaitStill(s.main));
    const int bgX = s.main.x + 300, bgY = s.main.y + 200;  // background, away from the pointer
    const plm::Surface background = x.Grab(bgX, bgY, 40, 40);

    x.Click(s.palette.x + pal::CellX(0), s.palette.y + pal::kCellY);
    c.primary = 0;
    ASSERT_TRUE(c.PreviewAt(120, 80, "preview"));
    const plm::Surface preview = c.WithPreview(c.model, 120, 80);

    // Over the preview itself, clear of the pointer: the drawing control shows it again.
    x.ExposeArea(s.main.x + 150, s.main.y + 100, 60, 40);
    EXPECT_TRUE(c.Shows(preview, "picture's area repainted"));
    ASSERT_TRUE(x.WaitStill(s.main));
    EXPECT_TRUE(e2e::SamePixels(preview, c.Screen())) << "picture's area repainted, settled";

    // The background alone: the preview under the pointer stays.
    x.ExposeArea(bgX, bgY, 40, 40);
    EXPECT_TRUE(x.WaitShows(bgX, bgY, background, "background itself repainted"));
    ASSERT_TRUE(x.WaitStill(s.main));
    EXPECT_TRUE(e2e::SamePixels(preview, c.Screen())) << "background repainted, settled";

    x.Move(s.main.x + 420, s.main.y + 320);
    EXPECT_TRUE(c.Shows(c.model, "pointer off the picture"));
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
