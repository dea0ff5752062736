#include "stamp/PictureCollection.h"

#include <exception>

#include "picturefiles/Bitmap.h"

namespace plm {

void PictureCollectionItem::SetPictureFile(std::string path, int width, int height) {
    Picture = Surface{};
    loaded_ = Surface{};
    unreadable_ = false;
    file_ = std::move(path);
    fileWidth_ = width;
    fileHeight_ = height;
}

const Surface& PictureCollectionItem::Sheet() const {
    if (!FromFile()) return Picture;
    if (loaded_.Empty() && !unreadable_) {
        try {
            loaded_ = ReadBitmapFile(file_);
        } catch (const std::exception&) {
            // Changed or removed since it was checked: the tool draws nothing from now on.
            unreadable_ = true;
        }
        // A file that changed its size no longer matches the division: nothing is drawn.
        if (loaded_.Width() != fileWidth_ || loaded_.Height() != fileHeight_) {
            loaded_ = Surface{};
            unreadable_ = true;
        }
    }
    return loaded_;
}

void PictureCollectionItem::ReleasePicture() const { loaded_ = Surface{}; }

void PictureCollectionItem::Restore() {
    divided_ = false;
    columns_ = rows_ = pw_ = ph_ = 0;
    if (PictureEmpty()) return;
    pw_ = PatternWidth > 0 ? PatternWidth : PictureWidth();
    ph_ = PatternHeight > 0 ? PatternHeight : PictureHeight();
    columns_ = PictureWidth() / pw_;
    rows_ = PictureHeight() / ph_;
    divided_ = true;
}

Rect PictureCollectionItem::PatternRect(int k) const {
    if (k < 0 || k >= PatternCount()) return {};
    const int left = (k % columns_) * pw_;
    const int top = (k / columns_) * ph_;
    return {left, top, left + pw_, top + ph_};
}

void PictureCollectionItem::Draw(Surface& dst, const Rect& r, int k, Blend blend, int alpha) const {
    if (k < 0 || k >= PatternCount()) return;
    DrawPattern(dst, r, Sheet(), PatternRect(k), blend, alpha);
}

}  // namespace plm
