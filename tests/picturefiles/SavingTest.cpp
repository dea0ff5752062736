// The file writer against real failures and real file shapes. Whoever runs the tests: as root
// (CI) the file systems are mounted here and the unprivileged cases run as "nobody"; where
// mounting is refused those cases skip and the probe-driven cases stand in for them.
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
#include "tests/support/Mounted.h"
#include "tests/support/TempDir.h"

using namespace savingtest;

namespace {

using testsupport::Mounted;

// --- links ---------------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    // Where the links point, in order: the first is the name saved to, the last points at
    // "target.bmp" (which does not exist when `dangling`).
    std::vector<std::pair<const char*, const char*>> links;
    bool dangling;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class Links : public Saving, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(Links, TargetIsReplacedAndTheLinksStay) {
    const LinkCase& c = GetParam();
    fs::create_directory(dir.Path() / "sub");
    if (!c.dangling) {
        Put(File("sub/target.bmp"), Bytes(100, 1));
        ::chmod(File("sub/target.bmp").c_str(), 0640);
    }
    for (const auto& [name, to] : c.links) fs::create_symlink(to, dir.Path() / name);
    const std::string saved = File(c.links.front().first);
    const std::vector<uint8_t> picture = Bytes(300, 9);

    ASSERT_EQ(SaveError(saved, picture), "");
    for (const auto& [name, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir.Path() / name)) << name;
        EXPECT_EQ(fs::read_symlink(dir.Path() / name), fs::path(to)) << name;
    }
    EXPECT_EQ(Read(File("sub/target.bmp")), picture);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Stat(File("sub/target.bmp")).st_mode & 07777, c.dangling ? 0666u & ~mask : 0640u);
    std::vector<std::string> inSub = {"target.bmp"};
    for (const auto& [name, to] : c.links)
        if (std::string(name).starts_with("sub/")) inSub.push_back(std::string(name).substr(4));
    std::sort(inSub.begin(), inSub.end());
    EXPECT_EQ(Names(dir.Path() / "sub"), inSub);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Links,
    ::testing::Values(LinkCase{"Relative", {{"link.bmp", "sub/target.bmp"}}, false},
                      LinkCase{"Chain", {{"a.bmp", "b.bmp"}, {"b.bmp", "sub/target.bmp"}}, false},
                      LinkCase{"Dangling", {{"link.bmp", "sub/target.bmp"}}, true},
                      // Relative to the link's own folder, not to the working folder.
                      LinkCase{"InFolder", {{"sub/link.bmp", "target.bmp"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Saving, AbsoluteLinkIntoAnotherFolder) {
    fs::create_directory(dir.Path() / "elsewhere");
    Put(File("elsewhere/real.jpg"), Bytes(50, 3));
    fs::create_symlink(File("elsewhere/real.jpg"), dir.Path() / "photo.jpg");
    ASSERT_EQ(SaveError(File("photo.jpg"), Bytes(80, 4)), "");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "photo.jpg"));
    EXPECT_EQ(Read(File("elsewhere/real.jpg")), Bytes(80, 4));
    EXPECT_EQ(Names(dir.Path() / "elsewhere"), std::vector<std::string>{"real.jpg"});
}

TEST_F(Saving, LinkLoopFailsNamingTheFile) {
    fs::create_symlink("b.bmp", dir.Path() / "a.bmp");
    fs::create_symlink("a.bmp", dir.Path() / "b.bmp");
    EXPECT_EQ(SaveError(File("a.bmp"), Bytes(10, 1)),
              Failure(File("a.bmp"), "シンボリックリンクが循環しています。"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

// --- what the file was ---------------------------------------------------------------------

TEST_F(Saving, ExistingFilesKeepTheirPermissionBits) {
    for (const mode_t mode : {0600, 0640, 0604, 0755, 0660}) {
        const std::string path = File("mode" + std::to_string(mode) + ".bmp");
        Put(path, Bytes(20, 1));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(SaveError(path, Bytes(40, 2)), "");
        EXPECT_EQ(Stat(path).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(Read(path), Bytes(40, 2));
    }
}

TEST_F(Saving, NewFilesTakeTheUmask) {
    const mode_t saved = ::umask(022);
    EXPECT_EQ(SaveError(File("a.bmp"), Bytes(10, 1)), "");
    ::umask(077);
    EXPECT_EQ(SaveError(File("b.bmp"), Bytes(10, 1)), "");
    ::umask(saved);
    EXPECT_EQ(Stat(File("a.bmp")).st_mode & 07777, 0644u);
    EXPECT_EQ(Stat(File("b.bmp")).st_mode & 07777, 0600u);
}

TEST_F(Saving, OwnerAndGroupAreKeptWhereThatIsAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
    const std::string path = File("theirs.bmp");
    Put(path, Bytes(20, 1));
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(SaveError(path, Bytes(30, 5)), "");
    const struct stat st = Stat(path);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(path), Bytes(30, 5));
}

TEST_F(Saving, HardLinksAreKeptWhetherThePictureGrowsOrShrinks) {
    for (const std::size_t size : {std::size_t{5000}, std::size_t{10}}) {
        const std::string a = File("a.bmp"), b = File("b.bmp");
        fs::remove(a);
        fs::remove(b);
        Put(a, Bytes(1000, 1));
        fs::create_hard_link(a, b);
        const ino_t inode = Stat(a).st_ino;
        ASSERT_EQ(SaveError(b, Bytes(size, 2)), "");
        EXPECT_EQ(Stat(a).st_ino, inode);
        EXPECT_EQ(Stat(b).st_ino, inode);
        EXPECT_EQ(Stat(a).st_nlink, 2u);
        EXPECT_EQ(Read(a), Bytes(size, 2)) << size;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    }
}

// --- names ---------------------------------------------------------------------------------

TEST_F(Saving, NamesOfTheFullLengthSave) {
    const std::string ascii = std::string(251, 'n') + ".bmp";  // 255 bytes
    std::string japanese;
    for (int i = 0; i < 83; ++i) japanese += "絵";  // 249 bytes, then ".jpeg": 254
    japanese += ".jpeg";
    for (const std::string& name : {ascii, japanese}) {
        const std::string path = File(name);
        ASSERT_EQ(SaveError(path, Bytes(64, 1)), "") << "new " << name.size();
        ASSERT_EQ(SaveError(path, Bytes(96, 2)), "") << "replacing " << name.size();
        EXPECT_EQ(Read(path), Bytes(96, 2));
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{name});
        fs::remove(path);
    }
    const std::string tooLong = File(std::string(252, 'n') + ".bmp");
    EXPECT_EQ(SaveError(tooLong, Bytes(8, 1)), Failure(tooLong, "ファイル名が長すぎます。"));
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST_F(Saving, SomethingInTheWayFailsNamingTheFile) {
    fs::create_directory(dir.Path() / "folder.bmp");
    Put(File("plain"), Bytes(3, 1));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {File("folder.bmp"), "同じ名前のフォルダーがあります。"},
        {File("plain") + "/inside.bmp", "パスの途中にフォルダーでないものがあります。"},
        {File("missing") + "/inside.bmp", "保存先のフォルダーがありません。"},
        // A folder that exists but takes no files is not called missing.
        {"/proc/picture.bmp", "このフォルダーにはファイルを保存できません。"},
        {"/dev/null", "通常のファイルではありません。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveError(c.path, Bytes(8, 1)), Failure(c.path, c.reason));
    EXPECT_EQ(Read(File("plain")), Bytes(3, 1));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder.bmp"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.bmp", "plain"}));
}

// --- full and read-only file systems -------------------------------------------------------

// A 1 MiB tmpfs filled so that the old file fits but the new one does not, written once as a
// plain file (through a temporary file) and once as a hard-linked one (in place).
TEST_F(Saving, FullDiskKeepsTheOldFile) {
    const std::string at = File("small");
    fs::create_directory(at);
    Mounted fsys;
    if (!fsys.Tmpfs(at, 1 << 20)) GTEST_SKIP() << "mounting a tmpfs is refused here";
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "plain");
        const std::string old = at + "/picture.bmp";
        Put(old, Bytes(64 << 10, 1));
        if (hardLinked) fs::create_hard_link(old, at + "/other.bmp");
        struct statvfs v {};
        ASSERT_EQ(::statvfs(at.c_str(), &v), 0);
        const std::size_t room = v.f_bavail * v.f_bsize;
        Put(at + "/filler", Bytes(room - (128 << 10), 3));

        EXPECT_EQ(SaveError(old, Bytes(512 << 10, 2)),
                  Failure(old, "ディスクの空き容量が足りません。"));
        EXPECT_EQ(Read(old), Bytes(64 << 10, 1));
        std::vector<std::string> expected = {"filler", "picture.bmp"};
        if (hardLinked) expected.insert(expected.begin() + 1, "other.bmp");
        EXPECT_EQ(Names(at), expected);

        // With the space back the same save goes through.
        fs::remove(at + "/filler");
        EXPECT_EQ(SaveError(old, Bytes(512 << 10, 2)), "");
        EXPECT_EQ(Read(old), Bytes(512 << 10, 2));
        for (const auto& name : Names(at)) fs::remove(at + "/" + name);
    }
}

TEST_F(Saving, ReadOnlyFileSystemKeepsTheOldFile) {
    fs::create_directory(dir.Path() / "src");
    fs::create_directory(dir.Path() / "ro");
    Put(File("src/picture.bmp"), Bytes(100, 1));
    Mounted bind;
    if (!bind.ReadOnlyBind(File("src"), File("ro"))) GTEST_SKIP() << "bind mounts are refused here";
    const std::string old = File("ro/picture.bmp"), fresh = File("ro/new.bmp");
    EXPECT_EQ(SaveError(old, Bytes(200, 2)), Failure(old, "読み取り専用のファイルシステムです。"));
    EXPECT_EQ(SaveError(fresh, Bytes(200, 2)),
              Failure(fresh, "読み取り専用のファイルシステムです。"));
    EXPECT_EQ(Read(File("src/picture.bmp")), Bytes(100, 1));
    EXPECT_EQ(Names(dir.Path() / "src"), std::vector<std::string>{"picture.bmp"});
}

// --- a folder the user may not write -------------------------------------------------------

// Runs save_child as an unprivileged user: "nobody" through setpriv when the tests run as
// root, else as ourselves. The child is copied where that user may run it. Returns the exit
// status and what the child printed.
std::pair<int, std::string> SaveAsUser(const fs::path& scratch, const std::string& path) {
    const fs::path child = scratch / "save_child";
    if (!fs::exists(child)) fs::copy_file(SAVE_CHILD, child);
    fs::permissions(child, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // That user's own state folder.
    const fs::path state = scratch / "state-of-user";
    if (!fs::exists(state)) {
        fs::create_directory(state);
        if (::geteuid() == 0 && ::chown(state.c_str(), kNobody, kNogroup) != 0) return {-1, "chown"};
    }
    int out[2];
    if (::pipe(out) != 0) return {-1, "pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // The sanitizer build's leak checker would look for files this user may not read.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::unsetenv("LSAN_OPTIONS");
        const std::string c = child.string();
        if (::geteuid() == 0) {
            ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup",
                    "--clear-groups", c.c_str(), "once", path.c_str(), "4", "4", "7", nullptr);
        } else {
            ::execl(c.c_str(), c.c_str(), "once", path.c_str(), "4", "4", "7", nullptr);
        }
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        printed.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
}

TEST_F(Saving, UnwritableFolderAsAnUnprivilegedUser) {
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string mine = (folder / "mine.bmp").string();
    const std::string readOnly = (folder / "readonly.bmp").string();
    const std::string fresh = (folder / "new.bmp").string();
    WritePicture(mine, savetest::Pattern(4, 4, 1));
    WritePicture(readOnly, savetest::Pattern(4, 4, 1));
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(mine.c_str(), kNobody, kNogroup), 0);
    }
    const ino_t inode = Stat(mine).st_ino;
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    // The user's own file is saved in place.
    const auto [okStatus, okText] = SaveAsUser(dir.Path(), mine);
    EXPECT_EQ(okStatus, 0) << okText;
    EXPECT_EQ(DecodePicture(mine), savetest::Pattern(4, 4, 7));
    EXPECT_EQ(Stat(mine).st_ino, inode);

    // A file the user may not write, and a new file in the folder, fail and say why.
    for (const std::string& path : {readOnly, fresh}) {
        const auto [status, text] = SaveAsUser(dir.Path(), path);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(text, Failure(path, "書き込む権限がありません。"));
    }
    EXPECT_EQ(DecodePicture(readOnly), savetest::Pattern(4, 4, 1));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"mine.bmp", "readonly.bmp"}));
    ::chmod(folder.c_str(), 0755);
}

// Another user's file that everyone may write, in a folder everyone may write: a new file
// could not be given that owner, so the file is written in place and stays theirs.
TEST_F(Saving, AnotherUsersWritableFileStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    const fs::path folder = dir.Path() / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string theirs = (folder / "theirs.bmp").string();
    WritePicture(theirs, savetest::Pattern(4, 4, 1));
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    const ino_t inode = Stat(theirs).st_ino;

    const auto [status, text] = SaveAsUser(dir.Path(), theirs);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(DecodePicture(theirs), savetest::Pattern(4, 4, 7));
    const struct stat st = Stat(theirs);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"theirs.bmp"});
}

// --- access control lists and extended attributes ------------------------------------------

// The command's standard output, and whether it succeeded.
std::pair<bool, std::string> Shell(const std::string& command) {
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return {false, ""};
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return {::pclose(p) == 0, out};
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A private file that one other user may also write, with a user attribute, is saved over:
// it comes back with the same list and attribute, not with its group widened to the list's
// mask. A folder's default list is not given to a file that had none.
TEST_F(Saving, AccessControlListAndAttributesAreKept) {
    const std::string path = File("private.bmp");
    Put(path, Bytes(100, 1));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const auto [aclSet, aclError] = Shell("setfacl -m u:daemon:rw " + Quoted(path));
    if (!aclSet && aclError.find("not supported") != std::string::npos) {
        GTEST_SKIP() << "the temporary folder's file system keeps no access control lists: "
                     << aclError;
    }
    ASSERT_TRUE(aclSet) << aclError;
    ASSERT_TRUE(Shell("setfattr -n user.comment -v 夕焼け " + Quoted(path)).first);
    const ino_t inode = Stat(path).st_ino;

    ASSERT_EQ(SaveError(path, Bytes(300, 2)), "");
    EXPECT_EQ(Read(path), Bytes(300, 2));
    EXPECT_NE(Stat(path).st_ino, inode) << "saved in place, not through a new file";
    EXPECT_EQ(Shell("getfacl -cp " + Quoted(path)).second,
              "user::rw-\nuser:daemon:rw-\ngroup::---\nmask::rw-\nother::---\n\n");
    EXPECT_EQ(Shell("getfattr --absolute-names --only-values -n user.comment " + Quoted(path)).second, "夕焼け");

    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    const std::string plain = (shared / "plain.bmp").string();
    Put(plain, Bytes(100, 1));
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    ASSERT_TRUE(Shell("setfacl -d -m u:daemon:rwx " + Quoted(shared.string())).first);
    ASSERT_EQ(SaveError(plain, Bytes(300, 2)), "");
    EXPECT_EQ(Shell("getfacl -cp " + Quoted(plain)).second,
              "user::rw-\ngroup::r--\nother::---\n\n");
    EXPECT_EQ(Stat(plain).st_mode & 07777, 0640u);
}

}  // namespace
