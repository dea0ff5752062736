#pragma once
// A file system mounted for one test and detached at its end. Mounting needs root (CI runs
// the tests as root); where it is refused the test skips.
#include <sys/mount.h>

#include <string>

namespace testsupport {

class Mounted {
public:
    Mounted() = default;
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted() {
        if (!at_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    // A tmpfs of the given size at the folder `at`; false when mounting is refused.
    bool Tmpfs(const std::string& at, std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        at_ = at;
        return true;
    }
    // The folder `source` seen read-only at `at`.
    bool ReadOnlyBind(const std::string& source, const std::string& at) {
        if (::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        at_ = at;
        return ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
    }

private:
    std::string at_;
};

}  // namespace testsupport
