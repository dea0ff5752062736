// The pixels a reduced row takes from libjpeg's raw planes, 8 at a time: their luma and
// weighed chroma gathered by column, converted to XRGB in 32-bit lanes with libjpeg's own
// fixed-point factors, so every result equals RawPlanes::TakeYcc's. Built with -mavx2 and
// called only where the processor has it.
#include <immintrin.h>

#include "picturefiles/JpegColour.h"

namespace jpeg {

// Works on absolute columns. The gathers load four bytes from each index, so they run past the
// last sample; the spare bytes RawPlanes allocates behind the planes and the sums cover that, and
// the masks below drop the neighbours.
void TakeYccAvx2(const RawPlanes::Taking& t, const JSAMPLE* luma, const uint16_t* cbSums,
                 const uint16_t* crSums, uint32_t* samples) {
    const __m256i byte = _mm256_set1_epi32(0xFF), word = _mm256_set1_epi32(0xFFFF);
    const __m256i three = _mm256_set1_epi32(3), centre = _mm256_set1_epi32(128);
    const __m256i half = _mm256_set1_epi32(32768), top = _mm256_set1_epi32(255);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rowBias = _mm256_set1_epi32(t.rowBias);
    const __m256i kR = _mm256_set1_epi32(26345), kGb = _mm256_set1_epi32(-22554);
    const __m256i kGr = _mm256_set1_epi32(18734), kB = _mm256_set1_epi32(-14942);
    auto load = [](const int32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    // (3 × sums[near] + sums[far] + bias) >> 4; the gathers read 4 bytes from each sample.
    auto chroma = [&](const uint16_t* sums, __m256i nearX, __m256i farX, __m256i bias) {
        // Scale 2 in the gathers makes the indices count 16-bit sums, not bytes.
        const int* base = reinterpret_cast<const int*>(sums);
        const __m256i a = _mm256_and_si256(_mm256_i32gather_epi32(base, nearX, 2), word);
        const __m256i b = _mm256_and_si256(_mm256_i32gather_epi32(base, farX, 2), word);
        // Sums reach at most 4 × 255 = 1020, so the result is at most (3060 + 1020 + 8) >> 4 = 255
        // and needs no clamp. With sums 400 and 440 and bias 8 it is 1648 >> 4 = 103.
        return _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, three), b), bias), 4);
    };
    auto clamp = [&](__m256i v) { return _mm256_min_epi32(_mm256_max_epi32(v, zero), top); };
    int j = 0;
    for (; j + 8 <= t.n; j += 8) {
        const __m256i cols = load(t.cols + j);
        const __m256i nearX = load(t.nearX + j), farX = load(t.farX + j);
        const __m256i bias = _mm256_add_epi32(load(t.bias + j), rowBias);
        const __m256i l = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(luma), cols, 1), byte);
        const __m256i xb = _mm256_sub_epi32(chroma(cbSums, nearX, farX, bias), centre);
        const __m256i xr = _mm256_sub_epi32(chroma(crSums, nearX, farX, bias), centre);
        // The arithmetic shift rounds down for negative sums too, as the scalar code does: xr =
        // -128 gives -51, hence red l - 179.
        auto scaled = [&](__m256i sum) {
            return _mm256_srai_epi32(_mm256_add_epi32(sum, half), 16);
        };
        const __m256i red =
            _mm256_add_epi32(_mm256_add_epi32(l, xr), scaled(_mm256_mullo_epi32(xr, kR)));
        const __m256i green = _mm256_add_epi32(
            _mm256_sub_epi32(l, xr),
            scaled(_mm256_add_epi32(_mm256_mullo_epi32(xb, kGb), _mm256_mullo_epi32(xr, kGr))));
        const __m256i blue = _mm256_add_epi32(_mm256_add_epi32(l, _mm256_add_epi32(xb, xb)),
                                              scaled(_mm256_mullo_epi32(xb, kB)));
        // Each channel must be clamped before it is shifted, or an overflow (red reaches 433 at l
        // = 255, xr = 127) would spill into its neighbour. The top byte stays 0.
        const __m256i xrgb = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(clamp(red), 16), _mm256_slli_epi32(clamp(green), 8)),
            clamp(blue));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + j), xrgb);
    }
    // With n = 19 this leaves 3 pixels from j = 16. Only the per-pixel arrays move on; luma and
    // the sums are indexed by absolute column and stay put.
    if (j < t.n) {
        RawPlanes::Taking rest = t;
        rest.cols += j, rest.nearX += j, rest.farX += j, rest.bias += j, rest.n -= j;
        RawPlanes::TakeYcc(rest, luma, cbSums, crSums, samples + j);
    }
}

}  // namespace jpeg
