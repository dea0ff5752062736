// The plug-in scan and the checker over small generated plug-in folders.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "tests/toolsets/PluginScanCases.h"
#include "toolsets/PluginCheck.h"
#include "toolsets/PluginScan.h"

namespace fs = std::filesystem;

namespace {

using namespace pluginscantest;

// Gives one test a folder of its own and removes it with everything inside at the end. Pass it by
// reference: a copy's destructor would delete the folder while the original is still in use.
class TempAppDir {
public:
    TempAppDir() {
        // mkdtemp writes the final name over the X characters, so it needs a writable string, not
        // a literal.
        std::string tmpl = (fs::temp_directory_path() / "plm-plugins-XXXXXX").string();
        const char* made = mkdtemp(tmpl.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        root_ = made;
    }
    ~TempAppDir() {
        // With an error_code remove_all reports a failure instead of throwing, which in a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string AppDir() const { return root_.string() + "/"; }
    std::string PluginDir() const { return AppDir() + "plugin/"; }

private:
    fs::path root_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The order matters: subfolders are made before the bitmaps that go into them, and otherFiles come
// last so that plugin/a4.dat can replace a good bitmap with bad bytes. Their paths start at the
// app folder, so outside.dat lands beside plugin/.
void Build(const TempAppDir& dir, const ScanCase& c) {
    if (c.noPluginFolder) return;
    fs::create_directories(dir.PluginDir());
    for (const Desc& d : c.descriptions) WriteBytes(dir.PluginDir() + d.file, d.text);
    for (const std::string& f : c.folders) fs::create_directories(dir.PluginDir() + f);
    for (const Bmp& b : c.bitmaps) {
        plm::Surface s(b.width, b.height);
        s.Fill(b.color);
        plm::WriteBitmapFile(dir.PluginDir() + b.name + b.ext, s);
    }
    for (const auto& [path, bytes] : c.otherFiles) WriteBytes(dir.AppDir() + path, bytes);
}

class PluginScanTable : public ::testing::TestWithParam<size_t> {};

TEST_P(PluginScanTable, ScanAndCheck) {
    const ScanCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.title);
    TempAppDir dir;
    Build(dir, c);

    ToolTable tools;
    Pages pages;
    std::vector<std::string> announced;
    ScanPlugins(dir.AppDir(), tools, pages, [&](const std::string& name) { announced.push_back(name); });
    EXPECT_EQ(tools.SetCount, c.setCount);
    EXPECT_EQ(announced, c.announced);
    c.check(tools, pages);

    std::ostringstream out;
    EXPECT_EQ(RunPluginCheck(dir.PluginDir(), out), c.checkStatus);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::string want : c.checkLines) {
        if (const std::size_t at = want.find("{plugin}/"); at != std::string::npos) {
            // 9 is the length of the placeholder with its slash, since PluginDir ends in a slash
            // too.
            want.replace(at, 9, dir.PluginDir());
        }
        // Whole lines must match, but in any order and among others, so a case lists only the
        // lines it cares about.
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end())
            << "missing line: " << want << "\nin:\n" << out.str();
    }
}

// A case's title as its test name, so a failure says which behaviour broke:
// "D3 missing: skipped" becomes D3_missing_skipped.
std::string CaseName(std::string title) {
    // Otherwise the dots would melt into an underscore and the name would no longer say what was
    // tested. The replacement holds no dots, so the loop ends.
    for (size_t at; (at = title.find("..")) != std::string::npos;) title.replace(at, 2, " dotdot ");
    std::string out;
    for (const char ch : title) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            out += ch;
        } else if (!out.empty() && out.back() != '_') {
            // One underscore stands for a whole run of other characters, and none is put at the
            // start. Titles must still differ after this, as GoogleTest needs distinct names.
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

INSTANTIATE_TEST_SUITE_P(Folders, PluginScanTable, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) { return CaseName(Cases()[info.param].title); });

struct CheckRun {
    // Stays -1 when there was no normal exit to report: the pipe or fork failed, or a signal ended
    // the child.
    int status = -1;
    std::string out;
};

// The checker in a child process that cannot read what the test made unreadable: root reads
// every file whatever its mode, so the child gives up root first.
CheckRun RunCheckUnprivileged(const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The group goes first, because after setuid the process may no longer change it. 100 and
        // 101 lie outside the checker's 0 to 2, so a failed setup cannot pass for an answer.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        std::ostringstream out;
        const int status = RunPluginCheck(folder, out);
        const std::string text = out.str();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(101);
            done += static_cast<size_t>(n);
        }
        // _exit skips the exit handlers and unflushed buffers that fork copied from the test
        // program.
        _exit(status);
    }
    // read reports the end only once each write end is closed, the parent's own included.
    close(fds[1]);
    CheckRun run;
    char buf[4096];
    // Reading comes before waiting: a child whose text fills the pipe would block in write while
    // the parent waited for it to exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

TEST(PluginCheck, UnreadableFolderAndDescription) {
    TempAppDir dir;
    fs::create_directories(dir.PluginDir());
    WriteBytes(dir.PluginDir() + "a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a"));
    // mkdtemp opens the folder to its owner only. A child that has given up root must still be
    // able to pass through it to plugin/.
    fs::permissions(dir.AppDir(), fs::perms(0755));

    fs::permissions(dir.PluginDir() + "a.plp", fs::perms::none);
    const CheckRun description = RunCheckUnprivileged(dir.PluginDir());
    EXPECT_EQ(description.status, 1) << description.out;
    EXPECT_NE(description.out.find("「a.plp」: 追加されません: 説明ファイルを読めません: 「" +
                                   dir.PluginDir() + "a.plp」を読めません。読む権限がありません。\n"),
              std::string::npos)
        << description.out;
    EXPECT_EQ(description.out.find("7 つのファイルのうち"), std::string::npos) << description.out;

    fs::permissions(dir.PluginDir(), fs::perms::none);
    const CheckRun folder = RunCheckUnprivileged(dir.PluginDir());
    EXPECT_EQ(folder.status, 2) << folder.out;
    EXPECT_NE(folder.out.find("」: フォルダーとして読めません: 読む権限がありません。\n"), std::string::npos)
        << folder.out;
    // Restores access so that TempAppDir can empty the folder. The checks above are EXPECT, so a
    // failed one does not return before this line.
    fs::permissions(dir.PluginDir(), fs::perms(0755));
}

// A folder of thousands of descriptions, each naming the shared files in another case (so
// each name is found by its folded form) and every third one a file that is missing: every
// description gets its own right answer.
TEST(PluginScan, ThousandsOfDescriptionsEachResolved) {
    TempAppDir dir;
    fs::create_directories(dir.PluginDir());
    for (const Bmp& b : SevenBitmaps("t", 0x300)) {
        plm::Surface s(b.width, b.height);
        s.Fill(b.color);
        plm::WriteBitmapFile(dir.PluginDir() + b.name + b.ext, s);
    }
    constexpr int kCount = 3000;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i) {
        char name[16];
        // Zero padding makes name order equal number order, so the announced list can be compared
        // with names as it stands.
        std::snprintf(name, sizeof name, "s%05d.plp", i);
        names.push_back(name);
        const std::string d4 = i % 3 == 0 ? "MISSING" : "T4";
        WriteBytes(dir.PluginDir() + name, "[PLMPLUGIN]\r\nD0=T0\r\nD1=T1\r\nD2=t2\r\nD3=T3\r\nD4=" +
                                               d4 + "\r\nD5=T5\r\nD6=T6\r\n");
    }

    ToolTable tools;
    Pages pages;
    std::vector<std::string> announced;
    ScanPlugins(dir.AppDir(), tools, pages, [&](const std::string& name) { announced.push_back(name); });
    EXPECT_EQ(announced, names);
    EXPECT_EQ(tools.SetCount, 8);  // s00001, s00002, s00004, s00005, s00007, s00008
    for (int s = 2; s < 8; ++s) EXPECT_EQ(Color(pages[s]), 0x300u) << "page " << s;

    std::ostringstream out;
    EXPECT_EQ(RunPluginCheck(dir.PluginDir(), out), 1);
    std::istringstream in(out.str());
    std::vector<std::string> headings;
    int pageLines = 0, missing = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("「")) headings.push_back(line);
        if (line == "  ページ: D0 \"T0\" 「t0.dat」、8x8") ++pageLines;
        if (line == "  ツール 4: D4 \"MISSING\" 「MISSING.dat」、T4=0 M4=0 W4=200 H4=200") ++missing;
    }
    // ASSERT, because the fixed indexes below, up to 2999, would run past a shorter list.
    ASSERT_EQ(headings.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(pageLines, kCount);
    EXPECT_EQ(missing, kCount / 3);
    EXPECT_EQ(headings[0], "「s00000.plp」: 追加されません: 7 つのファイルのうち D4 がありません");
    EXPECT_EQ(headings[1], "「s00001.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)");
    EXPECT_EQ(headings[8], "「s00008.plp」: パレットの 8 ページ目に追加されます (最大 8 ページ)");
    // Even after the limit is reached a missing file is the reason given; the complete s02999 is
    // told of the limit.
    EXPECT_EQ(headings[2997], "「s02997.plp」: 追加されません: 7 つのファイルのうち D4 がありません");
    EXPECT_EQ(headings[2999], "「s02999.plp」: 追加されません: 上限の 8 セットに達しています");
}

TEST(PluginScan, TooFewPageBitmapsIsRefused) {
    ToolTable tools;
    std::array<plm::Surface, 4> pages;
    // A missing folder alone is no error for the scan, so the exception comes from the 4 surfaces,
    // too few for 8 pages.
    EXPECT_THROW(ScanPlugins("/nonexistent/", tools, pages, nullptr), std::invalid_argument);
}

TEST(PluginBaseNames, DecodingAndFolderRule) {
    EXPECT_EQ(DecodeBaseName("star"), "star");
    EXPECT_EQ(DecodeBaseName("表紙"), "表紙");  // already UTF-8
    EXPECT_EQ(DecodeBaseName(kSjisName), kUtf8Name);
    EXPECT_EQ(DecodeBaseName("\x81"), std::nullopt);  // a lead byte alone
    EXPECT_EQ(DecodeBaseName("\x81\x20"), std::nullopt);  // a lead byte without its trail byte

    // Two dots count only as a whole step of the path, so a..b and ..x\y.. are ordinary names.
    for (const char* inside : {"star", "a..b", "", "sub\\x", "sub/x", "./x", "a\\\\b", "..x\\y.."}) {
        EXPECT_TRUE(StaysInPluginFolder(inside)) << inside;
    }
    // A double-dot step is refused without working out where it leads: sub\.. and a/../b fail
    // although they would not leave the folder.
    for (const char* outside : {"..", "../x", "sub\\..", "a/../b", "\\x", "/etc/passwd", "C:x", "c:\\x"}) {
        EXPECT_FALSE(StaysInPluginFolder(outside)) << outside;
    }
    EXPECT_FALSE(StaysInPluginFolder(std::string("a\0b", 3)));
}

TEST(PluginPatternsNeeded, ByFlags) {
    // The first two fields are the split mask and the animation flag. A still tool needs 8 and an
    // animated one 64, and a nonzero mask adds 8 to either, so the fourth line gives 64 + 8 = 72.
    EXPECT_EQ(PatternsNeeded({0, 0, 200, 200}), 8);
    EXPECT_EQ(PatternsNeeded({1, 0, 200, 200}), 16);
    EXPECT_EQ(PatternsNeeded({0, 1, 200, 200}), 64);
    EXPECT_EQ(PatternsNeeded({5, 1, 200, 200}), 72);
    EXPECT_EQ(PatternsNeeded({0, 2, 200, 200}), 8);  // only exactly 1 animates
}

}  // namespace
