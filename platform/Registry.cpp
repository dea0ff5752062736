/*
 * Keeps string values in one in-memory map for the whole process, keyed by root, key path and
 * value name; reading and writing fold both names alike, so they meet at the same entry whatever
 * the case.
 */
#include "platform/Registry.h"

#include <map>
#include <tuple>

namespace plm::Registry {
namespace {

// Only ASCII A to Z is folded; other bytes must match exactly.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

using Address = std::tuple<RegistryRoot, std::string, std::string>;

std::map<Address, std::string>& Values() {
    static std::map<Address, std::string> values;
    return values;
}

}  // namespace

std::optional<std::string> ReadString(RegistryRoot root, std::string_view keyPath,
                                      std::string_view name) {
    const auto it = Values().find({root, Folded(keyPath), Folded(name)});
    if (it == Values().end()) return std::nullopt;
    return it->second;
}

void WriteString(RegistryRoot root, std::string_view keyPath, std::string_view name,
                 std::string value) {
    Values()[{root, Folded(keyPath), Folded(name)}] = std::move(value);
}

void Clear() { Values().clear(); }

}  // namespace plm::Registry
