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

#include "stamp/PixelBlend.h"

namespace plm::kernels {

struct Kernels {
    // subOut/addOut[j] from subSrc/addSrc[j], j < n, with scale factors from ScaleOf.
    void (*prepare)(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                    int addScale, uint32_t* subOut, uint32_t* addOut);
    // dst[i] = adds(subs(dst[i], sub[i]), add[i]) per byte, i < n.
    void (*blend)(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n);
    // Optional: out[8g + k] = in[base[g] + idx[8g + k]] for g < groups, k < 8, with every
    // idx below 8 and in readable up to base[g] + 7; the same from in2 to out2, in one loop.
    void (*expandGroups)(const uint32_t* in, const uint32_t* in2, const int32_t* base,
                         const int32_t* idx, int groups, uint32_t* out, uint32_t* out2);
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
    // Optional: the same at the pattern's own width, dst row r taking subLine[rows[r] ×
    // srcStride + i] and likewise addLine, i < n.
    void (*prepareBlendRows)(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* subLine,
                             const uint32_t* addLine, std::ptrdiff_t srcStride,
                             const int32_t* rows, int rowCount, int n, int subScale,
                             int addScale);
};

enum class KernelLevel { Plain, Sse2, Avx2 };

// The kernels in use: the best the processor runs, unless a test asked for another.
const Kernels& ActiveKernels();
// Chooses the kernels (clamped to what the processor runs) and returns the level chosen.
KernelLevel UseKernelLevel(KernelLevel wanted);
KernelLevel BestKernelLevel();

const Kernels& Avx2Kernels();

// Plain row versions, also the tails of the vector loops.
static inline void PreparePlain(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                                int addScale, uint32_t* subOut, uint32_t* addOut) {
    for (int j = 0; j < n; ++j)
        PreparePixel(subSrc[j], addSrc[j], subScale, addScale, subOut[j], addOut[j]);
}

static inline void BlendPlain(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n) {
    for (int i = 0; i < n; ++i) dst[i] = SaturateBytes(dst[i], sub[i], add[i]);
}

static inline void PrepareBlendPlain(uint32_t* dst, const uint32_t* subSrc, const uint32_t* addSrc,
                                     int n, int subScale, int addScale) {
    for (int i = 0; i < n; ++i) PrepareBlendPixel(dst[i], subSrc[i], addSrc[i], subScale, addScale);
}

}  // namespace plm::kernels
