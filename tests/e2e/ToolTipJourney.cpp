// Tooltips on the real palette under X: resting the pointer on a tool cell shows one beside it
// while the main window is the active one, moving to the background takes it away, and dragging
// a slider or turning the wheel shows one beside the pointer at once. (What they say is read
// through Qt and the accessibility tree in tests/palette and tests/app.)
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/E2e.h"

namespace {

using e2e::Win;
namespace pal = e2e::pal;

// Qt's tooltip window, titled with the program's name; none while no tooltip shows.
std::optional<Win> ToolTip(const e2e::XServer& x) {
    for (const Win& w : x.Windows()) {
        if (w.name == "porumera" && w.w > 1 && w.h > 1) return w;
    }
    return std::nullopt;
}

// Beside the pointer: its top left corner within a pointer's size below and to the right.
bool Beside(const std::optional<Win>& tip, int px, int py) {
    return tip && tip->x >= px - 4 && tip->x <= px + 32 && tip->y >= py - 4 && tip->y <= py + 32;
}

TEST(ToolTips, RestingDraggingAndTheWheelShowOneBesideThePointer) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 500, 400);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(480, 320, 5)));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    const Win p = s.Palette();
    const Win main = s.Main();

    // Resting on the first cell.
    const int cx = p.x + pal::CellX(0), cy = p.y + pal::kCellY;
    x.Move(cx - 1, cy);
    x.Move(cx, cy);
    EXPECT_TRUE(x.WaitUntil([&] { return Beside(ToolTip(x), cx, cy); }))
        << x.WindowList() << " " << x.Screenshot("resting on a cell");
    x.Move(p.x + pal::kBackgroundX, p.y + pal::kBackgroundY);
    EXPECT_TRUE(x.WaitUntil([&] { return !ToolTip(x); }))
        << x.WindowList() << " " << x.Screenshot("tooltip gone");

    // Dragging the size slider (the lower one, 12..136 × 93..105) to its right end.
    const int sy = p.y + 99;
    x.Move(p.x + 40, sy);
    x.Down();
    x.Move(p.x + 130, sy);
    EXPECT_TRUE(x.WaitUntil([&] { return Beside(ToolTip(x), p.x + 130, sy); }))
        << x.WindowList() << " " << x.Screenshot("dragging the size slider");
    x.Up();
    EXPECT_TRUE(x.WaitUntil([&] { return !ToolTip(x); }))
        << x.WindowList() << " " << x.Screenshot("released");

    // The wheel over the picture.
    x.Wheel(main.x + 200, main.y + 150, true);
    EXPECT_TRUE(x.WaitUntil([&] { return Beside(ToolTip(x), main.x + 200, main.y + 150); }))
        << x.WindowList() << " " << x.Screenshot("the wheel");
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
