#pragma once
// One item of the picture collection: a tool's picture divided into equal patterns.
#include <string>

#include "platform/PatternDraw.h"
#include "platform/Surface.h"

namespace plm {

class PictureCollectionItem {
public:
    std::string Name;
    // 0 or less means the picture's own width (height).
    int PatternWidth = 200;
    int PatternHeight = 200;
    bool Transparent = true;
    uint32_t TransparentColor = 0;  // black; the only key the draw supports
    Surface Picture;

    // Divides the picture into patterns (remainders at the right and bottom are unused).
    // An item without a picture stays undivided.
    void Restore();
    bool Divided() const { return divided_; }
    int PatternCount() const { return divided_ ? columns_ * rows_ : 0; }
    // Pattern k, numbered row by row; only valid for 0 <= k < PatternCount().
    Rect PatternRect(int k) const;

    // Draws pattern k over r; nothing if undivided or k is not a pattern.
    void Draw(Surface& dst, const Rect& r, int k, Blend blend, int alpha) const;

private:
    bool divided_ = false;
    int columns_ = 0;
    int rows_ = 0;
    int pw_ = 0;
    int ph_ = 0;
};

}  // namespace plm
