#pragma once
// The tool table: 48 tools in up to eight sets of six, each a picture-collection item with
// two flags, and the built-in data files.
#include <array>
#include <cstdint>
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

    // Divides every item's picture into patterns.
    void BuildPatterns();

    // Tool t's sheet for drawing. Sheets read from files are read when first drawn; of those,
    // only the HeldSheets most recently drawn stay in memory, so memory follows what is drawn.
    const plm::Surface& Sheet(int t) const;
    static constexpr int HeldSheets = 12;  // two full pages: a pair may come from two pages

private:
    mutable std::array<uint64_t, kToolCount> lastDrawn_{};
    mutable uint64_t draws_ = 0;
};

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
