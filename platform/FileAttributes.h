#pragma once
// A file's extended attributes ("user.*" entries, access control lists), which the mode bits
// alone do not give back: the atomic writer carries them from the old file to the new one.
#include <string>
#include <vector>

namespace plm {

// An extended attribute: a user's "user.*" entry, or an access control list
// (system.posix_acl_access), which the mode bits alone do not give back.
struct Attribute {
    std::string name;
    std::string value;
};

// The old file's attributes; false when they cannot be read. A file system without them has
// none.
bool ReadAttributes(const std::string& path, std::vector<Attribute>& out);

// Gives the new file exactly the old one's attributes: those it inherited from the folder (a
// default ACL) go. False when one cannot be set or removed here.
bool CopyAttributes(int fd, const std::vector<Attribute>& attributes);

}  // namespace plm
