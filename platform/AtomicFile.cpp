#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Errors.h"

namespace plm {

namespace {

using Step = AtomicFile::Step;

// Not an errno value: the target exists but is no regular file (a device, a pipe).
constexpr int kNotRegular = -1;

// A failed step's errno, carried to the one place that words the message.
struct StepFailed {
    int err;
};

[[noreturn]] void Fail(int err) { throw StepFailed{err}; }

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

// "." + as much of the target's name as fits + "." + eight random letters: beside a name of the
// folder's full length the temporary one still fits, and it is hidden from file dialogs.
std::string TempName(const std::string& base, long nameMax) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    const std::size_t room = nameMax > 10 ? static_cast<std::size_t>(nameMax) - 10 : 0;
    std::size_t keep = base.size() < room ? base.size() : room;
    // Cut between characters, not inside a UTF-8 sequence.
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    std::string name = "." + base.substr(0, keep) + ".";
    for (int i = 0; i < 8; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
    return name;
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

class Saver {
public:
    Saver(const AtomicFile::Probe& probe, std::span<const uint8_t> bytes)
        : probe_(probe), bytes_(bytes) {}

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
        // A new file gets 0666 less the umask; a replacing one starts private.
        const mode_t mode = old ? 0600 : 0666;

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
        std::vector<uint8_t> old;
        const bool haveOld = ReadBack(fd, oldSize, old);

        // Space first, so that a full disk fails before any old byte is overwritten.
        if (bytes_.size() > static_cast<std::size_t>(oldSize)) {
            if (!Allow(Step::Reserve) ||
                ::fallocate(fd, 0, 0, static_cast<off_t>(bytes_.size())) != 0) {
                const int err = errno;
                if (err != EOPNOTSUPP && err != ENOSYS) {
                    [[maybe_unused]] int ignored = ::ftruncate(fd, oldSize);
                    Fail(err);
                }
            }
        }
        if (!WriteAll(Step::WriteInPlace, fd) ||
            ::ftruncate(fd, static_cast<off_t>(bytes_.size())) != 0 || !Allow(Step::SyncInPlace) ||
            ::fsync(fd) != 0) {
            const int err = errno;
            if (haveOld) PutBack(fd, old);
            Fail(err);
        }
        if (guard.Close() != 0) Fail(errno);
    }

    static bool ReadBack(int fd, off_t size, std::vector<uint8_t>& out) {
        out.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n =
                ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Best effort: the old bytes occupy space the file already had.
    static void PutBack(int fd, const std::vector<uint8_t>& old) {
        std::size_t done = 0;
        while (done < old.size()) {
            const ssize_t n =
                ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
        if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0) ::fsync(fd);
    }

    const AtomicFile::Probe& probe_;
    std::span<const uint8_t> bytes_;
};

std::string Reason(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません。";
        case EACCES:
        case EPERM:
            return "書き込む権限がありません。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case EISDIR:
            return "同じ名前のフォルダがあります。";
        case ENOTDIR:
            return "パスの途中にフォルダでないものがあります。";
        case ENOENT:
            return "保存先のフォルダがありません。";
        case ELOOP:
            return "シンボリックリンクが循環しています。";
        case EIO:
            return "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。";
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
            return "ディスクが見つかりません（取り外された可能性があります）。";
        case ETXTBSY:
        case EBUSY:
            return "ファイルが使用中です。";
        case EFBIG:
            return "ファイルが大きすぎます。";
        case ENOMEM:
            return "メモリが足りません。";
        case kNotRegular:
            return "通常のファイルではありません。";
        default:
            return "書き込みに失敗しました（エラー番号 " + std::to_string(err) + "）。";
    }
}

[[noreturn]] void FailRead(const std::string& what, const std::string& path, int err) {
    throw FileError(what + " " + path + ": " + std::strerror(err));
}

}  // namespace

std::string SaveFailureText(const std::string& path, int err) {
    return SaveFailureText(path, Reason(err));
}

std::string SaveFailureText(const std::string& path, const std::string& reason) {
    return "「" + path + "」を保存できませんでした。\n" + reason;
}

void AtomicFile::Write(const std::string& path, std::span<const uint8_t> bytes) const {
    try {
        Saver(probe_, bytes).Save(path);
    } catch (const StepFailed& failed) {
        throw FileError(SaveFailureText(path, failed.err));
    }
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    AtomicFile().Write(path, bytes);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailRead("Cannot open", path, errno);
    std::vector<uint8_t> data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        data.reserve(static_cast<std::size_t>(st.st_size));
    }
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            FailRead("Cannot read", path, err);
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

}  // namespace plm
