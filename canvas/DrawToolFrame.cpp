#include "canvas/DrawToolFrame.h"

#include "stamp/PatternDraw.h"

int SubtractiveAlpha(int splitMasks, int o) {
    return splitMasks != 0 ? o : (o > 0 ? o - 1 : 0);  // no wrap at INT_MIN
}

bool ToolFrameDraws(const ToolTable& tools, int t, int n) {
    // A sheet whose file no longer reads has nothing to draw: the press is no edit.
    return tools.FrameOf(t, n).Draws();
}

void DrawToolFrame(const ToolTable& tools, int t, int n, plm::Surface& d, const plm::Rect& r,
                   int o) {
    const ToolTable::Frame frame = tools.FrameOf(t, n);
    if (!frame.Draws()) return;
    plm::DrawPatternPair(d, r, *frame.source, frame.sub, SubtractiveAlpha(tools.SplitMasks[t], o),
                         frame.add, o);
}
