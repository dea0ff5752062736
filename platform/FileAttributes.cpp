#include "platform/FileAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

namespace plm {

namespace {

// The names listed by list(buffer, size), as listxattr gives them; false with errno set.
template <typename List>
bool AttributeNames(const List& list, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return false;
        std::string all(static_cast<std::size_t>(size), '\0');
        const ssize_t n = list(all.data(), all.size());
        if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (n < 0) return false;
        all.resize(static_cast<std::size_t>(n));
        for (std::size_t at = 0; at < all.size();) {
            names.emplace_back(all.c_str() + at);
            at += names.back().size() + 1;
        }
        return true;
    }
}

}  // namespace

// The old file's attributes; false when they cannot be read. A file system without them has
// none.
bool ReadAttributes(const std::string& path, std::vector<Attribute>& out) {
    std::vector<std::string> names;
    if (!AttributeNames([&](char* b, std::size_t n) { return ::listxattr(path.c_str(), b, n); },
                        names)) {
        return errno == ENOTSUP;
    }
    out.clear();
    for (const std::string& name : names) {
        for (;;) {
            const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
            if (size < 0) return false;
            std::string value(static_cast<std::size_t>(size), '\0');
            const ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
            if (n < 0 && errno == ERANGE) continue;
            if (n < 0) return false;
            value.resize(static_cast<std::size_t>(n));
            out.push_back({name, std::move(value)});
            break;
        }
    }
    return true;
}

// Gives the new file exactly the old one's attributes: those it inherited from the folder (a
// default ACL) go. False when one cannot be set or removed here.
bool CopyAttributes(int fd, const std::vector<Attribute>& attributes) {
    std::vector<std::string> inherited;
    if (!AttributeNames([&](char* b, std::size_t n) { return ::flistxattr(fd, b, n); },
                        inherited)) {
        return errno == ENOTSUP && attributes.empty();
    }
    for (const std::string& name : inherited) {
        bool kept = false;
        for (const Attribute& a : attributes) kept = kept || a.name == name;
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0) return false;
    }
    for (const Attribute& a : attributes) {
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return false;
    }
    return true;
}

}  // namespace plm
