// The pattern draw's row kernels for processors with AVX2, chosen at run time.
#include <immintrin.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "stamp/PatternKernelLoops.h"

namespace plm::kernels {

namespace {

struct Avx2 {
    using Reg = __m256i;
    static constexpr int kLanes = 8;
    static Reg Load(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void Store(uint32_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg Zero() { return _mm256_setzero_si256(); }
    static Reg Set32(int32_t v) { return _mm256_set1_epi32(v); }
    static Reg Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
    static Reg EqZero32(Reg a) { return _mm256_cmpeq_epi32(a, _mm256_setzero_si256()); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static Reg MulhiU16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static Reg PackUs16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static Reg SubsU8(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
    static Reg AddsU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
};

// Spreads prepared source columns to destination columns eight at a time with one lane
// permute, since a group of eight destination columns spans at most eight source columns.
// Both prepared rows in one loop, so each group's indices are loaded once.
void ExpandGroups(const uint32_t* in, const uint32_t* in2, const int32_t* base, const int32_t* idx,
                  int groups, uint32_t* out, uint32_t* out2) {
    for (int g = 0; g < groups; ++g) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + 8 * g));
        Avx2::Store(out + 8 * g, _mm256_permutevar8x32_epi32(Avx2::Load(in + base[g]), k));
        Avx2::Store(out2 + 8 * g, _mm256_permutevar8x32_epi32(Avx2::Load(in2 + base[g]), k));
    }
}

// Eight source pixels of line for destination columns c (cols + i). With a step of at least a
// pixel, columns b to b + 7 all lie within the group's own, so a group spanning eight columns
// is one load and a lane permute; a wider one takes eight loads.
inline __m256i Loads(const uint32_t* line, const int32_t* at) {
    // Scalar loads: the hardware gather is slower than eight loads on the processors measured.
    return _mm256_setr_epi32(static_cast<int>(line[at[0]]), static_cast<int>(line[at[1]]),
                             static_cast<int>(line[at[2]]), static_cast<int>(line[at[3]]),
                             static_cast<int>(line[at[4]]), static_cast<int>(line[at[5]]),
                             static_cast<int>(line[at[6]]), static_cast<int>(line[at[7]]));
}

inline __m256i Columns(const uint32_t* line, const int32_t* cols, int i, __m256i c) {
    const int32_t b = cols[i];
    if (cols[i + 7] - b < 8)
        return _mm256_permutevar8x32_epi32(Avx2::Load(line + b),
                                           _mm256_sub_epi32(c, _mm256_set1_epi32(b)));
    return Loads(line, cols + i);
}

// One loop per combination of passes, and one more for both passes from the same pattern
// (a tool without separate masks), whose pixels are then loaded once.
template <bool kSub, bool kAdd, bool kSame>
void PrepareBlendColsWith(uint32_t* dst, const uint32_t* subLine, const uint32_t* addLine,
                          const int32_t* cols, int n, const PrepareConsts<Avx2>& consts) {
    auto take = [&](const auto& load) {
        const __m256i s = kSub ? load(subLine) : Avx2::Zero();
        const __m256i t = !kAdd ? Avx2::Zero() : kSame && kSub ? s : load(addLine);
        __m256i sub, add;
        PrepareReg<Avx2, kSub, kAdd>(s, t, consts, sub, add);
        return std::pair{sub, add};
    };
    auto group = [&](int at) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + at));
        return take([&](const uint32_t* line) { return Columns(line, cols, at, c); });
    };
    int i = 0;
    const int whole = n / 8 * 8;
    // A row of eight or more whose length is not a multiple of eight ends with a group that
    // overlaps the one before it, in place of a masked one (a masked store is slow). Both are
    // blended from the pixels as they were before either is stored, so the lanes they share
    // get the same value twice.
    const int last = n % 8 != 0 && n >= 8 ? whole - 8 : whole;
    for (; i < last; i += 8) {
        const auto [sub, add] = group(i);
        Avx2::Store(dst + i, Avx2::AddsU8(Avx2::SubsU8(Avx2::Load(dst + i), sub), add));
    }
    if (last != whole) {
        const auto [sub, add] = group(i);
        const auto [subEnd, addEnd] = group(n - 8);
        const __m256i before = Avx2::Load(dst + i), beforeEnd = Avx2::Load(dst + n - 8);
        Avx2::Store(dst + i, Avx2::AddsU8(Avx2::SubsU8(before, sub), add));
        Avx2::Store(dst + n - 8, Avx2::AddsU8(Avx2::SubsU8(beforeEnd, subEnd), addEnd));
        return;
    }
    if (i < n) {
        // The last few columns as one masked group: cols holds eight entries from i, and the
        // destination is read and written only where the mask is set.
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* d = reinterpret_cast<int*>(dst + i);
        const auto [sub, add] = take([&](const uint32_t* line) { return Loads(line, cols + i); });
        _mm256_maskstore_epi32(
            d, mask, Avx2::AddsU8(Avx2::SubsU8(_mm256_maskload_epi32(d, mask), sub), add));
    }
}

void PrepareBlendCols(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* subLine,
                      const uint32_t* addLine, std::ptrdiff_t srcStride, const int32_t* rows,
                      int rowCount, const int32_t* cols, int n, int subScale, int addScale) {
    const PrepareConsts<Avx2> consts(subScale, addScale);
    WithPasses(subScale, addScale, [&](auto subOn, auto addOn) {
        constexpr bool kSub = decltype(subOn)::value, kAdd = decltype(addOn)::value;
        auto eachRow = [&](auto same) {
            for (int r = 0; r < rowCount; ++r) {
                const std::ptrdiff_t at = rows[r] * srcStride;
                PrepareBlendColsWith<kSub, kAdd, decltype(same)::value>(
                    dst + r * dstStride, subLine + at, addLine + at, cols, n, consts);
            }
        };
        if (kSub && kAdd && subLine == addLine)
            eachRow(std::true_type{});
        else
            eachRow(std::false_type{});
    });
}

// Eight packed pixels to their subtractive and additive amounts: the top byte spread over its
// pixel's bytes, each byte's bits for one and two less tested, taken from the additive amount
// (whose zero top byte less the mark's one gives 0xFF).
inline void Unpack(__m256i w, __m256i& sub, __m256i& add) {
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                            3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i once = _mm256_set1_epi32(0x08040201), twice = _mm256_set1_epi32(
                                                            static_cast<int32_t>(0x80402010u));
    const __m256i top = _mm256_shuffle_epi8(w, spread);
    const __m256i one = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_and_si256(top, once), once), _mm256_set1_epi32(0x01010101));
    const __m256i two = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_and_si256(top, twice), twice), _mm256_set1_epi32(0x00020202));
    add = _mm256_and_si256(w, _mm256_set1_epi32(0x00FFFFFF));
    sub = _mm256_sub_epi8(add, _mm256_add_epi8(one, two));
}

inline __m256i BlendPacked(__m256i d, const uint32_t* w) {
    __m256i sub, add;
    Unpack(Avx2::Load(w), sub, add);
    return Avx2::AddsU8(Avx2::SubsU8(d, sub), add);
}

void BlendPackedRows(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* packed,
                     std::ptrdiff_t packedStride, const int32_t* rows, int rowCount, int n) {
    if (n < 8) {
        BlendPackedRowsPlain(dst, dstStride, packed, packedStride, rows, rowCount, n);
        return;
    }
    const int whole = n / 8 * 8;
    const int last = n % 8 != 0 ? whole - 8 : whole;
    for (int r = 0; r < rowCount; ++r) {
        uint32_t* d = dst + r * dstStride;
        const uint32_t* w = packed + rows[r] * packedStride;
        int i = 0;
        for (; i < last; i += 8) Avx2::Store(d + i, BlendPacked(Avx2::Load(d + i), w + i));
        if (last != whole) {
            // Overlapping ends, both from the pixels as they were (see BlendRowsLanes).
            const __m256i a = BlendPacked(Avx2::Load(d + i), w + i);
            const __m256i b = BlendPacked(Avx2::Load(d + n - 8), w + n - 8);
            Avx2::Store(d + i, a);
            Avx2::Store(d + n - 8, b);
        }
    }
}

// Rows kept at the pattern's columns, spread in the blend: each destination group's eight
// columns lie within eight kept ones, so each pass is one load and a lane permute. take(row,
// at, k, sub, add) gives the amounts of kept row row's columns at + k.
template <class Take>
inline void SpreadRows(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* kept,
                       std::ptrdiff_t keptStride, const int32_t* rows, int rowCount,
                       const int32_t* base, const int32_t* idx, int n, const Take& take) {
    const int groups = (n + 7) / 8;
    auto one = [&](__m256i d, const uint32_t* row, int g) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + 8 * g));
        __m256i sub, add;
        take(row, base[g], k, sub, add);
        return Avx2::AddsU8(Avx2::SubsU8(d, sub), add);
    };
    for (int r = 0; r < rowCount; ++r) {
        uint32_t* d = dst + r * dstStride;
        const uint32_t* row = kept + rows[r] * keptStride;
        int g = 0;
        for (; g + 2 < groups; ++g) Avx2::Store(d + 8 * g, one(Avx2::Load(d + 8 * g), row, g));
        if (g + 1 < groups) {
            // The last group may overlap the one before it: both from the pixels as they were
            // (see BlendRowsLanes).
            const __m256i a = one(Avx2::Load(d + 8 * g), row, g);
            const __m256i b = one(Avx2::Load(d + n - 8), row, g + 1);
            Avx2::Store(d + 8 * g, a);
            Avx2::Store(d + n - 8, b);
        } else {
            Avx2::Store(d + n - 8, one(Avx2::Load(d + n - 8), row, g));
        }
    }
}

void BlendSpreadRows(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* prepared,
                     std::ptrdiff_t preparedStride, std::ptrdiff_t addOffset, const int32_t* rows,
                     int rowCount, const int32_t* base, const int32_t* idx, int n) {
    if (n < 8) {
        for (int r = 0; r < rowCount; ++r) {
            uint32_t* d = dst + r * dstStride;
            const uint32_t* sub = prepared + rows[r] * preparedStride + base[0];
            for (int i = 0; i < n; ++i)
                d[i] = SaturateBytes(d[i], sub[idx[i]], sub[addOffset + idx[i]]);
        }
        return;
    }
    SpreadRows(dst, dstStride, prepared, preparedStride, rows, rowCount, base, idx, n,
               [addOffset](const uint32_t* row, int32_t at, __m256i k, __m256i& sub, __m256i& add) {
                   sub = _mm256_permutevar8x32_epi32(Avx2::Load(row + at), k);
                   add = _mm256_permutevar8x32_epi32(Avx2::Load(row + addOffset + at), k);
               });
}

void GatherColumns(const uint32_t* line, const int32_t* cols, int n, uint32_t* out) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        Avx2::Store(out + i, Columns(line, cols, i,
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i))));
    for (; i < n; ++i) out[i] = line[cols[i]];
}

// PackPrepared eight pixels at a time. Each channel's difference (its bits 0 and 1) and the
// mark (the top byte's difference, 0 − 0xFF = 1) are gathered into the top byte by
// multiplying: every product bit lands on a place of its own, so nothing carries.
bool PackRow(const uint32_t* sub, const uint32_t* add, int n, uint32_t* out) {
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i ones = _mm256_set1_epi32(0x01010101), rgbOnes = _mm256_set1_epi32(0x00010101);
    const __m256i onceAt = _mm256_set1_epi32((1 << 24) | (1 << 17) | (1 << 10) | (1 << 3));
    const __m256i twiceAt = _mm256_set1_epi32((1 << 28) | (1 << 21) | (1 << 14));
    __m256i bad = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = Avx2::Load(sub + i), a = Avx2::Load(add + i);
        const __m256i less = _mm256_sub_epi8(a, s);
        // A channel whose subtractive amount is above the additive one, or 4 or more below.
        bad = _mm256_or_si256(bad, _mm256_and_si256(_mm256_subs_epu8(s, a), rgb));
        bad = _mm256_or_si256(bad, _mm256_and_si256(less, _mm256_set1_epi32(0x00FCFCFC)));
        bad = _mm256_or_si256(bad, _mm256_andnot_si256(rgb, a));
        const __m256i once = _mm256_mullo_epi32(_mm256_and_si256(less, ones), onceAt);
        const __m256i twice =
            _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi16(less, 1), rgbOnes), twiceAt);
        const __m256i top =
            _mm256_or_si256(_mm256_and_si256(once, _mm256_set1_epi32(0x0F000000)),
                            _mm256_and_si256(twice, _mm256_set1_epi32(0x70000000)));
        Avx2::Store(out + i, _mm256_or_si256(a, top));
    }
    if (!_mm256_testz_si256(bad, bad)) return false;
    return PackRowPlain(sub + i, add + i, n - i, out + i);
}

}  // namespace

const Kernels& Avx2Kernels() {
    static const Kernels kernels{PrepareLanes<Avx2>,      BlendLanes<Avx2>, ExpandGroups,
                                 PrepareBlendLanes<Avx2>, PrepareBlendCols,
                                 PrepareBlendRowsLanes<Avx2>, BlendRowsLanes<Avx2>,
                                 BlendPackedRows,   PackRow,
                                 GatherColumns,     BlendSpreadRows};
    return kernels;
}

}  // namespace plm::kernels
