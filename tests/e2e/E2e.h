#pragma once
// Support for journeys through the real executable: a private X server, a private copy of the
// program's folder, the program started in it, its windows found by title, real input through
// XTest, and the screen's pixels read back exactly.
//
// Usage (one journey = one TEST; see StartupJourney.cpp for a whole one):
//
//   e2e::XServer x;                               // Xvfb -displayfd: its own display, no race
//   e2e::ProgramFolder folder;                    // porumera + dat/ copied into a temp folder
//   folder.WritePlacement(0, 0, 480, 320, 700, 600);   // where the windows open (plm.cfg)
//   e2e::Program app(x, folder, {folder.Path("pic.bmp")});
//   e2e::Win main = x.WaitWindow("ぽるめら - " + folder.Path("pic.bmp"));
//   e2e::Win palette = x.WaitWindow("ToolBox");
//   x.WaitGone("バージョン情報");                  // the splash has closed: loading is done
//   x.Click(palette.x + 63, palette.y + 37);      // real button press and release
//   x.WaitShows(main.x, main.y, expected, "after the stroke");  // exact XRGB pixels; on
//                                                 // failure a screenshot in build/e2e-shots/
//   plm::Surface shown = x.Grab(main.x, main.y, 480, 320);  // the pixels as they are now
//   EXPECT_TRUE(x.WaitUntil([&] { return ...; })) // poll a condition, never a fixed sleep
//   x.ContextMenuItem(main, 'x');                 // right click on the picture, mnemonic key
//   EXPECT_EQ(app.WaitExit(), 0);
//
// Everything is torn down by the destructors (program killed if still running, Xvfb ended,
// folder removed). Screenshots of a failing step go to build/e2e-shots/<suite>.<test>/.
// Waits give up after e2e::kTimeoutMs (generous: the sanitizer build on a loaded machine); a
// wait that gives up is a failure, a wait's duration never is.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Surface.h"

// Xlib stays out of this header: its macros (None, Status, Bool) clash with Qt and GoogleTest.
struct _XDisplay;

namespace e2e {

inline constexpr int kTimeoutMs = 20000;

// The command line left after GoogleTest's flags, e.g. "--seed=5 --seconds=600".
void SetArguments(std::vector<std::string> args);
// The value of "--name=value" on it, or fallback.
std::string Argument(const std::string& name, const std::string& fallback);

// The folder of the build under test (porumera, dat/ and the e2e helpers live there).
std::string BuildDir();
// A file of the test corpus (tests/corpus/...).
std::string TestData(const std::string& relative);

// A top-level window as it stands on the screen: client area in root coordinates (there is
// no window manager, so no frame).
struct Win {
    unsigned long id = 0;  // the X window
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class XServer {
public:
    XServer(int width = 1280, int height = 800);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& DisplayName() const { return name_; }
    _XDisplay* Dpy() const { return dpy_; }

    // Viewable top-level windows, bottom to top, with their titles (_NET_WM_NAME or WM_NAME).
    std::vector<Win> Windows() const;
    std::optional<Win> Find(const std::string& title) const;
    // The viewable windows as a failure message names them: "title"@x,y each.
    std::string WindowList() const;
    // Waits for a viewable window with exactly this title; a failure (with a screenshot) if
    // none comes.
    Win WaitWindow(const std::string& title, int timeoutMs = kTimeoutMs);
    // Waits until no viewable window has this title.
    bool WaitGone(const std::string& title, int timeoutMs = kTimeoutMs);
    // Polls pred (every few milliseconds, with the server's events flushed) until it holds.
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = kTimeoutMs);
    // Lets the program take up what was sent: a round trip through the server, nothing more.
    void Sync() const;

    // Real input, as the user's devices give it.
    void Move(int x, int y);
    void Down(int button = 1);
    void Up(int button = 1);
    void Click(int x, int y, int button = 1);
    void Wheel(int x, int y, bool up, int notches = 1);
    // A key by its X name with modifiers, e.g. "ctrl+shift+z", "Return", "Escape", "a".
    void Key(const std::string& combo);
    // Text through xdotool (any Unicode character, the keymap is adjusted as needed).
    void Type(const std::string& utf8);
    // Right button on the picture, then the item's mnemonic letter.
    void ContextMenuItem(const Win& main, char mnemonic, int px = 10, int py = 10);
    // The same, false instead of a failure (and why, if asked) when no menu opens (a modal
    // box is up, say) or the menu does not take the key.
    bool TryContextMenuItem(const Win& main, char mnemonic, int px = 10, int py = 10,
                            std::string* why = nullptr);
    // Moves a window as a window manager would (an external ConfigureRequest).
    void MoveWindow(const Win& w, int x, int y);
    // Resizes a window's client area as a window manager would (an external ConfigureRequest).
    void ResizeWindow(const Win& w, int width, int height);
    // Makes the server ask the windows under the root rectangle to repaint it, and nothing
    // else (no focus or pointer change): a window of its own is mapped there and unmapped.
    void ExposeArea(int x, int y, int w, int h);

    // The screen's pixels in root coordinates, as XRGB8888 with the top byte 0.
    plm::Surface Grab(int x, int y, int w, int h) const;
    // Has the server keep w's pixels in a pixmap of its own (the screen shows them as before)
    // and names that pixmap: it holds the last frame w showed, even once w has gone. For a
    // frame shown too briefly to be caught by looking at the screen now and then.
    unsigned long KeepFrames(const Win& w);
    // The pixels of a pixmap from KeepFrames, in the window's coordinates; it is freed after.
    plm::Surface GrabKept(unsigned long pixmap, int x, int y, int w, int h);
    // Waits until the screen at (x, y) shows exactly `expected`; if it never does, a failure
    // naming the first differing pixel, with a screenshot. What a window shows lags behind
    // what the program did, so compare through this rather than with one Grab.
    bool WaitShows(int x, int y, const plm::Surface& expected, const std::string& step,
                   int timeoutMs = kTimeoutMs);
    // Waits until the window's pixels stay the same for stillMs: for windows that finish
    // setting themselves up after they appear (a file dialog reading its folder).
    bool WaitStill(const Win& w, int stillMs = 150, int timeoutMs = kTimeoutMs);
    // Waits until the program owning w has taken up every event the server gave it before:
    // a _NET_WM_PING sent to w comes back once its event loop has reached it. Qt answers a
    // ping as it reads it but hands the input read with it to the widgets a moment later, so
    // a second ping follows the first: once that one is back, what the input brought up (a
    // question, a dialog) has been asked of the server.
    // Gives up, with no failure, as soon as ended() holds (the program has ended meanwhile).
    bool WaitAnswered(const Win& w, int timeoutMs = kTimeoutMs,
                      const std::function<bool()>& ended = {});
    // The window with the keyboard focus (its top-level window), 0 for none.
    unsigned long Focus() const;
    // Waits until w has the keyboard focus: keys typed before would go to another window.
    bool WaitFocus(const Win& w, int timeoutMs = kTimeoutMs);
    // Gives the focus to a window as a window manager would; 0 gives it to nobody.
    void SetFocus(unsigned long window);
    // The whole screen as PNG into build/e2e-shots/<test>/<step>.png; returns the path.
    std::string Screenshot(const std::string& step) const;

private:
    pid_t pid_ = -1;
    std::string name_;
    _XDisplay* dpy_ = nullptr;
    int width_, height_;
};

// A private copy of the program as it is laid out at run time, in a temporary folder that is
// removed at the end. The program finds dat/, plugin/ and plm.cfg beside its executable.
class ProgramFolder {
public:
    // buildDir: where porumera and dat/ are copied from (the build under test by default).
    explicit ProgramFolder(const std::string& buildDir = BuildDir());
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Dir() const { return dir_; }  // ends without '/'
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
    std::string Executable() const { return Path("porumera"); }

    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void Remove(const std::string& relative) const;
    // plm.cfg with the six values.
    void WritePlacement(int x, int y, int w, int h, int toolX, int toolY) const;

private:
    std::string dir_;
};

// Holds the program at its first open of each named file (the last component of its path)
// until Release: what it showed before that open can then be looked at, however the program
// and the test are scheduled. Given to Program, which preloads the shim (HoldOpen.c) for it.
class OpenHold {
public:
    explicit OpenHold(std::vector<std::string> names);
    ~OpenHold();
    OpenHold(const OpenHold&) = delete;
    OpenHold& operator=(const OpenHold&) = delete;

    // The name of the file the program is held at now; empty if it ended, or opened none of
    // them, within timeoutMs.
    std::string WaitHeld(int timeoutMs = kTimeoutMs);
    // Lets the held open go ahead.
    void Release();

private:
    friend class Program;
    std::vector<std::string> names_;
    int fd_ = -1;     // ours
    int child_ = -1;  // the program's, closed here once it has been started
};

// The program started in a folder on a display. The destructor kills it if it still runs.
class Program {
public:
    Program(const XServer& x, const ProgramFolder& folder,
            const std::vector<std::string>& args = {}, OpenHold* hold = nullptr);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit status (128 + signal for a signal), or nothing if it still runs after timeoutMs.
    std::optional<int> WaitExit(int timeoutMs = kTimeoutMs);
    // What the program printed (stdout and stderr together).
    std::string Log() const;
    // A sanitizer's report in the log.
    bool SanitizerReported() const;
    // Where each of its threads stands now (gdb's backtraces): for a failure where it
    // still runs but does not do what it should.
    std::string Stacks();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string logPath_;
};

// Points of the palette's face (client pixels), as its layout puts them: the middle of each
// region. Literals on purpose: a journey checks the layout, it does not read it from the code.
namespace pal {
inline constexpr int kCellY = 37;
inline int CellX(int i) { return 63 + 48 * i; }  // cells 0..5: (42 + 48i, 17)-(84 + 48i, 57)
inline constexpr int kPrevX = 20, kPrevY = 40;    // previous page (12,30)-(28,50)
inline constexpr int kNextX = 350, kNextY = 40;   // next page (342,30)-(358,50)
inline constexpr int kVariant1X = 167, kVariant1Y = 83;  // (142,77)-(192,90)
inline constexpr int kVariant2X = 219, kVariant2Y = 99;  // (195,93)-(243,106)
inline constexpr int kVariant4X = 219, kVariant4Y = 83;  // (195,77)-(243,90)
inline constexpr int kPairX = 167, kPairY = 99;          // (142,93)-(192,106)
inline constexpr int kOpenX = 303, kOpenY = 83;          // (244,77)-(362,89)
inline constexpr int kSaveX = 303, kSaveY = 99;          // (244,93)-(362,105)
inline constexpr int kBackgroundX = 100, kBackgroundY = 112;  // no region
}  // namespace pal

// The program started and loaded: its main window and palette found and the splash gone.
// title is the main window's caption once the command-line picture was opened.
struct Session {
    Session(XServer& x, const ProgramFolder& folder, const std::vector<std::string>& args,
            const std::string& title);
    // Ends the program through the context menu's exit item, answering No if it asks to save
    // unsaved strokes; its exit status.
    std::optional<int> Exit();
    // The palette and main window as they stand now.
    Win Palette() const;
    Win Main() const;

    XServer& x;
    Program app;
    Win main, palette;
};

// A file dialog of the program's, its parts found from its bottom edge as Qt lays it out: the
// file name field above the file type box, both across the middle.
struct Dialog {
    Win w;
    int NameX() const { return w.x + w.w / 2; }
    int NameY() const { return w.y + w.h - 54; }
    int TypeX() const { return w.x + w.w / 2; }
    int TypeY() const { return w.y + w.h - 24; }
};
// Types a path into the dialog's file name field and confirms it.
void EnterName(XServer& x, const Dialog& d, const std::string& path);
// Chooses a filter in the file type box's list by a key: a letter picks the label that
// starts with it, Home the first one; then `up` steps up the list (End and up 2: the third
// from the end).
void ChooseFilter(XServer& x, const Dialog& d, const std::string& key, int up = 0);

// Starts a program of our own (the drag source, say) with NAME=value entries added to the
// environment and the names in `unset` removed; its output goes to logPath.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& set,
            const std::vector<std::string>& unset, const std::string& logPath, int keepFd = -1);
// e2e_dragsource: drags files onto whatever is under the pointer (see DragSource.cpp).
std::string DragSourcePath();
// What Qt's own label shows for utf8 at that pixel size (black on white, the Japanese Gothic),
// drawn by e2e_textref on the same display: the reference for a label of the program.
plm::Surface TextReference(XServer& x, const std::string& utf8, int pixelSize);
// A message box with this text and an OK button, as the program shows one, drawn by
// e2e_textref: the reference for the program's message box, compared whole.
plm::Surface MessageReference(XServer& x, const std::string& utf8);
// A question with Yes, No and Cancel buttons bearing these texts, as the program asks one:
// the reference for the program's question box, compared whole.
plm::Surface QuestionReference(XServer& x, const std::string& utf8, const std::string& yes,
                               const std::string& no, const std::string& cancel);

// A bitmap file written without the program's writer (24 bits, bottom-up).
std::string EncodeBmp24(const plm::Surface& picture);
// A picture with a different colour at every pixel, varied enough that a stamp drawn one
// pixel off, or with a wrong blend, shows.
plm::Surface TestPicture(int w, int h, unsigned seed);

// Exact comparison; on a difference a failure names the first differing pixel and how many
// differ, and a screenshot of the step is kept.
::testing::AssertionResult SamePixels(const plm::Surface& expected, const plm::Surface& actual);
void ExpectSame(const plm::Surface& expected, const plm::Surface& actual, const XServer& x,
                const std::string& step);

}  // namespace e2e
