/*
 * Estimates the free memory by taking the smaller of two readings, the system-wide one from
 * /proc/meminfo and the room under a cgroup limit. Each reader returns nullopt when its source
 * gives no number.
 */
#include "platform/SystemMemory.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace plm {

namespace {

std::optional<uint64_t> MemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        // Drops the rest of the line, so lines with and without a unit both parse.
        std::getline(in, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> ReadNumber(const std::string& path) {
    std::ifstream in(path);
    uint64_t v = 0;
    if (in >> v) return v;
    return std::nullopt;  // also "max": no limit
}

// Room left under the cgroup v2 limit of this process, if it has one.
std::optional<uint64_t> CgroupRoom() {
    std::ifstream self("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(self, line)) {
        // "0::/user.slice" gives "/user.slice"; without such a line group stays empty and both
        // passes below read the root.
        if (line.rfind("0::", 0) == 0) group = line.substr(3);
    }
    for (const std::string& dir : {"/sys/fs/cgroup" + group, std::string("/sys/fs/cgroup")}) {
        const auto limit = ReadNumber(dir + "/memory.max");
        if (!limit) continue;
        const uint64_t used = ReadNumber(dir + "/memory.current").value_or(0);
        // Usage can exceed the limit, and the unsigned subtraction would then wrap to a huge
        // value.
        return *limit > used ? *limit - used : 0;
    }
    return std::nullopt;
}

}  // namespace

uint64_t AvailableMemory() {
    uint64_t room = MemAvailable().value_or(uint64_t{1} << 30);
    if (const auto cg = CgroupRoom()) room = std::min(room, *cg);
    return room;
}

}  // namespace plm
