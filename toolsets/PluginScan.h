#pragma once
// Plug-in tool sets. A description "plugin/<name>.plp" (initialisation format, section
// "PLMPLUGIN") names a palette page (D0) and six tool sheets (D1..D6), each a Windows bitmap
// "<base name>.dat" in the plug-in folder, with the tools' flags (T, M) and pattern sizes (W, H).
// The scan and the checker share one evaluation, so the checker reports exactly what the scan
// would do.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/Surface.h"
#include "toolsets/ToolTable.h"

constexpr int kPluginFiles = 1 + kSetSize;  // D0 (the page), D1..D6 (the tools)

// Entries of the plug-in folder (folders too) whose names end in ".plp" regardless of case, in
// name order compared without regard to case, the order a Windows file system returns. A
// folder that does not exist or cannot be read gives none, and sets *error when given.
std::vector<std::string> ListPluginDescriptions(const std::string& pluginDir,
                                                std::error_code* error = nullptr);

// A base name as UTF-8: taken as it is when it is valid UTF-8, else decoded as Shift-JIS
// (descriptions written on Windows). Nothing when it is neither.
std::optional<std::string> DecodeBaseName(const std::string& raw);
// False for a (decoded) base name that would reach outside the plug-in folder: an absolute
// path (a leading '/' or '\\', a drive letter), a ".." component, or a NUL byte. '/' and '\\'
// both separate subfolders, as on Windows.
bool StaysInPluginFolder(const std::string& name);

// A name to show (the splash, the checker): DecodeBaseName's UTF-8, else the bytes with those
// outside printable ASCII written as \xNN.
std::string PrintableName(const std::string& raw);
// A path with each of its parts shown so: a folder named in Shift-JIS beside UTF-8 ones reads
// right.
std::string PrintablePath(const std::string& path);

// The entries of the folders a scan looks into, each folder listed once and indexed by its
// names folded to upper case, so that finding the files of many descriptions does not list
// the folder again for each. Holds what the folders held when first asked: one per scan.
class PluginFolderIndex {
public:
    enum class Kind { Folder, File };
    // The entry of dir (ending in '/') named want (UTF-8) as Windows would find it: that name
    // itself, else the first entry of that kind, in byte order, whose name (decoded like a
    // base name) equals it ignoring case. Sets shown to the entry's name as UTF-8.
    std::optional<std::string> Find(const std::string& dir, const std::string& want, Kind kind,
                                    std::string& shown);

    // Whether the file at path reads as a plug-in bitmap, and its size: checked as start-up
    // checks a sheet (CheckSheetFile), its pixels read only into *pixels when asked for. A
    // file named by many descriptions is checked once, and stays open while a check handed
    // out holds it.
    struct BitmapCheck {
        std::string Error;  // the reader's message; empty when it read
        int Width = 0;
        int Height = 0;
        std::shared_ptr<const plm::BitmapFile> File;  // open when it read
    };
    BitmapCheck CheckBitmap(const std::string& path, plm::Surface* pixels);

private:
    struct Entry {
        std::string raw;      // as on disk
        std::string decoded;  // as UTF-8
        auto operator<=>(const Entry&) const = default;
    };
    using Folder = std::unordered_map<std::u32string, std::vector<Entry>>;
    std::unordered_map<std::string, Folder> folders_;
    struct Known {
        std::string Error;
        int Width = 0;
        int Height = 0;
        std::weak_ptr<const plm::BitmapFile> File;  // a set not added closes its files
    };
    std::unordered_map<std::string, Known> bitmaps_;
};

// The file a (decoded) base name names, as Windows finds it: pluginDir + name + ".dat" when
// that exists, else, folder by folder, the entry whose name equals it ignoring case (the
// extension's too), an entry named in Shift-JIS included. Nothing when there is none.
// The name must stay in the plug-in folder.
std::optional<std::string> FindPluginFile(const std::string& pluginDir, const std::string& name);
// A built-in data file (BuiltinFile::path, "dat/plm.dat") under dataDir (ending in '/'),
// found the same way whatever the case of its folder's and its own name.
std::optional<std::string> FindBuiltinFile(const std::string& dataDir, const std::string& relPath);

enum class PluginFileState {
    Missing,      // no such file (folders do not count)
    NotInFolder,  // the base name would leave the plug-in folder
    BadName,      // the base name is neither UTF-8 nor Shift-JIS
    Found,        // exists, not read
    Unreadable,   // exists but is not a readable bitmap
    Read,         // Bitmap holds it
};

// A plug-in bitmap with more pixels is unreadable: 4000 × 4000 (64 MB once read), room for
// 20 × 20 patterns of 200 pixels, where the built-in sheets are 1600 × 1600.
inline constexpr int64_t kMaxSheetPixels = int64_t{4000} * 4000;

struct PluginFile {
    std::string BaseName;  // the value as written in the description
    std::string Path;      // the file found, else pluginDir + decoded name + ".dat"; empty
                           // unless the name is usable
    std::string Shown;     // Path inside the plug-in folder, as UTF-8 ("sub/s1.dat")
    PluginFileState State = PluginFileState::Missing;
    int Width = 0;  // the bitmap's size when Read
    int Height = 0;
    plm::Surface Bitmap;  // the page's pixels (D0), for a set the scan adds
    std::shared_ptr<const plm::BitmapFile> File;  // held open when Read
    std::string Error;    // the reader's message when Unreadable

    bool Exists() const { return State >= PluginFileState::Found; }
};

struct PluginTool {
    int SplitMasks = 0;
    int Animated = 0;
    int PatternWidth = 200;
    int PatternHeight = 200;
};

// Why a description is not added; the checks are made in this order.
enum class PluginVerdict { Added, MissingFiles, SetLimit, UnreadableFiles };

struct PluginSet {
    std::string Name;
    // Why the description file could not be read (it then has no keys); empty when it was.
    std::string DescriptionError;
    std::array<PluginFile, kPluginFiles> Files;  // D0..D6
    std::array<PluginTool, kSetSize> Tools;      // suffixes 1..6
    PluginVerdict Verdict = PluginVerdict::MissingFiles;
};

// Which bitmaps EvaluatePlugin reads: the scan reads them only for a set that would be added;
// the checker reads every file that exists, to report its size.
enum class PluginReading { WhenAdding, EveryFile };

// Reads the description pluginDir + name and decides against a table holding setCount sets:
// all seven files must exist (every one is tested), fewer than eight sets may be loaded, and
// the seven bitmaps must read. A description that cannot be read as a file (a folder, say) has
// no keys. Only an Added set read WhenAdding carries its page's pixels.
PluginSet EvaluatePlugin(const std::string& pluginDir, const std::string& name, int setCount,
                         PluginReading reading = PluginReading::WhenAdding);
// The same, finding the files through index (kept over one folder's descriptions);
// beforeReading, when given, runs once just before the first bitmap is read.
PluginSet EvaluatePlugin(PluginFolderIndex& index, const std::string& pluginDir,
                         const std::string& name, int setCount,
                         PluginReading reading = PluginReading::WhenAdding,
                         const std::function<void()>& beforeReading = {});

// Pattern count a tool's flags need: 8 or 16 single-frame, 64 or 72 animated (variant 7's
// subtractive patterns of an animated tool with separate ones reach 64..71).
int PatternsNeeded(const PluginTool& tool);

// Scans appDir + "plugin/" (appDir ends in '/') and adds each acceptable set at page
// tools.SetCount: page bitmap from D0, then per tool SplitMasks, Animated, picture,
// PatternWidth, PatternHeight, and SetCount advanced. A set that is not acceptable, or that
// finds eight sets loaded, or one of whose bitmaps cannot be read, is skipped silently and
// leaves everything as it was. A page is kept only as the part the palette draws (PagePart).
// beforeEach(name) runs before each description is read (the
// splash shows the name). pageBitmaps must hold at least kMaxSets pages.
// The new tools are not divided into patterns here: the caller runs tools.BuildPatterns()
// after the scan.
void ScanPlugins(const std::string& appDir, ToolTable& tools, std::span<plm::Surface> pageBitmaps,
                 const std::function<void(const std::string& name)>& beforeEach);
// The same over several plug-in folders (each ending in '/'), one after the other: each
// folder's descriptions in name order, the limit of eight sets counting them all.
// beforeReading(name), when given, runs before the bitmaps of a set to be added are read,
// the one slow step of a description (the splash is painted then, not for every name).
void ScanPluginFolders(std::span<const std::string> pluginDirs, ToolTable& tools,
                       std::span<plm::Surface> pageBitmaps,
                       const std::function<void(const std::string& name)>& beforeEach,
                       const std::function<void(const std::string& name)>& beforeReading = {});
