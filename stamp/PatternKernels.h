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
    // blend over rowCount destination rows from rows prepared before: dst row r at dst + r ×
    // dstStride takes sub = prepared + rows[r] × preparedStride and add = sub + addOffset,
    // i < n. What a draw from kept prepared patterns does alone.
    void (*blendRows)(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* prepared,
                      std::ptrdiff_t preparedStride, std::ptrdiff_t addOffset, const int32_t* rows,
                      int rowCount, int n);
    // Optional: the same from rows of packed pixels (PackPrepared), half the bytes to read.
    void (*blendPackedRows)(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* packed,
                            std::ptrdiff_t packedStride, const int32_t* rows, int rowCount, int n);
    // With blendPackedRows: out[i] packs sub[i] and add[i] (PackPrepared), i < n; false when
    // one does not pack (out is then partly written).
    bool (*packRow)(const uint32_t* sub, const uint32_t* add, int n, uint32_t* out);
    // Optional: out[i] = line[cols[i]], i < n, with cols rising by at least one a column.
    void (*gatherColumns)(const uint32_t* line, const int32_t* cols, int n, uint32_t* out);
    // Optional: blendRows from rows kept at the pattern's columns (an enlarged stamp's), spread
    // to the destination's in the blend. With n >= 8, destination group g of (n + 7) / 8 starts
    // at column min(8g, n - 8) and its column j takes the kept row's column base[g] +
    // idx[8g + j] (every idx below 8, the row readable up to base[g] + 7); with n < 8, column
    // i takes base[0] + idx[i].
    void (*blendSpreadRows)(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* prepared,
                            std::ptrdiff_t preparedStride, std::ptrdiff_t addOffset,
                            const int32_t* rows, int rowCount, const int32_t* base,
                            const int32_t* idx, int n);
};

// A prepared pixel in one word, when its subtractive amount is its additive one less 0 to 3
// per colour channel (both passes from one pattern at alphas one apart, as a tool without
// separate masks draws): the additive amount in the low 24 bits, and in the top byte, for
// colour channel c (0 blue, 1 green, 2 red), bit c for one less and bit c + 4 for two less,
// and bit 3 for the subtractive amount's mark. False when the pixel does not pack.
static inline bool PackPrepared(uint32_t sub, uint32_t add, uint32_t& packed) {
    if ((add >> 24) != 0) return false;
    const uint32_t mark = sub >> 24;
    if (mark != 0 && mark != 0xFF) return false;
    uint32_t top = mark != 0 ? 0x08u : 0u;
    for (int c = 0; c < 3; ++c) {
        const int less = static_cast<int>((add >> (8 * c)) & 0xFF) -
                         static_cast<int>((sub >> (8 * c)) & 0xFF);
        if (less < 0 || less > 3) return false;
        top |= static_cast<uint32_t>(less & 1) << c | static_cast<uint32_t>(less >> 1) << (c + 4);
    }
    packed = add | top << 24;
    return true;
}

static inline void UnpackPrepared(uint32_t packed, uint32_t& sub, uint32_t& add) {
    add = packed & 0x00FFFFFFu;
    const uint32_t top = packed >> 24;
    sub = (top & 0x08u) != 0 ? 0xFF000000u : 0u;
    for (int c = 0; c < 3; ++c) {
        const uint32_t less = ((top >> c) & 1u) + 2 * ((top >> (c + 4)) & 1u);
        sub |= (((add >> (8 * c)) & 0xFF) - less) << (8 * c);
    }
}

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

static inline void BlendRowsPlain(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* prepared,
                                  std::ptrdiff_t preparedStride, std::ptrdiff_t addOffset,
                                  const int32_t* rows, int rowCount, int n) {
    for (int r = 0; r < rowCount; ++r) {
        const uint32_t* sub = prepared + rows[r] * preparedStride;
        BlendPlain(dst + r * dstStride, sub, sub + addOffset, n);
    }
}

static inline bool PackRowPlain(const uint32_t* sub, const uint32_t* add, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i)
        if (!PackPrepared(sub[i], add[i], out[i])) return false;
    return true;
}

static inline void BlendPackedRowsPlain(uint32_t* dst, std::ptrdiff_t dstStride,
                                        const uint32_t* packed, std::ptrdiff_t packedStride,
                                        const int32_t* rows, int rowCount, int n) {
    for (int r = 0; r < rowCount; ++r) {
        uint32_t* d = dst + r * dstStride;
        const uint32_t* w = packed + rows[r] * packedStride;
        for (int i = 0; i < n; ++i) {
            uint32_t sub = 0, add = 0;
            UnpackPrepared(w[i], sub, add);
            d[i] = SaturateBytes(d[i], sub, add);
        }
    }
}

static inline void PrepareBlendPlain(uint32_t* dst, const uint32_t* subSrc, const uint32_t* addSrc,
                                     int n, int subScale, int addScale) {
    for (int i = 0; i < n; ++i) PrepareBlendPixel(dst[i], subSrc[i], addSrc[i], subScale, addScale);
}

}  // namespace plm::kernels
