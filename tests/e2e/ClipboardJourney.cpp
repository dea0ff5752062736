// The clipboard between the program and another one (xclip), through the X server: a PNG put
// there by xclip is pasted with Ctrl+V after the save question, reduced by the size rule, and
// the picture with a stroke copied with Ctrl+C is read back by xclip, pixels exact. A text on
// the clipboard pastes nothing. The PNG files are made and read by ImageMagick. Natively on
// Wayland, under weston (its X11 back end on Xvfb gives it a keyboard and a screen to read),
// wl-paste reads the picture copied with Ctrl+C, and a PNG from wl-copy is pasted with Ctrl+V.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

using e2e::Win;
namespace pal = e2e::pal;

// Runs a shell command on the test's display; its exit status.
int Shell(const e2e::XServer& x, const std::string& command) {
    return std::system(("export DISPLAY=" + x.DisplayName() + "; " + command).c_str());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The picture as 8-bit RGB bytes, row by row.
std::string Rgb(const plm::Surface& s) {
    std::string out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t p = s.Pixel(x, y);
            out += {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        }
    return out;
}

plm::Surface FromRgb(const std::string& rgb, int w, int h) {
    plm::Surface s(w, h);
    if (rgb.size() != static_cast<std::size_t>(w) * h * 3) return s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * w + x);
            s.SetPixel(x, y, (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
        }
    return s;
}

// The picture as a PNG file in the folder, written by ImageMagick.
bool WritePng(const e2e::XServer& x, const e2e::ProgramFolder& folder, const std::string& name,
              const plm::Surface& s) {
    const std::string rgb = folder.Path(name + ".rgb");
    folder.WriteFile(name + ".rgb", Rgb(s));
    return Shell(x, "convert -size " + std::to_string(s.Width()) + "x" +
                        std::to_string(s.Height()) + " -depth 8 rgb:" + rgb + " " +
                        folder.Path(name)) == 0;
}

// A 1500×600 picture as the size rule shows it: 1200×480, target x taking source
// x · 1500 div 1200.
plm::Surface Reduced1500x600(const plm::Surface& big) {
    plm::Surface reduced(1200, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 1200; ++x)
            reduced.SetPixel(x, y, big.Pixel(x * 1500 / 1200, y * 600 / 480));
    return reduced;
}

// xclip's background process takes the clipboard a moment after the command returns: waits
// until the clipboard offers the type.
bool Offers(e2e::XServer& x, const std::string& folder, const std::string& type) {
    const std::string targets = folder + "/targets.txt";
    return x.WaitUntil([&] {
        return Shell(x, "xclip -selection clipboard -t TARGETS -o >" + targets + " 2>/dev/null") ==
                   0 &&
               ReadAll(targets).find(type) != std::string::npos;
    });
}

void Ctrl(e2e::XServer& x, const Win& main, const std::string& key) {
    x.SetFocus(main.id);
    ASSERT_TRUE(x.WaitFocus(main));
    x.Key("ctrl+" + key);
}

// The questions, the dialog and the pasted picture's caption read in each language.
class ClipboardTexts : public e2e::InLanguage {};

TEST_P(ClipboardTexts, PasteFromAndCopyToAnotherProgram) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 1240, 600);
    const plm::Surface picture = e2e::TestPicture(200, 150, 5);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    const std::string title = "ぽるめら - " + folder.Path("pic.bmp");
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, title);

    // A text on the clipboard: Ctrl+V changes nothing.
    ASSERT_EQ(Shell(x, "printf 'テキスト' | xclip -selection clipboard"), 0);
    ASSERT_TRUE(Offers(x, folder.Dir(), "UTF8_STRING"));
    Ctrl(x, s.main, "v");
    EXPECT_TRUE(x.WaitAnswered(s.main));
    EXPECT_TRUE(x.Find(title).has_value()) << x.WindowList();
    x.WaitShows(s.main.x, s.main.y, picture, "text pasted");

    // A stroke, then a 1500×600 PNG from xclip: the question first (No), then the picture
    // reduced to 1200×480, target x taking source x · 1500 div 1200.
    x.Click(s.palette.x + pal::CellX(0), s.palette.y + pal::kCellY);
    x.Click(s.main.x + 100, s.main.y + 75);
    EXPECT_TRUE(x.WaitUntil([&] { return !(x.Grab(s.main.x, s.main.y, 200, 150) == picture); }));
    const plm::Surface big = e2e::TestPicture(1500, 600, 9);
    ASSERT_TRUE(WritePng(x, folder, "big.png", big));
    ASSERT_EQ(Shell(x, "xclip -selection clipboard -t image/png -i " + folder.Path("big.png")), 0);
    ASSERT_TRUE(Offers(x, folder.Dir(), "image/png"));
    Ctrl(x, s.main, "v");
    const Win question = x.WaitWindow(t.confirm);
    x.SetFocus(question.id);
    ASSERT_TRUE(x.WaitFocus(question));
    x.Key("n");
    const Win pasted = x.WaitWindow(std::string("ぽるめら - ") + t.clipboard);
    const plm::Surface reduced = Reduced1500x600(big);
    x.WaitShows(pasted.x, pasted.y, reduced, "pasted picture");

    // A stroke on it, Ctrl+C: xclip offers it as PNG, and reads the pixels on the screen.
    x.Click(pasted.x + 300, pasted.y + 200);
    EXPECT_TRUE(x.WaitUntil([&] { return !(x.Grab(pasted.x, pasted.y, 1200, 480) == reduced); }));
    EXPECT_TRUE(x.WaitAnswered(pasted));
    const plm::Surface stroked = x.Grab(pasted.x, pasted.y, 1200, 480);
    Ctrl(x, pasted, "c");
    EXPECT_TRUE(x.WaitAnswered(pasted));
    EXPECT_TRUE(Offers(x, folder.Dir(), "image/png")) << folder.ReadFile("targets.txt");
    ASSERT_EQ(Shell(x, "xclip -selection clipboard -t image/png -o >" + folder.Path("copy.png")),
              0);
    ASSERT_EQ(
        Shell(x, "convert " + folder.Path("copy.png") + " -depth 8 rgb:" + folder.Path("copy.rgb")),
        0);
    EXPECT_TRUE(e2e::SamePixels(stroked, FromRgb(folder.ReadFile("copy.rgb"), 1200, 480)));

    // The pasted picture is named by no file: the exit's save question asks for a name.
    x.ContextMenuItem(pasted, 'x');
    const Win ask = x.WaitWindow(t.confirm);
    x.SetFocus(ask.id);
    ASSERT_TRUE(x.WaitFocus(ask));
    x.Key("y");
    const Win dialog = x.WaitWindow(t.saveTitle);
    x.SetFocus(dialog.id);
    ASSERT_TRUE(x.WaitFocus(dialog));
    x.Key("Escape");
    EXPECT_TRUE(x.WaitGone(t.saveTitle));
    EXPECT_TRUE(s.app.Running());
    EXPECT_EQ(folder.ReadFile("pic.bmp"), e2e::EncodeBmp24(picture));
    EXPECT_EQ(s.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ClipboardTexts, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

// Where the picture's top left stands on the screen though another window (the palette, which
// stays on top) may cover a part of it: found by one of nine 32-pixel strips spread over the
// picture, further apart than the palette is wide or high, so some are always uncovered. The
// test picture has a different colour at every pixel: a strip stands in one place only.
std::optional<std::pair<int, int>> FindOnScreen(const plm::Surface& screen,
                                                const plm::Surface& picture) {
    for (int sy : {0, picture.Height() / 2, picture.Height() - 1})
        for (int sx : {0, (picture.Width() - 32) / 2, picture.Width() - 32})
            for (int y = sy; y < screen.Height(); ++y)
                for (int x = sx; x + 32 <= screen.Width(); ++x) {
                    bool all = true;
                    for (int i = 0; all && i < 32; ++i)
                        all = screen.Pixel(x + i, y) == picture.Pixel(sx + i, sy);
                    if (all) return std::pair{x - sx, y - sy};
                }
    return std::nullopt;
}

// The picture now shows at `at` wherever `before` showed `old` there. The rest was covered
// then (the palette; weston's pointer, which blends its edge with what is under it) and is not
// looked at, nor is what stands past the screen's edge. The number of differing pixels.
long Differences(const plm::Surface& screen, const plm::Surface& before, const plm::Surface& old,
                 const plm::Surface& now, std::pair<int, int> at) {
    long differ = 0;
    for (int y = 0; y < now.Height(); ++y)
        for (int x = 0; x < now.Width(); ++x) {
            const int sx = at.first + x, sy = at.second + y;
            if (sx >= screen.Width() || sy >= screen.Height()) continue;
            if (before.Pixel(sx, sy) != old.Pixel(x, y)) continue;
            differ += screen.Pixel(sx, sy) != now.Pixel(x, y);
        }
    return differ;
}

// A process of the journey's, ended with it.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(Clipboard, NativeWaylandCopyReadByWlPaste) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    // weston places a new window at random and leaves it there as it grows: a picture on
    // screen as large as the pasted one shows most of that one too.
    const plm::Surface picture = e2e::TestPicture(1200, 480, 5);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    const std::string runtime = folder.Path("run");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const std::vector<std::string> wayland = {"XDG_RUNTIME_DIR=" + runtime,
                                              "WAYLAND_DISPLAY=plm-wl"};
    // A weston.ini of the journey's own, not the user's: no panel, whose launcher would start
    // a terminal that takes the keyboard when clicked.
    folder.WriteFile("weston.ini", "[shell]\npanel-position=none\n");
    Child weston{e2e::Spawn(
        {"weston", "--config=" + folder.Path("weston.ini"), "--backend=x11-backend.so",
         "--use-pixman", "--socket=plm-wl", "--idle-time=0", "--width=1280", "--height=800"},
        {"DISPLAY=" + x.DisplayName(), "XDG_RUNTIME_DIR=" + runtime}, {"WAYLAND_DISPLAY"},
        folder.Path("weston.log"))};
    struct stat st {};
    ASSERT_TRUE(x.WaitUntil([&] { return ::stat((runtime + "/plm-wl").c_str(), &st) == 0; }))
        << folder.ReadFile("weston.log");
    std::vector<std::string> env = wayland;
    env.push_back("QT_QPA_PLATFORM=wayland");
    env.push_back("WAYLAND_DEBUG=client");  // the protocol traced: what the program was handed
    Child app{e2e::Spawn({folder.Executable(), folder.Path("pic.bmp")}, env, {"DISPLAY"},
                         folder.Path("app.log"))};
    // What weston shows of the program, read from its window on Xvfb.
    std::optional<std::pair<int, int>> at;
    ASSERT_TRUE(x.WaitUntil([&] {
        return (at = FindOnScreen(x.Grab(0, 0, 1280, 800), picture)).has_value();
    })) << x.Screenshot("wayland-start")
        << folder.ReadFile("app.log");
    const std::string shell =
        "export XDG_RUNTIME_DIR=" + runtime + " WAYLAND_DISPLAY=plm-wl; unset DISPLAY; ";
    const plm::Surface before = x.Grab(0, 0, 1280, 800);
    // Keys go to the program's window that has the keyboard (weston gives it to the window on
    // top, and back when wl-copy's and wl-paste's own surfaces go): the program has it, and
    // was handed the selection as it gained it, once its trace shows a keyboard enter after
    // the last leave, followed by the selection offering only `type` (empty: any selection).
    const auto focused = [&](const std::string& type) {
        std::istringstream log(folder.ReadFile("app.log"));
        bool keyboard = false, handed = false, offered = false, others = false;
        for (std::string line; std::getline(log, line);) {
            if (line.find(" -> ") != std::string::npos) continue;  // a request, not an event
            if (line.find("wl_keyboard@") != std::string::npos) {
                if (line.find(".enter(") != std::string::npos) keyboard = true, handed = false;
                if (line.find(".leave(") != std::string::npos) keyboard = false;
            } else if (line.find("wl_data_device@") != std::string::npos &&
                       line.find(".data_offer(") != std::string::npos) {
                offered = others = false;
            } else if (line.find("wl_data_offer@") != std::string::npos &&
                       line.find(".offer(") != std::string::npos) {
                (line.find(".offer(\"" + type + "\")") != std::string::npos ? offered : others) =
                    true;
            } else if (line.find("wl_data_device@") != std::string::npos &&
                       line.find(".selection(") != std::string::npos) {
                handed = true;
                if (line.find("(nil)") != std::string::npos) offered = others = false;
            }
        }
        return keyboard && handed && (type.empty() || (offered && !others));
    };

    // Ctrl+C: wl-paste reads the picture on screen as PNG.
    ASSERT_TRUE(x.WaitUntil([&] { return focused(""); }));
    x.Key("ctrl+c");
    const std::string types = folder.Path("types.txt");
    EXPECT_TRUE(x.WaitUntil([&] {
        return Shell(x, shell + "timeout 5 wl-paste -l >" + types + " 2>/dev/null") == 0 &&
               ReadAll(types).find("image/png") != std::string::npos;
    })) << ReadAll(types);
    ASSERT_EQ(Shell(x, shell + "timeout 5 wl-paste -t image/png >" + folder.Path("copy.png")), 0);
    ASSERT_EQ(
        Shell(x, "convert " + folder.Path("copy.png") + " -depth 8 rgb:" + folder.Path("copy.rgb")),
        0);
    EXPECT_TRUE(e2e::SamePixels(picture, FromRgb(folder.ReadFile("copy.rgb"), 1200, 480)));

    // The other way: a 1500×600 PNG from wl-copy. wl-copy takes the keyboard for a moment to
    // set the selection, so the program gains it back after the selection changed (a click on
    // the picture): weston hands the new selection to the window as it gains the keyboard, and
    // the keys follow. No stroke was made: no question; the picture is reduced by the size rule.
    const plm::Surface big = e2e::TestPicture(1500, 600, 9);
    ASSERT_TRUE(WritePng(x, folder, "big.png", big));
    ASSERT_EQ(Shell(x, shell + "wl-copy -t image/png <" + folder.Path("big.png")), 0);
    EXPECT_TRUE(x.WaitUntil([&] {
        return Shell(x, shell + "timeout 5 wl-paste -l >" + types + " 2>/dev/null") == 0 &&
               ReadAll(types) == "image/png\n";  // wl-copy's alone, not the program's
    })) << ReadAll(types);
    ASSERT_TRUE(x.WaitUntil([&] { return focused("image/png"); }));
    x.Key("ctrl+v");
    const plm::Surface reduced = Reduced1500x600(big);
    long differ = -1;
    EXPECT_TRUE(x.WaitUntil([&] {
        return (differ = Differences(x.Grab(0, 0, 1280, 800), before, picture, reduced, *at)) == 0;
    })) << differ
        << " pixels differ; " << x.Screenshot("wayland-paste") << folder.ReadFile("app.log");
}

}  // namespace
