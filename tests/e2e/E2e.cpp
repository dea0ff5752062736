/*
 * Runs a program under test on a private Xvfb display and watches it from outside, through X
 * requests and screen pixels. The XServer constructor starts the server and opens the one
 * connection that later calls share; Spawn launches that server and the helper programs. Input
 * goes out through XTest followed by a round trip, and the waits are built on WaitUntil, which
 * polls a condition until it holds or time runs out. Windows lists what is on the screen and Grab
 * reads pixels; finding windows, menus, stillness and expected pictures rests on these two.
 * Several waits record a GoogleTest failure with a screenshot when they give up, while WaitUntil
 * and WaitStill just return false, so their callers decide.
 */
#include "tests/e2e/E2e.h"

#include <QImage>

// Xlib after Qt and GoogleTest: its macros would break their headers.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable; Spawn reads it to build the child's
// environment.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Meant for the gaps between polls; waiting for a state goes through WaitUntil.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Windows come and go while we look at them; an error about one that went is not ours.
int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

// Names the screenshot folder; helpers may also run while no test is current, and then get
// "outside".
std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
}

// Works byte by byte, so "after the stroke" becomes "after_the_stroke" and a '/' cannot open a
// subfolder. The cast matters because isalnum is undefined for negative values, which the bytes of
// UTF-8 text can be as plain char.
std::string SafeFileName(std::string s) {
    for (char& c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) c = '_';
    }
    return s;
}

}  // namespace

// Returns as soon as the child is started. The caller owns the pid and has to reap it with
// waitpid, or it stays as a zombie.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& set,
            const std::vector<std::string>& unset, const std::string& logPath, int keepFd) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // An inherited entry is dropped if its name is in either list. Names in `set` go too, so
        // that the child does not see two values for one name. With DISPLAY=:0 inherited and
        // DISPLAY=:5 in `set`, just :5 is left.
        bool drop = false;
        for (const std::string& u : unset) drop = drop || name == u;
        for (const std::string& s : set) drop = drop || name == s.substr(0, s.find('='));
        if (!drop) env.push_back(entry);
    }
    // Added after the filtering, so a name in both lists ends up set.
    env.insert(env.end(), set.begin(), set.end());
    // These arrays point into the strings of env and argvCopy. They are filled once those vectors
    // are complete, as a later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawnp takes non-const char pointers, hence a copy of the caller's strings.
    std::vector<std::string> argvCopy = argv;
    for (std::string& a : argvCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added: stdout has to be the log before stderr is made
    // a duplicate of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    (void)keepFd;  // inherited as it is (not close-on-exec)
    pid_t pid = -1;
    // The p variant looks the program up in PATH when its name has no slash, as with "Xvfb" and
    // "xdotool". The error comes back as the return value, not in errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

namespace {

std::string WindowTitle(::Display* dpy, Window w) {
    // Asked of this display each time: every test has an X server of its own, whose atoms
    // need not have the numbers another one gave them.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    // The length 4096 counts 32-bit units, so up to 16384 bytes of title are read. A window
    // without this property leaves data null, and the older WM_NAME is tried below.
    if (XGetWindowProperty(dpy, w, netName, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return out;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

}  // namespace

namespace {
// A static inside a function exists from its first use on, whatever the order in which other
// files' globals are set up.
std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void SetArguments(std::vector<std::string> args) { Arguments() = std::move(args); }
std::string Argument(const std::string& name, const std::string& fallback) {
    const std::string prefix = "--" + name + "=";
    for (const std::string& a : Arguments()) {
        // True when the argument starts with the prefix; the first match wins. "--seed=5" gives
        // "5" for the name "seed", and "--seed=" gives an empty string, not the fallback.
        if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
    }
    return fallback;
}

// This path and the next are fixed at compile time, so they do not depend on the folder the tests
// are run from.
std::string BuildDir() { return PORUMERA_BUILD_DIR; }
std::string DragSourcePath() { return PORUMERA_DRAG_SOURCE; }

namespace {

// e2e_textref run with these arguments: its window's pixels once they stand still.
plm::Surface GrabReference(XServer& x, const std::vector<std::string>& args) {
    std::vector<std::string> argv{PORUMERA_TEXT_REFERENCE};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid =
        Spawn(argv, {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb"}, {}, "/dev/null");
    plm::Surface out;
    const Win w = x.WaitWindow("e2e text reference");
    // WaitWindow has already recorded a failure if it returns id 0. The surface then stays as
    // constructed, and the helper is still ended below.
    if (w.id && x.WaitStill(w)) out = x.Grab(w.x, w.y, w.w, w.h);
    // The pixels are copied by now, so the helper need not close in good order. Waiting for its
    // window to go matters, since the next reference has the same title and could otherwise find
    // this one.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    x.WaitGone("e2e text reference");
    return out;
}

}  // namespace

plm::Surface TextReference(XServer& x, const std::string& utf8, int pixelSize) {
    return GrabReference(x, {"0", "0", std::to_string(pixelSize), utf8});
}
plm::Surface MessageReference(XServer& x, const std::string& utf8) {
    return GrabReference(x, {"--message", utf8});
}
plm::Surface QuestionReference(XServer& x, const std::string& utf8, const std::string& yes,
                               const std::string& no, const std::string& cancel) {
    return GrabReference(x, {"--question", utf8, yes, no, cancel});
}

std::string TestData(const std::string& relative) {
    return std::string(PORUMERA_SOURCE_DIR) + "/tests/corpus/" + relative;
}

// ---------------------------------------------------------------------------- XServer

XServer::XServer(int width, int height) : width_(width), height_(height) {
    // Xvfb picks a free display itself and tells us which through the pipe: no race with
    // other servers started at the same time. One that does not answer (seen on a loaded
    // machine) is replaced.
    for (int attempt = 0; attempt < 3 && !dpy_; ++attempt) {
        // A server left from the attempt before is ended and reaped first, so at most one is
        // running per object.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                      "-nolisten", "tcp", "-noreset"},
                     {}, {}, "/dev/null", fds[1]);
        // The parent must give up its writing end: if Xvfb dies without answering, read then sees
        // the end of the pipe instead of blocking for good.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        // The pipe ended with no number, so the loop goes on to the next attempt, if one is left.
        if (number.empty()) continue;
        name_ = ":" + number;
        // Tries for about five seconds (250 pauses of 20 ms). If the display still does not open,
        // dpy_ stays null and the outer loop replaces the server.
        for (int i = 0; i < 250 && !dpy_; ++i) {
            dpy_ = XOpenDisplay(name_.c_str());
            if (!dpy_) Pause(20);
        }
    }
    if (!dpy_) throw std::runtime_error("Xvfb did not start or does not answer");
    // The handler holds for the whole process. Xlib's default one would end the test program on
    // the first request about a window that has just closed; with this one such calls report
    // failure and the callers check for it.
    XSetErrorHandler(IgnoreXErrors);
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) throw std::runtime_error("no XTest");
}

XServer::~XServer() {
    // The connection is closed while the server still runs. Done the other way round, Xlib would
    // meet a broken connection, which by default ends the process.
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void XServer::Sync() const { XSync(dpy_, False); }

std::vector<Win> XServer::Windows() const {
    std::vector<Win> out;
    Window root = DefaultRootWindow(dpy_), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, root, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        // A window can vanish between the tree query and this call; it is then skipped, as are
        // unmapped ones.
        if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
        Win w;
        w.id = children[i];
        w.name = WindowTitle(dpy_, w.id);
        // X gives the position of the border's outer corner. With a.x 100 and a border of 1, the
        // client area starts at 101, which is where Grab has to read.
        w.x = a.x + a.border_width;
        w.y = a.y + a.border_width;
        w.w = a.width;
        w.h = a.height;
        out.push_back(w);
    }
    if (children) XFree(children);
    return out;
}

std::optional<Win> XServer::Find(const std::string& title) const {
    std::optional<Win> found;
    for (const Win& w : Windows()) {
        // No early exit: XQueryTree lists windows from bottom to top, so the last match is the one
        // on top.
        if (w.name == title) found = w;  // the topmost of that name
    }
    return found;
}

std::string XServer::WindowList() const {
    std::string out;
    for (const Win& w : Windows()) {
        out += " \"" + w.name + "\"@" + std::to_string(w.x) + "," + std::to_string(w.y);
    }
    return out;
}

bool XServer::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Sync();
        // The condition is tested before the clock, so it is tried at least once even with a
        // timeout of 0. Time is checked just between polls, so a slow condition can overrun the
        // limit.
        if (pred()) return true;
        if (Clock::now() > end) return false;
        Pause(5);
    }
}

Win XServer::WaitWindow(const std::string& title, int timeoutMs) {
    std::optional<Win> w;
    // The assignment inside the condition keeps the window that ended the wait; a second Find
    // could miss one that closed at once.
    if (WaitUntil([&] { return (w = Find(title)).has_value(); }, timeoutMs)) return *w;
    std::string seen;
    for (const Win& v : Windows()) seen += " \"" + v.name + "\"";
    ADD_FAILURE() << "no window \"" << title << "\" appeared; visible:" << seen << "; screen "
                  << Screenshot("no-window");
    // Callers that carry on after the failure can tell by the id of 0.
    return {};
}

bool XServer::WaitGone(const std::string& title, int timeoutMs) {
    if (WaitUntil([&] { return !Find(title).has_value(); }, timeoutMs)) return true;
    ADD_FAILURE() << "window \"" << title << "\" did not go; screen " << Screenshot("not-gone");
    return false;
}

void XServer::Move(int x, int y) {
    XTestFakeMotionEvent(dpy_, 0, x, y, CurrentTime);
    Sync();
}
void XServer::Down(int button) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), True, CurrentTime);
    Sync();
}
void XServer::Up(int button) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}
void XServer::Click(int x, int y, int button) {
    Move(x, y);
    Down(button);
    Up(button);
}
void XServer::Wheel(int x, int y, bool up, int notches) {
    Move(x, y);
    for (int i = 0; i < notches; ++i) {
        // In X the wheel is a pair of buttons, 4 for up and 5 for down, and one press and release
        // makes one notch.
        Down(up ? 4 : 5);
        Up(up ? 4 : 5);
    }
}

void XServer::Key(const std::string& combo) {
    std::vector<KeyCode> codes;
    std::stringstream in(combo);
    std::string part;
    while (std::getline(in, part, '+')) {
        std::string name = part;
        if (name == "ctrl") name = "Control_L";
        if (name == "shift") name = "Shift_L";
        if (name == "alt") name = "Alt_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        // Only the key is looked up, not the shift level: a capital letter usually shares its key
        // with the small one, so ask for it with "shift+".
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
        // Thrown before anything is pressed, so a wrong name leaves no modifier held down.
        if (code == 0) throw std::runtime_error("no key " + part);
        codes.push_back(code);
    }
    for (KeyCode c : codes) XTestFakeKeyEvent(dpy_, c, True, CurrentTime);
    // Released in reverse, as a hand would: "ctrl+shift+z" presses Control_L, Shift_L, z and lets
    // go of z, Shift_L, Control_L.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(dpy_, *it, False, CurrentTime);
    Sync();
}

void XServer::Type(const std::string& utf8) {
    const pid_t pid = Spawn({"xdotool", "type", "--delay", "20", utf8}, {"DISPLAY=" + name_}, {},
                            "/dev/null");
    int status = 0;
    // Waits for xdotool to finish, so a key sent next cannot overtake the text.
    waitpid(pid, &status, 0);
    Sync();
}

void XServer::ContextMenuItem(const Win& main, char mnemonic, int px, int py) {
    std::string why;
    if (!TryContextMenuItem(main, mnemonic, px, py, &why)) ADD_FAILURE() << why;
}

bool XServer::TryContextMenuItem(const Win& main, char mnemonic, int px, int py, std::string* why) {
    const int cx = main.x + px, cy = main.y + py;
    // The menu is a window of its own with its top left at the pointer.
    auto menu = [&]() -> std::optional<Win> {
        for (const Win& w : Windows()) {
            // The main window is ruled out by its id because with px and py both 0 its own corner
            // is at the pointer too.
            if (w.id != main.id && w.x == cx && w.y == cy) return w;
        }
        return std::nullopt;
    };
    // Qt does not always open a menu for a right press right after the last menu closed
    // there, and a menu may close again before it is drawn; a user would click again.
    std::optional<Win> shown;
    for (int tries = 0; tries < 10; ++tries) {
        Click(cx, cy, 3);
        if (!WaitUntil([&] { return (shown = menu()).has_value(); }, 1000)) continue;
        // The menu is mapped a moment before it is drawn and takes the keyboard; a key pressed
        // in between goes to the window below. So the key waits for the menu to be drawn, and
        // is pressed again while the menu stays.
        WaitStill(*shown, 100, 3000);
        // The menu closed again while it was being drawn, so the next try clicks anew.
        if (!menu()) continue;
        for (int keys = 0; keys < 10; ++keys) {
            Key(std::string(1, mnemonic));
            // The menu's closing is taken as the sign that it took the key. What the item brings
            // up is for the caller to wait for.
            if (WaitUntil([&] { return !menu().has_value(); }, 500)) return true;
        }
        // The menu opened but stayed through ten key presses. No further click is tried, and the
        // menu is still open on return.
        if (why) *why = "the menu did not take '" + std::string(1, mnemonic) + "'; screen " + Screenshot("menu-stays");
        return false;
    }
    if (why) {
        *why = "no context menu at " + std::to_string(cx) + "," + std::to_string(cy) + "; windows" +
               WindowList() + "; screen " + Screenshot("no-menu");
    }
    return false;
}

void XServer::MoveWindow(const Win& w, int x, int y) {
    XMoveWindow(dpy_, w.id, x, y);
    Sync();
}

void XServer::ResizeWindow(const Win& w, int width, int height) {
    XResizeWindow(dpy_, w.id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    Sync();
}

void XServer::ExposeArea(int x, int y, int w, int h) {
    XSetWindowAttributes a{};
    a.override_redirect = True;  // no focus, no window manager's say
    a.background_pixel = 0xFF00FF;  // a colour no window shows, so a missed repaint is seen
    const Window cover = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w),
                                       static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(dpy_, cover);
    Sync();
    // Uncovering is what makes the server send Expose events to the windows beneath.
    XUnmapWindow(dpy_, cover);
    XDestroyWindow(dpy_, cover);
    Sync();
}

namespace {

// Part of a drawable (limitW by limitH) as XRGB8888; what lies outside it stays black.
plm::Surface GrabDrawable(::Display* dpy, Drawable d, int limitW, int limitH, int x, int y, int w,
                          int h) {
    plm::Surface out(w, h);
    // XGetImage fails as a whole if the rectangle reaches outside the drawable, so it is cut to
    // fit first. With x = -10, w = 50 and a wide enough drawable, columns 0 to 39 are read.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, limitW), y1 = std::min(y + h, limitH);
    if (x1 <= x0 || y1 <= y0) return out;
    XImage* img = XGetImage(dpy, d, x0, y0, static_cast<unsigned>(x1 - x0),
                            static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!img) return out;
    // True when the image's pixels have the layout of the surface's, so that whole rows can be
    // copied instead of asking for single pixels.
    const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 &&
                        img->green_mask == 0xFF00 && img->blue_mask == 0xFF &&
                        img->byte_order == LSBFirst;
    for (int yy = y0; yy < y1; ++yy) {
        // Moves right by what was cut off on the left: in the example with x = -10, screen column
        // 0 lands in column 10 of the result.
        uint32_t* row = out.Row(yy - y) + (x0 - x);
        if (direct) {
            const char* src = img->data + static_cast<std::ptrdiff_t>(yy - y0) * img->bytes_per_line;
            std::memcpy(row, src, static_cast<std::size_t>(x1 - x0) * 4);
            // The top byte carries no colour and may hold anything; it is cleared because surfaces
            // are compared exactly.
            for (int i = 0; i < x1 - x0; ++i) row[i] &= 0x00FFFFFFu;
        } else {
            for (int xx = x0; xx < x1; ++xx) {
                // XGetPixel puts the value together whatever the image's pixel size and byte
                // order.
                row[xx - x0] = static_cast<uint32_t>(XGetPixel(img, xx - x0, yy - y0)) & 0x00FFFFFFu;
            }
        }
    }
    XDestroyImage(img);
    return out;
}

}  // namespace

plm::Surface XServer::Grab(int x, int y, int w, int h) const {
    return GrabDrawable(dpy_, DefaultRootWindow(dpy_), width_, height_, x, y, w, h);
}

unsigned long XServer::KeepFrames(const Win& w) {
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(dpy_, &event, &error)) {
        ADD_FAILURE() << "the X server has no Composite extension";
        return 0;
    }
    // Automatic: the server itself still puts the window on the screen.
    XCompositeRedirectWindow(dpy_, w.id, CompositeRedirectAutomatic);
    // The name belongs to the pixmap the window has now. The server gives the window a new one
    // when it is resized or mapped again, so later frames would not be in this one. The caller
    // hands it to GrabKept, which frees it.
    const Pixmap kept = XCompositeNameWindowPixmap(dpy_, w.id);
    Sync();
    return kept;
}

plm::Surface XServer::GrabKept(unsigned long pixmap, int x, int y, int w, int h) {
    Window root = 0;
    int px = 0, py = 0;
    unsigned pw = 0, ph = 0, border = 0, depth = 0;
    plm::Surface out(w, h);
    // The size is asked of the pixmap, as the window may be gone. With an id of 0, or if the query
    // fails, the result is the blank surface of the size asked for.
    if (pixmap && XGetGeometry(dpy_, pixmap, &root, &px, &py, &pw, &ph, &border, &depth)) {
        out = GrabDrawable(dpy_, pixmap, static_cast<int>(pw), static_cast<int>(ph), x, y, w, h);
    }
    // Freed whether or not it could be read, so an id from KeepFrames is good for one call.
    if (pixmap) XFreePixmap(dpy_, pixmap);
    Sync();
    return out;
}

bool XServer::WaitShows(int x, int y, const plm::Surface& expected, const std::string& step,
                        int timeoutMs) {
    auto grab = [&] { return Grab(x, y, expected.Width(), expected.Height()); };
    if (WaitUntil([&] { return grab() == expected; }, timeoutMs)) return true;
    // Grabs again after the wait, so the report describes the screen as it stood at the end.
    ExpectSame(expected, grab(), *this, step);
    return false;
}

bool XServer::WaitStill(const Win& w, int stillMs, int timeoutMs) {
    // The rectangle is the one in w and is not followed if the window moves. Whatever else is
    // drawn over it counts as a change too.
    plm::Surface last = Grab(w.x, w.y, w.w, w.h);
    auto since = Clock::now();
    return WaitUntil(
        [&] {
            plm::Surface now = Grab(w.x, w.y, w.w, w.h);
            if (now != last) {
                last = std::move(now);
                // Any change starts the count again: with stillMs 150, a change seen at 100 ms
                // puts success at 250 ms or later.
                since = Clock::now();
            }
            return Clock::now() - since >= std::chrono::milliseconds(stillMs);
        },
        timeoutMs);
}

bool XServer::WaitAnswered(const Win& w, int timeoutMs, const std::function<bool()>& ended) {
    // Shared by all calls and servers, so the numbers do not repeat and a late answer to an
    // earlier ping is not taken for this one.
    static unsigned long serial = 0;
    const Window root = DefaultRootWindow(dpy_);
    const Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(dpy_, "_NET_WM_PING", False);
    // The answer is sent to the root window, for the clients that listen to its changes (Qt
    // versions differ in which).
    XSelectInput(dpy_, root, StructureNotifyMask | SubstructureNotifyMask);
    bool answered = true;
    for (int pings = 0; pings < 2 && answered; ++pings) {
        const unsigned long token = ++serial;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.id;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(ping);
        e.xclient.data.l[1] = static_cast<long>(token);  // the time field: ours to match
        e.xclient.data.l[2] = static_cast<long>(w.id);
        // With an empty event mask the message goes to the client that created the window,
        // whatever events it has selected.
        XSendEvent(dpy_, w.id, False, NoEventMask, &e);
        answered = WaitUntil(
            [&] {
                // Ending counts as answered here just to leave the wait early; the check after the
                // loop turns it into false without a failure.
                if (ended && ended()) return true;
                XEvent got;
                // Takes just the root's client messages out of the queue and does not block.
                // Answers with an older number are dropped on the way.
                while (XCheckTypedWindowEvent(dpy_, root, ClientMessage, &got)) {
                    if (got.xclient.message_type == protocols &&
                        static_cast<Atom>(got.xclient.data.l[0]) == ping &&
                        static_cast<unsigned long>(got.xclient.data.l[1]) == token) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }
    XSelectInput(dpy_, root, NoEventMask);
    XSync(dpy_, True);  // the notifications gathered meanwhile are of no use
    if (ended && ended()) return false;
    if (!answered) {
        ADD_FAILURE() << "\"" << w.name << "\" did not answer; screen " << Screenshot("no-answer");
    }
    return answered;
}

unsigned long XServer::Focus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    // None and PointerRoot are special values, not windows that could be looked up.
    if (focus == None || focus == PointerRoot) return 0;
    // Up to the child of the root: the top-level window.
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy_, focus, &root, &parent, &children, &count)) return 0;
        // Xlib allocates the list of children even though just the parent is wanted here.
        if (children) XFree(children);
        // A parent of 0 means that the root itself has the focus; its id is returned then.
        if (parent == root || parent == 0) return focus;
        focus = parent;
    }
}

bool XServer::WaitFocus(const Win& w, int timeoutMs) {
    if (WaitUntil([&] { return Focus() == w.id; }, timeoutMs)) return true;
    ADD_FAILURE() << "\"" << w.name << "\" never had the focus; screen " << Screenshot("no-focus");
    return false;
}

void XServer::SetFocus(unsigned long window) {
    // RevertToNone: if this window goes away, the focus passes to nobody rather than to some other
    // window.
    XSetInputFocus(dpy_, window ? window : None, RevertToNone, CurrentTime);
    Sync();
}

std::string XServer::Screenshot(const std::string& step) const {
    const plm::Surface s = Grab(0, 0, width_, height_);
    const fs::path dir = fs::path(BuildDir()) / "e2e-shots" / SafeFileName(TestName());
    // With an error code given, a folder that cannot be made does not throw; a screenshot is often
    // taken while a failure is being reported, which should still come through.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / (SafeFileName(step) + ".png");
    // QImage uses the surface's memory without copying it, so s has to live until the save is
    // done. A row is four bytes per pixel, and RGB32 ignores the top byte, which Grab leaves at 0.
    QImage(reinterpret_cast<const uchar*>(s.Row(0)), s.Width(), s.Height(), s.Width() * 4,
           QImage::Format_RGB32)
        .save(QString::fromStdString(file.string()));
    return file.string();
}

// ---------------------------------------------------------------------------- file dialogs

void EnterName(XServer& x, const Dialog& d, const std::string& path) {
    // The dialog fills the field once it has read its folder; typing before that would be
    // typed into what it puts there.
    x.WaitFocus(d.w);
    x.WaitStill(d.w);
    x.Click(d.NameX(), d.NameY());
    // Selects the text already in the field, so that the path replaces it instead of being added
    // to it.
    x.Key("ctrl+a");
    x.Type(path);
    x.Key("Return");
}

void ChooseFilter(XServer& x, const Dialog& d, const std::string& key, int up) {
    x.WaitFocus(d.w);
    x.WaitStill(d.w);
    // Counted before the click, as the list is recognised by there being one window more.
    const size_t before = x.Windows().size();
    x.Click(d.TypeX(), d.TypeY());
    // The list is a window of its own; keys go to it once it is drawn (before, Return would
    // confirm the dialog).
    std::optional<Win> list;
    x.WaitUntil([&] {
        const std::vector<Win> ws = x.Windows();
        // The last window is the topmost, which is where the newly opened list lies.
        if (ws.size() > before) list = ws.back();
        return list.has_value();
    });
    if (list) x.WaitStill(*list, 100, 3000);
    x.Key(key);
    for (int k = 0; k < up; ++k) x.Key("Up");
    x.Key("Return");
    // Back to the old count: the list has closed and the dialog is still there, ready for the next
    // step.
    x.WaitUntil([&] { return x.Windows().size() == before; });
}

}  // namespace e2e
