#pragma once
// What the strokes on the picture are, so the picture can be drawn again with every animated
// stamp still moving (the animation a picture is saved as).
//
// The record follows the canvas's two surfaces: the strokes both hold (settled), and the last
// stroke, which only the surface undo leaves holds. So undo and redo need no bookkeeping: the
// strokes shown are the settled ones, and the last one while undo is enabled.
//
// Memory: 24 bytes a stroke. At most KeptStrokes strokes are kept; past that the oldest is
// drawn, at the frame it reached, into a copy of the picture as opened (made then, one more
// picture-sized buffer), and stands still in the animation from then on. The cap also bounds
// the drawing of an animation: bench_animation draws 200 strokes of mixed sizes on 1800 × 1200
// in eight frames in about a quarter of a second, so 1,000 of the largest square take a few
// seconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Rect.h"
#include "platform/Surface.h"
#include "toolsets/ToolTable.h"

// One finished stroke: its square, its two tools (−1: none) with the pattern each ended at,
// which of them run through eight frames, and the opacity its final frame was drawn at.
struct RecordedStroke {
    plm::Rect square;
    int8_t tool[2] = {-1, -1};
    int8_t pattern[2] = {-1, -1};
    uint8_t animated = 0;  // bit i: tool[i]'s pattern is one of eight frames of its variant
    int16_t opacity = 0;

    // Tool i's pattern in frame f of the animation: an animated pattern moves on f frames
    // within its variant's eight, wrapping; a single-frame one stays.
    int PatternAt(int i, int f) const;
    bool Moves() const { return animated != 0; }
    friend bool operator==(const RecordedStroke&, const RecordedStroke&) = default;
};

// Draws the stroke as it is in frame f into d, exactly as the canvas drew its final frame
// (f = 0): tool 0, then tool 1.
void DrawRecordedStroke(const ToolTable& tools, const RecordedStroke& s, int f, plm::Surface& d);

class StrokeRecord {
public:
    static constexpr std::size_t KeptStrokes = 1000;

    // A new picture: no strokes.
    void Clear();
    // The stroke just drawn, on the undo surface only.
    void Finished(const RecordedStroke& stroke);
    // Both surfaces now hold the current picture (before a stroke, or a history reset): the
    // last stroke stays if it is shown (lastShown: undo is enabled), else it is gone. Past the
    // cap the oldest strokes are drawn into the base copy of picture (the picture as opened).
    void Settle(bool lastShown, const ToolTable& tools, const plm::Surface& picture);

    // The strokes on the picture, in order.
    std::vector<RecordedStroke> Shown(bool lastShown) const;
    // The picture the strokes are drawn over: picture itself until the cap was passed.
    const plm::Surface& Base(const plm::Surface& picture) const { return baked_ ? *baked_ : picture; }
    std::size_t SettledCount() const { return settled_.size(); }

private:
    std::vector<RecordedStroke> settled_;
    std::optional<RecordedStroke> last_;
    std::optional<plm::Surface> baked_;
};
