#pragma once
// The tool palette's pictures: the skin (normal face over lit face), the page bitmaps and the
// slider thumb. Geometry follows the palette's regions.
#include <QImage>

#include "data/ToolArt.h"

namespace art {

constexpr int kPaletteWidth = 368;
constexpr int kPaletteHeight = 120;

QImage RenderSkin();                       // 368×240
QImage RenderPage(const ToolSetArt& set);  // 252×91
QImage RenderThumb();                      // 6×12

}  // namespace art
