/*
 * Works out which patterns of a tool's sheet draw a given variant and frame, and keeps recently
 * drawn ones in memory. FrameOf reads the group of patterns a stroke runs through into held_ and
 * returns rectangles into it; PatternsOf uses what is held or reads a single frame without
 * changing the store. FrameOf changes held_ and draws_ although it is const, so calls on one table
 * must not overlap between threads. After a tool's picture, pattern size or flags change,
 * BuildPatterns must run, or patterns of the old division may be drawn. The remaining functions
 * check sheet files, trim pages and list the built-in files.
 */
#include "toolsets/ToolTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "platform/Translate.h"

ToolTable::ToolTable() {
    for (int t = 0; t < kToolCount; ++t) {
        plm::PictureCollectionItem& item = Items[t];
        // Tool 7 is set 1, position 1, and is named "b02".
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
    // Patterns read before may be another sheet's, or another division's.
    held_.fill(Held{});
}

int64_t ToolTable::GroupOf(int t, int n) const {
    // A stroke runs through FirstPattern .. LastPattern of its variant.
    if (!Animated[static_cast<std::size_t>(t)]) return n;
    // Rounds down, where plain division rounds towards zero: -1 gives (-1 - 7) / 8 = -1, so
    // negative numbers never share group 0 with patterns 0..7. The 64-bit type keeps n - 7 from
    // overflowing.
    return n >= 0 ? n / 8 : (int64_t{n} - 7) / 8;
}

// The order of the result is the order of the patterns in the held picture. Group 1 of an animated
// tool covers 8..15, and with separate masks also 16..23; numbers beyond the sheet are dropped.
std::vector<int> ToolTable::PatternsOfGroup(int t, int64_t group) const {
    const plm::PictureCollectionItem& item = Items[static_cast<std::size_t>(t)];
    const bool animated = Animated[static_cast<std::size_t>(t)];
    const int split = SplitMasks[static_cast<std::size_t>(t)] != 0 ? 8 : 0;
    std::vector<int> ks;
    const int64_t first = animated ? group * 8 : group, last = animated ? first + 7 : first;
    for (int64_t n = first; n <= last; ++n) {
        for (const int64_t k : {n + split, n}) {
            if (k >= 0 && k < item.PatternCount()) ks.push_back(static_cast<int>(k));
        }
    }
    // Without separate masks each number was pushed twice, and with them the two ranges can
    // overlap; unique removes only neighbours, hence the sort.
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    return ks;
}

ToolTable::Frame ToolTable::FromHeld(int t, const Held& held, int n) const {
    const int64_t subK = int64_t{n} + (SplitMasks[static_cast<std::size_t>(t)] != 0 ? 8 : 0);
    // The held patterns lie one below another at equal height; the test for an empty list avoids
    // dividing by zero.
    const int ph = held.ks.empty() ? 0 : held.patterns->Height() / static_cast<int>(held.ks.size());
    const auto slot = [&](int64_t k) -> plm::Rect {
        const auto at = std::find(held.ks.begin(), held.ks.end(), k);
        if (at == held.ks.end() || held.patterns->Empty()) return {};
        // The place in ks counts, not the pattern number: with ks 8..23 and patterns 200 high,
        // pattern 16 is at place 8, rows 1600 to 1800.
        const int i = static_cast<int>(at - held.ks.begin());
        return {0, i * ph, held.patterns->Width(), (i + 1) * ph};
    };
    return {held.patterns, slot(subK), slot(n)};
}

ToolTable::Frame ToolTable::FrameOf(int t, int n) const {
    if (t < 0 || t >= kToolCount) return {};
    const plm::PictureCollectionItem& item = Items[static_cast<std::size_t>(t)];
    const int count = item.PatternCount();
    // 64-bit so that n + 8 cannot wrap.
    const int64_t subK = int64_t{n} + (SplitMasks[static_cast<std::size_t>(t)] != 0 ? 8 : 0);
    // One of the pair may lie beyond the sheet; the other is still drawn, with an empty rectangle
    // for its partner.
    const bool subIs = subK >= 0 && subK < count, addIs = n >= 0 && n < count;
    if (!subIs && !addIs) return {};  // nothing to draw: the file need not be read
    // The pointer returned here owns nothing, so the frame is usable only while the table keeps
    // this picture.
    if (!item.FromFile()) {
        // Held whole by the item: drawn from it in place.
        return {std::shared_ptr<const plm::Surface>(std::shared_ptr<void>{}, &item.Picture),
                subIs ? item.PatternRect(static_cast<int>(subK)) : plm::Rect{},
                addIs ? item.PatternRect(n) : plm::Rect{}};
    }
    Held& held = held_[static_cast<std::size_t>(t)];
    held.lastDrawn = ++draws_;
    const int64_t group = GroupOf(t, n);
    // The frames of one animated variant share a group, so a stroke reads the file once. Frames
    // handed out earlier share ownership of their picture and outlive its replacement here.
    if (!held.patterns || held.group != group) {
        // About to read one more: let go of the least recently drawn beyond the limit.
        for (;;) {
            int holding = 0;
            std::size_t oldest = held_.size();
            for (std::size_t k = 0; k < held_.size(); ++k) {
                // This tool's own patterns are about to be replaced, so they neither count nor get
                // evicted.
                if (!held_[k].patterns || k == static_cast<std::size_t>(t)) continue;
                ++holding;
                if (oldest == held_.size() || held_[k].lastDrawn < held_[oldest].lastDrawn)
                    oldest = k;
            }
            // Leaves at most HeldTools - 1 other tools, which makes HeldTools with this one.
            // HeldTools must be at least 1.
            if (holding < HeldTools) break;
            held_[oldest] = Held{};
        }
        held.group = group;
        held.ks = PatternsOfGroup(t, group);
        held.patterns = std::make_shared<const plm::Surface>(item.ReadPatterns(held.ks));
    }
    return FromHeld(t, held, n);
}

ToolTable::Frame ToolTable::PatternsOf(int t, int v, int f) const {
    if (t < 0 || t >= kToolCount) return {};
    const plm::PictureCollectionItem& item = Items[static_cast<std::size_t>(t)];
    const int n = AdditivePattern(Animated[static_cast<std::size_t>(t)], v, f);
    const Held& held = held_[static_cast<std::size_t>(t)];
    // A held group is used without updating lastDrawn, so looking at patterns does not affect
    // which tool is let go next.
    if (!item.FromFile() || (held.patterns && held.group == GroupOf(t, n))) {
        if (!item.FromFile()) return FrameOf(t, n);
        return FromHeld(t, held, n);
    }
    // Only this frame's two patterns, read for the caller alone.
    Held once;
    const int64_t subK = int64_t{n} + (SplitMasks[static_cast<std::size_t>(t)] != 0 ? 8 : 0);
    // Without separate masks both numbers are the same and the search keeps the second out. The
    // list needs no sorting, as FromHeld looks places up by value.
    for (const int64_t k : {int64_t{n}, subK}) {
        if (k >= 0 && k < item.PatternCount() &&
            std::find(once.ks.begin(), once.ks.end(), k) == once.ks.end())
            once.ks.push_back(static_cast<int>(k));
    }
    if (once.ks.empty()) return {};
    once.patterns = std::make_shared<const plm::Surface>(item.ReadPatterns(once.ks));
    return FromHeld(t, once, n);
}

CheckedSheet CheckSheetFile(const std::string& path, int64_t maxPixels) {
    CheckedSheet sheet;
    sheet.File = plm::BitmapFile::Open(path);
    plm::BmpReader reader = plm::BmpReader::Open(sheet.File);
    sheet.Width = reader.Width();
    sheet.Height = reader.Height();
    // A limit of 0 or less means none. The product is taken in 64 bits: with a limit of
    // 16,000,000, 4000 × 4000 passes and 4001 × 4000 does not.
    if (maxPixels > 0 && int64_t{sheet.Width} * sheet.Height > maxPixels) {
        // A short run-length stream may claim a picture of gigabytes.
        throw plm::DecodeError(
            plm::FillText(plm::TranslateText("PluginScan", "%1: %2 画素を超えています"),
                          {path, std::to_string(maxPixels)}));
    }
    // The headers prove an uncompressed file holds every row; a run-length stream shows its
    // faults only when walked, one row at a time.
    if (reader.RunLengthEncoded()) {
        std::vector<uint32_t> row(static_cast<std::size_t>(sheet.Width));
        // Starts at the bottom row, which such a bitmap stores first. The pixels are thrown away;
        // only a fault, thrown by the reader, matters.
        for (int k = 0; k < sheet.Height; ++k) reader.ReadRow(sheet.Height - 1 - k, row.data());
    }
    return sheet;
}

plm::Surface PagePart(plm::Surface page) {
    // A page that already fits is moved out, not copied.
    if (page.Width() <= kPageWidth && page.Height() <= kPageHeight) return page;
    const int w = std::min(page.Width(), kPageWidth), h = std::min(page.Height(), kPageHeight);
    // May start unfilled because the copy below covers the whole w by h area, taken from the
    // page's top left corner.
    plm::Surface part = plm::Surface::Unfilled(w, h);
    plm::CopyRect(part, 0, 0, page, {0, 0, w, h});
    return part;
}

const std::vector<BuiltinFile>& BuiltinFiles() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const std::vector<BuiltinFile> files = [] {
        std::vector<BuiltinFile> list{{"dat/plm.dat", BuiltinKind::Skin, 0},
                                      {"dat/a0.dat", BuiltinKind::Page, 0},
                                      {"dat/b0.dat", BuiltinKind::Page, 1}};
        // Set 1, position 2 gives "dat/b3.dat" with index 8, the tool's place in ToolTable::Items.
        for (int set = 0; set < kBuiltinSets; ++set)
            for (int position = 0; position < kSetSize; ++position)
                list.push_back({"dat/" + std::string(1, static_cast<char>('a' + set)) +
                                    std::to_string(position + 1) + ".dat",
                                BuiltinKind::Tool, set * kSetSize + position});
        return list;
    }();
    return files;
}

// Animated, variant 3 frame 5 is pattern 29; single-frame, f is ignored and the pattern is 3.
int AdditivePattern(bool animated, int v, int f) { return animated ? 8 * v + f : v; }

// The 8 is added whether or not the tool is animated: variant 3 frame 5 goes from 29 to 37,
// single-frame variant 3 from 3 to 11.
int SubtractivePattern(bool animated, bool splitMasks, int v, int f) {
    return AdditivePattern(animated, v, f) + (splitMasks ? 8 : 0);
}

int FirstPattern(bool animated, int v) { return AdditivePattern(animated, v, 0); }

// Animated variant 3 runs from 24 to 31; for a single-frame tool first and last are both v.
int LastPattern(bool animated, int v) { return AdditivePattern(animated, v, 7); }
