/*
 * Turns the .plp descriptions of plug-in folders into sets of a ToolTable. ScanPluginFolders lists
 * a folder's descriptions, passes each to EvaluatePlugin with the current set count, and copies a
 * set into the table only when its verdict is Added. EvaluatePlugin parses the keys, resolves the
 * seven bitmap names, then checks the bitmaps, each stage leaving its results in the PluginSet for
 * the next. One PluginFolderIndex carries folder listings and bitmap results between descriptions,
 * so changes made to a folder during a scan may go unseen. Files are opened by their raw names on
 * disk; matching and messages use the decoded UTF-8 names.
 */
#include "toolsets/PluginScan.h"

#include <iconv.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "picturefiles/Bitmap.h"
#include "platform/FileReading.h"
#include "platform/IniFile.h"
#include "platform/Translate.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "PLMPLUGIN";

using EntryKind = PluginFolderIndex::Kind;

// Does not depend on the locale, unlike toupper; bytes from 0x80 up come back as they are.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Looks at the last four bytes only, so an entry named just ".plp" counts too.
bool EndsWithPlp(const std::string& name) {
    static constexpr std::string_view kExt = ".PLP";
    if (name.size() < kExt.size()) return false;
    return std::equal(kExt.begin(), kExt.end(), name.end() - kExt.size(),
                      [](char a, char b) { return a == AsciiUpper(b); });
}

// Upper-case folding, as the Windows file system orders names ('_' after the letters); names
// differing only in case keep a fixed order.
bool NameLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y;
    }
    // A name that is the beginning of another comes first.
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal after folding: the raw bytes decide, "A.plp" before "a.plp". Without this the order of
    // the two, and so of their sets, would depend on the directory listing.
    return a < b;
}

// Strict on purpose: the answer decides in DecodeBaseName whether bytes are kept or converted from
// Shift-JIS. An empty string is valid.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at
            // 0xC2.
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the string fails here, before s[i + k] is read.
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1, then
            // 0x3042.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// All or nothing: an invalid or cut-off sequence gives no result rather than the part converted so
// far.
std::optional<std::string> ShiftJisToUtf8(const std::string& raw) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // The encoding names iconv knows differ between systems. CP932, the Windows variant with its
    // extra characters, is tried first.
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = raw;
    std::string out(raw.size() * 3 + 4, '\0');  // each Shift-JIS byte gives at most 3
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // The second call, with null input, writes out whatever the converter still holds back; it
    // runs only when all input was consumed.
    const bool ok = rc != static_cast<size_t>(-1) && inLeft == 0 &&
                    iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
    // Closed before the result is judged, so failure releases the converter as well.
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// The folders and the file name of a base name, '/' and '\\' both separating; nothing for a
// name that would leave the plug-in folder. Empty and "." folders are no step, as on Windows.
std::optional<std::vector<std::string>> SplitBaseName(const std::string& name) {
    // A std::string can carry a NUL, but system calls stop at it, so the file opened would not be
    // the name checked.
    if (name.find('\0') != std::string::npos) return std::nullopt;
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return std::nullopt;
    // Only a letter before the colon counts: "c:x" is refused, "1:x" is an ordinary name.
    const bool driveLetter =
        name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (driveLetter) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Refused wherever it stands, even where the path would come back inside, as in "a/../b".
        if (part == "..") return std::nullopt;
        if (end == std::string::npos) {
            // "sub/" therefore gives {"sub", ""}, and with ".dat" appended the file looked for is
            // "sub/.dat".
            parts.push_back(std::move(part));  // the file name, even when empty
            return parts;
        }
        // "a//./b\c" comes out as {"a", "b", "c"}.
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
}

// One code point of valid UTF-8 at s[i]; advances i.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    // Needs i < s.size() and i at the start of a sequence; the lead byte alone gives the length.
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask drops the lead byte's length bits: 0x1F for one continuation byte, 0x0F for two,
    // 0x07 for three.
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    // The bound keeps reads inside the string even if its last sequence is short. i may then pass
    // the end, which FoldCase's loop condition takes as finished.
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Upper case of the letters a plug-in's file names can hold: ASCII, Latin-1, and the Greek,
// Cyrillic and full-width Latin letters of Shift-JIS; other code points stay.
uint32_t UpperCodePoint(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // 0xF7 is the division sign; 0x20 below it lies the multiplication sign, which is not its
    // capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // 0x3C2, the final sigma, has no capital of its own 0x20 below.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // This block's capitals lie 0x50 lower: 0x451 becomes 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

// A valid UTF-8 name as code points compared without regard to case.
std::u32string FoldCase(const std::string& utf8) {
    // Both the keys of a Folder and the names looked up in it must pass through here, or equal
    // names would not meet.
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) out.push_back(UpperCodePoint(NextCodePoint(utf8, i)));
    return out;
}

// Follows symbolic links. With the error code form, an entry that is missing or cannot be examined
// is simply not of the kind, and nothing is thrown.
bool IsKind(const fs::path& path, EntryKind kind) {
    std::error_code ec;
    return kind == EntryKind::Folder ? fs::is_directory(path, ec) : fs::is_regular_file(path, ec);
}

// The path of the file a base name names (ext appended to its last part), and the same inside
// the plug-in folder as UTF-8.
std::optional<std::string> Resolve(PluginFolderIndex& index, const std::string& pluginDir,
                                   const std::string& name, const std::string& ext,
                                   std::string& shown) {
    // Goes down one folder at a time, because Find searches a single folder. path grows with the
    // names as on disk, shown with the decoded ones.
    const std::optional<std::vector<std::string>> parts = SplitBaseName(name);
    if (!parts) return std::nullopt;
    std::string path = pluginDir;
    shown.clear();
    for (size_t i = 0; i < parts->size(); ++i) {
        const bool last = i + 1 == parts->size();
        std::string entryShown;
        // With "Sub/s1" and ".dat", this asks for the folder "Sub" first; if the disk has "sub",
        // the file "s1.dat" is then sought in "sub/".
        const std::optional<std::string> entry =
            index.Find(path, last ? (*parts)[i] + ext : (*parts)[i],
                       last ? EntryKind::File : EntryKind::Folder, entryShown);
        // shown may by now hold the folders found so far, so a caller must not use it after a
        // failure.
        if (!entry) return std::nullopt;
        path += *entry;
        shown += entryShown;
        // Find joins folder and name without adding a separator, so each folder must end in '/'.
        if (!last) {
            path += '/';
            shown += '/';
        }
    }
    return path;
}

// A file's path in a message as the user reads it: each part decoded (PrintablePath).
std::string Readable(std::string text, const std::string& raw) {
    const std::string shown = PrintablePath(raw);
    // An empty raw would match at every position, and an unchanged one leaves nothing to replace.
    if (raw.empty() || raw == shown) return text;
    // The search goes on behind the inserted text, so a shown form that contains raw is not
    // replaced again.
    for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + shown.size()))
        text.replace(at, raw.size(), shown);
    return text;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

// KeyOf('D', 0) gives "D0".
std::string KeyOf(char letter, int index) { return std::string(1, letter) + std::to_string(index); }

}  // namespace

std::vector<std::string> ListPluginDescriptions(const std::string& pluginDir,
                                                std::error_code* error) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(fs::path(pluginDir), ec);
    // Advances with increment(ec), because a range-based for would throw when reading the folder
    // fails midway.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EndsWithPlp(name)) names.push_back(std::move(name));
    }
    if (error) *error = ec;
    // A failure midway also drops the names already found: a folder is scanned whole or not at
    // all.
    if (ec) names.clear();
    std::sort(names.begin(), names.end(), NameLess);
    return names;
}

// UTF-8 is tried first because its rules are strict: Shift-JIS text seldom passes by chance, while
// UTF-8 bytes may well convert from Shift-JIS into wrong characters.
std::optional<std::string> DecodeBaseName(const std::string& raw) {
    if (IsValidUtf8(raw)) return raw;
    return ShiftJisToUtf8(raw);
}

// Uses the same split as Resolve, so this answer and the look-up cannot disagree.
bool StaysInPluginFolder(const std::string& name) { return SplitBaseName(name).has_value(); }

std::optional<std::string> PluginFolderIndex::Find(const std::string& dir, const std::string& want,
                                                   Kind kind, std::string& shown) {
    // The exact name wins over its case variants, and finding it costs no listing of the folder.
    if (IsKind(fs::path(dir + want), kind)) {
        shown = want;
        return want;
    }
    auto folder = folders_.find(dir);
    if (folder == folders_.end()) {
        // Listed once: every later name looked up in this folder is a hash look-up, so a scan
        // of many descriptions stays linear in their number.
        Folder entries;
        std::error_code ec;
        fs::directory_iterator it(fs::path(dir), ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string entry = it->path().filename().string();
            std::optional<std::string> decoded = DecodeBaseName(entry);
            // A name in neither encoding cannot equal a UTF-8 name, so it is left out of the
            // index.
            if (!decoded) continue;
            // FoldCase reads *decoded before the argument moves it away: since C++17 the object
            // expression is evaluated before the arguments. Keep that order when splitting this
            // line.
            entries[FoldCase(*decoded)].push_back({std::move(entry), std::move(*decoded)});
        }
        // Entries compare by raw first, so the choice does not depend on the listing's order: for
        // "S1.dat", an entry "S1.DAT" comes before "s1.dat".
        for (auto& [folded, list] : entries) std::sort(list.begin(), list.end());
        // Stored even when listing failed, with whatever was read up to then, so the folder is not
        // tried again through this index.
        folder = folders_.emplace(dir, std::move(entries)).first;
    }
    const auto same = folder->second.find(FoldCase(want));
    if (same == folder->second.end()) return std::nullopt;
    // The first, in byte order, of the right kind.
    for (const auto& [raw, decoded] : same->second) {
        // A folder "S1.DAT" and a file "s1.dat" fold to the same key; the kind tells them apart.
        if (!IsKind(fs::path(dir + raw), kind)) continue;
        shown = decoded;
        return raw;
    }
    return std::nullopt;
}

PluginFolderIndex::BitmapCheck PluginFolderIndex::CheckBitmap(const std::string& path,
                                                              plm::Surface* pixels) {
    // The cache holds no pixels, so a request for them checks and reads the file anew.
    if (pixels == nullptr) {
        if (const auto known = bitmaps_.find(path); known != bitmaps_.end()) {
            const Known& k = known->second;
            // A failure is remembered for the life of the index: the file is not opened again and
            // gives the same message.
            if (!k.Error.empty()) return {k.Error, 0, 0, nullptr};
            // A success counts only while someone still holds the open file. Once the weak pointer
            // has expired, control falls through to a new check.
            if (auto file = k.File.lock()) return {{}, k.Width, k.Height, std::move(file)};
        }
    }
    BitmapCheck check;
    try {
        const CheckedSheet sheet = CheckSheetFile(path, kMaxSheetPixels);
        check.Width = sheet.Width;
        check.Height = sheet.Height;
        check.File = sheet.File;
        // Reads through the file just checked rather than opening the path a second time.
        if (pixels) *pixels = plm::ReadBitmapFile(sheet.File);
    } catch (const std::exception& e) {
        // ReadBitmapFile can throw after the size and file were filled in; the reset keeps a
        // failed check from carrying either.
        check = BitmapCheck{};
        check.Error = e.what();
    }
    bitmaps_[path] = {check.Error, check.Width, check.Height, check.File};
    return check;
}

// Uses an index of its own, so nothing is remembered between calls.
std::optional<std::string> FindPluginFile(const std::string& pluginDir, const std::string& name) {
    PluginFolderIndex index;
    std::string shown;
    return Resolve(index, pluginDir, name, ".dat", shown);
}

// relPath already carries its extension, so none is appended.
std::optional<std::string> FindBuiltinFile(const std::string& dataDir, const std::string& relPath) {
    PluginFolderIndex index;
    std::string shown;
    return Resolve(index, dataDir, relPath, "", shown);
}

// The encoding is decided for a whole string, so one Shift-JIS folder would spoil a path decoded
// in one go. Cutting raw bytes at '/' splits no character, as 0x2F is never the second byte of a
// Shift-JIS pair.
std::string PrintablePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        out += PrintableName(path.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

std::string PrintableName(const std::string& raw) {
    if (std::optional<std::string> decoded = DecodeBaseName(raw)) return *decoded;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            // A byte 0x8F is written as \x8F, its high four bits (8) first, then its low four (15,
            // 'F').
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

PluginSet EvaluatePlugin(const std::string& pluginDir, const std::string& name, int setCount,
                         PluginReading reading) {
    PluginFolderIndex index;
    return EvaluatePlugin(index, pluginDir, name, setCount, reading);
}

namespace {

// The description's keys. A folder (or anything but a file) reads as a description without
// keys, and so does a file that cannot be read; the checker says why.
plm::IniFile ReadDescription(const std::string& descPath, PluginSet& set) {
    plm::IniFile ini;
    // A folder named like a description thus gives no keys and no DescriptionError; only a file
    // that fails to read sets the message.
    if (IsRegularFile(descPath)) {
        try {
            const std::vector<uint8_t> bytes =
                plm::ReadSmallRegularFile(descPath, plm::kMaxIniFileBytes);
            ini = plm::IniFile::Parse(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception& e) {
            set.DescriptionError = Readable(e.what(), descPath);
        }
    }
    return ini;
}

// Finds the seven files the description names; true when all of them exist.
bool LocateFiles(PluginFolderIndex& index, const std::string& pluginDir, const plm::IniFile& ini,
                 PluginSet& set) {
    bool allExist = true;
    for (int i = 0; i < kPluginFiles; ++i) {
        PluginFile& file = set.Files[i];
        // A missing key reads as "@", so the set then needs a file "@.dat" like any other named
        // file.
        file.BaseName = ini.ReadString(kSection, KeyOf('D', i), "@");
        // Decoded before it is split: the second byte of a Shift-JIS character can be 0x5C, the
        // value of '\\', and splitting raw bytes would cut such a character in two.
        const std::optional<std::string> decoded = DecodeBaseName(file.BaseName);
        if (!decoded) {
            file.State = PluginFileState::BadName;
        } else if (const auto parts = SplitBaseName(*decoded); !parts) {
            file.State = PluginFileState::NotInFolder;
        } else if (std::optional<std::string> found =
                       Resolve(index, pluginDir, *decoded, ".dat", file.Shown)) {
            file.Path = std::move(*found);
            file.State = PluginFileState::Found;
        } else {
            // Resolve may have left the folders it found here. Shown is rebuilt from the name as
            // described, {"sub", "s1"} giving "sub/s1.dat".
            file.Shown.clear();
            for (size_t k = 0; k < parts->size(); ++k) file.Shown += (k ? "/" : "") + (*parts)[k];
            file.Shown += ".dat";
            file.Path = pluginDir + file.Shown;
            file.State = PluginFileState::Missing;
        }
        // The loop does not stop at the first missing file, so each of the seven gets its state
        // for the checker.
        allExist = allExist && file.Exists();
    }
    return allExist;
}

// Key numbers start at 1 because D0 is the page: Tools[0] takes T1, M1, W1 and H1 and goes with
// sheet D1. The integers are kept as written; a tool is animated only when M is exactly 1, while
// any non-zero T means separate masks.
void ReadToolKeys(const plm::IniFile& ini, PluginSet& set) {
    for (int p = 0; p < kSetSize; ++p) {
        PluginTool& tool = set.Tools[p];
        tool.SplitMasks = ini.ReadInteger(kSection, KeyOf('T', p + 1), 0);
        tool.Animated = ini.ReadInteger(kSection, KeyOf('M', p + 1), 0);
        tool.PatternWidth = ini.ReadInteger(kSection, KeyOf('W', p + 1), 200);
        tool.PatternHeight = ini.ReadInteger(kSection, KeyOf('H', p + 1), 200);
    }
}

// Reads every file that was found; true when all of them read. Only the page's pixels are
// kept, and only for a set the scan adds; of a tool's sheet the table needs its size and its
// open file (its patterns are read through it when drawn).
bool ReadFiles(PluginFolderIndex& index, PluginReading reading, PluginSet& set) {
    bool allRead = true;
    for (int i = 0; i < kPluginFiles; ++i) {
        PluginFile& file = set.Files[i];
        // With EveryFile some files may not have been found. They do not clear allRead, as the
        // verdict is MissingFiles already.
        if (file.State != PluginFileState::Found) continue;
        const bool keepPixels = i == 0 && reading == PluginReading::WhenAdding;
        PluginFolderIndex::BitmapCheck check =
            index.CheckBitmap(file.Path, keepPixels ? &file.Bitmap : nullptr);
        if (check.Error.empty()) {
            file.State = PluginFileState::Read;
            file.Width = check.Width;
            file.Height = check.Height;
            file.File = std::move(check.File);
        } else {
            file.State = PluginFileState::Unreadable;
            file.Error = Readable(check.Error, file.Path);
            // Reading goes on after a failure, so each bad file gets its own message.
            allRead = false;
        }
    }
    return allRead;
}

}  // namespace

PluginSet EvaluatePlugin(PluginFolderIndex& index, const std::string& pluginDir,
                         const std::string& name, int setCount, PluginReading reading,
                         const std::function<void()>& beforeReading) {
    PluginSet set;
    set.Name = name;
    const plm::IniFile ini = ReadDescription(pluginDir + name, set);
    const bool allExist = LocateFiles(index, pluginDir, ini, set);
    ReadToolKeys(ini, set);

    if (!allExist) {
        set.Verdict = PluginVerdict::MissingFiles;
    } else if (setCount >= kMaxSets) {
        set.Verdict = PluginVerdict::SetLimit;
    } else {
        set.Verdict = PluginVerdict::Added;
    }
    // The scan stops here for a refused set, whose files stay at Found, unread. The checker goes
    // on to learn their sizes.
    if (set.Verdict != PluginVerdict::Added && reading == PluginReading::WhenAdding) return set;

    // All seven are read before anything is committed, so a bad one leaves the table alone.
    if (beforeReading) beforeReading();
    const bool allRead = ReadFiles(index, reading, set);
    // An earlier verdict stands: a set over the limit that also has a bad bitmap remains SetLimit.
    if (set.Verdict == PluginVerdict::Added && !allRead)
        set.Verdict = PluginVerdict::UnreadableFiles;
    return set;
}

// Variant 7 and frame 7 give the highest numbers. Animated with separate masks: 8 * 7 + 7 = 63,
// plus 8 is 71, so 72 patterns; single-frame without them: 7, so 8.
int PatternsNeeded(const PluginTool& tool) {
    const bool animated = tool.Animated == 1;
    const bool split = tool.SplitMasks != 0;
    // The highest pattern any variant and frame uses, plus one.
    return std::max(AdditivePattern(animated, 7, 7), SubtractivePattern(animated, split, 7, 7)) + 1;
}

void ScanPlugins(const std::string& appDir, ToolTable& tools, std::span<plm::Surface> pageBitmaps,
                 const std::function<void(const std::string& name)>& beforeEach) {
    const std::string pluginDir = appDir + "plugin/";
    ScanPluginFolders(std::span<const std::string>(&pluginDir, 1), tools, pageBitmaps, beforeEach);
}

void ScanPluginFolders(std::span<const std::string> pluginDirs, ToolTable& tools,
                       std::span<plm::Surface> pageBitmaps,
                       const std::function<void(const std::string& name)>& beforeEach,
                       const std::function<void(const std::string& name)>& beforeReading) {
    // Tested before anything changes. An Added verdict means SetCount is below kMaxSets, so
    // pageBitmaps[s] then stays in range.
    if (pageBitmaps.size() < static_cast<size_t>(kMaxSets)) {
        throw std::invalid_argument("ScanPlugins: fewer page bitmaps than sets");
    }
    for (const std::string& pluginDir : pluginDirs) {
        // A new index for each folder; the previous folder's listings and results go with the old
        // one.
        PluginFolderIndex index;
        for (const std::string& name : ListPluginDescriptions(pluginDir)) {
            if (beforeEach) beforeEach(name);
            // Takes the count as it stands now, so sets added earlier, from this folder or
            // another, count towards the limit.
            PluginSet set = EvaluatePlugin(index, pluginDir, name, tools.SetCount,
                                           PluginReading::WhenAdding, [&] {
                                               if (beforeReading) beforeReading(name);
                                           });
            if (set.Verdict != PluginVerdict::Added) continue;

            const int s = tools.SetCount;
            pageBitmaps[s] = PagePart(std::move(set.Files[0].Bitmap));
            for (int p = 0; p < kSetSize; ++p) {
                // Tools lie set after set: with six to a set, position 3 of set 2 is tool 15.
                const int t = s * kSetSize + p;
                const PluginTool& tool = set.Tools[p];
                tools.SplitMasks[t] = tool.SplitMasks;
                tools.Animated[t] = tool.Animated == 1;
                // Checked and held open; its patterns are read through it when drawn.
                const PluginFile& file = set.Files[p + 1];
                tools.Items[t].SetPictureFile(file.File, file.Width, file.Height);
                tools.Items[t].PatternWidth = tool.PatternWidth;
                tools.Items[t].PatternHeight = tool.PatternHeight;
            }
            // Advanced last, when the set's page and tools are all in place.
            tools.SetCount = s + 1;
        }
    }
}
