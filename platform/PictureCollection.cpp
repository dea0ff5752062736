/*
 * Cuts a picture into a grid of equal cells and draws one by its number: Restore works out the
 * grid and the other methods read it, so a changed pattern size counts only after Restore runs
 * again.
 */
#include "platform/PictureCollection.h"

namespace plm {

void PictureCollectionItem::Restore() {
    divided_ = false;
    columns_ = rows_ = pw_ = ph_ = 0;
    if (Picture.Empty()) return;
    pw_ = PatternWidth > 0 ? PatternWidth : Picture.Width();
    ph_ = PatternHeight > 0 ? PatternHeight : Picture.Height();
    // A picture 450 wide with patterns 200 wide gives 2 columns.
    columns_ = Picture.Width() / pw_;
    rows_ = Picture.Height() / ph_;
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
    DrawPattern(dst, r, Picture, PatternRect(k), blend, alpha);
}

}  // namespace plm
