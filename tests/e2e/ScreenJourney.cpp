// What the screen shows around the picture: the first preview after a tool is picked stays
// through the repaint that activating the main window asks for; the preview goes as soon as
// the pointer leaves the picture; at start no window stands unpainted or black, and after a
// start-up error the splash stands above the main window; under a window manager, minimising
// the main window takes the palette with it and restoring brings it back.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2eCanvas.h"

// Xlib last: its macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using e2e::Win;
namespace pal = e2e::pal;

const std::string kTitle = "ぽるめら - ";

// The part r of s.
plm::Surface Part(const plm::Surface& s, const plm::Rect& r) {
    plm::Surface out(r.Width(), r.Height());
    plm::CopyRect(out, 0, 0, s, r);
    return out;
}

// Waits until the palette shows cell `cell` of page bitmap a0 selected: the pick was taken.
void WaitPicked(e2e::XServer& x, const e2e::ProgramFolder& folder, const Win& palette, int cell) {
    const plm::Surface page = plm::ReadBitmapFile(folder.Path("dat/a0.dat"));
    x.WaitShows(palette.x + 42 + 48 * cell, palette.y + 17,
                Part(page, {42 * cell, 40, 42 * cell + 42, 80}), "cell picked");
}

// ---------------------------------------------------------------------------- preview

struct FirstMoveCase {
    const char* name;
    int w, h;  // the picture; on the 800x600 screen one of 1000x700 has scroll bars
};

// The main window inactive, a tool picked, then one single move over the picture: the move
// activates the window, and the repaint the activation brings keeps the preview.
TEST(Screen, FirstMoveOverThePictureShowsThePreview) {
    const FirstMoveCase cases[] = {{"scroll bars", 1000, 700}, {"no scroll bars", 400, 300}};
    e2e::XServer x(800, 600);
    for (const FirstMoveCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        e2e::ProgramFolder folder;
        folder.WritePlacement(0, 0, 480, 320, 420, 470);
        const plm::Surface picture = e2e::TestPicture(fc.w, fc.h, 21);
        folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
        e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + folder.Path("pic.bmp"));
        const e2e::Sheets sheets(folder);
        e2e::Canvas c(x, s, sheets, picture);

        x.Click(s.palette.x + pal::CellX(0), s.palette.y + pal::kCellY);
        c.primary = 0;
        WaitPicked(x, folder, s.palette, 0);
        x.SetFocus(0);
        ASSERT_TRUE(x.WaitUntil([&] { return x.Focus() == 0; }));

        // The stamp's square (51,21)-(249,219) and some picture around it.
        const plm::Rect r{0, 0, 300, 260};
        const plm::Surface expected = Part(c.WithPreview(c.model, 150, 120), r);
        x.Move(s.main.x + 150, s.main.y + 120);
        EXPECT_TRUE(x.WaitFocus(s.main));
        EXPECT_TRUE(x.WaitShows(s.main.x, s.main.y, expected, "first preview"));
        // Whatever the activation repainted has been painted by now.
        ASSERT_TRUE(x.WaitStill(s.main, 300));
        EXPECT_TRUE(e2e::SamePixels(expected, x.Grab(s.main.x, s.main.y, r.Width(), r.Height())))
            << "the first preview went again; " << x.Screenshot("first preview settled");
        EXPECT_EQ(s.Exit(), 0);
    }
}

// The picture in a window made smaller than it, so scroll bars show; the preview is taken away
// as soon as the pointer leaves the picture, wherever it goes.
TEST(Screen, LeavingThePictureTakesThePreviewAway) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    const plm::Surface picture = e2e::TestPicture(600, 400, 8);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + folder.Path("pic.bmp"));
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, picture);
    x.ResizeWindow(s.main, 400, 300);
    ASSERT_TRUE(x.WaitUntil([&] {
        const Win m = s.Main();
        return m.w == 400 && m.h == 300;
    })) << x.Screenshot("made smaller");
    s.main = s.Main();
    ASSERT_TRUE(x.WaitStill(s.main));

    x.Click(s.palette.x + pal::CellX(0), s.palette.y + pal::kCellY);
    c.primary = 0;
    WaitPicked(x, folder, s.palette, 0);

    struct Away {
        const char* where;
        int x, y;  // root coordinates
    };
    const Win& m = s.main;
    const Away aways[] = {
        {"onto the palette", s.palette.x + pal::kBackgroundX, s.palette.y + pal::kBackgroundY},
        {"onto the vertical scroll bar", m.x + m.w - 4, m.y + 100},
        {"onto the horizontal scroll bar", m.x + 100, m.y + m.h - 4},
        {"outside the window", m.x + m.w + 150, m.y + 100},
    };
    const plm::Rect r{0, 0, 260, 230};  // inside the scroll bars; holds the whole stamp
    for (const Away& a : aways) {
        SCOPED_TRACE(a.where);
        ASSERT_TRUE(c.PreviewAt(120, 110, std::string("preview before going ") + a.where, r));
        x.Move(a.x, a.y);
        EXPECT_TRUE(x.WaitShows(m.x, m.y, Part(picture, r), std::string("preview gone ") + a.where));
    }
    EXPECT_EQ(s.Exit(), 0);
}

// ---------------------------------------------------------------------------- start-up

constexpr uint32_t kRootColour = 0x00C000;  // shows through wherever a window is unpainted

void PaintRoot(e2e::XServer& x, uint32_t colour) {
    ::Display* dpy = x.Dpy();
    XSetWindowBackground(dpy, DefaultRootWindow(dpy), colour);
    XClearWindow(dpy, DefaultRootWindow(dpy));
    x.Sync();
}

bool SameWindows(const std::vector<Win>& a, const std::vector<Win>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w ||
            a[i].h != b[i].h || a[i].name != b[i].name)
            return false;
    }
    return true;
}

std::string SaveFrame(const plm::Surface& s, const std::string& step) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::path(e2e::BuildDir()) / "e2e-shots" /
                                      (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    const std::string file = (dir / (step + ".png")).string();
    QImage(reinterpret_cast<const uchar*>(s.Row(0)), s.Width(), s.Height(), s.Width() * 4,
           QImage::Format_RGB32)
        .save(QString::fromStdString(file));
    return file;
}

// What is wrong with one frame, or empty. Every pixel belongs to the topmost window over it;
// none may show the root's colour (mapped, not yet painted), and none but the main window's
// drawing area (black until a picture is opened) may hold a black 8x8 block: the skin, the
// splash and the button face have no black pixel, so a black block is a face painted without
// its bitmaps.
std::string JudgeFrame(const plm::Surface& shot, const std::vector<Win>& windows) {
    const int W = shot.Width(), H = shot.Height();
    std::vector<int> owner(static_cast<std::size_t>(W * H), -1);
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        const Win& w = windows[static_cast<std::size_t>(i)];
        for (int y = std::max(w.y, 0); y < std::min(w.y + w.h, H); ++y)
            for (int x = std::max(w.x, 0); x < std::min(w.x + w.w, W); ++x)
                owner[static_cast<std::size_t>(y * W + x)] = i;
    }
    auto ownerAt = [&](int x, int y) { return owner[static_cast<std::size_t>(y * W + x)]; };
    auto mayBeBlack = [&](int i, int x, int y) {
        const Win& w = windows[static_cast<std::size_t>(i)];
        return w.name.rfind("ぽるめら", 0) == 0 && x - w.x < 480 && y - w.y < 320;
    };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int i = ownerAt(x, y);
            if (i < 0) continue;
            const Win& w = windows[static_cast<std::size_t>(i)];
            if (shot.Pixel(x, y) == kRootColour)
                return "\"" + w.name + "\" unpainted at (" + std::to_string(x - w.x) + "," +
                       std::to_string(y - w.y) + ")";
        }
    }
    // Black 8x8 blocks, each within one window's visible part.
    for (int y = 0; y + 8 <= H; ++y) {
        for (int x = 0; x + 8 <= W; ++x) {
            const int i = ownerAt(x, y);
            if (i < 0 || mayBeBlack(i, x, y)) continue;
            bool black = true;
            for (int dy = 0; dy < 8 && black; ++dy)
                for (int dx = 0; dx < 8 && black; ++dx)
                    black = ownerAt(x + dx, y + dy) == i && shot.Pixel(x + dx, y + dy) == 0;
            if (black) {
                const Win& w = windows[static_cast<std::size_t>(i)];
                return "\"" + w.name + "\" black at (" + std::to_string(x - w.x) + "," +
                       std::to_string(y - w.y) + ")";
            }
        }
    }
    return {};
}

// Frames grabbed as fast as the server gives them from the program's start until it is
// loaded, each judged where the windows stood while it was grabbed.
TEST(Screen, StartShowsNoUnpaintedOrBlackWindow) {
    e2e::XServer x;
    PaintRoot(x, kRootColour);
    e2e::ProgramFolder folder;
    folder.WritePlacement(16, 24, 600, 400, 700, 600);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(200, 150, 7)));
    const std::string mainTitle = kTitle + folder.Path("pic.bmp");
    const plm::Surface skin = plm::ReadBitmapFile(folder.Path("dat/plm.dat"));

    struct Frame {
        std::vector<Win> windows;
        plm::Surface shot;
    };
    std::vector<Frame> frames;  // only those that differ from the one before
    e2e::Program app(x, folder, {folder.Path("pic.bmp")});
    bool loaded = false;
    int after = 0;  // frames taken once loaded
    x.WaitUntil(
        [&] {
            const std::vector<Win> before = x.Windows();
            plm::Surface shot = x.Grab(0, 0, 1280, 800);
            const std::vector<Win> now = x.Windows();
            if (!SameWindows(before, now)) return false;  // moved while grabbed
            if (frames.empty() || frames.back().shot != shot || !SameWindows(frames.back().windows, now))
                frames.push_back({now, std::move(shot)});
            loaded = loaded || (x.Find("ToolBox") && !x.Find("バージョン情報") && x.Find(mainTitle));
            return loaded && ++after > 40;
        },
        e2e::kTimeoutMs);
    ASSERT_TRUE(loaded) << x.Screenshot("not loaded");
    // The palette's face once loaded, the pointer away from it.
    const Win palette = x.Find("ToolBox").value_or(Win{});
    ASSERT_TRUE(x.WaitStill(palette));
    const plm::Surface face = x.Grab(palette.x, palette.y, palette.w, palette.h);
    ASSERT_EQ(Part(face, {0, 0, 12, 12}), Part(skin, {0, 0, 12, 12})) << "the face is not loaded";

    bool sawSplash = false, sawPalette = false;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        int splashAt = -1, mainAt = -1;
        for (int i = 0; i < static_cast<int>(f.windows.size()); ++i) {
            const std::string& n = f.windows[static_cast<std::size_t>(i)].name;
            if (n == "バージョン情報") splashAt = i;
            if (n.rfind("ぽるめら", 0) == 0) mainAt = i;
            sawPalette = sawPalette || n == "ToolBox";
        }
        sawSplash = sawSplash || splashAt >= 0;
        const std::string wrong = JudgeFrame(f.shot, f.windows);
        EXPECT_EQ(wrong, "") << "frame " << k << ": " << SaveFrame(f.shot, "frame " + std::to_string(k));
        if (!wrong.empty()) break;
        if (splashAt >= 0 && mainAt >= 0) {
            EXPECT_GT(splashAt, mainAt) << "the splash behind the main window in frame " << k << ": "
                                        << SaveFrame(f.shot, "frame " + std::to_string(k));
            if (splashAt < mainAt) break;
        }
    }
    std::string seen;
    for (const Frame& f : frames) {
        seen += " [";
        for (const Win& w : f.windows) seen += " \"" + w.name + "\"";
        seen += " ]";
    }
    EXPECT_TRUE(sawSplash && sawPalette) << frames.size() << " frames:" << seen;
    x.ContextMenuItem(x.Find(mainTitle).value_or(Win{}), 'x');
    EXPECT_EQ(app.WaitExit(), 0);
}

// A data file too narrow: the message comes while the splash still stands, and the splash
// stands above the main window, whole; the palette, whose bitmaps did not all load, is not
// shown at all.
TEST(Screen, AfterAStartupErrorTheSplashStandsAboveTheMainWindow) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    // The main window where the splash is, centred on the screen.
    folder.WritePlacement(300, 200, 600, 400, 700, 600);
    plm::Surface narrow(3, 3);
    narrow.Fill(0x808080);
    folder.WriteFile("dat/a2.dat", e2e::EncodeBmp24(narrow));
    e2e::Program app(x, folder);
    const Win box = x.WaitWindow("終了します");
    const std::vector<Win> windows = x.Windows();
    int splashAt = -1, mainAt = -1;
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        const std::string& n = windows[static_cast<std::size_t>(i)].name;
        if (n == "バージョン情報") splashAt = i;
        if (n == kTitle) mainAt = i;
        EXPECT_NE(n, "ToolBox") << x.Screenshot("palette at the error");
    }
    ASSERT_GE(splashAt, 0) << x.Screenshot("no splash");
    ASSERT_GE(mainAt, 0) << x.Screenshot("no main window");
    EXPECT_GT(splashAt, mainAt) << "the splash is behind the main window; " << x.Screenshot("splash behind");
    x.WaitFocus(box);
    x.Key("Return");
    const std::optional<int> status = app.WaitExit();
    ASSERT_TRUE(status.has_value()) << x.Screenshot("after OK");
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
}

// ---------------------------------------------------------------------------- window manager

// openbox on the test's display, for as long as it lives. A window manager puts each window
// into a frame of its own, so the program's windows are found below the root's children.
class WindowManager {
public:
    WindowManager(e2e::XServer& x, const e2e::ProgramFolder& folder) : x_(x) {
        // Its own home: no one's configuration but the installed default.
        const std::string home = folder.Path("wm-home");
        pid_ = e2e::Spawn({"openbox", "--sm-disable"},
                          {"DISPLAY=" + x.DisplayName(), "HOME=" + home,
                           "XDG_CONFIG_HOME=" + home + "/.config"},
                          {}, folder.Path("openbox.log"));
        ::Display* dpy = x.Dpy();
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        running_ = x.WaitUntil([&] { return Property(DefaultRootWindow(dpy), check).size() == 1; });
    }
    ~WindowManager() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Running() const { return running_; }

    // The 32-bit items of a window's property, none if it has none.
    std::vector<long> Property(unsigned long w, Atom name) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(x_.Dpy(), w, name, 0, 64, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (format == 32) {
                const long* items = reinterpret_cast<const long*>(data);
                out.assign(items, items + count);
            }
            XFree(data);
        }
        return out;
    }

    // The client window with this title (_NET_WM_NAME) anywhere in the tree, 0 if none.
    unsigned long Client(const std::string& title) const { return Search(DefaultRootWindow(x_.Dpy()), title); }

    struct State {
        bool viewable = false;  // mapped, and so are its frame and the root
        bool hidden = false;    // _NET_WM_STATE_HIDDEN: minimised, as the window manager says
        int x = 0, y = 0;       // client area in root coordinates
    };
    State StateOf(unsigned long w) const {
        ::Display* dpy = x_.Dpy();
        State s;
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(dpy, w, &a)) return s;
        s.viewable = a.map_state == IsViewable;
        Window child = 0;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &s.x, &s.y, &child);
        const Atom hidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        for (long atom : Property(w, XInternAtom(dpy, "_NET_WM_STATE", False)))
            s.hidden = s.hidden || static_cast<Atom>(atom) == hidden;
        return s;
    }

    // Asks the window manager, as a taskbar would.
    void Minimise(unsigned long w) { Xdotool({"windowminimize", std::to_string(w)}); }
    void Activate(unsigned long w) { Xdotool({"windowactivate", std::to_string(w)}); }
    // What the frame's close box sends.
    void Close(unsigned long w) {
        ::Display* dpy = x_.Dpy();
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &e);
        x_.Sync();
    }

private:
    unsigned long Search(unsigned long w, const std::string& title) const {
        ::Display* dpy = x_.Dpy();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            const bool same = std::string(reinterpret_cast<char*>(data), count) == title;
            XFree(data);
            if (same) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
        unsigned long found = 0;
        for (unsigned i = 0; i < n && !found; ++i) found = Search(children[i], title);
        if (children) XFree(children);
        return found;
    }
    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const pid_t pid = e2e::Spawn(args, {"DISPLAY=" + x_.DisplayName()}, {}, "/dev/null");
        waitpid(pid, nullptr, 0);
        x_.Sync();
    }

    e2e::XServer& x_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// Minimised through the window manager, the main window takes the palette with it (unmapped,
// so it stands nowhere on the screen); activated again, both come back, the palette where it
// stood and as it looked.
TEST(Screen, MinimisingTheMainWindowTakesThePaletteAlong) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    WindowManager wm(x, folder);
    ASSERT_TRUE(wm.Running()) << folder.ReadFile("openbox.log");
    folder.WritePlacement(100, 100, 480, 320, 700, 600);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(300, 200, 4)));
    const std::string mainTitle = kTitle + folder.Path("pic.bmp");
    e2e::Program app(x, folder, {folder.Path("pic.bmp")});

    unsigned long mainId = 0, paletteId = 0;
    ASSERT_TRUE(x.WaitUntil([&] {
        mainId = wm.Client(mainTitle);
        paletteId = wm.Client("ToolBox");
        return wm.StateOf(mainId).viewable && wm.StateOf(paletteId).viewable &&
               !wm.StateOf(wm.Client("バージョン情報")).viewable;
    })) << x.Screenshot("not loaded");
    const WindowManager::State placed = wm.StateOf(paletteId);
    Win palette{paletteId, "ToolBox", placed.x, placed.y, 368, 120};
    ASSERT_TRUE(x.WaitStill(palette));
    const plm::Surface face = x.Grab(palette.x, palette.y, palette.w, palette.h);

    wm.Minimise(mainId);
    EXPECT_TRUE(x.WaitUntil([&] {
        const WindowManager::State m = wm.StateOf(mainId);
        return !m.viewable && m.hidden && !wm.StateOf(paletteId).viewable;
    })) << "main " << wm.StateOf(mainId).viewable << wm.StateOf(mainId).hidden << ", palette "
        << wm.StateOf(paletteId).viewable << "; " << x.Screenshot("minimised");

    wm.Activate(mainId);
    EXPECT_TRUE(x.WaitUntil([&] {
        const WindowManager::State m = wm.StateOf(mainId);
        return m.viewable && !m.hidden && wm.StateOf(paletteId).viewable;
    })) << x.Screenshot("restored");
    const WindowManager::State back = wm.StateOf(paletteId);
    EXPECT_EQ(back.x, placed.x);
    EXPECT_EQ(back.y, placed.y);
    EXPECT_TRUE(x.WaitShows(palette.x, palette.y, face, "palette back"));

    wm.Close(mainId);
    EXPECT_EQ(app.WaitExit(), 0);
}

}  // namespace
