// The program under test: its private folder, the running process, and a session of it
// started and loaded on an X server.
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------- ProgramFolder

ProgramFolder::ProgramFolder(const std::string& buildDir) {
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "porumera-e2e-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    fs::copy_file(fs::path(buildDir) / "porumera", Executable());
    fs::copy(fs::path(buildDir) / "dat", Path("dat"), fs::copy_options::recursive);
}

ProgramFolder::~ProgramFolder() {
    // With an error code remove_all reports a failed removal there and doesn't throw, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// Creates the missing parent folders and replaces the file whole. The stream is a temporary, so
// the file is flushed and closed when the statement ends.
void ProgramFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    const fs::path p = Path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as an empty string; use Exists to tell it from an empty file.
std::string ProgramFolder::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ProgramFolder::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }
void ProgramFolder::Remove(const std::string& relative) const { fs::remove_all(Path(relative)); }

void ProgramFolder::WritePlacement(int x, int y, int w, int h, int toolX, int toolY) const {
    std::ostringstream s;
    s << "[MainWindow]\nX=" << x << "\nY=" << y << "\nW=" << w << "\nH=" << h << "\n[ToolBox]\nX="
      << toolX << "\nY=" << toolY << "\n";
    WriteFile("plm.cfg", s.str());
}

// ---------------------------------------------------------------------------- Program

// ---------------------------------------------------------------------------- OpenHold

OpenHold::OpenHold(std::vector<std::string> names) : names_(std::move(names)) {
    int fds[2];
    // Both ends close on exec; the program's end is inherited only by the program (Program).
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair");
    // fd_ stays with the test; child_ is the end handed to the program.
    fd_ = fds[0];
    child_ = fds[1];
}

OpenHold::~OpenHold() {
    // child_ is -1 once a Program has taken it over, so it is closed here only if none did.
    if (child_ >= 0) ::close(child_);
    ::close(fd_);
}

// Returns one line sent by the program, without its newline, or an empty string when the time runs
// out or the program ends first. The timeout covers the whole line, not each byte.
std::string OpenHold::WaitHeld(int timeoutMs) {
    std::string line;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from a later call. A closed
        // other end also wakes poll, and read then returns 0.
        if (::read(fd_, &c, 1) != 1) return {};  // the program has ended
        line += c;
    }
    line.pop_back();
    return line;
}

void OpenHold::Release() {
    const char go = 'g';
    (void)!::write(fd_, &go, 1);
}

// ---------------------------------------------------------------------------- Program

Program::Program(const XServer& x, const ProgramFolder& folder,
                 const std::vector<std::string>& args, OpenHold* hold)
    : logPath_(folder.Path("program.log")) {
    std::vector<std::string> argv{folder.Executable()};
    argv.insert(argv.end(), args.begin(), args.end());
    // ./test runs the other tests offscreen; this one needs the real X server.
    // The user's own folders are the folder's too: no plug-in or setting of whoever runs
    // the tests comes in.
    const std::string home = folder.Path("home");
    std::vector<std::string> env{"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb",
                                 "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                 "XDG_DATA_HOME=" + home + "/.local/share"};
    if (hold) {
        std::string names;
        // The names travel as one variable joined by slashes: a1.dat and a2.dat become
        // a1.dat/a2.dat.
        for (const std::string& n : hold->names_) names += (names.empty() ? "" : "/") + n;
        env.push_back("LD_PRELOAD=" PORUMERA_HOLD_OPEN);
        env.push_back("PORUMERA_E2E_HOLD_OPEN=" + names);
        // The descriptor keeps its number across exec, so the number is enough for the program to
        // find it. Its close-on-exec flag has to be cleared before Spawn.
        env.push_back("PORUMERA_E2E_HOLD_FD=" + std::to_string(hold->child_));
        ::fcntl(hold->child_, F_SETFD, 0);
    }
    pid_ = Spawn(argv, env, {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"}, logPath_);
    if (hold) {
        // Only the program holds its end now: its end closing tells that it has ended.
        ::close(hold->child_);
        hold->child_ = -1;
    }
}

// Kills a program still running and then waits for it, so that no zombie is left behind.
Program::~Program() {
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Also collects the exit status. A process can be waited for only once, so the status is kept in
// status_ and later calls answer from it.
bool Program::Running() {
    if (status_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // A signal is told from a normal exit as shells do: exit code 3 gives 3, an end by SIGSEGV
    // (11) gives 128 + 11 = 139.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

// Polls every 10 ms. On a timeout it returns no value and leaves the program running.
std::optional<int> Program::WaitExit(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running()) {
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string Program::Log() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Searches the whole log so far, so a leak report written at exit is found only after the program
// has ended.
bool Program::SanitizerReported() const {
    const std::string log = Log();
    return log.find("ERROR: AddressSanitizer") != std::string::npos ||
           log.find("ERROR: LeakSanitizer") != std::string::npos ||
           log.find("runtime error:") != std::string::npos;
}

// Attaches gdb to the running program and returns the backtraces of its threads. The call blocks
// until gdb ends; the timeout command limits that to 120 seconds.
std::string Program::Stacks() {
    if (!Running()) return "(it has ended)";
    const std::string path = logPath_ + ".stacks";
    // Removes the output of an earlier call, so old stacks cannot be read as new ones.
    std::remove(path.c_str());
    const pid_t gdb = Spawn({"timeout", "120", "gdb", "-nx", "-batch", "-p", std::to_string(pid_),
                             "-ex", "thread apply all bt"},
                            {}, {}, path);
    waitpid(gdb, nullptr, 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return "its threads:\n" + s.str();
}

// ---------------------------------------------------------------------------- Session

Session::Session(XServer& xs, const ProgramFolder& folder, const std::vector<std::string>& args,
                 const std::string& title)
    : x(xs), app(xs, folder, args) {
    // Loading counts as finished when both windows have appeared and the window with the about
    // title has gone. UseLanguage must therefore come before the session, as that title is taken
    // from the language in use.
    main = x.WaitWindow(title);
    palette = x.WaitWindow("ToolBox");
    x.WaitGone(CurrentLanguage().about);
    // The palette moves to its saved place at the end of loading.
    palette = Palette();
}

Win Session::Palette() const { return x.Find("ToolBox").value_or(Win{}); }

// Looks the window up again by its id, so the result has its present place whatever its title is
// now; an empty Win if it is no longer listed.
Win Session::Main() const {
    for (const Win& w : x.Windows()) {
        if (w.id == main.id) return w;
    }
    return {};
}

std::optional<int> Session::Exit() {
    // With unsaved strokes it asks first; the answer here is No. A menu that closed without
    // taking the key is opened again.
    std::optional<Win> question;
    // Up to three tries, ending early once the program has exited or the question is found. The
    // wait's condition stores the question as it finds it. The first two tries wait 3 seconds
    // each, the last the full kTimeoutMs.
    for (int tries = 0; tries < 3 && app.Running() && !question; ++tries) {
        x.ContextMenuItem(Main(), 'x');
        x.WaitUntil([&] { return !app.Running() || (question = x.Find(CurrentLanguage().confirm)).has_value(); },
                    tries < 2 ? 3000 : kTimeoutMs);
    }
    // The key is sent only after the question has the focus, or it could go to another window. N
    // is the shortcut of No in both languages.
    if (question && x.WaitFocus(*question)) x.Key("n");
    const std::optional<int> status = app.WaitExit();
    if (!status) ADD_FAILURE() << "still running after 終了; screen " << x.Screenshot("no-exit");
    return status;
}

}  // namespace e2e
