// The about box from the menu (modal, centred on the main window, its link's colours under
// the pointer, OK), then the end of the program: plm.cfg holds where the windows stood.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

using e2e::Win;
namespace pal = e2e::pal;

// Text in one colour on white, antialiased: every other pixel lies between white and that
// colour, and the underline shows the colour itself.
bool LinkIn(const plm::Surface& s, uint32_t colour) {
    bool pure = false;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t v = s.Pixel(x, y);
            if (v == 0xFFFFFF) continue;
            pure = pure || v == colour;
            const int r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
            const bool between = colour == 0x0000FF ? r == g && b == 255 : g == b && r == 255;
            if (!between) return false;
        }
    }
    return pure;
}

// plm.cfg's values by "section/key".
std::map<std::string, std::string> ReadIni(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            out[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return out;
}

// The about box found by its caption, in each language.
class AboutAndExit : public e2e::InLanguage {};

TEST_P(AboutAndExit, AboutBoxThenThePlacesWritten) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(40, 30, 600, 400, 620, 560);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(480, 320, 9)));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    const Win main = s.Main();
    const Win p = s.palette;
    ASSERT_EQ(main.x, 40);
    ASSERT_EQ(main.y, 30);

    // Centred on the main window.
    x.ContextMenuItem(main, 'a', 240, 160);
    const Win about = x.WaitWindow(t.about);
    EXPECT_EQ(about.x, 40 + (480 - 496) / 2);
    EXPECT_EQ(about.y, 30 + (320 - 250) / 2);
    EXPECT_EQ(about.w, 496);
    EXPECT_EQ(about.h, 250);

    // Modal: a click on a palette cell while it is up selects nothing (checked below).
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);

    // The link: blue, red under the pointer, blue again when it leaves.
    auto link = [&] { return x.Grab(about.x + 288, about.y + 152, 192, 12); };
    const struct {
        int px, py;
        uint32_t colour;
        const char* step;
    } hovers[] = {{100, 100, 0x0000FF, "link blue"}, {300, 158, 0xFF0000, "link red under the pointer"},
                  {100, 100, 0x0000FF, "link blue again"}};
    for (const auto& h : hovers) {
        x.Move(about.x + h.px, about.y + h.py);
        EXPECT_TRUE(x.WaitUntil([&] { return LinkIn(link(), h.colour); })) << h.step << "; " << x.Screenshot(h.step);
    }

    // OK closes it.
    x.Click(about.x + 416 + 32, about.y + 208 + 12);
    x.WaitGone(t.about);
    // Input is taken in order: once the next-page arrow lights under the pointer, the earlier
    // click on cell 0 has been dealt with, and it must have selected nothing.
    const plm::Surface skin = plm::ReadBitmapFile(folder.Path("dat/plm.dat"));
    const plm::Surface page = plm::ReadBitmapFile(folder.Path("dat/a0.dat"));
    plm::Surface arrowLit(16, 20), cellNormal(42, 40);
    plm::CopyRect(arrowLit, 0, 0, skin, {342, 150, 358, 170});
    plm::CopyRect(cellNormal, 0, 0, page, {0, 0, 42, 40});
    x.Move(p.x + pal::kNextX, p.y + pal::kNextY);
    x.WaitShows(p.x + 342, p.y + 30, arrowLit, "next-page arrow lit");
    x.WaitShows(p.x + 42, p.y + 17, cellNormal, "cell 0 not selected by the click under the box");

    // Move the main window as a window manager would and drag the palette by its background;
    // at the end plm.cfg holds where they stood and the picture's size.
    x.MoveWindow(main, 70, 50);
    EXPECT_TRUE(x.WaitUntil([&] { return s.Main().x == 70 && s.Main().y == 50; }));
    x.Move(p.x + pal::kBackgroundX, p.y + pal::kBackgroundY);
    x.Down();
    for (int i = 1; i <= 10; ++i) x.Move(p.x + pal::kBackgroundX + 3 * i, p.y + pal::kBackgroundY + 2 * i);
    x.Up();
    EXPECT_TRUE(x.WaitUntil([&] { return s.Palette().x == p.x + 30 && s.Palette().y == p.y + 20; }))
        << "palette at " << s.Palette().x << "," << s.Palette().y;
    const Win m = s.Main(), q = s.Palette();
    EXPECT_EQ(s.Exit(), 0);

    const auto cfg = ReadIni(folder.ReadFile("plm.cfg"));
    const std::pair<const char*, int> expected[] = {
        {"MainWindow/X", 70},  {"MainWindow/Y", 50},  {"MainWindow/W", 480},
        {"MainWindow/H", 320}, {"ToolBox/X", 650},    {"ToolBox/Y", 580},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(cfg.count(key) ? cfg.at(key) : "(none)", std::to_string(value)) << key;
    }
    EXPECT_EQ(cfg.size(), 6u) << folder.ReadFile("plm.cfg");
    // And that is where the windows really were.
    EXPECT_EQ(std::to_string(m.x) + "," + std::to_string(m.y) + " " + std::to_string(q.x) + "," + std::to_string(q.y),
              "70,50 650,580");
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutAndExit, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

}  // namespace
