/*
 * Keeps INI text as an ordered list of sections and entries, filled by Parse, searched by Value
 * and turned back into text by Serialize. Load reads a file under a size bound and hands its bytes
 * to Parse; Save writes the serialized text through the atomic writer. WriteString and
 * WriteInteger change only memory, so nothing reaches the disk before Save. Comment lines and
 * lines that Parse cannot use are not stored, so loading and saving a file drops them.
 */
#include "platform/IniFile.h"

#include <cstdint>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileReading.h"

namespace plm {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: values and names from plug-ins may be Shift-JIS.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Gives -1 for anything but a hexadecimal digit, which StrToIntDef takes as the sign to return its
// default.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// cp must be no surrogate and at most 0x10FFFF, as Utf16ToUtf8 ensures. Example: 0x3042 takes the
// three-byte branch and gives E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 text (after its byte order mark) as UTF-8; an unpaired surrogate becomes U+FFFD and
// an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> uint32_t {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return bigEndian ? (uint32_t{a} << 8) | b : (uint32_t{b} << 8) | a;
    };
    // unit(i) also reads byte i + 1, so n has to be even; 5 bytes give n = 4.
    const std::size_t n = bytes.size() / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
                // skips the low half, which would otherwise be read again as unpaired.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    return out;
}

// A value that would lose blanks or quotes when read back is written inside double quotes,
// which reading removes again.
std::string QuoteIfNeeded(const std::string& v) {
    const bool edgeBlank = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()));
    // Parse strips one enclosing pair, so a value that already has one needs another around it:
    // 'a' is written as "'a'" and read back as 'a'.
    const bool enclosed =
        v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back();
    return edgeBlank || enclosed ? '"' + v + '"' : v;
}

}  // namespace

// Takes leading blanks, one sign and a $, x or 0x prefix; after that every character must be a
// digit, so "12 " gives def just as "12a" does.
int StrToIntDef(std::string_view text, int def) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // No digits at all: empty text, a lone sign or a bare prefix such as "0x".
    if (i == text.size()) return def;
    // Hexadecimal is a 32-bit pattern ($FFFFFFFF is -1); decimal must fit a signed 32-bit value.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const int d =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return def;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // the 64-bit value cannot wrap.
        if (v > limit) return def;
    }
    // Negates in two's complement and keeps the low 32 bits: "-5" becomes 0xFFFFFFFB, which is -5
    // as int32_t.
    const uint32_t bits = static_cast<uint32_t>(negative ? (~v + 1) : v);
    return static_cast<int>(static_cast<int32_t>(bits));
}

IniFile IniFile::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A missing, oversized or unreadable file looks to the caller just like an empty one; only
    // FileError is swallowed.
    try {
        bytes = ReadSmallRegularFile(path, kMaxIniFileBytes);
    } catch (const FileError&) {
        return {};
    }
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

IniFile IniFile::Parse(std::string_view bytes) {
    // Declared outside the branch because bytes may view it until the loop ends.
    std::string converted;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        converted = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        bytes = converted;
    }

    IniFile ini;
    Section* current = nullptr;  // keys before the first section belong to none
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = Trim(bytes.substr(pos, end - pos));
        pos = end;
        if (bytes.substr(pos, 2) == "\r\n")
            pos += 2;
        else if (pos < bytes.size())
            ++pos;

        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                ini.sections_.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
                // Reset right after the push, so that no pointer to an earlier section is used
                // once sections_ has grown.
                current = &ini.sections_.back();
                continue;
            }
            // "[x" without "]" opens no section; it is read like any other line.
        }
        // The first '=' splits the line: "a=b=c" is key a with value b=c.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || current == nullptr) continue;
        std::string_view value = Trim(line.substr(eq + 1));
        // Blanks were trimmed before the quotes go, so those inside quotes survive. The size test
        // keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        current->entries.push_back({std::string(Trim(line.substr(0, eq))), std::string(value)});
    }
    return ini;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    for (const Section& s : sections_) {
        if (!SameName(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (SameName(e.key, key)) return e.value;
        return std::nullopt;  // only the first section of a name is searched
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& def) const {
    // A key present with an empty value gives the empty string, not def.
    return Value(section, key).value_or(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const auto v = Value(section, key);
    return v ? StrToIntDef(*v, def) : def;
}

// Changes the first match, the same entry Value finds, keeping its place and the spelling of its
// key; a missing section or key is added at the end.
void IniFile::WriteString(std::string_view section, std::string_view key,
                          const std::string& value) {
    Section* target = nullptr;
    for (Section& s : sections_) {
        if (SameName(s.name, section)) {
            target = &s;
            break;
        }
    }
    if (target == nullptr) {
        sections_.push_back({std::string(section), {}});
        target = &sections_.back();
    }
    for (Entry& e : target->entries) {
        if (SameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    target->entries.push_back({std::string(key), value});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

// Writes no byte order mark, so text that came in as UTF-16 goes out as UTF-8.
std::string IniFile::Serialize() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!out.empty()) out += "\r\n";
        out += '[' + s.name + "]\r\n";
        for (const Entry& e : s.entries) out += e.key + '=' + QuoteIfNeeded(e.value) + "\r\n";
    }
    return out;
}

// Unlike Load, lets a FileError reach the caller.
void IniFile::Save(const std::string& path) const {
    const std::string text = Serialize();
    WriteFileAtomically(path,
                        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace plm
