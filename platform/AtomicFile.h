#pragma once
// The one writer of files: pictures and plm.cfg are saved through it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace plm {

// Saves bytes, already complete in memory, so that the file stays what it was:
// - a symbolic link is followed: its target is replaced, the link stays a link;
// - an existing file keeps its permission bits, its extended attributes and access control
//   list, and its owner and group where the process may set them; a new file gets 0666 less
//   the umask;
// - normally the bytes go to a new file in the target's folder, unnamed while it is written
//   where the file system allows (else under a temporary name that fits the folder's limit
//   even beside a 255-byte name), which is flushed, named and renamed over the target, and
//   then the folder entry is flushed: the old file stays whole until the new one is;
// - a file with other hard links, one whose owner, group or attributes a new file could not
//   keep, and a writable file in a folder that is not writable are written in place: the old
//   content is first kept in a recovery copy (SaveRecovery.h), complete and flushed, so that a
//   kill leaves it for the next start; the space is reserved; if writing still fails the old
//   bytes are put back; the copy goes once the new bytes are flushed.
// A failure throws FileError with a Japanese text naming the file (as given) and the reason,
// and leaves no temporary file behind.
class AtomicFile {
public:
    // The steps of a save; the probe sees each before it runs.
    enum class Step {
        CreateTemp,
        WriteTemp,
        SyncTemp,
        Rename,
        SyncFolder,
        OpenInPlace,
        KeepOld,
        Reserve,
        WriteInPlace,
        SyncInPlace,
    };
    // Returns 0 to let the step run, or an errno value it then fails with, as a full or
    // removed disk would make it fail. Tests also see through it which steps ran, in order.
    using Probe = std::function<int(Step)>;

    AtomicFile() = default;
    explicit AtomicFile(Probe probe) : probe_(std::move(probe)) {}

    void Write(const std::string& path, std::span<const uint8_t> bytes) const;

private:
    Probe probe_;
};

// AtomicFile().Write(path, bytes).
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The Japanese text of a failed save of path for the errno value err, or for a reason given
// as a Japanese sentence.
std::string SaveFailureText(const std::string& path, int err);
std::string SaveFailureText(const std::string& path, const std::string& reason);

}  // namespace plm
