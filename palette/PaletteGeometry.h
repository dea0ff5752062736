#pragma once
// The palette's fixed layout and its integer scales: pure functions, no window.
#include "platform/Rect.h"

constexpr int PaletteWidth = 368;
constexpr int PaletteHeight = 120;
constexpr int RegionCount = 16;
constexpr int BackgroundRegion = -1;

// Region numbers with a role of their own; 0..5 are the tool cells.
enum PaletteRegion : int {
    PrevPageRegion = 6,
    NextPageRegion = 7,
    Variant4Region = 8,
    Variant2Region = 9,
    OpacityRegion = 10,
    SizeRegion = 11,
    OpenRegion = 12,
    SaveRegion = 13,
    Variant1Region = 14,
    PairRegion = 15,
};

// Region n's rectangle on the face (n in 0..15).
plm::Rect RegionRect(int n);
// The highest-numbered region containing (x, y), or BackgroundRegion.
int RegionAt(int x, int y);
// Regions 6, 7, 12 and 13 look different while the pointer is over them.
bool HasHoverLook(int region);
bool IsCellRegion(int region);

// Slider thumb offsets run 0..120; the thumb is 6 wide, so a press centres it on the pointer.
constexpr int ThumbTravel = 120;
int ThumbPosAt(int x);
// Opacity 5..255 and brush size 20..200 to thumb offsets and back; all divisions truncate, so
// the round trip can lose one step (brush size 100 reads back as 99).
int OpacityToPos(int opacity);
int PosToOpacity(int pos);
int BrushSizeToPos(int size);
int PosToBrushSize(int pos);
