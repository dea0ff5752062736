// The set writer: a set appears whole or not at all, whatever step fails, and the folder's
// own entries are replaced, never what a link or a hard link leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Errors.h"
#include "pluginmaker/SetWriter.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, std::string>;  // entry name → what it is and holds

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every entry of the folder, hidden ones included; links as links.
Listing List(const fs::path& dir) {
    Listing all;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) {
            all[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            all[name] = "folder";
        } else {
            all[name] = Read(e.path());
        }
    }
    return all;
}

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::vector<std::string> kNames = {"s-page.dat", "s-tool1.dat", "s.plp"};

// Writes the three files with contents "<tag> <name>".
void WriteSet(SetWriter& w, const std::string& tag) {
    for (const std::string& n : kNames) w.Add(n, Bytes(tag + " " + n));
}

class SetWriterTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"porumera-setwriter"};
    fs::path out = dir.Path() / "out";
    void SetUp() override { fs::create_directories(out); }
};

TEST_F(SetWriterTest, PutsTheFilesInPlaceAndLeavesNoTemporary) {
    {
        SetWriter w(out.string(), false);
        WriteSet(w, "new");
        // Until Commit only hidden temporaries exist, none named like a set's file.
        for (const auto& [name, what] : List(out)) {
            EXPECT_EQ(name[0], '.') << name;
            EXPECT_EQ(name.find(".plp", name.size() - 4), std::string::npos) << name;
            EXPECT_EQ(name.find(".dat", name.size() - 4), std::string::npos) << name;
        }
        EXPECT_EQ(List(out).size(), 3u);
        w.Commit();
    }
    EXPECT_EQ(List(out), (Listing{{"s-page.dat", "new s-page.dat"},
                                  {"s-tool1.dat", "new s-tool1.dat"},
                                  {"s.plp", "new s.plp"}}));
}

TEST_F(SetWriterTest, NotCommittedMeansNothingWritten) {
    {
        SetWriter w(out.string(), true);
        WriteSet(w, "new");
    }
    EXPECT_TRUE(List(out).empty());
}

// A failure at each step of each file, over an empty folder and over an earlier set being
// replaced: the folder is afterwards exactly as it was, and the message says why in Japanese.
TEST_F(SetWriterTest, AFailureAtAnyStepLeavesTheFolderAsItWas) {
    using Step = SetWriter::Step;
    const struct {
        Step step;
        int index;
    } points[] = {{Step::CreateTemp, 0}, {Step::CreateTemp, 2}, {Step::WriteTemp, 0},
                  {Step::WriteTemp, 1},  {Step::SyncTemp, 1},   {Step::SyncTemp, 2},
                  {Step::Rename, 0},     {Step::Rename, 1},     {Step::Rename, 2},
                  {Step::SyncFolder, -1}};
    const struct {
        int err;
        const char* says;
    } errors[] = {{ENOSPC, "ディスクの空き容量が足りません。"}, {EROFS, "読み取り専用のファイルシステムです。"},
                  {EIO, "ディスクへの書き込みに失敗しました"}};
    for (const bool earlier : {false, true}) {
        for (const auto& point : points) {
            for (const auto& e : errors) {
                SCOPED_TRACE(::testing::Message() << "earlier " << earlier << " step "
                                                  << static_cast<int>(point.step) << " file "
                                                  << point.index << " errno " << e.err);
                fs::remove_all(out);
                fs::create_directories(out);
                if (earlier) {
                    SetWriter old(out.string(), false);
                    WriteSet(old, "old");
                    old.Commit();
                }
                const Listing before = List(out);
                std::vector<std::pair<Step, int>> seen;
                SetWriter w(out.string(), true, [&](Step s, int i) {
                    seen.emplace_back(s, i);
                    return s == point.step && i == point.index ? e.err : 0;
                });
                try {
                    WriteSet(w, "new");
                    w.Commit();
                    ADD_FAILURE() << "no failure";
                } catch (const plm::FileError& failure) {
                    const std::string text = failure.what();
                    EXPECT_NE(text.find(e.says), std::string::npos) << text;
                    if (point.index >= 0) {
                        EXPECT_NE(text.find(kNames[static_cast<std::size_t>(point.index)]), std::string::npos)
                            << text;
                    }
                }
                EXPECT_EQ(List(out), before);
                // The step that failed was reached: the injection did not miss.
                EXPECT_EQ(seen.back(), std::make_pair(point.step, point.index));
            }
        }
    }
}

// All temporaries are complete and synced before the first rename; the folder is synced last.
TEST_F(SetWriterTest, RenamesComeAfterEverySync) {
    using Step = SetWriter::Step;
    std::vector<std::pair<Step, int>> seen;
    SetWriter w(out.string(), true, [&](Step s, int i) {
        seen.emplace_back(s, i);
        return 0;
    });
    WriteSet(w, "new");
    w.Commit();
    const std::vector<std::pair<Step, int>> expected = {
        {Step::CreateTemp, 0}, {Step::WriteTemp, 0}, {Step::SyncTemp, 0},
        {Step::CreateTemp, 1}, {Step::WriteTemp, 1}, {Step::SyncTemp, 1},
        {Step::CreateTemp, 2}, {Step::WriteTemp, 2}, {Step::SyncTemp, 2},
        {Step::Rename, 0},     {Step::Rename, 1},    {Step::Rename, 2},
        {Step::SyncFolder, -1}};
    EXPECT_EQ(seen, expected);
}

// Links in the folder, to a file outside it or to nothing, are entries like any other: they
// are present, and replacing one replaces the link, never the file it leads to.
TEST_F(SetWriterTest, LinksAreReplacedNotFollowed) {
    const fs::path outside = dir.Path() / "outside.dat";
    Write(outside, "mine");
    fs::create_symlink(outside, out / "s-tool1.dat");
    fs::create_symlink(dir.Path() / "nothing", out / "s.plp");
    {
        SetWriter w(out.string(), true);
        EXPECT_EQ(w.Present(kNames), (std::vector<std::string>{"s-tool1.dat", "s.plp"}));
        WriteSet(w, "new");
        w.Commit();
    }
    EXPECT_EQ(Read(outside), "mine");
    EXPECT_FALSE(fs::exists(dir.Path() / "nothing"));
    EXPECT_EQ(List(out), (Listing{{"s-page.dat", "new s-page.dat"},
                                  {"s-tool1.dat", "new s-tool1.dat"},
                                  {"s.plp", "new s.plp"}}));
}

TEST_F(SetWriterTest, AHardLinkIsNeverWrittenThrough) {
    const fs::path outside = dir.Path() / "outside.dat";
    Write(outside, "mine");
    fs::create_hard_link(outside, out / "s-tool1.dat");
    {
        SetWriter w(out.string(), true);
        WriteSet(w, "new");
        w.Commit();
    }
    EXPECT_EQ(Read(outside), "mine");
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_EQ(Read(out / "s-tool1.dat"), "new s-tool1.dat");
}

// Without replace, an entry that appears while the set is written (a link, here) makes the
// set fail whole: the entry stays, and nothing of the set is left.
TEST_F(SetWriterTest, WithoutReplaceAnEntryThatAppearsStops) {
    SetWriter w(out.string(), false);
    WriteSet(w, "new");
    fs::create_symlink(dir.Path() / "nothing", out / "s.plp");
    EXPECT_THROW(w.Commit(), plm::FileError);
    EXPECT_EQ(List(out), (Listing{{"s.plp", "link to " + (dir.Path() / "nothing").string()}}));
}

TEST_F(SetWriterTest, AFolderInTheWayStopsBeforeAnyRename) {
    fs::create_directories(out / "s.plp");
    SetWriter w(out.string(), true);
    WriteSet(w, "new");
    try {
        w.Commit();
        ADD_FAILURE() << "no failure";
    } catch (const plm::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("同じ名前のフォルダ"), std::string::npos) << e.what();
    }
    EXPECT_EQ(List(out), (Listing{{"s.plp", "folder"}}));
}

// A killed run leaves temporaries; the next run for the same names removes those whose
// process is gone, and no other file.
TEST_F(SetWriterTest, StaleTemporariesOfADeadRunAreRemoved) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // a process number that is gone now
    const std::string dead = ".s.plp." + std::to_string(child) + "-abc123.maker-tmp";
    const std::string alive = ".s.plp.1-abc123.maker-tmp";  // init never ends
    const std::string other = ".t.plp." + std::to_string(child) + "-abc123.maker-tmp";
    const std::string mine = ".s.plp." + std::to_string(child) + "-abc123.txt";
    for (const std::string& n : {dead, alive, other, mine}) Write(out / n, "left");
    // A link a killed --force run had taken out of the way goes too; what it leads to stays.
    Write(dir.Path() / "linked", "the user's own");
    fs::create_symlink(dir.Path() / "linked", out / (".s-page.dat." + std::to_string(child) + "-abc123.maker-tmp"));
    {
        SetWriter w(out.string(), true);
        w.Add("s-page.dat", Bytes("new"));
        w.Add("s.plp", Bytes("new"));  // the second file's folder scan sees them too
        w.Commit();
    }
    EXPECT_EQ(List(out), (Listing{{alive, "left"}, {other, "left"}, {mine, "left"},
                                  {"s-page.dat", "new"}, {"s.plp", "new"}}));
    EXPECT_EQ(Read(dir.Path() / "linked"), "the user's own");
}

TEST_F(SetWriterTest, AMissingFolderIsAJapaneseError) {
    try {
        SetWriter w((dir.Path() / "none").string(), false);
        ADD_FAILURE() << "no failure";
    } catch (const plm::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("保存先のフォルダ"), std::string::npos) << e.what();
    }
}

// A name as long as a folder allows still gets a temporary beside it.
TEST_F(SetWriterTest, LongestNameStillGetsATemporary) {
    const std::string name = std::string(251, 'n') + ".plp";
    {
        SetWriter w(out.string(), false);
        w.Add(name, Bytes("new"));
        w.Commit();
    }
    EXPECT_EQ(List(out), (Listing{{name, "new"}}));
}

}  // namespace
