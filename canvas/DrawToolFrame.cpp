#include "canvas/DrawToolFrame.h"

#include <cstdint>

#include "stamp/PatternDraw.h"

void DrawToolFrame(const ToolTable& tools, int t, int n, plm::Surface& d, const plm::Rect& r,
                   int o) {
    if (t < 0 || t >= kToolCount) return;
    const plm::PictureCollectionItem& item = tools.Items[t];
    const int count = item.PatternCount();
    const bool split = tools.SplitMasks[t] != 0;
    // 64-bit so that n + 8 cannot wrap.
    const int64_t subK = int64_t{n} + (split ? 8 : 0);
    const int subAlpha = split ? o : (o > 0 ? o - 1 : 0);  // no wrap at INT_MIN
    // A pattern that does not exist gives an empty rectangle, which draws nothing.
    const plm::Rect subP =
        subK >= 0 && subK < count ? item.PatternRect(static_cast<int>(subK)) : plm::Rect{};
    const plm::Rect addP = n >= 0 && n < count ? item.PatternRect(n) : plm::Rect{};
    if (subP.Empty() && addP.Empty()) return;  // nothing to draw: the sheet need not be read
    plm::DrawPatternPair(d, r, tools.Sheet(t), subP, subAlpha, addP, o);
}
