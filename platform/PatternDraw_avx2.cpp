// The pattern draw's row kernels for processors with AVX2, chosen at run time.
#include <immintrin.h>

#include "platform/PatternKernelLoops.h"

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
    static Reg Mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static Reg Srli16By8(Reg a) { return _mm256_srli_epi16(a, 8); }
    static Reg PackUs16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static Reg SubsU8(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
    static Reg AddsU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
};

// Spreads prepared source columns to destination columns eight at a time with one lane
// permute, since a group of eight destination columns spans at most eight source columns.
void ExpandGroups(const uint32_t* in, const int32_t* base, const int32_t* idx, int groups,
                  uint32_t* out) {
    for (int g = 0; g < groups; ++g) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(idx + 8 * g));
        Avx2::Store(out + 8 * g, _mm256_permutevar8x32_epi32(Avx2::Load(in + base[g]), k));
    }
}

}  // namespace

const Kernels& Avx2Kernels() {
    static const Kernels kernels{PrepareLanes<Avx2>, BlendLanes<Avx2>, ExpandGroups};
    return kernels;
}

}  // namespace plm::kernels
