#include "toolsets/ToolTable.h"

#include <algorithm>

ToolTable::ToolTable() {
    for (int t = 0; t < kToolCount; ++t) {
        plm::PictureCollectionItem& item = Items[t];
        const int set = t / kSetSize, position = t % kSetSize;
        item.Name =
            std::string{static_cast<char>('a' + set), '0', static_cast<char>('1' + position)};
        item.PatternWidth = 200;
        item.PatternHeight = 200;
        item.Transparent = true;
        item.TransparentColor = 0;
    }
    // Set 0 animates over eight frames; set 1 is single-frame; neither has separate masks.
    for (int t = 0; t < kSetSize; ++t) Animated[t] = true;
}

void ToolTable::BuildPatterns() {
    for (plm::PictureCollectionItem& item : Items) item.Restore();
}

const plm::Surface& ToolTable::Sheet(int t) const {
    const plm::PictureCollectionItem& item = Items[static_cast<std::size_t>(t)];
    lastDrawn_[static_cast<std::size_t>(t)] = ++draws_;
    if (!item.FromFile() || item.SheetHeld()) return item.Sheet();
    // About to read one more: let go of the least recently drawn beyond the limit.
    int held = 0;
    for (const plm::PictureCollectionItem& other : Items) held += other.SheetHeld() ? 1 : 0;
    while (held >= HeldSheets) {
        std::size_t oldest = Items.size();
        for (std::size_t k = 0; k < Items.size(); ++k) {
            if (Items[k].SheetHeld() && (oldest == Items.size() || lastDrawn_[k] < lastDrawn_[oldest]))
                oldest = k;
        }
        Items[oldest].ReleasePicture();
        --held;
    }
    return item.Sheet();
}

plm::Surface PagePart(plm::Surface page) {
    if (page.Width() <= kPageWidth && page.Height() <= kPageHeight) return page;
    const int w = std::min(page.Width(), kPageWidth), h = std::min(page.Height(), kPageHeight);
    plm::Surface part = plm::Surface::Unfilled(w, h);
    plm::CopyRect(part, 0, 0, page, {0, 0, w, h});
    return part;
}

const std::vector<BuiltinFile>& BuiltinFiles() {
    static const std::vector<BuiltinFile> files = [] {
        std::vector<BuiltinFile> list{{"dat/plm.dat", BuiltinKind::Skin, 0},
                                      {"dat/a0.dat", BuiltinKind::Page, 0},
                                      {"dat/b0.dat", BuiltinKind::Page, 1}};
        for (int set = 0; set < kBuiltinSets; ++set)
            for (int position = 0; position < kSetSize; ++position)
                list.push_back({"dat/" + std::string(1, static_cast<char>('a' + set)) +
                                    std::to_string(position + 1) + ".dat",
                                BuiltinKind::Tool, set * kSetSize + position});
        return list;
    }();
    return files;
}

int AdditivePattern(bool animated, int v, int f) { return animated ? 8 * v + f : v; }

int SubtractivePattern(bool animated, bool splitMasks, int v, int f) {
    return AdditivePattern(animated, v, f) + (splitMasks ? 8 : 0);
}

int FirstPattern(bool animated, int v) { return AdditivePattern(animated, v, 0); }

int LastPattern(bool animated, int v) { return AdditivePattern(animated, v, 7); }
