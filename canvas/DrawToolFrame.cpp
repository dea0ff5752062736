#include "canvas/DrawToolFrame.h"

#include <cstdint>

#include "stamp/PatternDraw.h"

namespace {

// The sheet rectangles of frame n's two passes; a pattern that does not exist gives an empty
// rectangle, which draws nothing.
struct FramePatterns {
    plm::Rect sub, add;
};

FramePatterns PatternsOf(const ToolTable& tools, int t, int n) {
    const plm::PictureCollectionItem& item = tools.Items[t];
    const int count = item.PatternCount();
    // 64-bit so that n + 8 cannot wrap.
    const int64_t subK = int64_t{n} + (tools.SplitMasks[t] != 0 ? 8 : 0);
    return {subK >= 0 && subK < count ? item.PatternRect(static_cast<int>(subK)) : plm::Rect{},
            n >= 0 && n < count ? item.PatternRect(n) : plm::Rect{}};
}

}  // namespace

bool ToolFrameDraws(const ToolTable& tools, int t, int n) {
    if (t < 0 || t >= kToolCount) return false;
    const FramePatterns p = PatternsOf(tools, t, n);
    return !p.sub.Empty() || !p.add.Empty();
}

void DrawToolFrame(const ToolTable& tools, int t, int n, plm::Surface& d, const plm::Rect& r,
                   int o) {
    if (t < 0 || t >= kToolCount) return;
    const FramePatterns p = PatternsOf(tools, t, n);
    if (p.sub.Empty() && p.add.Empty()) return;  // nothing to draw: the sheet need not be read
    const int subAlpha = tools.SplitMasks[t] != 0 ? o : (o > 0 ? o - 1 : 0);  // no wrap at INT_MIN
    plm::DrawPatternPair(d, r, tools.Sheet(t), p.sub, subAlpha, p.add, o);
}
