#pragma once
// How much memory the system can still give this program.
#include <cstdint>

namespace plm {

// Bytes available now: the kernel's estimate of what can be allocated without swapping
// (MemAvailable), cut to what is left under this process's control-group limit when there is
// one. Falls back to a conservative 1 GiB when neither can be read.
uint64_t AvailableMemory();

}  // namespace plm
