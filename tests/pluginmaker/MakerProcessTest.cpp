// The real executable's maker on hostile inputs: sources past Qt's allocation limit, many large
// pictures (peak memory of the process itself), and kills in the middle of a set.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

#include "picturefiles/Bitmap.h"
#include "tests/pluginmaker/MakerSource.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace makertest;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "porumera --make-plugin args…", its output in files of work, with its own home and runtime
// folder (so Qt has nothing to say about them).
class MakerProcess {
public:
    MakerProcess(const fs::path& work, const std::vector<std::string>& args) : work_(work) {
        fs::create_directories(work / "runtime");
        fs::permissions(work / "runtime", fs::perms::owner_all);
        std::vector<std::string> argv = {PORUMERA_EXE, "--make-plugin"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The test's own environment (the sanitizers' options among it), but its own folders.
        std::vector<std::string> env = {"HOME=" + work.string(),
                                        "XDG_RUNTIME_DIR=" + (work / "runtime").string()};
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string_view var(*v);
            if (!var.starts_with("HOME=") && !var.starts_with("XDG_")) env.emplace_back(var);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (work / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (work / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> a, e;
        for (std::string& s : argv) a.push_back(s.data());
        for (std::string& s : env) e.push_back(s.data());
        a.push_back(nullptr);
        e.push_back(nullptr);
        if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~MakerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    // The exit status (-signal when killed).
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || ::wait4(pid_, &status, 0, &usage_) != pid_) return -1000;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    void Kill() const { ::kill(pid_, SIGKILL); }
    bool Started() const { return pid_ > 0; }
    // Peak resident memory of the process alone, once waited for.
    uint64_t PeakBytes() const { return static_cast<uint64_t>(usage_.ru_maxrss) * 1024; }
    std::string Out() const { return Read(work_ / "out.txt"); }
    std::string Err() const { return Read(work_ / "err.txt"); }

private:
    fs::path work_;
    pid_t pid_ = -1;
    struct rusage usage_ = {};
};

class MakerProcessTest : public ::testing::Test {
protected:
    testsupport::TempDir dir{"porumera-maker-process"};
};

// 6000 × 6000 is 144 MB decoded, past Qt's default limit of 128 MB: read, and not a word of
// Qt's English on the terminal.
TEST_F(MakerProcessTest, SourcePastQtsAllocationLimitIsRead) {
    const Source source(dir.Path() / "big");
    FullSource(source);
    source.Solid("tool5/variant1.png", Colour(7, 7), 6000, 6000);
    MakerProcess maker(dir.Path(), {source.Path(), (dir.Path() / "plugin").string()});
    ASSERT_TRUE(maker.Started());
    EXPECT_EQ(maker.Wait(), 0) << maker.Err();
    EXPECT_EQ(maker.Err(), "");
    const plm::Surface sheet = plm::ReadBitmapFile((dir.Path() / "plugin/big-tool5.dat").string());
    EXPECT_EQ(sheet.Pixel(8, 8), Colour(7, 7));
}

// 48 pictures of 2000 × 2000 (16 MB each decoded, 768 MB together) take about one of them
// at a time: the peak stays far below what holding them all would take.
TEST_F(MakerProcessTest, ManyLargePicturesTakeAboutOneAtATime) {
    const Source source(dir.Path() / "many");
    source.Solid("picture.png", 0x8040C0, 2000, 2000);
    for (int t = 1; t <= 6; ++t) {
        for (int v = 1; v <= 8; ++v) {
            const fs::path to = fs::path(source.Path()) / ("tool" + std::to_string(t)) /
                                ("variant" + std::to_string(v) + ".png");
            fs::create_directories(to.parent_path());
            fs::copy_file(fs::path(source.Path()) / "picture.png", to);
        }
    }
    MakerProcess maker(dir.Path(), {source.Path(), (dir.Path() / "plugin").string()});
    ASSERT_TRUE(maker.Started());
    ASSERT_EQ(maker.Wait(), 0) << maker.Err();
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer holds freed memory back a while
    // Qt and the program themselves take some 30 MB; ten pictures would be 160 MB more.
    EXPECT_LT(maker.PeakBytes(), uint64_t{210} << 20) << maker.PeakBytes();
#endif
    const plm::Surface sheet = plm::ReadBitmapFile((dir.Path() / "plugin/many-tool6.dat").string());
    EXPECT_EQ(sheet.Pixel(7 * 16 + 8, 8), 0x8040C0u);
}

// Killed at any moment while it replaces a set, the maker leaves either the old set whole or
// the new one whole, and no file named like a set's other than those; the temporaries of a
// killed run are hidden, and the next run removes them. (The eight renames take about 0.1 ms
// of a run of about a second: a kill inside them, which no order of calls can rule out, would
// leave the first files new.)
TEST_F(MakerProcessTest, KilledMidSetLeavesTheOldSetOrTheNew) {
    // The same set (same folder name) made two ways: 16 × 16 patterns, and 200 × 200, whose
    // sheets take long enough to write that kills land while they are written.
    const Source small(dir.Path() / "a/set"), large(dir.Path() / "b/set");
    FullSource(small);
    FullSource(large);
    large.Text("title.txt", "おおきい\n");
    large.Text("size.txt", "200 200\n");
    std::map<std::string, std::string> made[2];
    auto duration = std::chrono::steady_clock::duration::zero();
    for (int k = 0; k < 2; ++k) {
        const fs::path ref = dir.Path() / ("ref" + std::to_string(k));
        const auto start = std::chrono::steady_clock::now();
        MakerProcess maker(dir.Path(), {(k == 0 ? small : large).Path(), ref.string()});
        ASSERT_EQ(maker.Wait(), 0) << maker.Err();
        duration = std::max(duration, std::chrono::steady_clock::now() - start);
        for (const auto& e : fs::directory_iterator(ref)) made[k][e.path().filename().string()] = Read(e.path());
        ASSERT_EQ(made[k].size(), 8u);
    }
    const fs::path out = dir.Path() / "plugin";
    MakerProcess first(dir.Path(), {small.Path(), out.string()});
    ASSERT_EQ(first.Wait(), 0) << first.Err();

    const unsigned seed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    std::uniform_int_distribution<long> delay(0, us);
    int holds = 0;  // which set the folder holds
    int killed = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const int next = 1 - holds;
        MakerProcess maker(dir.Path(), {(next == 0 ? small : large).Path(), out.string(), "--force"});
        ASSERT_TRUE(maker.Started());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        maker.Kill();
        killed += maker.Wait() == -SIGKILL;
        std::map<std::string, std::string> visible;
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().filename().string();
            if (name[0] == '.') {
                EXPECT_EQ(name.substr(name.size() - 10), ".maker-tmp") << name;
            } else {
                visible[name] = Read(e.path());
            }
        }
        if (visible == made[next]) {
            holds = next;
        } else {
            EXPECT_TRUE(visible == made[holds]) << "neither set whole";
        }
    }
    EXPECT_GT(killed, 0);
    // A run to the end leaves the eight files and nothing else.
    MakerProcess last(dir.Path(), {(holds == 0 ? large : small).Path(), out.string(), "--force"});
    ASSERT_EQ(last.Wait(), 0) << last.Err();
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(out)) all[e.path().filename().string()] = Read(e.path());
    EXPECT_TRUE(all == made[1 - holds]) << all.size() << " entries, first " << all.begin()->first;
}

}  // namespace
