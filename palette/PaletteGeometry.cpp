/*
 * Holds the palette's layout as one table of rectangles that both drawing and hit-testing read, so
 * a region reacts where it is drawn. The remaining functions classify region numbers and convert
 * between pointer x, thumb offset and slider value.
 */
#include "palette/PaletteGeometry.h"

#include <algorithm>
#include <array>

namespace {

constexpr plm::Rect Cell(int i) { return {42 + 48 * i, 17, 84 + 48 * i, 57}; }

// An entry's position is its region number, so the order must match PaletteRegion.
constexpr std::array<plm::Rect, RegionCount> Regions = {{
    Cell(0),
    Cell(1),
    Cell(2),
    Cell(3),
    Cell(4),
    Cell(5),
    {12, 30, 28, 50},     // previous page
    {342, 30, 358, 50},   // next page
    {195, 77, 243, 90},   // variant switch worth 4
    {195, 93, 243, 106},  // variant switch worth 2
    {12, 77, 136, 89},    // opacity slider
    {12, 93, 136, 105},   // size slider
    {244, 77, 362, 89},   // open
    {244, 93, 362, 105},  // save
    {142, 77, 192, 90},   // variant switch worth 1
    {142, 93, 192, 106},  // pairing switch
}};

}  // namespace

// at() throws for a number outside the table, so callers rule out BackgroundRegion first.
plm::Rect RegionRect(int n) { return Regions.at(static_cast<std::size_t>(n)); }

int RegionAt(int x, int y) {
    for (int n = RegionCount - 1; n >= 0; --n) {
        if (Regions[static_cast<std::size_t>(n)].Contains(x, y)) return n;
    }
    return BackgroundRegion;
}

bool HasHoverLook(int region) {
    return region == PrevPageRegion || region == NextPageRegion || region == OpenRegion ||
           region == SaveRegion;
}

bool IsCellRegion(int region) { return region >= 0 && region < 6; }

int ThumbPosAt(int x) { return std::clamp(x - 12 - 2, 0, ThumbTravel); }

// Multiplying before dividing keeps precision: opacity 128 gives 123 * 120 / 250 = 59, which reads
// back as 127.
int OpacityToPos(int opacity) { return (std::clamp(opacity, 5, 255) - 5) * ThumbTravel / 250; }
int PosToOpacity(int pos) { return pos * 250 / ThumbTravel + 5; }
int BrushSizeToPos(int size) { return (std::clamp(size, 20, 200) - 20) * ThumbTravel / 180; }
int PosToBrushSize(int pos) { return pos * 180 / ThumbTravel + 20; }
