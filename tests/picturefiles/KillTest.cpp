// A child saves a large picture over the same file again and again and is killed with SIGKILL
// at random moments: after every kill the file must decode, complete, as the old or the new
// picture, once any copy a save in place left behind is put back as the next start offers.
// Both ways of saving: a plain file (replaced by a new one) and a hard-linked one (written in
// place). Bounded to a few seconds each; the counts are printed for the record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"
#include "platform/SaveRecovery.h"
#include "tests/picturefiles/SaveSupport.h"
#include "tests/support/TempDir.h"

namespace {

// 1200 × 1200 is the largest square a picture is opened at: a 5.5 MiB bitmap.
constexpr int kSide = 1200;

class KilledWhileSaving : public ::testing::TestWithParam<bool> {};

TEST_P(KilledWhileSaving, FileIsAlwaysTheOldOrTheNewPicture) {
    const bool hardLinked = GetParam();
    testsupport::TempDir dir("plm-kill");
    testsupport::TempDir state("plm-kill-state");
    ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    const std::string path = dir.File("picture.bmp");
    const plm::Surface oldPicture = savetest::Pattern(kSide, kSide, savetest::kOldSeed);
    const plm::Surface newPicture = savetest::Pattern(kSide, kSide, savetest::kNewSeed);
    WritePicture(path, oldPicture);
    if (hardLinked) std::filesystem::create_hard_link(path, dir.File("other.bmp"));

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int kills = 0, checked = 0, sawOld = 0, sawNew = 0, putBack = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string side = std::to_string(kSide);
            ::execl(SAVE_CHILD, SAVE_CHILD, "loop", path.c_str(), side.c_str(), side.c_str(),
                    nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Every other round the kill comes after at least one save has completed, so the
        // moments fall both inside the first save and later ones.
        if (kills % 2 == 1) {
            char done = 0;
            ASSERT_EQ(::read(out[0], &done, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(out[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
        ++kills;

        // What the next start would find and put back.
        const std::vector<plm::Recovery> pending = plm::PendingRecoveries();
        ASSERT_LE(pending.size(), 1u);
        for (const plm::Recovery& r : pending) {
            EXPECT_EQ(r.target, path);
            plm::RestoreRecovery(r);
            ++putBack;
        }
        EXPECT_TRUE(plm::PendingRecoveries().empty());

        plm::Surface now;
        try {
            now = DecodePicture(path);
        } catch (const plm::DecodeError& e) {
            FAIL() << "after kill " << kills << " the file does not decode: " << e.what();
        }
        ++checked;
        if (now == oldPicture) {
            ++sawOld;
        } else if (now == newPicture) {
            ++sawNew;
        } else {
            FAIL() << "after kill " << kills << " the file is neither picture";
        }
    }
    ::unsetenv("XDG_STATE_HOME");
    // A killed save cannot remove its temporary file; they are hidden and counted here.
    const auto leftovers = std::distance(std::filesystem::directory_iterator(dir.Path()), {}) -
                           (hardLinked ? 2 : 1);
    std::cout << "[ kill test ] " << (hardLinked ? "hard-linked" : "plain") << ": kills "
              << kills << ", files checked " << checked << ", old " << sawOld << ", new "
              << sawNew << ", put back " << putBack
              << ", damaged 0, temporary files left " << leftovers << "\n";
    RecordProperty("kills", kills);
    RecordProperty("checked", checked);
}

INSTANTIATE_TEST_SUITE_P(Saves, KilledWhileSaving, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HardLinked" : "Plain"; });

}  // namespace
