#pragma once
// The window placement file "plm.cfg": the main window's place and client size and the
// palette's place, kept between runs.
#include <string>

#include "platform/IniFile.h"

struct Placement {
    int X = 0;  // main window left, screen pixels
    int Y = 0;
    int W = 0;  // main window client size
    int H = 0;
    int ToolX = 0;  // palette left and top
    int ToolY = 0;
};

constexpr int kMinClientWidth = 480;
constexpr int kMinClientHeight = 320;
constexpr int kPaletteWidth = 368;
constexpr int kPaletteHeight = 120;

// The six values as stored, missing or unreadable ones 0.
Placement ReadPlacement(const plm::IniFile& file);
// Lower bounds first, then the screen's upper bounds, each in a fixed order (a screen smaller
// than the minimum size can give negative results, as the order implies).
Placement ClampPlacement(Placement p, int screenWidth, int screenHeight);
// Writes all six values, unless the file holds them already; throws plm::FileError.
void WritePlacement(const std::string& path, const Placement& p);
