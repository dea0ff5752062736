#pragma once
// One pixel of a stamp: the blend arithmetic every kernel of the pattern draw reproduces
// exactly, lane by lane. The plain loops are made of these, and the vector loops use them for
// their tails. Internal linkage: each unit (SSE2, AVX2) keeps its own code for its own
// instruction set, and the AVX2 unit must not emit a copy the rest of the program could link.
#include <cstdint>

namespace plm::kernels {

// Scale factor of a pass: alpha >= 255 uses the source as is, which (s * 256) >> 8 gives
// exactly; 0 means the pass is absent.
static inline int ScaleOf(int alpha, bool on) { return !on ? 0 : alpha >= 255 ? 256 : alpha; }

// Each colour channel of s times scale, shifted down by 8; the top byte comes out 0.
static inline uint32_t ScalePixel(uint32_t s, int scale) {
    const uint32_t a = static_cast<uint32_t>(scale);
    return ((((s >> 16) & 0xFF) * a >> 8) << 16) | ((((s >> 8) & 0xFF) * a >> 8) << 8) |
           ((s & 0xFF) * a >> 8);
}

// The two amounts one source pixel of each pass gives its destination pixel: the subtractive
// one with 0xFF in its top byte when either pass draws (so the subtract clears the top byte
// where the draw writes), the additive one; a pass that is absent (scale 0) or keyed (black in
// the low 24 bits) gives nothing.
static inline void PreparePixel(uint32_t subSrc, uint32_t addSrc, int subScale, int addScale,
                                uint32_t& subOut, uint32_t& addOut) {
    const uint32_t s = subSrc & 0x00FFFFFFu, t = addSrc & 0x00FFFFFFu;
    const bool subOn = subScale != 0 && s != 0, addOn = addScale != 0 && t != 0;
    subOut = (subOn ? ScalePixel(s, subScale) : 0u) | (subOn || addOn ? 0xFF000000u : 0u);
    addOut = addOn ? ScalePixel(t, addScale) : 0u;
}

// adds(subs(d, sub), add) per byte, the top byte included.
static inline uint32_t SaturateBytes(uint32_t d, uint32_t sub, uint32_t add) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int v =
            static_cast<int>((d >> shift) & 0xFF) - static_cast<int>((sub >> shift) & 0xFF);
        const int w = (v < 0 ? 0 : v) + static_cast<int>((add >> shift) & 0xFF);
        out |= static_cast<uint32_t>(w > 255 ? 255 : w) << shift;
    }
    return out;
}

// The destination pixel after the subtractive pass and then the additive one.
static inline void PrepareBlendPixel(uint32_t& d, uint32_t subSrc, uint32_t addSrc, int subScale,
                                     int addScale) {
    uint32_t sub = 0, add = 0;
    PreparePixel(subSrc, addSrc, subScale, addScale, sub, add);
    d = SaturateBytes(d, sub, add);
}

}  // namespace plm::kernels
