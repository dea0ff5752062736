// The file dialogs where a file the user owns, or the program itself, is at stake: saving over
// a file asks first (No shows the dialog again, Yes replaces), and says so when the file is the
// larger original of the reduced picture on screen; a folder of named pipes and sockets, and
// /proc, list without the program opening any of their files, and a failed save into /proc
// leaves no dialog, in this run or the next, starting there.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

using e2e::Dialog;
using e2e::Win;
namespace pal = e2e::pal;

const std::string kTitle = "ぽるめら - ";

// Keys reach a box once it holds the focus.
void Answer(e2e::XServer& x, const Win& box, const std::string& key) {
    x.WaitFocus(box);
    x.Key(key);
    x.WaitGone(box.name);
}

// The question stands over the middle of the main window. Qt places it there itself, allowing
// for a window frame; with no window manager it cannot measure one and takes it as 10 pixels
// wide and 40 high, which moves the box up and left by as much.
void ExpectOverTheMiddle(const e2e::XServer& x, const Win& box, const Win& main) {
    const int dx = (box.x + box.w / 2) - (main.x + main.w / 2);
    const int dy = (box.y + box.h / 2) - (main.y + main.h / 2);
    EXPECT_TRUE(dx >= -11 && dx <= 1 && dy >= -41 && dy <= 1)
        << "box centre off by " << dx << "," << dy << "; " << x.Screenshot("off-centre");
}

Dialog SaveAs(e2e::XServer& x, const e2e::Session& s, const std::string& path) {
    x.Click(s.palette.x + pal::kSaveX, s.palette.y + pal::kSaveY);
    const Dialog d{x.WaitWindow(e2e::CurrentLanguage().saveTitle)};
    e2e::EnterName(x, d, path);
    return d;
}

// The dialogs and the question found by their titles, in each language.
class FileDialogsTexts : public e2e::InLanguage {};

TEST_P(FileDialogsTexts, SavingOverAFileAsksFirst) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(200, 150, 480, 320, 760, 600);
    const plm::Surface picture = e2e::TestPicture(320, 240, 7);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(picture));
    folder.WriteFile("out/taken.jpg", "old");
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + folder.Path("pic.bmp"));

    // Typed without its extension: the JPEG filter adds it, and the question is about that
    // file. No: the dialog again, nothing written.
    SaveAs(x, s, folder.Path("out/taken"));
    const Win question = x.WaitWindow(t.replaceTitle);
    EXPECT_FALSE(x.Find(t.saveTitle).has_value()) << x.Screenshot("dialog-under-question");
    ExpectOverTheMiddle(x, question, s.Main());
    x.WaitStill(question);
    std::cout << "question: " << x.Screenshot("question") << "\n";
    Answer(x, question, "n");
    const Dialog again{x.WaitWindow(t.saveTitle)};
    EXPECT_EQ(folder.ReadFile("out/taken.jpg"), "old");

    // The dialog holds the name as typed: confirming it asks again; Yes replaces the file.
    x.WaitFocus(again.w);
    x.WaitStill(again.w);
    x.Key("Return");
    Answer(x, x.WaitWindow(t.replaceTitle), "y");
    x.WaitWindow(kTitle + folder.Path("out/taken.jpg"));
    EXPECT_EQ(folder.ReadFile("out/taken.jpg").substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(s.Exit(), 0);
}

// A 2400×1800 picture opens at 1600×1200. Saving over its own file says that the file holds
// the original size, which replacing it loses; No keeps the file as it was, Yes writes the
// reduced picture. Over any other file, and over that file once replaced, the question is the
// plain one (a line shorter).
TEST_P(FileDialogsTexts, ReplacingTheReducedOriginalSaysSo) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 900, 650);
    const std::string big = e2e::EncodeBmp24(e2e::TestPicture(2400, 1800, 8));
    folder.WriteFile("big.bmp", big);
    folder.WriteFile("plain.bmp", e2e::EncodeBmp24(e2e::TestPicture(20, 10, 9)));
    e2e::Session s(x, folder, {folder.Path("big.bmp")}, kTitle + folder.Path("big.bmp"));

    x.Click(s.palette.x + pal::kSaveX, s.palette.y + pal::kSaveY);
    const Dialog d{x.WaitWindow(t.saveTitle)};
    e2e::ChooseFilter(x, d, "Home");  // the bitmap filter, kept for the saves below
    e2e::EnterName(x, d, folder.Path("big.bmp"));
    const Win reduced = x.WaitWindow(t.replaceTitle);
    ExpectOverTheMiddle(x, reduced, s.Main());
    x.WaitStill(reduced);
    std::cout << "question: " << x.Screenshot("reduced-question") << "\n";
    Answer(x, reduced, "Escape");  // closing the box is No
    Answer(x, x.WaitWindow(t.saveTitle), "Escape");
    EXPECT_TRUE(folder.ReadFile("big.bmp") == big) << "the original was touched";

    SaveAs(x, s, folder.Path("plain.bmp"));
    const Win plain = x.WaitWindow(t.replaceTitle);
    EXPECT_LT(plain.h, reduced.h) << x.Screenshot("plain-question");
    Answer(x, plain, "y");
    x.WaitWindow(kTitle + folder.Path("plain.bmp"));

    SaveAs(x, s, folder.Path("big.bmp"));
    const Win again = x.WaitWindow(t.replaceTitle);
    EXPECT_EQ(again.h, reduced.h) << x.Screenshot("reduced-again");
    Answer(x, again, "y");
    x.WaitWindow(kTitle + folder.Path("big.bmp"));
    const plm::Surface written = plm::ReadBitmapFile(folder.Path("big.bmp"));
    EXPECT_EQ(written.Width(), 1600);
    EXPECT_EQ(written.Height(), 1200);

    SaveAs(x, s, folder.Path("big.bmp"));
    const Win replaced = x.WaitWindow(t.replaceTitle);
    EXPECT_EQ(replaced.h, plain.h) << x.Screenshot("replaced-question");
    Answer(x, replaced, "n");
    Answer(x, x.WaitWindow(t.saveTitle), "Escape");
    EXPECT_EQ(s.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, FileDialogsTexts, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

// strace attached to the running program, logging the files it opens; detached when done.
class OpenTrace {
public:
    OpenTrace(pid_t pid, const std::string& log) : log_(log), err_(log + ".err") {
        pid_ = e2e::Spawn({"strace", "-f", "-e", "trace=open,openat", "-o", log_, "-p",
                           std::to_string(pid)},
                          {}, {}, err_);
    }
    ~OpenTrace() { Stop(); }
    // strace reports on its error output once it has attached to every thread.
    bool WaitAttached(e2e::XServer& x) {
        return x.WaitUntil([&] { return Read(err_).find("attached") != std::string::npos; });
    }
    std::string Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return Read(log_);
    }
    std::string Errors() const { return Read(err_); }

private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    pid_t pid_ = -1;
    std::string log_, err_;
};

// The opens of path in an strace log (any flags, any outcome).
std::vector<std::string> OpensOf(const std::string& log, const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"" + path + "\"") != std::string::npos) out.push_back(line);
    }
    return out;
}

TEST(FileDialogs, PipesSocketsAndProcListWithoutHanging) {
    // In Japanese only: what it looks for is what the dialogs list, and their titles are read
    // in both languages above.
    const e2e::Language& t = e2e::kJapanese;
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 900, 650);
    const plm::Surface picture = e2e::TestPicture(200, 150, 10);
    folder.WriteFile("pics/pic.bmp", e2e::EncodeBmp24(picture));
    // A name that says nothing of what the file holds: Qt would look inside to name its type.
    folder.WriteFile("pics/notes", "\x89PNG\r\n\x1a\n");
    const std::string pipe = folder.Path("pics/pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = folder.Path("pics/socket");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    e2e::Session s(x, folder, {folder.Path("pics/pic.bmp")}, kTitle + folder.Path("pics/pic.bmp"));
    OpenTrace trace(s.app.Pid(), folder.Path("opens.log"));
    ASSERT_TRUE(trace.WaitAttached(x)) << trace.Errors();

    // The open dialog starts in the picture's folder; it lists it, then /proc. A program that
    // read a file there would not answer: the dialog would not close, and the wait for that
    // fails after its time.
    x.Click(s.palette.x + pal::kOpenX, s.palette.y + pal::kOpenY);
    const Dialog open{x.WaitWindow(t.openTitle)};
    e2e::EnterName(x, open, "/proc/");
    x.WaitStill(open.w, 300);
    // The name field's completion lists /proc too, in a window of its own under the field;
    // Escape puts it away before the dialog is cancelled.
    const size_t dialogUp = 3;  // the main window, the palette, the dialog
    if (x.WaitUntil([&] { return x.Windows().size() > dialogUp; }, 3000)) {
        x.Key("Escape");
        x.WaitUntil([&] { return x.Windows().size() == dialogUp; });
    }
    x.Click(open.w.x + open.w.w - 45, open.TypeY());  // キャンセル, beside the file type box
    ASSERT_TRUE(x.WaitGone(t.openTitle));

    // A save into /proc fails and says so; the next dialog starts in the home folder, so a
    // bare name is saved there.
    SaveAs(x, s, "/proc/x");
    Answer(x, x.WaitWindow("ぽるめら"), "Return");
    const std::string home = folder.Path("home");
    SaveAs(x, s, "again");
    x.WaitWindow(kTitle + home + "/again.jpg");
    EXPECT_TRUE(folder.Exists("home/again.jpg"));

    const std::string opens = trace.Stop();
    EXPECT_FALSE(OpensOf(opens, "/proc").empty()) << "/proc was never listed";
    for (const std::string& never : {pipe, socketPath, folder.Path("pics/notes"),
                                     std::string("/proc/kmsg")}) {
        const std::vector<std::string> lines = OpensOf(opens, never);
        EXPECT_TRUE(lines.empty()) << never << " was opened: " << lines.front();
    }
    EXPECT_EQ(s.Exit(), 0);
    close(sock);

    // The next start, with Qt's own memory of the last folder pointing at /proc: the first
    // dialog starts in the home folder instead.
    folder.WriteFile("home/.config/QtProject.conf", "[FileDialog]\nlastVisited=file:///proc\n");
    folder.WriteFile("home/second.bmp", e2e::EncodeBmp24(picture));
    e2e::Session next(x, folder, {}, kTitle);
    x.Click(next.palette.x + pal::kOpenX, next.palette.y + pal::kOpenY);
    e2e::EnterName(x, Dialog{x.WaitWindow(t.openTitle)}, "second.bmp");
    x.WaitWindow(kTitle + home + "/second.bmp");
    EXPECT_EQ(next.Exit(), 0);
}

}  // namespace
