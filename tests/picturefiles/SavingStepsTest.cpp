// The file writer step by step: each step failing through the probe, the order of the
// flushes, and a save in place cut short by a kill, with the recovery copy it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picturefiles/PictureCodec.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SaveRecovery.h"
#include "tests/picturefiles/SaveSupport.h"
#include "tests/picturefiles/SavingFixture.h"
#include "tests/support/TempDir.h"

using Step = plm::AtomicFile::Step;
using namespace savingtest;

namespace {

// --- the steps, through the probe ----------------------------------------------------------

struct ProbeCase {
    const char* name;
    bool hardLinked;  // written in place
    Step failing;
    int err;
    const char* reason;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class FailedStep : public Saving, public ::testing::WithParamInterface<ProbeCase> {};

// Where mounting is refused this is what shows a full or removed disk; everywhere it shows
// that every step's failure leaves the old file and nothing else.
TEST_P(FailedStep, LeavesTheOldFileAndNoTemporaryFile) {
    const ProbeCase& c = GetParam();
    const std::string old = File("picture.bmp");
    Put(old, Bytes(1000, 1));
    if (c.hardLinked) fs::create_hard_link(old, File("other.bmp"));
    const AtomicFile writer([&](Step s) { return s == c.failing ? c.err : 0; });
    EXPECT_EQ(SaveError(old, Bytes(3000, 2), writer), Failure(old, c.reason));
    EXPECT_EQ(Read(old), Bytes(1000, 1));
    EXPECT_EQ(Names(dir.Path()).size(), c.hardLinked ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedStep,
    ::testing::Values(
        ProbeCase{"CreateTempFull", false, Step::CreateTemp, ENOSPC,
                  "ディスクの空き容量が足りません。"},
        ProbeCase{"WriteTempFull", false, Step::WriteTemp, ENOSPC,
                  "ディスクの空き容量が足りません。"},
        ProbeCase{"WriteTempQuota", false, Step::WriteTemp, EDQUOT,
                  "ディスクの空き容量が足りません。"},
        ProbeCase{"SyncTempRemoved", false, Step::SyncTemp, EIO,
                  "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。"},
        ProbeCase{"RenameGone", false, Step::Rename, ENODEV,
                  "ディスクが見つかりません（取り外された可能性があります）。"},
        ProbeCase{"OpenInPlaceDenied", true, Step::OpenInPlace, EACCES,
                  "書き込む権限がありません。"},
        ProbeCase{"ReserveFull", true, Step::Reserve, ENOSPC, "ディスクの空き容量が足りません。"},
        ProbeCase{"WriteInPlaceRemoved", true, Step::WriteInPlace, EIO,
                  "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。"},
        // The new bytes are written by then: the old ones are put back.
        ProbeCase{"SyncInPlaceRemoved", true, Step::SyncInPlace, EIO,
                  "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。"},
        ProbeCase{"Unknown", false, Step::WriteTemp, EXDEV,
                  "書き込みに失敗しました（エラー番号 18）。"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save counts only once the data and then the folder entry are flushed.
TEST_F(Saving, StepsRunInOrderWithBothFlushes) {
    std::vector<Step> seen;
    const AtomicFile writer([&](Step s) {
        seen.push_back(s);
        return 0;
    });
    ASSERT_EQ(SaveError(File("a.bmp"), Bytes(10, 1), writer), "");
    EXPECT_EQ(seen, (std::vector<Step>{Step::CreateTemp, Step::WriteTemp, Step::SyncTemp,
                                       Step::Rename, Step::SyncFolder}));
    seen.clear();
    fs::create_hard_link(File("a.bmp"), File("b.bmp"));
    ASSERT_EQ(SaveError(File("a.bmp"), Bytes(20, 1), writer), "");
    EXPECT_EQ(seen, (std::vector<Step>{Step::OpenInPlace, Step::KeepOld, Step::Reserve,
                                       Step::WriteInPlace, Step::SyncInPlace}));
}

// A folder whose entries cannot be flushed: the message says so, though the new file stands.
TEST_F(Saving, FailedFolderFlushIsReported) {
    const std::string path = File("a.bmp");
    const AtomicFile writer([](Step s) { return s == Step::SyncFolder ? EIO : 0; });
    EXPECT_EQ(
        SaveError(path, Bytes(10, 1), writer),
        Failure(path,
                "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。"));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.bmp"});
}

// A file that only the in-place way can keep: a folder that takes no new file.
TEST_F(Saving, InPlaceWhenTheFolderTakesNoNewFile) {
    const std::string path = File("a.bmp");
    Put(path, Bytes(10, 1));
    const AtomicFile writer([](Step s) { return s == Step::CreateTemp ? EACCES : 0; });
    EXPECT_EQ(SaveError(path, Bytes(4000, 2), writer), "");
    EXPECT_EQ(Read(path), Bytes(4000, 2));
}

// --- a save in place cut short ------------------------------------------------------------

struct CutCase {
    const char* name;
    // The picture's folder may not be written by the saver (another user's file it may
    // write), rather than the picture being hard-linked.
    bool lockedFolder;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutShort : public Saving, public ::testing::WithParamInterface<CutCase> {};

// A child saves in place and dies once the new bytes are written but not yet flushed, as a
// kill would leave it: the old content is in a recovery copy that names the picture, beside
// it where the folder allows, else in the state folder. Putting it back restores the old
// bytes; discarding it keeps the new ones. Either way nothing is left behind.
TEST_P(CutShort, OldContentIsKeptThenPutBackOrDiscarded) {
    const CutCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    const fs::path folder = dir.Path() / "pictures";
    fs::create_directory(folder);
    const std::string path = (folder / "picture.bmp").string();
    std::vector<std::string> names = {"picture.bmp"};
    if (c.lockedFolder) {
        if (root) {
            ASSERT_EQ(::chown(state.Path().c_str(), kNobody, kNogroup), 0);
        }
    } else {
        names.push_back("other.bmp");
    }
    const std::string expectedCopyStart = "PORUMERA-RECOVERY 1\n" + path + std::string(1, '\0');
    for (const bool putBack : {true, false}) {
        SCOPED_TRACE(putBack ? "put back" : "discarded");
        ::chmod(folder.c_str(), 0755);
        fs::remove(path);
        fs::remove(folder / "other.bmp");
        Put(path, Bytes(5000, 1));
        if (c.lockedFolder) {
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
            }
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        } else {
            fs::create_hard_link(path, folder / "other.bmp");
        }

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (c.lockedFolder && root && (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0))
                ::_exit(4);
            const AtomicFile writer([](Step s) {
                if (s == Step::SyncInPlace) ::_exit(0);
                return 0;
            });
            try {
                writer.Write(path, Bytes(3000, 2));
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_EQ(Read(path), Bytes(3000, 2));

        const std::vector<plm::Recovery> pending = plm::PendingRecoveries();
        ASSERT_EQ(pending.size(), 1u);
        const plm::Recovery& r = pending.front();
        EXPECT_EQ(r.target, path);
        EXPECT_EQ(fs::path(r.record).parent_path(), state.Path() / "porumera");
        EXPECT_TRUE(fs::path(r.record).filename().string().starts_with("recovery-"));
        if (c.lockedFolder) {
            EXPECT_EQ(r.copy, r.record);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(r.record)));
        } else {
            EXPECT_TRUE(fs::is_symlink(r.record));
            EXPECT_EQ(fs::read_symlink(r.record).parent_path(), folder);
            EXPECT_TRUE(fs::read_symlink(r.record).filename().string().starts_with("."));
        }
        std::vector<uint8_t> expectedCopy(expectedCopyStart.begin(), expectedCopyStart.end());
        const std::vector<uint8_t> old = Bytes(5000, 1);
        expectedCopy.insert(expectedCopy.end(), old.begin(), old.end());
        EXPECT_EQ(Read(r.copy), expectedCopy);
        // The old picture may be private: so is its copy.
        EXPECT_EQ(Stat(r.copy).st_mode & 077, 0u);

        if (putBack) {
            plm::RestoreRecovery(r);
            EXPECT_EQ(Read(path), Bytes(5000, 1));
            if (!c.lockedFolder) {
                EXPECT_EQ(Read((folder / "other.bmp").string()), Bytes(5000, 1));
            }
        } else {
            plm::DiscardRecovery(r);
            EXPECT_EQ(Read(path), Bytes(3000, 2));
        }
        EXPECT_TRUE(plm::PendingRecoveries().empty());
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Names(folder), sorted);
        EXPECT_TRUE(Names(state.Path() / "porumera").empty());
    }
    ::chmod(folder.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Table, CutShort,
                         ::testing::Values(CutCase{"HardLinked", false},
                                           CutCase{"LockedFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record whose copy never came to be (a save killed before its copy was complete: a link
// to nothing, or the empty file that holds the name) is tidied away unasked; a foreign file
// in the folder is left alone.
TEST_F(Saving, RecordWithoutItsCopyIsTidied) {
    const fs::path records = state.Path() / "porumera";
    fs::create_directories(records);
    fs::create_symlink(File(".picture.bmp.abcdefgh"), records / "recovery-abcdefgh");
    Put((records / "recovery-12345678").string(), {});
    Put((records / "notes.txt").string(), Bytes(5, 1));
    EXPECT_TRUE(plm::PendingRecoveries().empty());
    EXPECT_EQ(Names(records), std::vector<std::string>{"notes.txt"});
}

// No room for the copy: the save fails before the picture is touched, and says where.
TEST_F(Saving, NoRoomForTheCopyKeepsThePicture) {
    const std::string path = File("picture.bmp");
    Put(path, Bytes(1000, 1));
    fs::create_hard_link(path, File("other.bmp"));
    const AtomicFile writer([](Step s) { return s == Step::KeepOld ? ENOSPC : 0; });
    EXPECT_EQ(SaveError(path, Bytes(3000, 2), writer),
              Failure(path, "ディスクの空き容量が足りません。"));
    EXPECT_EQ(Read(path), Bytes(1000, 1));
    EXPECT_TRUE(plm::PendingRecoveries().empty());
}

}  // namespace
