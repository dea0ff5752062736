#pragma once
// The built-in tool sets: what each tool stamps, drawn pattern by pattern.
#include <QImage>
#include <QPainter>
#include <QString>
#include <array>

#include "data/ArtCommon.h"

namespace art {

constexpr int kPattern = 200;  // edge of one pattern
constexpr int kVariants = 8;
constexpr int kFrames = 8;

// Draws variant v, frame f (0 for single-frame tools) into a 200×200 cell whose top left is the
// painter's origin; the painter is antialiased and starts in SourceOver mode over black.
using DrawFn = void (*)(QPainter& p, const Scheme& s, int v, int f);

struct ToolArt {
    const char* name;  // for the record only; the program shows no tool names
    bool animated;     // set 0 animates over eight frames, set 1 stamps one frame
    DrawFn draw;
};

struct ToolSetArt {
    QString title;     // the page's title strip
    const char* page;  // page bitmap file
    const char* letter;
    std::array<ToolArt, 6> tools;
};

const std::array<ToolSetArt, 2>& BuiltinSets();

// Draw functions, in the order of their sets.
void DrawFirework(QPainter& p, const Scheme& s, int v, int f);
void DrawTwinkle(QPainter& p, const Scheme& s, int v, int f);
void DrawSwirl(QPainter& p, const Scheme& s, int v, int f);
void DrawBloom(QPainter& p, const Scheme& s, int v, int f);
void DrawFalling(QPainter& p, const Scheme& s, int v, int f);
void DrawBubbles(QPainter& p, const Scheme& s, int v, int f);
void DrawStar(QPainter& p, const Scheme& s, int v, int f);
void DrawHeart(QPainter& p, const Scheme& s, int v, int f);
void DrawFlower(QPainter& p, const Scheme& s, int v, int f);
void DrawSnowflake(QPainter& p, const Scheme& s, int v, int f);
void DrawNote(QPainter& p, const Scheme& s, int v, int f);
void DrawMoon(QPainter& p, const Scheme& s, int v, int f);

// One pattern on black, 200×200.
QImage RenderPattern(const ToolArt& tool, int v, int f);
// The whole sheet: 1600×1600 (row v = frames of variant v) or 1600×200 (pattern v).
QImage RenderSheet(const ToolArt& tool);

}  // namespace art
