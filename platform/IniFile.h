#pragma once
// Windows initialisation files, read the way the Windows profile functions read them (plug-in
// descriptions are written on Windows), and the platform's integer conversion.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plm {

// Decimal with optional leading blanks and sign, or hexadecimal after "$", "x" or "0x"/"0X".
// Anything else, trailing characters included, and 32-bit overflow give def. Hexadecimal is
// a 32-bit pattern, so "$FFFFFFFF" is -1 and "$100000000" overflows.
int StrToIntDef(std::string_view text, int def);

// The largest initialisation file read: settings and plug-in descriptions are a few hundred
// bytes; anything past this is no such file.
inline constexpr std::size_t kMaxIniFileBytes = std::size_t{1} << 20;

class IniFile {
public:
    IniFile() = default;
    // A file that does not exist or cannot be read is an empty one, and so is anything but a
    // regular file (a FIFO, a device, a folder) and a file over kMaxIniFileBytes: neither is
    // waited on nor read whole.
    static IniFile Load(const std::string& path);
    static IniFile Parse(std::string_view bytes);

    // Raw bytes of the value (trimmed, one pair of enclosing quotes removed).
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& def) const;
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    void WriteString(std::string_view section, std::string_view key, const std::string& value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // Sections and keys in their order with CRLF line ends; comments and lines that were no
    // key are not kept. A value that reading would change (edge blanks, enclosing quotes) is
    // written inside double quotes.
    std::string Serialize() const;
    // Through AtomicFile, the program's one writer. Throws FileError.
    void Save(const std::string& path) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections_;
};

}  // namespace plm
