#pragma once
// The source folder of a plug-in set, as an author makes it with any drawing program:
//
//   SOURCE/title.txt            the set's title (first line, UTF-8)
//   SOURCE/size.txt             optional: pattern width and height, "200 200" when absent
//   SOURCE/tool1 … tool6/       the six tools in palette order
//       variant1.png …          a single-frame tool: one picture per variant
//       variant1/frame1.png …   an animated tool: one folder per variant, eight frames each
//       subtractive/            optional: the same names again, for the subtractive pass
//
// A missing variant repeats variant 1, a missing frame the frame before it.
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolsets/ToolTable.h"

constexpr int kVariants = 8;
constexpr int kFrames = 8;
// Bounds of size.txt: a pattern must be drawable at all, and an animated sheet with
// subtractive patterns (8 × 9 patterns) stays within a few tens of megabytes.
constexpr int kMinPatternSide = 8;
constexpr int kMaxPatternSide = 400;
constexpr int kDefaultPatternSide = 200;

// What is wrong with a source folder, in the words the maker prints.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceTool {
    bool animated = false;
    bool subtractive = false;  // separate patterns for the subtractive pass
    // The patterns in the order the sheet numbers them: single frame, pattern v is variant v
    // (then the subtractive variants); animated, pattern 8v + f is variant v, frame f (then
    // variant 8's subtractive frames). Each is its picture already scaled to the pattern size,
    // premultiplied (ARGB32_Premultiplied); a repeated picture is shared, not copied.
    std::vector<QImage> patterns;
};

struct PluginSource {
    QString title;
    int patternWidth = kDefaultPatternSide;
    int patternHeight = kDefaultPatternSide;
    std::array<SourceTool, kSetSize> tools;
};

// Reads and checks the whole folder; throws SourceError naming the file or folder at fault.
// Pictures are read one at a time, each scaled and its source dropped before the next, so
// memory holds one source picture at most. One whose decoding would take more than
// memoryBudget bytes (default: half of what the system can give, as for opening a picture) is
// reduced while it is read, or, interlaced, refused with its size and the budget; an empty
// title is refused too.
PluginSource ReadPluginSource(const std::string& folder);
PluginSource ReadPluginSource(const std::string& folder, uint64_t memoryBudget);
