/*
 * Keeps the finished strokes so that they can be drawn again in any frame. The newest stroke is
 * held apart until it is settled, because undo may still drop it.
 */
#include "canvas/StrokeRecord.h"

#include <algorithm>
#include <new>

#include "canvas/DrawToolFrame.h"

static_assert(sizeof(RecordedStroke) <= 24, "a few dozen bytes a stroke");

int RecordedStroke::PatternAt(int i, int f) const {
    const int p = pattern[i];
    if (p < 0 || !(animated & (1u << i))) return p;
    // Steps within the pattern's own group of eight: pattern 13 at f = 5 gives 8 + (5 + 5) % 8 =
    // 10.
    return p / 8 * 8 + (p % 8 + f) % 8;
}

void DrawRecordedStroke(const ToolTable& tools, const RecordedStroke& s, int f, plm::Surface& d) {
    for (int i = 0; i < 2; ++i) {
        if (s.pattern[i] >= 0) DrawToolFrame(tools, s.tool[i], s.PatternAt(i, f), d, s.square, s.opacity);
    }
}

void StrokeRecord::Clear() {
    settled_.clear();
    last_.reset();
    baked_.reset();
}

void StrokeRecord::Finished(const RecordedStroke& stroke) { last_ = stroke; }

void StrokeRecord::Settle(bool lastShown, const ToolTable& tools, const plm::Surface& picture) {
    if (last_ && lastShown) settled_.push_back(*last_);
    last_.reset();
    if (settled_.size() <= KeptStrokes) return;
    const std::size_t over = settled_.size() - KeptStrokes;
    try {
        // Copied once; later calls draw on over the same copy.
        if (!baked_) baked_ = picture;
    } catch (const std::bad_alloc&) {
        return;  // no room for the copy: the strokes are kept instead, past the cap
    }
    // Oldest first, so overlapping strokes stack in the order they were painted, and before the
    // erase that drops them.
    for (std::size_t k = 0; k < over; ++k) DrawRecordedStroke(tools, settled_[k], 0, *baked_);
    settled_.erase(settled_.begin(), settled_.begin() + static_cast<std::ptrdiff_t>(over));
}

std::vector<RecordedStroke> StrokeRecord::Shown(bool lastShown) const {
    std::vector<RecordedStroke> shown = settled_;
    if (last_ && lastShown) shown.push_back(*last_);
    return shown;
}
