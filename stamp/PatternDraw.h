#pragma once
// The stretched pattern draw: a rectangle p of a pattern sheet drawn nearest-neighbour over r
// into dst with a saturating additive or subtractive blend at alpha a. Black source pixels
// (low 24 bits zero) are transparent.
#include <cstddef>
#include <cstdint>

#include "platform/Rect.h"
#include "platform/Surface.h"

namespace plm {

enum class Blend { Additive, Subtractive };

// Nothing is drawn if a <= 0, if either surface is empty, if r is empty, or if p is empty or
// not inside src. Steps are 16.16 from the unclipped r; r is clipped to dst.
void DrawPattern(Surface& dst, const Rect& r, const Surface& src, const Rect& p, Blend blend,
                 int alpha);

// The subtractive draw of pattern subP at subAlpha followed by the additive draw of addP at
// addAlpha, both from src over r: the same result as the two DrawPattern calls in that order
// (each pass drawn only when its own conditions hold), in one pass over the destination when
// both patterns have the same size.
void DrawPatternPair(Surface& dst, const Rect& r, const Surface& src, const Rect& subP,
                     int subAlpha, const Rect& addP, int addAlpha);

// Draws keep what they prepare from a pattern (each pass's amounts, scaled and keyed, at the
// destination's columns) between draws, per thread, under the source's generation, the
// patterns, the unclipped size and the alphas; a draw that finds them only blends. Small
// stamps keep theirs at once; large ones only when drawn again with at most one other draw
// between (the preview), since a stroke running through its frames reads more from kept rows
// than from the pattern itself. A thread's kept patterns take at most its budget, least
// recently drawn going first; what is not kept is drawn preparing as it goes, as is
// everything with a budget of 0.
constexpr std::size_t kPreparedPatternBudget = std::size_t{8} << 20;
struct PreparedPatternUse {
    std::size_t bytes = 0, budget = 0, entries = 0;
    uint64_t hits = 0, misses = 0;  // lookups, one a draw (a pair of two sizes: two)
    uint64_t refused = 0;           // misses not kept
};
PreparedPatternUse PreparedPatternsUse();
void SetPreparedPatternBudget(std::size_t bytes);
void ClearPreparedPatterns();

}  // namespace plm
