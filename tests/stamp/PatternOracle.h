#pragma once
// The pattern draw written pixel by pixel, straight from its rules: the reference the fast
// draw is checked (and benchmarked) against. Header-only so tests and benchmarks share it.
#include <algorithm>
#include <cstdint>

#include "platform/Rect.h"
#include "platform/Surface.h"
#include "stamp/PatternDraw.h"

namespace oracle {

// One 8-bit channel: source s over destination d at alpha a.
inline int AddChannel(int s, int d, int a) {
    return std::min(255, d + (a >= 255 ? s : (s * a) >> 8));
}
inline int SubChannel(int s, int d, int a) {
    return std::max(0, d - (a >= 255 ? s : (s * a) >> 8));
}

using ChannelFunc = int (*)(int s, int d, int a);
inline ChannelFunc ChannelFor(plm::Blend blend) {
    return blend == plm::Blend::Additive ? AddChannel : SubChannel;
}

// A whole pixel: keyed (black in the low 24 bits) leaves d as it is; otherwise each channel
// is blended and the top byte comes out 0.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, plm::Blend blend, int a) {
    if ((s & 0x00FFFFFFu) == 0) return d;
    const ChannelFunc f = ChannelFor(blend);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c =
            f(static_cast<int>((s >> shift) & 0xFF), static_cast<int>((d >> shift) & 0xFF), a);
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

inline void DrawPattern(plm::Surface& dst, const plm::Rect& r, const plm::Surface& src,
                        const plm::Rect& p, plm::Blend blend, int a) {
    if (a <= 0 || dst.Empty() || src.Empty()) return;
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (p.left >= p.right || p.top >= p.bottom) return;
    if (p.left < 0 || p.top < 0 || p.right > src.Width() || p.bottom > src.Height()) return;
    const int64_t stepX = int64_t{p.right - p.left} * 65536 / (int64_t{r.right} - r.left);
    const int64_t stepY = int64_t{p.bottom - p.top} * 65536 / (int64_t{r.bottom} - r.top);
    for (int64_t y = std::max<int64_t>(r.top, 0); y < r.bottom && y < dst.Height(); ++y) {
        const int64_t sy = (int64_t{p.top} * 65536 + (y - r.top) * stepY) >> 16;
        for (int64_t x = std::max<int64_t>(r.left, 0); x < r.right && x < dst.Width(); ++x) {
            const int64_t sx = (int64_t{p.left} * 65536 + (x - r.left) * stepX) >> 16;
            uint32_t& d = dst.Row(static_cast<int>(y))[x];
            d = BlendPixel(src.Pixel(static_cast<int>(sx), static_cast<int>(sy)), d, blend, a);
        }
    }
}

}  // namespace oracle
