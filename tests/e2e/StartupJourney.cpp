// Start-up as the user meets it: the windows where plm.cfg put them, the picture from the
// command line (or none, or a missing one), the palette's pages with plug-ins installed, the
// messages of a damaged installation with the splash before or behind them, and the splash's
// progress texts, compared with Qt's own label drawing the same texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

using e2e::Win;

const std::string kTitle = "ぽるめら";

plm::Surface Filled(int w, int h, uint32_t colour) {
    plm::Surface s(w, h);
    s.Fill(colour);
    return s;
}

// The page title strip the palette shows at (110,5)-(362,16): rows 80..90 of the page bitmap.
plm::Surface TitleStrip(const plm::Surface& page) {
    plm::Surface strip(252, 11);
    plm::CopyRect(strip, 0, 0, page, {0, 80, 252, 91});
    return strip;
}

struct StartCase {
    const char* name;
    const char* picture;  // written into the folder; nullptr: no argument
    bool writePicture;    // false: the argument names a missing file
};

TEST(Startup, OpensThePictureAndTheWindowsWherePlaced) {
    const StartCase cases[] = {
        {"no picture", nullptr, false},
        {"a picture", "pic.bmp", true},
    };
    e2e::XServer x;
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ProgramFolder folder;
        folder.WritePlacement(16, 24, 600, 400, 700, 600);
        const plm::Surface picture = e2e::TestPicture(200, 150, 7);
        std::vector<std::string> args;
        if (c.picture) args.push_back(folder.Path(c.picture));
        if (c.writePicture) folder.WriteFile(c.picture, e2e::EncodeBmp24(picture));
        e2e::Session s(x, folder, args, kTitle + " - " + (c.picture ? folder.Path(c.picture) : ""));

        const Win main = s.Main();
        EXPECT_EQ(main.x, 16);
        EXPECT_EQ(main.y, 24);
        EXPECT_EQ(s.palette.x, 700);
        EXPECT_EQ(s.palette.y, 600);
        EXPECT_EQ(s.palette.w, 368);
        EXPECT_EQ(s.palette.h, 120);
        if (c.writePicture) {
            // The window takes the picture's size, below the placement's minimum too.
            EXPECT_EQ(main.w, 200);
            EXPECT_EQ(main.h, 150);
            x.WaitShows(main.x, main.y, picture, "picture shown");
        } else {
            // The placed size, and the drawing area black at 480x320 with the button face
            // beside it.
            EXPECT_EQ(main.w, 600);
            EXPECT_EQ(main.h, 400);
            x.WaitShows(main.x, main.y, Filled(480, 320, 0), "black canvas");
            EXPECT_TRUE(x.WaitUntil([&] { return x.Grab(main.x + 480, main.y, 1, 1).Pixel(0, 0) != 0; }))
                << "no button face beside the canvas";
        }
        EXPECT_EQ(s.Exit(), 0);
    }
}

// Two good plug-in sets and a broken one: the palette has four pages, the built-in two and
// then the good sets in name order (ignoring case), and wraps at both ends.
TEST(Startup, PluginSetsBecomePagesInNameOrder) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    struct Set {
        std::string name;
        uint32_t colour;
        bool complete;
    };
    // Byte order would put "Gamma" before "beta"; the broken one sorts in between.
    const Set sets[] = {{"Gamma", 0x3060C0, true}, {"beta", 0xC08020, true}, {"broken", 0x20A040, false}};
    for (const Set& set : sets) {
        std::string plp = "[PLMPLUGIN]\nD0=" + set.name + "_page\n";
        plm::Surface page = Filled(252, 91, set.colour);
        for (int x0 = 0; x0 < 252; x0 += 7) {  // a pattern in the strip, so a shift shows
            for (int y0 = 80; y0 < 91; ++y0) page.SetPixel(x0, y0, 0xFFFFFF);
        }
        folder.WriteFile("plugin/" + set.name + "_page.dat", e2e::EncodeBmp24(page));
        for (int i = 1; i <= 6; ++i) {
            const std::string tool = set.name + "_t" + std::to_string(i);
            plp += "D" + std::to_string(i) + "=" + tool + "\nW" + std::to_string(i) + "=20\nH" +
                   std::to_string(i) + "=20\n";
            if (set.complete || i != 4) {
                folder.WriteFile("plugin/" + tool + ".dat", e2e::EncodeBmp24(Filled(160, 20, set.colour)));
            }
        }
        folder.WriteFile("plugin/" + set.name + ".plp", plp);
    }
    e2e::Session s(x, folder, {}, kTitle + " - ");

    const plm::Surface pages[] = {
        TitleStrip(plm::ReadBitmapFile(folder.Path("dat/a0.dat"))),
        TitleStrip(plm::ReadBitmapFile(folder.Path("dat/b0.dat"))),
        TitleStrip(plm::ReadBitmapFile(folder.Path("plugin/beta_page.dat"))),
        TitleStrip(plm::ReadBitmapFile(folder.Path("plugin/Gamma_page.dat"))),
    };
    const Win p = s.palette;
    auto shows = [&](int page, const std::string& step) {
        x.WaitShows(p.x + 110, p.y + 5, pages[page], step);
    };
    shows(0, "first page");
    // Forward through all four and round to the first; then back across the start.
    const int forward[] = {1, 2, 3, 0};
    for (int page : forward) {
        x.Click(p.x + e2e::pal::kNextX, p.y + e2e::pal::kNextY);
        shows(page, "next to page " + std::to_string(page));
    }
    x.Click(p.x + e2e::pal::kPrevX, p.y + e2e::pal::kPrevY);
    shows(3, "back to the last page");
    EXPECT_EQ(s.Exit(), 0);
}

// A missing picture named on the command line is reported by name, and the caption names no
// picture; a picture named in Shift-JIS bytes opens with its name readable in the caption.
// The journeys that read the program's texts, once in each language.
class StartupTexts : public e2e::InLanguage {};

TEST_P(StartupTexts, MissingPictureIsReportedAndForeignNamesRead) {
    e2e::XServer x;
    {
        e2e::ProgramFolder folder;
        folder.WritePlacement(16, 24, 600, 400, 700, 600);
        // The reference first: its window takes the focus while it stands.
        const plm::Surface says =
            e2e::MessageReference(x, e2e::Fill(t.notFound, folder.Path("gone.bmp")));
        e2e::Program app(x, folder, {folder.Path("gone.bmp")});
        const Win box = x.WaitWindow(t.warning);
        EXPECT_EQ(box.w, says.Width());
        EXPECT_EQ(box.h, says.Height());
        x.WaitShows(box.x, box.y, says, "message");
        x.WaitFocus(box);
        x.Key("Return");
        const Win main = x.WaitWindow(kTitle + " - ");
        x.WaitGone(t.about);
        x.WaitShows(main.x, main.y, Filled(480, 320, 0), "black canvas");
        x.ContextMenuItem(main, 'x');
        EXPECT_EQ(app.WaitExit(), 0);
    }
    {
        e2e::ProgramFolder folder;
        folder.WritePlacement(16, 24, 600, 400, 700, 600);
        const plm::Surface picture = e2e::TestPicture(200, 150, 9);
        folder.WriteFile("\x95\x5C\x8E\x86.bmp", e2e::EncodeBmp24(picture));  // 表紙.bmp
        e2e::Session s(x, folder, {folder.Path("\x95\x5C\x8E\x86.bmp")},
                       kTitle + " - " + folder.Path("表紙.bmp"));
        x.WaitShows(s.Main().x, s.Main().y, picture, "picture of the Shift-JIS name");
        EXPECT_EQ(s.Exit(), 0);
    }
}

struct FailCase {
    const char* name;
    const char* file;          // the data file damaged
    const char* content;       // nullptr: removed; "3x3": a 3x3 bitmap; else these bytes
    const char* mainTitle;     // the main window's caption while the message is up
    bool splashUnderMessage;   // the splash still stands while the message is shown
};

// A damaged installation ends with the message "終了します" and a failure status; for a
// missing file before the picture is opened; the splash closes before the message only when
// a file cannot be read at all.
TEST_P(StartupTexts, DamagedDataEndsWithAMessage) {
    const FailCase cases[] = {
        {"a data file missing", "dat/b3.dat", nullptr, "ぽるめら", true},
        {"a data file too narrow", "dat/a2.dat", "3x3", "ぽるめら - ", true},
        {"a data file not a bitmap", "dat/plm.dat", "no bitmap at all", "ぽるめら - ", false},
    };
    e2e::XServer x;
    // The splash's progress text at the failure: loading the built-in set had begun.
    const plm::Surface loading = e2e::TextReference(x, t.loadingBuiltin, 16);
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ProgramFolder folder;
        folder.WritePlacement(0, 0, 480, 320, 700, 600);
        folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(100, 80, 3)));
        if (!c.content) {
            folder.Remove(c.file);
        } else if (std::string(c.content) == "3x3") {
            folder.WriteFile(c.file, e2e::EncodeBmp24(Filled(3, 3, 0x808080)));
        } else {
            folder.WriteFile(c.file, c.content);
        }
        e2e::Program app(x, folder, {folder.Path("pic.bmp")});
        const Win box = x.WaitWindow(t.ending);
        const std::optional<Win> splashWin = x.Find(t.about);
        const bool splash = splashWin.has_value();
        if (splashWin) x.WaitShows(splashWin->x + 212, splashWin->y + 216, loading, "splash text");
        // Which message it is: the caption shows whether the picture was opened first.
        std::string mainTitle = c.mainTitle;
        if (mainTitle != kTitle) mainTitle += folder.Path("pic.bmp");
        const bool mainShown = x.Find(mainTitle).has_value();
        std::string shot;
        if (splash != c.splashUnderMessage || !mainShown) shot = x.Screenshot("message");
        EXPECT_EQ(splash, c.splashUnderMessage) << shot;
        EXPECT_TRUE(mainShown) << "no main window \"" << mainTitle << "\" " << shot;

        x.WaitFocus(box);
        x.Key("Return");
        const std::optional<int> status = app.WaitExit();
        ASSERT_TRUE(status.has_value()) << "still running after OK; " << x.Screenshot("after-ok");
        EXPECT_NE(*status, 0) << app.Log();
        EXPECT_LT(*status, 128) << "ended by a signal; " << app.Log();
    }
}

// plm.cfg that is no small regular file reads as missing: the program starts at once with the
// default places, without waiting on a FIFO or reading /dev/zero without end, ends normally,
// and leaves the FIFO and the link as they were.
TEST(Startup, PlacementFileThatIsAFifoOrADeviceReadsAsMissing) {
    struct Case {
        const char* title;
        std::function<void(const std::string& path)> make;
        bool fifo;  // what stays at plm.cfg: a FIFO, else a link to /dev/zero
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"a link to /dev/zero",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, false},
    };
    e2e::XServer x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        e2e::ProgramFolder folder;
        const std::string cfg = folder.Path("plm.cfg");
        c.make(cfg);
        e2e::Session s(x, folder, {}, kTitle + " - ");
        const Win main = s.Main();
        EXPECT_EQ(main.x, 0);
        EXPECT_EQ(main.y, 0);
        EXPECT_EQ(main.w, 480);
        EXPECT_EQ(main.h, 320);
        EXPECT_EQ(s.palette.x, 0);
        EXPECT_EQ(s.palette.y, 0);
        // The palette stands over the picture's top left: the menu is asked for beside it.
        x.ContextMenuItem(main, 'x', 420, 200);
        EXPECT_EQ(s.app.WaitExit(), 0) << s.app.Log();
        struct stat st {};
        ASSERT_EQ(::lstat(cfg.c_str(), &st), 0);
        EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

// The splash's progress texts of the plug-in scan, in order: the description's name while
// its set is read, then the end of the scan (shown for the 100 ms before the splash closes).
// The program is held as it opens the description and again as it opens the set's last
// sheet: the splash must show the name then, as a user would see it while the files are
// slow to open. A name written in Shift-JIS (as copied from a Windows archive) reads as
// Japanese.
TEST_P(StartupTexts, SplashShowsThePlugInScan) {
    struct Case {
        const char* title;
        std::string fileName;  // the description's name as bytes on disk
        std::string shown;     // the splash's text while it is read
    };
    const Case cases[] = {
        {"ASCII name", "big.plp", t.loadingPlugin + std::string("big.plp")},
        {"Shift-JIS name", "\x93\xfa\x96\x7b\x8c\xea.plp", t.loadingPlugin + std::string("日本語.plp")},
    };
    e2e::XServer x;
    const plm::Surface done = e2e::TextReference(x, t.pluginsLoaded, 16);
    ASSERT_FALSE(done.Empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const plm::Surface reading = e2e::TextReference(x, c.shown, 16);
        ASSERT_FALSE(reading.Empty());
        e2e::ProgramFolder folder;
        folder.WritePlacement(0, 0, 480, 320, 700, 600);
        std::string plp = "[PLMPLUGIN]\nD0=big_page\n";
        for (int i = 1; i <= 6; ++i)
            plp += "D" + std::to_string(i) + "=big_tool" + std::to_string(i) + "\n";
        folder.WriteFile("plugin/" + c.fileName, plp);
        folder.WriteFile("plugin/big_page.dat", e2e::EncodeBmp24(Filled(252, 91, 0x204080)));
        for (int i = 1; i <= 6; ++i) {
            folder.WriteFile("plugin/big_tool" + std::to_string(i) + ".dat",
                             e2e::EncodeBmp24(e2e::TestPicture(1600, 1600, 4 + i)));
        }
        e2e::OpenHold hold({c.fileName, "big_tool6.dat"});
        e2e::Program app(x, folder, {}, &hold);
        std::string seen;  // r: the name, d: done, in the order they came
        auto note = [&](char now) {
            if (now && (seen.empty() || seen.back() != now)) seen += now;
        };
        // Held before the description is read, then before its last sheet is: the name shows
        // both times (what the program sent before the open is drawn by the server whenever it
        // comes to it; the program stands meanwhile).
        const std::pair<std::string, std::string> holds[] = {{c.fileName, "the description"},
                                                             {"big_tool6.dat", "the last sheet"}};
        std::optional<Win> splash;
        unsigned long lastFrame = 0;
        for (const auto& [file, what] : holds) {
            ASSERT_EQ(hold.WaitHeld(), file)
                << "not held at the open of " << what << "; " << app.Log();
            if (!splash) splash = x.WaitWindow(t.about);
            if (x.WaitShows(splash->x + 212, splash->y + 216, reading, "the name at " + what))
                note('r');
            // The completion shows only for the splash's last moments: from here on the server
            // keeps the splash's last frame, so it is seen however late this test is scheduled.
            if (file == holds[1].first) lastFrame = x.KeepFrames(*splash);
            hold.Release();
        }
        auto shows = [&](const plm::Surface& text) {
            return x.Grab(splash->x + 212, splash->y + 216, text.Width(), text.Height()) == text;
        };
        x.WaitUntil([&] {
            note(shows(reading) ? 'r' : shows(done) ? 'd' : 0);
            return !x.Find(t.about).has_value();
        });
        const plm::Surface last = x.GrabKept(lastFrame, 212, 216, done.Width(), done.Height());
        if (last == done) note('d');
        EXPECT_EQ(seen, "rd");
        const Win main = x.WaitWindow(kTitle + " - ");
        x.ContextMenuItem(main, 'x');
        EXPECT_EQ(app.WaitExit(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StartupTexts, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

}  // namespace
