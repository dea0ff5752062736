#include "app/Placement.h"

namespace {
constexpr const char* kMain = "MainWindow";
constexpr const char* kTool = "ToolBox";
}  // namespace

Placement ReadPlacement(const plm::IniFile& file) {
    Placement p;
    p.X = file.ReadInteger(kMain, "X", 0);
    p.Y = file.ReadInteger(kMain, "Y", 0);
    p.W = file.ReadInteger(kMain, "W", 0);
    p.H = file.ReadInteger(kMain, "H", 0);
    p.ToolX = file.ReadInteger(kTool, "X", 0);
    p.ToolY = file.ReadInteger(kTool, "Y", 0);
    return p;
}

Placement ClampPlacement(Placement p, int sw, int sh) {
    if (p.X < 0) p.X = 0;
    if (p.Y < 0) p.Y = 0;
    if (p.W < kMinClientWidth) p.W = kMinClientWidth;
    if (p.H < kMinClientHeight) p.H = kMinClientHeight;
    if (p.ToolX < 0) p.ToolX = 0;
    if (p.ToolY < 0) p.ToolY = 0;

    if (sw - kMinClientWidth < p.X) p.X = sw - kMinClientWidth;
    if (sh - kMinClientHeight < p.Y) p.Y = sh - kMinClientHeight;
    if (sw - p.X < p.W) p.W = sw - p.X;
    if (sh - p.Y < p.H) p.H = sh - p.Y;
    if (sw - kPaletteWidth < p.ToolX) p.ToolX = sw - kPaletteWidth;
    if (sh - kPaletteHeight < p.ToolY) p.ToolY = sh - kPaletteHeight;
    return p;
}

void WritePlacement(const std::string& path, const Placement& p) {
    plm::IniFile file = plm::IniFile::Load(path);
    const std::string before = file.Serialize();
    file.WriteInteger(kMain, "X", p.X);
    file.WriteInteger(kMain, "Y", p.Y);
    file.WriteInteger(kMain, "W", p.W);
    file.WriteInteger(kMain, "H", p.H);
    file.WriteInteger(kTool, "X", p.ToolX);
    file.WriteInteger(kTool, "Y", p.ToolY);
    // The file already says so: not written again. The write waits for the disk (the file and
    // its folder flushed), which on a busy desktop disk can keep the ending program for a
    // second after its windows have gone.
    if (!before.empty() && file.Serialize() == before) return;
    file.Save(path);
}
