#include "pluginmaker/SetWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SystemErrorText.h"

namespace {

constexpr std::string_view kTempSuffix = ".maker-tmp";
// A temporary must fit the folder's 255-byte limit beside any name: ".", the name cut to this,
// ".", a process number, "-XXXXXX" and the suffix.
constexpr std::size_t kTempNameRoom = 200;

std::string TempPrefix(const std::string& name) {
    return "." + name.substr(0, kTempNameRoom) + ".";
}

std::string RandomTag() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(++counter * 37 + ::getpid());
    }
    std::string tag;
    for (unsigned char b : bytes) tag += kAlphabet[b % (sizeof kAlphabet - 1)];
    return tag;
}

bool Entry(int dir, const std::string& name, struct stat* st) {
    return ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// renameat2 where the file system has it; flags 0 is a plain rename.
int Rename(int dir, const std::string& from, const std::string& to, unsigned flags) {
    return ::renameat2(dir, from.c_str(), dir, to.c_str(), flags);
}

bool Unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

}  // namespace

SetWriter::SetWriter(std::string folder, bool replace, Probe probe)
    : folder_(std::move(folder)), replace_(replace), probe_(std::move(probe)) {
    dir_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The reason of the folder itself (SaveFailureText would judge the folder around it).
    if (dir_ < 0) throw plm::FileError(plm::SaveFailureText(folder_, plm::WriteErrorReason(errno)));
}

SetWriter::~SetWriter() {
    if (!committed_) Undo();
    if (dir_ >= 0) ::close(dir_);
}

std::vector<std::string> SetWriter::Present(const std::vector<std::string>& names) const {
    std::vector<std::string> present;
    struct stat st;
    for (const std::string& n : names) {
        if (Entry(dir_, n, &st)) present.push_back(n);
    }
    return present;
}

int SetWriter::Check(Step step, int index) const { return probe_ ? probe_(step, index) : 0; }

void SetWriter::Fail(const std::string& name, int err) {
    Undo();
    std::string path = folder_;
    if (!name.empty()) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
    }
    throw plm::FileError(plm::SaveFailureText(path, err));
}

// Temporaries of this naming left by a run that was killed: their process is gone.
void SetWriter::RemoveStale(const std::string& name) const {
    // A descriptor of its own: a dup would share, and exhaust, the reading position.
    const int copy = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* d = ::fdopendir(copy);
    if (d == nullptr) {
        ::close(copy);
        return;
    }
    const std::string prefix = TempPrefix(name);
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (n.size() <= prefix.size() + kTempSuffix.size() || n.substr(0, prefix.size()) != prefix ||
            n.substr(n.size() - kTempSuffix.size()) != kTempSuffix) {
            continue;
        }
        const std::string_view rest = n.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos) continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            digits = digits && c >= '0' && c <= '9' && pid < 100000000;
            pid = pid * 10 + (c - '0');
        }
        if (!digits || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        stale.emplace_back(n);
    }
    ::closedir(d);
    struct stat st;
    for (const std::string& n : stale) {
        // A link there is one a killed --force run had taken out of the way: unlinking it
        // leaves what it leads to.
        if (Entry(dir_, n, &st) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlinkat(dir_, n.c_str(), 0);
    }
}

void SetWriter::Add(const std::string& name, std::span<const uint8_t> bytes) {
    RemoveStale(name);
    const int index = static_cast<int>(files_.size());
    File file{name, {}};
    int fd = -1;
    int err = Check(Step::CreateTemp, index);
    for (int attempt = 0; err == 0 && fd < 0; ++attempt) {
        file.temp = TempPrefix(name) + std::to_string(::getpid()) + "-" + RandomTag() +
                    std::string(kTempSuffix);
        // O_EXCL: never an entry that is already there, link or not.
        fd = ::openat(dir_, file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        if (fd < 0 && (errno != EEXIST || attempt == 10)) err = errno;
    }
    if (err != 0) Fail(name, err);
    files_.push_back(file);

    err = Check(Step::WriteTemp, index);
    for (std::size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0) err = Check(Step::SyncTemp, index);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) Fail(name, err);
}

void SetWriter::Commit() {
    // Nothing is renamed while a folder stands in the way: an exchange would move it instead.
    struct stat st;
    for (const File& f : files_) {
        if (Entry(dir_, f.name, &st) && S_ISDIR(st.st_mode)) Fail(f.name, EISDIR);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        File& f = files_[i];
        int err = Check(Step::Rename, static_cast<int>(i));
        if (err == 0 && replace_) {
            // The old file, if any, takes the temporary's name until the set is complete, so a
            // failure can put it back.
            if (Rename(dir_, f.temp, f.name, RENAME_EXCHANGE) == 0) {
                f.exchanged = true;
            } else if (errno == ENOENT || Unsupported(errno)) {
                if (Rename(dir_, f.temp, f.name, 0) != 0) err = errno;
            } else {
                err = errno;
            }
        } else if (err == 0) {
            if (Rename(dir_, f.temp, f.name, RENAME_NOREPLACE) != 0) {
                err = errno;
                if (Unsupported(err)) {
                    err = Entry(dir_, f.name, &st) ? EEXIST
                          : Rename(dir_, f.temp, f.name, 0) == 0 ? 0
                                                                  : errno;
                }
            }
        }
        if (err != 0) Fail(f.name, err);
        f.placed = true;
    }
    int err = Check(Step::SyncFolder, -1);
    if (err == 0 && ::fsync(dir_) != 0) err = errno;
    if (err != 0) Fail(std::string(), err);
    committed_ = true;
    for (const File& f : files_) {
        if (f.exchanged) ::unlinkat(dir_, f.temp.c_str(), 0);
    }
    ::fsync(dir_);
    files_.clear();
}

void SetWriter::Undo() {
    const int saved = errno;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
        if (it->exchanged) {
            // If the exchange back fails, the old file at least stays, under its temporary name.
            if (Rename(dir_, it->temp, it->name, RENAME_EXCHANGE) == 0) {
                ::unlinkat(dir_, it->temp.c_str(), 0);
            }
        } else if (it->placed) {
            ::unlinkat(dir_, it->name.c_str(), 0);
        } else {
            ::unlinkat(dir_, it->temp.c_str(), 0);
        }
    }
    if (!files_.empty()) ::fsync(dir_);
    files_.clear();
    errno = saved;
}
