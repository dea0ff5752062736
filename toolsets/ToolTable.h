#pragma once
// The tool table: 48 tools in up to eight sets of six, each a picture-collection item with
// two flags, and the built-in data files.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stamp/PictureCollection.h"

constexpr int kToolCount = 48;
constexpr int kSetSize = 6;
constexpr int kMaxSets = 8;
constexpr int kBuiltinSets = 2;

struct ToolTable {
    ToolTable();  // items "a01" … "h06", declared 200×200, transparent black; initial flags

    // DXImageList: one item per tool index (set × 6 + position).
    std::array<plm::PictureCollectionItem, kToolCount> Items;
    // Non-zero: the sheet carries separate patterns for the subtractive pass.
    std::array<int, kToolCount> SplitMasks{};
    // Strokes run through eight frames (a description's M key exactly 1).
    std::array<bool, kToolCount> Animated{};
    int SetCount = kBuiltinSets;

    // Divides every item's picture into patterns, letting go of the patterns held.
    void BuildPatterns();

    // Frame n of tool t as the draw takes it: a source and, in it, the subtractive pattern
    // (n + 8 when the tool has separate ones, else n) and the additive one (n); a pattern
    // that does not exist has an empty rectangle. For a sheet read from a file, the
    // patterns of n's whole stroke (its variant: eight frames of an animated tool, one of a
    // single-frame one, with their subtractive patterns) are read and held together; only
    // the HeldTools tools most recently drawn keep theirs, each for one variant, so memory
    // follows what the strokes and the preview use.
    struct Frame {
        std::shared_ptr<const plm::Surface> source;  // null: nothing to draw
        plm::Rect sub, add;
        bool Draws() const { return source && !source->Empty() && (!sub.Empty() || !add.Empty()); }
    };
    Frame FrameOf(int t, int n) const;
    static constexpr int HeldTools = 2;  // a pair draws two tools
    // The frame of variant v (0..7), frame f (0..7) of any tool (f is ignored by a
    // single-frame tool), as FrameOf gives it, for redrawing recorded strokes: the held
    // patterns when the tool holds that variant's, else read from its file and not held.
    // From the thread that draws: FrameOf changes what is held.
    Frame PatternsOf(int t, int v, int f) const;
    // Whether tool t holds patterns read from its file.
    bool HoldsPatterns(int t) const {
        return held_[static_cast<std::size_t>(t)].patterns != nullptr;
    }

private:
    struct Held {
        int64_t group = 0;    // the variant whose patterns these are
        std::vector<int> ks;  // the patterns, in their slots' order
        std::shared_ptr<const plm::Surface> patterns;
        uint64_t lastDrawn = 0;
    };
    int64_t GroupOf(int t, int n) const;
    std::vector<int> PatternsOfGroup(int t, int64_t group) const;
    Frame FromHeld(int t, const Held& held, int n) const;
    mutable std::array<Held, kToolCount> held_{};
    mutable uint64_t draws_ = 0;
};

// A tool sheet checked as start-up checks it: its headers, its size against the file's, and
// for a run-length encoded one its whole stream, with nothing kept but the open file. A
// sheet of more than maxPixels (when not 0) fails. Throws the bitmap reader's errors.
struct CheckedSheet {
    std::shared_ptr<const plm::BitmapFile> File;
    int Width = 0;
    int Height = 0;
};
CheckedSheet CheckSheetFile(const std::string& path, int64_t maxPixels = 0);

// The part of a palette page bitmap the palette draws: six 42×40 icons in two looks (rows
// 0..79) and the title strip (rows 80..90), 252 wide.
constexpr int kPageWidth = 252;
constexpr int kPageHeight = 91;
// A page as it is kept: its top-left kPageWidth × kPageHeight (a smaller page whole), so a
// large page does not stay in memory.
plm::Surface PagePart(plm::Surface page);

// The built-in data files in their loading order, relative to AppDir with '/' separators.
enum class BuiltinKind { Skin, Page, Tool };
struct BuiltinFile {
    std::string path;  // e.g. "dat/plm.dat"
    BuiltinKind kind;
    int index;  // page number or tool index; 0 for the skin
};
const std::vector<BuiltinFile>& BuiltinFiles();

// Pattern numbers by tool kind, for variant v (0..7) and frame f (0..7).
int AdditivePattern(bool animated, int v, int f);
int SubtractivePattern(bool animated, bool splitMasks, int v, int f);
// First and last pattern of a stroke (the frame rule).
int FirstPattern(bool animated, int v);
int LastPattern(bool animated, int v);
