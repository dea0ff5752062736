/*
 * Finds the old contents kept from interrupted saves and puts them back or drops them.
 * PendingRecoveries follows each record in the folder to its copy and takes the target path from
 * the copy's head; the resulting Recovery then goes to RestoreRecovery or DiscardRecovery.
 * RecoveryHeader builds the layout that TargetOf parses, so the two must change together.
 */
#include "platform/SaveRecovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileReading.h"
#include "platform/Translate.h"

namespace plm {

namespace {

constexpr char kMagic[] = "PORUMERA-RECOVERY 1\n";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;

// An unset or relative HOME falls back to the user's password entry, then to the root folder.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

// The target named by a copy's first bytes, or "" when they are not a copy's.
std::string TargetOf(const std::string& copy) {
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // A path is at most PATH_MAX bytes.
    std::string head(kMagicSize + 4097, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    // A file shorter than the magic fails here too, as compare counts the missing tail as a
    // difference.
    if (head.compare(0, kMagicSize, kMagic) != 0) return {};
    const std::size_t end = head.find('\0', kMagicSize);
    // With no NUL in the bytes read the path has no known end; with one right after the magic it
    // is empty.
    if (end == std::string::npos || end == kMagicSize) return {};
    return head.substr(kMagicSize, end - kMagicSize);
}

}  // namespace

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative values are to be ignored.
    const std::string base =
        state != nullptr && state[0] == '/' ? std::string(state) : Home() + "/.local/state";
    return base + "/porumera";
}

std::vector<uint8_t> RecoveryHeader(const std::string& target) {
    // The NUL is the end mark TargetOf searches for: a 10-byte path gives 20 + 10 + 1 = 31 bytes.
    const std::string header = std::string(kMagic) + target + '\0';
    return {header.begin(), header.end()};
}

std::vector<Recovery> PendingRecoveries() {
    const std::string folder = RecoveryFolder();
    std::vector<std::pair<timespec, Recovery>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!name.starts_with("recovery-")) continue;
        Recovery r;
        r.record = folder + "/" + name;
        struct stat st {};
        // lstat looks at the record itself, so a link is recognised as one and the time sorted by
        // is the record's own.
        if (::lstat(r.record.c_str(), &st) != 0) continue;
        r.copy = r.record;
        if (S_ISLNK(st.st_mode)) {
            char to[4097];
            const ssize_t n = ::readlink(r.record.c_str(), to, sizeof to - 1);
            if (n <= 0) continue;
            // readlink adds no terminator, so the length comes from n.
            r.copy.assign(to, static_cast<std::size_t>(n));
        } else if (!S_ISREG(st.st_mode)) {
            continue;
        }
        r.target = TargetOf(r.copy);
        if (r.target.empty()) {
            // A save killed before its copy was complete (the record leads nowhere, or only
            // holds the name): the file itself was not touched.
            struct stat copySt {};
            // A link is removed only when its copy is known to be absent; after any other failure
            // the record stays.
            if (r.copy == r.record ||
                (::lstat(r.copy.c_str(), &copySt) != 0 && errno == ENOENT)) {
                ::unlink(r.record.c_str());
            }
            continue;
        }
        found.push_back({st.st_mtim, std::move(r)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec
                                                : a.first.tv_nsec < b.first.tv_nsec;
    });
    std::vector<Recovery> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void RestoreRecovery(const Recovery& recovery) {
    const std::vector<uint8_t> copy = ReadWholeFile(recovery.copy);
    const std::size_t header = RecoveryHeader(recovery.target).size();
    // The copy is read afresh, since it may have changed after it was listed; a mismatch throws
    // before the target is touched.
    if (copy.size() < header || TargetOf(recovery.copy) != recovery.target) {
        throw FileError(SaveFailureText(recovery.target,
                                        TranslateText("SaveRecovery", "残っていた内容が読めません。")));
    }
    // Discarding comes last, because a throwing Write must leave the copy in place.
    AtomicFile().Write(recovery.target, std::span<const uint8_t>(copy).subspan(header));
    DiscardRecovery(recovery);
}

void DiscardRecovery(const Recovery& recovery) {
    ::unlink(recovery.copy.c_str());
    // With the copy removed first, an interruption here leaves a dangling link that
    // PendingRecoveries clears; the reverse order could leave a copy no record leads to.
    if (recovery.record != recovery.copy) ::unlink(recovery.record.c_str());
}

}  // namespace plm
