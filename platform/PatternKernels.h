#pragma once
// Row kernels of the pattern draw, shared by the plain, SSE2 and AVX2 builds of them. Only
// raw pointers cross this interface: the AVX2 unit must not instantiate any template or inline
// function that the rest of the program could end up linking to.
//
// The draw works on prepared rows. For each source pixel it holds the subtractive amount and
// the additive amount (each channel already scaled by its alpha, 0 where that pass's pixel is
// keyed or the pass is absent). The subtractive amount carries 0xFF in its top byte when
// either pass draws the pixel, so that the saturating subtract clears the destination's top
// byte exactly where the draw writes; a keyed pixel keeps the destination as it was. The
// destination then takes adds(subs(d, sub), add) per byte, which is the subtractive pass
// followed by the additive one.
#include <cstddef>
#include <cstdint>

namespace plm::kernels {

// Scale factor of a pass: alpha >= 255 uses the source as is, which (s * 256) >> 8 gives
// exactly; 0 means the pass is absent.
static inline int ScaleOf(int alpha, bool on) { return !on ? 0 : alpha >= 255 ? 256 : alpha; }

struct Kernels {
    // subOut/addOut[j] from subSrc/addSrc[j], j < n, with scale factors from ScaleOf.
    void (*prepare)(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                    int addScale, uint32_t* subOut, uint32_t* addOut);
    // dst[i] = adds(subs(dst[i], sub[i]), add[i]) per byte, i < n.
    void (*blend)(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n);
    // Optional: out[8g + k] = in[base[g] + idx[8g + k]] for g < groups, k < 8, with every
    // idx below 8 and in readable up to base[g] + 7.
    void (*expandGroups)(const uint32_t* in, const int32_t* base, const int32_t* idx, int groups,
                         uint32_t* out);
    // prepare and blend in one pass, nothing stored between: dst[i] takes the pixels prepared
    // from subSrc[i] and addSrc[i], i < n.
    void (*prepareBlend)(uint32_t* dst, const uint32_t* subSrc, const uint32_t* addSrc, int n,
                         int subScale, int addScale);
    // Optional: the same for rowCount destination rows, row r at dst + r × dstStride taking
    // subLine[rows[r] × srcStride + cols[i]] and likewise addLine, with cols rising by at least
    // one a column and readable up to the next multiple of eight past n. One call a stamp:
    // a small one has few pixels a row, and the per-row setup would weigh.
    void (*prepareBlendCols)(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* subLine,
                             const uint32_t* addLine, std::ptrdiff_t srcStride,
                             const int32_t* rows, int rowCount, const int32_t* cols, int n,
                             int subScale, int addScale);
};

enum class KernelLevel { Plain, Sse2, Avx2 };

// The kernels in use: the best the processor runs, unless a test asked for another.
const Kernels& ActiveKernels();
// Chooses the kernels (clamped to what the processor runs) and returns the level chosen.
KernelLevel UseKernelLevel(KernelLevel wanted);
KernelLevel BestKernelLevel();

const Kernels& Avx2Kernels();

// Plain versions, also the tails of the vector loops. Internal linkage, so each unit keeps
// its own code for its own instruction set.
static inline uint32_t ScalePixel(uint32_t s, int scale) {
    const uint32_t a = static_cast<uint32_t>(scale);
    return ((((s >> 16) & 0xFF) * a >> 8) << 16) | ((((s >> 8) & 0xFF) * a >> 8) << 8) |
           ((s & 0xFF) * a >> 8);
}

static inline void PreparePixel(uint32_t subSrc, uint32_t addSrc, int subScale, int addScale,
                                uint32_t& subOut, uint32_t& addOut) {
    const uint32_t s = subSrc & 0x00FFFFFFu, t = addSrc & 0x00FFFFFFu;
    const bool subOn = subScale != 0 && s != 0, addOn = addScale != 0 && t != 0;
    subOut = (subOn ? ScalePixel(s, subScale) : 0u) | (subOn || addOn ? 0xFF000000u : 0u);
    addOut = addOn ? ScalePixel(t, addScale) : 0u;
}

static inline void PreparePlain(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                                int addScale, uint32_t* subOut, uint32_t* addOut) {
    for (int j = 0; j < n; ++j)
        PreparePixel(subSrc[j], addSrc[j], subScale, addScale, subOut[j], addOut[j]);
}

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

static inline void BlendPlain(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n) {
    for (int i = 0; i < n; ++i) dst[i] = SaturateBytes(dst[i], sub[i], add[i]);
}

static inline void PrepareBlendPixel(uint32_t& d, uint32_t subSrc, uint32_t addSrc, int subScale,
                                     int addScale) {
    uint32_t sub = 0, add = 0;
    PreparePixel(subSrc, addSrc, subScale, addScale, sub, add);
    d = SaturateBytes(d, sub, add);
}

static inline void PrepareBlendPlain(uint32_t* dst, const uint32_t* subSrc, const uint32_t* addSrc,
                                     int n, int subScale, int addScale) {
    for (int i = 0; i < n; ++i) PrepareBlendPixel(dst[i], subSrc[i], addSrc[i], subScale, addScale);
}

}  // namespace plm::kernels
