#pragma once
// A stand-in for the few registry values the hyperlink label reads. On Linux nothing fills it,
// so every read misses and the callers' defaults apply; tests give it values.
#include <optional>
#include <string>
#include <string_view>

namespace plm {

enum class RegistryRoot { CurrentUser, ClassesRoot };

namespace Registry {

// The string value `name` of the key `keyPath` (backslash separators, case-insensitive, as on
// Windows); an empty name is the key's default value. Nothing when the key or value is absent.
std::optional<std::string> ReadString(RegistryRoot root, std::string_view keyPath,
                                      std::string_view name);

void WriteString(RegistryRoot root, std::string_view keyPath, std::string_view name,
                 std::string value);
// Forgets every value.
void Clear();

}  // namespace Registry
}  // namespace plm
