// The main window's size as the user sees it for pictures smaller than its usual minimum and
// larger than the screen, and the about box's place beside a main window at the screen's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "picturefiles/Bitmap.h"
#include "platform/IniFile.h"
#include "tests/e2e/E2e.h"

namespace {

using e2e::Win;

// The top-left w×h of a picture.
plm::Surface Corner(const plm::Surface& picture, int w, int h) {
    plm::Surface out(w, h);
    plm::CopyRect(out, 0, 0, picture, {0, 0, w, h});
    return out;
}

struct SizeCase {
    int w, h;        // the picture
    int winX, winY;  // where the window then stands
    int winW, winH;  // its client size
};

// An 800×600 screen without a window manager, so the whole screen is available.
TEST(Window, TakesThePictureSizeInsideTheScreen) {
    const SizeCase cases[] = {
        {10, 10, 16, 24, 10, 10},
        {200, 10, 16, 24, 200, 10},
        // Too large for the screen: as large as the screen, moved onto it; the scroll bars
        // show the rest.
        {1000, 700, 0, 0, 800, 600},
        {790, 500, 10, 24, 790, 500},
    };
    e2e::XServer x(800, 600);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        e2e::ProgramFolder folder;
        folder.WritePlacement(16, 24, 480, 320, 700, 600);
        const plm::Surface picture = e2e::TestPicture(c.w, c.h, 11);
        folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
        e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
        Win main;
        const bool placed = x.WaitUntil([&] {
            main = s.Main();
            return main.x == c.winX && main.y == c.winY && main.w == c.winW && main.h == c.winH;
        });
        EXPECT_TRUE(placed) << "window at " << main.x << "," << main.y << " " << main.w << "x"
                            << main.h << "; " << x.Screenshot("window");
        const int shownW = std::min(c.w, 200), shownH = std::min(c.h, 200);
        x.WaitShows(main.x, main.y, Corner(picture, shownW, shownH), "picture's corner");
        // The exit item, through a point inside even a 10×10 window.
        x.ContextMenuItem(main, 'x', 2, 2);
        EXPECT_EQ(s.app.WaitExit(), 0);
        // The placement file keeps the client size as it was.
        const plm::IniFile cfg = plm::IniFile::Parse(folder.ReadFile("plm.cfg"));
        EXPECT_EQ(cfg.ReadInteger("MainWindow", "W", 0), c.winW);
        EXPECT_EQ(cfg.ReadInteger("MainWindow", "H", 0), c.winH);
    }
}

// A tiny main window in the screen's top left corner: centred on it, the about box would
// stand partly off the screen, so it stands in the corner; shown again after the main window
// moved, it stays where it was.
TEST(AboutBox, InsideTheScreenAndWhereItFirstStood) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(40, 30, 5)));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    ASSERT_TRUE(x.WaitUntil([&] { return s.Main().w == 40; }));

    for (const char* step : {"first", "after the main window moved"}) {
        SCOPED_TRACE(step);
        x.ContextMenuItem(s.Main(), 'a', 5, 5);
        const Win about = x.WaitWindow("バージョン情報");
        EXPECT_EQ(about.x, 0) << x.Screenshot("about");
        EXPECT_EQ(about.y, 0);
        EXPECT_EQ(about.w, 496);
        EXPECT_EQ(about.h, 250);
        x.Click(about.x + 416 + 32, about.y + 208 + 12);  // OK
        x.WaitGone("バージョン情報");
        const Win main = s.Main();
        x.MoveWindow(main, 500, 400);
        EXPECT_TRUE(x.WaitUntil([&] { return s.Main().x == 500; }));
    }
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
