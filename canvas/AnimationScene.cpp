/*
 * Takes every tool frame the recorded strokes need once, in the constructor, and later draws any
 * animation frame from those alone. DrawFrame copies the base and lays the strokes over it,
 * finding each frame in the map by tool and pattern number. Both sides apply the same index checks
 * and number patterns through PatternAt, so they must change together, or a stroke finds no entry
 * and is silently left out.
 */
#include "canvas/AnimationScene.h"

#include <algorithm>

#include "canvas/DrawToolFrame.h"
#include "stamp/PatternDraw.h"

AnimationScene::AnimationScene(const ToolTable& tools, const plm::Surface& base,
                               std::vector<RecordedStroke> strokes)
    : base_(base),
      strokes_(std::move(strokes)),
      splitMasks_(tools.SplitMasks.begin(), tools.SplitMasks.end()) {
    // Reads the member, as the parameter has already been moved from.
    for (const RecordedStroke& s : strokes_) {
        for (int i = 0; i < 2; ++i) {
            const int t = s.tool[i];
            if (t < 0 || t >= kToolCount || s.pattern[i] < 0) continue;
            for (int f = 0; f < Frames; ++f) {
                const int n = s.PatternAt(i, f);
                if (frames_.count({t, n})) continue;
                // Asked by variant and frame, so what the table holds for the canvas stays;
                // a pattern number no variant's frame gives (a single-frame tool that
                // replaced an animated one during its stroke) as the canvas asked for it.
                const bool byVariant = tools.Animated[t] || (n >= 0 && n < 8);
                // For an animated tool, pattern 19 is variant 2, frame 3; for a single-frame tool,
                // pattern 5 is variant 5, frame 0.
                frames_[{t, n}] = byVariant ? tools.PatternsOf(t, tools.Animated[t] ? n / 8 : n,
                                                               tools.Animated[t] ? n % 8 : 0)
                                            : tools.FrameOf(t, n);
            }
            if (s.animated & (1u << i)) {
                const plm::Rect c{std::max(s.square.left, 0), std::max(s.square.top, 0),
                                  std::min(s.square.right, base_.Width()),
                                  std::min(s.square.bottom, base_.Height())};
                // A square wholly off the picture must not stretch the union.
                if (c.Empty()) continue;
                moving_ = moving_.Empty()
                              ? c
                              : plm::Rect{std::min(moving_.left, c.left), std::min(moving_.top, c.top),
                                          std::max(moving_.right, c.right),
                                          std::max(moving_.bottom, c.bottom)};
            }
        }
    }
}

void AnimationScene::DrawTakenFrame(int t, int n, int o, plm::Surface& d,
                                    const plm::Rect& r) const {
    // A lookup with find adds no entry, so concurrent draws leave the map unchanged.
    const auto it = frames_.find({t, n});
    if (it == frames_.end() || !it->second.Draws()) return;
    const ToolTable::Frame& frame = it->second;
    plm::DrawPatternPair(d, r, *frame.source, frame.sub, SubtractiveAlpha(splitMasks_[t], o),
                         frame.add, o);
}

void AnimationScene::DrawFrame(int f, plm::Surface& out) const {
    // Unfilled pixels will do, since the base copy covers them all.
    if (out.Width() != base_.Width() || out.Height() != base_.Height())
        out = plm::Surface::Unfilled(base_.Width(), base_.Height());
    plm::CopySurface(out, 0, 0, base_);
    // Order matters: each stamp blends with what earlier ones left.
    for (const RecordedStroke& s : strokes_) {
        for (int i = 0; i < 2; ++i) {
            if (s.pattern[i] >= 0 && s.tool[i] >= 0 && s.tool[i] < kToolCount)
                DrawTakenFrame(s.tool[i], s.PatternAt(i, f), s.opacity, out, s.square);
        }
    }
}
