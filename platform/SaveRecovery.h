#pragma once
// The copies that make a save written in place survive a kill. Before AtomicFile overwrites a
// file in place (a hard-linked file, or one in a folder that takes no new file), it keeps the
// old content, complete and flushed, in a recovery copy, and removes the copy once the new
// content is flushed. A copy found later belongs to a save that was cut short.
//
// The copy lies beside the file (a hidden name) where that folder may be written, else in
// RecoveryFolder(); RecoveryFolder() always holds its record "recovery-XXXXXXXX": the copy
// itself, or a symbolic link to the copy beside the file. A copy is
//   "PORUMERA-RECOVERY 1\n", the file's absolute path, a NUL byte, the old bytes
// and appears under its name only once it is complete.
#include <cstdint>
#include <string>
#include <vector>

namespace plm {

// $XDG_STATE_HOME/porumera, by default ~/.local/state/porumera.
std::string RecoveryFolder();

// What precedes the old bytes in the copy kept for target (an absolute path).
std::vector<uint8_t> RecoveryHeader(const std::string& target);

struct Recovery {
    std::string record;  // in RecoveryFolder()
    std::string copy;    // the record, or the file beside the target it links to
    std::string target;  // the file the old content belongs to
};

// The copies left by saves cut short, oldest first. Records whose copy never came to be (a
// save killed before it) are removed on the way, as are records that are not copies.
std::vector<Recovery> PendingRecoveries();

// Writes the old content back over the target (through AtomicFile), then removes the copy.
// Throws FileError, keeping the copy.
void RestoreRecovery(const Recovery& recovery);
// Removes the copy and its record.
void DiscardRecovery(const Recovery& recovery);

}  // namespace plm
