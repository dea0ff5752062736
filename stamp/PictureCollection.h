#pragma once
// One item of the picture collection: a tool's picture divided into equal patterns.
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "picturefiles/Bitmap.h"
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

    // The picture is this bitmap file, held open since it was checked, of the given size.
    // Its patterns are read through the descriptor when drawn (ReadPatterns), so a sheet
    // costs no memory of its own, and a file removed or renamed since still draws as it did.
    // Clears Picture. A file that can no longer be read as that bitmap gives no patterns.
    void SetPictureFile(std::shared_ptr<const BitmapFile> file, int width, int height);
    // The same, opening path now; a file that cannot be opened gives no patterns.
    void SetPictureFile(const std::string& path, int width, int height);
    bool FromFile() const { return fromFile_; }
    // The picture's size, known without reading the file.
    int PictureWidth() const { return FromFile() ? fileWidth_ : Picture.Width(); }
    int PictureHeight() const { return FromFile() ? fileHeight_ : Picture.Height(); }
    bool PictureEmpty() const { return PictureWidth() <= 0 || PictureHeight() <= 0; }
    // The whole picture, read from its file first when the item has one and does not hold
    // it (for a look at the whole sheet; drawing reads only the patterns it uses).
    const Surface& Sheet() const;
    // True while a whole picture read from the file is held.
    bool SheetHeld() const { return !loaded_.Empty(); }
    // Lets go of a whole picture read from the file; it is read again when next asked for.
    void ReleasePicture() const;
    // Patterns ks[0], ks[1] … one under the other in a pattern-wide surface (pattern ks[i]
    // at rows i·height … ), read from the file in its own row order or copied from Picture.
    // Empty when a k is not a pattern, or when the file no longer reads as the bitmap it
    // was (changed in place since it was checked).
    Surface ReadPatterns(std::span<const int> ks) const;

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
    bool fromFile_ = false;
    std::shared_ptr<const BitmapFile> file_;  // null when it could not be opened
    int fileWidth_ = 0;
    int fileHeight_ = 0;
    mutable Surface loaded_;
    bool divided_ = false;
    int columns_ = 0;
    int rows_ = 0;
    int pw_ = 0;
    int ph_ = 0;
};

}  // namespace plm
