#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Errors.h"
#include "platform/FileAttributes.h"
#include "platform/SaveRecovery.h"
#include "platform/SystemErrorText.h"
#include "platform/Translate.h"

namespace plm {

namespace {

using Step = AtomicFile::Step;

// Not an errno value: the target exists but is no regular file (a device, a pipe).
constexpr int kNotRegular = -1;

// A failed step's errno, carried to the one place that words the message.
struct StepFailed {
    int err;
    std::string where;  // a folder other than the file's that the failure happened in
};

[[noreturn]] void Fail(int err) { throw StepFailed{err, {}}; }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the file they name, which need not exist yet.
std::string ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) Fail(errno);
        if (static_cast<std::size_t>(n) >= link.size()) Fail(ENAMETOOLONG);  // grew meanwhile
        link.resize(static_cast<std::size_t>(n));
        if (link.empty() || link[0] == '/' || path.find('/') == std::string::npos) {
            path = link;
        } else {
            path = FolderOf(path) + "/" + link;
        }
    }
    Fail(ELOOP);
}

// Eight random letters.
std::string RandomLetters() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    std::string letters;
    for (int i = 0; i < 8; ++i) letters += kLetters[rng() % (sizeof kLetters - 1)];
    return letters;
}

// "." + as much of the target's name as fits + "." + eight letters: beside a name of the
// folder's full length the temporary one still fits, and it is hidden from file dialogs.
std::string TempName(const std::string& base, long nameMax,
                     const std::string& letters = RandomLetters()) {
    const std::size_t room = nameMax > 10 ? static_cast<std::size_t>(nameMax) - 10 : 0;
    std::size_t keep = base.size() < room ? base.size() : room;
    // Cut between characters, not inside a UTF-8 sequence.
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + base.substr(0, keep) + "." + letters;
}

// Closes the descriptor and, while a temporary name is set, removes that file.
class TempGuard {
public:
    TempGuard(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~TempGuard() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    TempGuard(const TempGuard&) = delete;
    TempGuard& operator=(const TempGuard&) = delete;
    int Fd() const { return fd_; }
    // Closes now; the close of a written file can report a failed write.
    int Close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }
    bool Named() const { return !name_.empty(); }
    void Name(std::string name) { name_ = std::move(name); }
    void Keep() { name_.clear(); }

private:
    int fd_;
    std::string name_;
};

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) Fail(errno);
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + (cwd == "/" ? "" : "/") + path;
}

// Best effort, for entries whose loss only leaves a file to tidy.
void SyncFolderQuietly(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates the folder and its missing parents, private to the user.
void MakeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno);
    }
}

// A copy of a file's old content for while it is written in place; see SaveRecovery.h.
struct KeptCopy {
    std::string copy;    // empty: none was made
    std::string record;  // the copy, or a link to it
};

void DropCopy(const KeptCopy& kept) {
    if (kept.copy.empty()) return;
    // The copy first: a record left dangling is tidied at the next start.
    ::unlink(kept.copy.c_str());
    SyncFolderQuietly(FolderOf(kept.copy));
    if (kept.record != kept.copy) {
        ::unlink(kept.record.c_str());
        SyncFolderQuietly(FolderOf(kept.record));
    }
}

const AtomicFile::Probe NoProbe;

class Saver {
public:
    Saver(const AtomicFile::Probe& probe, std::span<const uint8_t> bytes, mode_t newMode = 0666)
        : probe_(probe), bytes_(bytes), newMode_(newMode) {}

    void Save(const std::string& path) {
        if (path.empty()) Fail(ENOENT);
        const std::string target = ResolveLinks(path);
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) Fail(errno);
            Replace(target, nullptr);
            return;
        }
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) Fail(kNotRegular);
        // Another name of the same file would keep the old picture after a rename.
        if (st.st_nlink > 1 || !Replace(target, &st)) InPlace(target, st);
    }

private:
    // errno set and false when the probe fails the step.
    bool Allow(Step step) {
        const int err = probe_ ? probe_(step) : 0;
        if (err == 0) return true;
        errno = err;
        return false;
    }

    // All bytes at offset 0; false with errno set.
    bool WriteAll(Step step, int fd) {
        if (!Allow(step)) return false;
        std::size_t done = 0;
        while (done < bytes_.size()) {
            const ssize_t n =
                ::pwrite(fd, bytes_.data() + done, bytes_.size() - done, static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (n == 0) {
                errno = ENOSPC;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // A new file beside the target renamed over it. False, with nothing changed, when the
    // existing file is better written in place: the folder takes no new file, or the new
    // file could not keep the old owner or group.
    bool Replace(const std::string& target, const struct stat* old) {
        const std::string folder = FolderOf(target);
        long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        if (nameMax <= 0) nameMax = 255;
        const auto tempPath = [&] { return folder + "/" + TempName(BaseOf(target), nameMax); };
        // A new file gets 0666 (or a copy 0600) less the umask; a replacing one starts private.
        const mode_t mode = old ? 0600 : newMode_;

        // Unnamed until it is complete where the file system has such files (and /proc names
        // them for linking): a save killed part way then leaves nothing behind.
        std::string temp;
        int fd = -1;
        if (Allow(Step::CreateTemp)) {
            if (::access("/proc/self/fd", X_OK) == 0) {
                fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            } else {
                errno = EOPNOTSUPP;
            }
            for (int attempt = 0;
                 fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EEXIST) &&
                 attempt < 100;
                 ++attempt) {
                temp = tempPath();
                fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            }
        }
        if (fd < 0) {
            const int err = errno;
            if (old && (err == EACCES || err == EPERM)) return false;
            Fail(err);
        }
        TempGuard guard(fd, temp);
        if (old) {
            struct stat mine {};
            if (::fstat(fd, &mine) != 0) Fail(errno);
            if ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
                ::fchown(fd, old->st_uid, old->st_gid) != 0) {
                return false;
            }
            // After the owner: changing it clears the set-id bits.
            if (::fchmod(fd, old->st_mode & 07777) != 0) Fail(errno);
            // After the mode: an access ACL sets the group bits from its mask, as the old
            // file has them. Attributes a new file cannot take are kept by writing in place.
            std::vector<Attribute> attributes;
            if (!ReadAttributes(target, attributes) || !CopyAttributes(fd, attributes)) {
                return false;
            }
        }
        if (!WriteAll(Step::WriteTemp, fd)) Fail(errno);
        if (!Allow(Step::SyncTemp) || ::fsync(fd) != 0) Fail(errno);
        if (!Allow(Step::Rename)) Fail(errno);
        if (!guard.Named()) {
            // Linked under a temporary name first: a link cannot replace the target.
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            for (int attempt = 0; !guard.Named(); ++attempt) {
                temp = tempPath();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                    guard.Name(temp);
                } else if (errno != EEXIST || attempt == 100) {
                    Fail(errno);
                }
            }
        }
        if (guard.Close() != 0) Fail(errno);
        if (::rename(temp.c_str(), target.c_str()) != 0) Fail(errno);
        guard.Keep();
        SyncFolder(folder);
        return true;
    }

    // The new entry is on the disk only once the folder is flushed too.
    void SyncFolder(const std::string& folder) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // A folder that may be written but not read cannot be flushed by us.
            if (errno == EACCES) return;
            Fail(errno);
        }
        const int r = Allow(Step::SyncFolder) ? ::fsync(fd) : -1;
        const int err = errno;
        ::close(fd);
        // Some file systems do not flush folders this way; they keep entries by other means.
        if (r != 0 && err != EINVAL) Fail(err);
    }

    void InPlace(const std::string& target, const struct stat& st) {
        if (!Allow(Step::OpenInPlace)) Fail(errno);
        int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        // A file that may be written but not read is written without a copy to put back.
        if (fd < 0 && errno == EACCES) fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) Fail(errno);
        TempGuard guard(fd, {});
        const off_t oldSize = st.st_size;
        // The old bytes are read once, behind the header of their recovery copy.
        const std::string absolute = Absolute(target);
        std::vector<uint8_t> copy = RecoveryHeader(absolute);
        const std::size_t header = copy.size();
        const bool haveOld = ReadBack(fd, oldSize, copy, header);
        const std::span<const uint8_t> old(copy.data() + header, copy.size() - header);

        // Complete on the disk before the first old byte is overwritten: a kill from here on
        // leaves the old content in the copy for the next start to put back.
        KeptCopy kept;
        if (haveOld) {
            if (!Allow(Step::KeepOld)) Fail(errno);
            kept = KeepOldOrSay(absolute, copy);
        }
        const auto fail = [&](int err, bool putBack) {
            if (!putBack || PutBack(fd, old)) DropCopy(kept);
            Fail(err);
        };

        // Space first, so that a full disk fails before any old byte is overwritten.
        if (bytes_.size() > static_cast<std::size_t>(oldSize)) {
            if (!Allow(Step::Reserve) ||
                ::fallocate(fd, 0, 0, static_cast<off_t>(bytes_.size())) != 0) {
                const int err = errno;
                if (err != EOPNOTSUPP && err != ENOSYS) {
                    [[maybe_unused]] int ignored = ::ftruncate(fd, oldSize);
                    fail(err, false);
                }
            }
        }
        if (!WriteAll(Step::WriteInPlace, fd) ||
            ::ftruncate(fd, static_cast<off_t>(bytes_.size())) != 0 || !Allow(Step::SyncInPlace) ||
            ::fsync(fd) != 0) {
            fail(errno, haveOld);
        }
        // Flushed: the copy has served, whatever the close says.
        DropCopy(kept);
        if (guard.Close() != 0) Fail(errno);
    }

    // The copy, beside the target where its folder may be written (the same disk, which has
    // room for the file already), else in the recovery folder; its record in that folder.
    static KeptCopy KeepOld(const std::string& target, std::span<const uint8_t> copy) {
        const std::string records = RecoveryFolder();
        MakeFolders(records);
        KeptCopy kept;
        const std::string folder = FolderOf(target);
        if (::access(folder.c_str(), W_OK) == 0) {
            long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
            if (nameMax <= 0) nameMax = 255;
            // The record first, made only where no other is: until the copy is complete it
            // leads nowhere. The copy shares its letters, so no other copy has its name.
            for (int attempt = 0;; ++attempt) {
                const std::string letters = RandomLetters();
                kept.record = records + "/recovery-" + letters;
                kept.copy = folder + "/" + TempName(BaseOf(target), nameMax, letters);
                if (::symlink(kept.copy.c_str(), kept.record.c_str()) == 0) break;
                if (errno != EEXIST || attempt == 100) Fail(errno);
            }
            SyncFolderQuietly(records);
            try {
                Saver(NoProbe, copy, 0600).Replace(kept.copy, nullptr);
                return kept;
            } catch (const StepFailed&) {
                // Beside the file it did not fit: the recovery folder may take it.
                ::unlink(kept.record.c_str());
            }
        }
        // Claimed by an empty file first, so that no other save takes the name.
        for (int attempt = 0;; ++attempt) {
            kept.record = records + "/recovery-" + RandomLetters();
            const int fd = ::open(kept.record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            if (errno != EEXIST || attempt == 100) Fail(errno);
        }
        kept.copy = kept.record;
        try {
            Saver(NoProbe, copy, 0600).Replace(kept.copy, nullptr);
        } catch (const StepFailed&) {
            ::unlink(kept.record.c_str());
            throw;
        }
        return kept;
    }

    static KeptCopy KeepOldOrSay(const std::string& target, std::span<const uint8_t> copy) {
        try {
            return KeepOld(target, copy);
        } catch (const StepFailed& failed) {
            throw StepFailed{failed.err, RecoveryFolder()};
        }
    }

    // The file's bytes into out from offset `at` on.
    static bool ReadBack(int fd, off_t size, std::vector<uint8_t>& out, std::size_t at) {
        out.resize(at + static_cast<std::size_t>(size));
        std::size_t done = at;
        while (done < out.size()) {
            const ssize_t n =
                ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The old bytes occupy space the file already had; true once they are back on the disk.
    static bool PutBack(int fd, std::span<const uint8_t> old) {
        std::size_t done = 0;
        while (done < old.size()) {
            const ssize_t n =
                ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
    }

    const AtomicFile::Probe& probe_;
    std::span<const uint8_t> bytes_;
    mode_t newMode_;
};

// The folder a save's file is made in: whether it exists tells a missing folder from one
// that takes no files (such as /proc).
std::string SaveFolder(const std::string& path) {
    try {
        return FolderOf(ResolveLinks(path));
    } catch (const StepFailed&) {
        return FolderOf(path);
    }
}

std::string Reason(const std::string& path, int err) {
    if (err == kNotRegular) return TranslateText("AtomicFile", "通常のファイルではありません。");
    if (err == ENOENT) {
        struct stat st {};
        if (::stat(SaveFolder(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            return TranslateText("AtomicFile", "このフォルダーにはファイルを保存できません。");
        }
    }
    return WriteErrorReason(err);
}

}  // namespace

std::string SaveFailureText(const std::string& path, int err) {
    return SaveFailureText(path, Reason(path, err));
}

std::string SaveFailureText(const std::string& path, const std::string& reason) {
    return FillText(TranslateText("AtomicFile", "「%1」を保存できませんでした。\n%2"), {path, reason});
}

void AtomicFile::Write(const std::string& path, std::span<const uint8_t> bytes) const {
    try {
        Saver(probe_, bytes).Save(path);
    } catch (const StepFailed& failed) {
        if (!failed.where.empty()) {
            throw FileError(SaveFailureText(
                path, FillText(TranslateText("AtomicFile",
                                             "保存する前の内容を控えておくフォルダー「%1」に書き込めません。%2"),
                               {failed.where, WriteErrorReason(failed.err)})));
        }
        throw FileError(SaveFailureText(path, failed.err));
    }
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    AtomicFile().Write(path, bytes);
}

}  // namespace plm
