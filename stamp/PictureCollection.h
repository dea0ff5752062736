#pragma once
// One item of the picture collection: a tool's picture divided into equal patterns.
#include <string>
#include <utility>

#include "platform/Surface.h"
#include "stamp/PatternDraw.h"

namespace plm {

class PictureCollectionItem {
public:
    std::string Name;
    // 0 or less means the picture's own width (height).
    int PatternWidth = 200;
    int PatternHeight = 200;
    bool Transparent = true;
    uint32_t TransparentColor = 0;  // black; the only key the draw supports
    // The picture when it is given whole; empty while the item reads it from a file.
    Surface Picture;

    // The picture is this bitmap file, of the given size, read when it is first drawn and let
    // go again when not in use (ReleasePicture): a sheet costs memory only while its tools are
    // drawn. Clears Picture. A file that can no longer be read gives an empty picture.
    void SetPictureFile(std::string path, int width, int height);
    bool FromFile() const { return !file_.empty(); }
    // The picture's size, known without reading the file.
    int PictureWidth() const { return FromFile() ? fileWidth_ : Picture.Width(); }
    int PictureHeight() const { return FromFile() ? fileHeight_ : Picture.Height(); }
    bool PictureEmpty() const { return PictureWidth() <= 0 || PictureHeight() <= 0; }
    // The picture, read from its file first when the item has one and does not hold it.
    const Surface& Sheet() const;
    // True while a picture read from the file is held.
    bool SheetHeld() const { return !loaded_.Empty(); }
    // Lets go of a picture read from the file; it is read again when next drawn.
    void ReleasePicture() const;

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
    std::string file_;
    int fileWidth_ = 0;
    int fileHeight_ = 0;
    mutable Surface loaded_;
    mutable bool unreadable_ = false;
    bool divided_ = false;
    int columns_ = 0;
    int rows_ = 0;
    int pw_ = 0;
    int ph_ = 0;
};

}  // namespace plm
