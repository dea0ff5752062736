#include "stamp/PatternDraw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Cpu.h"
#include "stamp/PatternKernelLoops.h"
#include "stamp/PreparedPatterns.h"

namespace plm {

namespace kernels {

namespace {

#if defined(__SSE2__)
struct Sse2 {
    using Reg = __m128i;
    static constexpr int kLanes = 4;
    static Reg Load(const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void Store(uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Reg Zero() { return _mm_setzero_si128(); }
    static Reg Set32(int32_t v) { return _mm_set1_epi32(v); }
    static Reg Set16(int16_t v) { return _mm_set1_epi16(v); }
    static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
    static Reg EqZero32(Reg a) { return _mm_cmpeq_epi32(a, _mm_setzero_si128()); }
    static Reg UnpackLo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static Reg UnpackHi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static Reg MulhiU16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static Reg PackUs16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    static Reg SubsU8(Reg a, Reg b) { return _mm_subs_epu8(a, b); }
    static Reg AddsU8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
};
#endif

constexpr Kernels kPlain{PreparePlain, BlendPlain,     nullptr,
                         PrepareBlendPlain, nullptr, nullptr,
                         BlendRowsPlain, BlendPackedRowsPlain, PackRowPlain,
                         nullptr, nullptr};
#if defined(__SSE2__)
constexpr Kernels kSse2{PrepareLanes<Sse2>,      BlendLanes<Sse2>,
                        nullptr,                 PrepareBlendLanes<Sse2>,
                        nullptr,                 PrepareBlendRowsLanes<Sse2>,
                        BlendRowsLanes<Sse2>,    nullptr,
                        nullptr,                 nullptr,
                        nullptr};
#else
constexpr Kernels kSse2 = kPlain;
#endif

const Kernels* active = nullptr;

}  // namespace

KernelLevel BestKernelLevel() {
    static const KernelLevel best = CpuHasAvx2() ? KernelLevel::Avx2 : KernelLevel::Sse2;
    return best;
}

KernelLevel UseKernelLevel(KernelLevel wanted) {
    const KernelLevel level = std::min(wanted, BestKernelLevel());
    active = level == KernelLevel::Avx2   ? &Avx2Kernels()
             : level == KernelLevel::Sse2 ? &kSse2
                                          : &kPlain;
    return level;
}

const Kernels& ActiveKernels() {
    if (active == nullptr) UseKernelLevel(BestKernelLevel());
    return *active;
}

}  // namespace kernels

namespace {

bool Drawable(const Surface& dst, const Rect& r, const Surface& src, const Rect& p, int alpha) {
    return alpha > 0 && !dst.Empty() && !src.Empty() && !r.Empty() && !p.Empty() && p.left >= 0 &&
           p.top >= 0 && p.right <= src.Width() && p.bottom <= src.Height();
}

// Working rows of one draw, kept between draws so a stroke allocates once.
struct Scratch {
    std::vector<int32_t> cols;  // source column of each destination column, from the pattern's left
    std::vector<int32_t> base;  // per group of eight columns: first column, for expandGroups
    std::vector<int32_t> idx;   // per column: offset from its group's first column
    std::vector<uint32_t> subSrc, addSrc;  // prepared at source columns (or gathered raw)
    std::vector<uint32_t> subRow, addRow;  // prepared at destination columns
    std::vector<int32_t> rows;             // source row of each destination row, shrunk draws
};

Scratch& ScratchRows() {
    thread_local Scratch scratch;
    return scratch;
}

template <typename T>
T* Sized(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

// What the passes of one draw share once r is clipped to the destination and its columns are
// mapped to the pattern's. Held by value in the loops below, so it stays in registers across
// the kernels' indirect calls.
struct Passes {
    Surface* dst;
    const Surface* src;
    const Rect* sp;  // the subtractive pass's pattern, or the additive one's when it is absent
    const Rect* ap;  // the additive pass's pattern, or the subtractive one's when it is absent
    int64_t top;     // r.top
    int64_t stepX, stepY;
    int64_t x0, y0, y1;
    int w;                // destination columns drawn
    int groups;           // groups of eight of them
    std::size_t padded;   // columns in the working rows, with room for a last group
    const int32_t* cols;  // per destination column: its source column, less c0
    int32_t c0;           // the first source column in use, from the pattern's left
    int n;                // source columns in use
    const kernels::Kernels* k;
    int subScale, addScale;

    const uint32_t* SubLine(int64_t row) const {
        return src->Row(sp->top + static_cast<int>(row)) + sp->left + c0;
    }
    const uint32_t* AddLine(int64_t row) const {
        return src->Row(ap->top + static_cast<int>(row)) + ap->left + c0;
    }
};

// Drawn at its size or shrunk: every destination pixel has a source pixel of its own, so each
// is prepared and blended in one pass with nothing stored between.
void DrawAtSizeOrShrunk(const Passes q, Scratch& s) {
    const kernels::Kernels& k = *q.k;
    const bool atSize = q.stepX == 65536;
    if (atSize ? k.prepareBlendRows != nullptr : k.prepareBlendCols != nullptr) {
        const int rowCount = static_cast<int>(q.y1 - q.y0);
        int32_t* rows = Sized(s.rows, static_cast<std::size_t>(rowCount));
        for (int i = 0; i < rowCount; ++i) {
            rows[i] = static_cast<int32_t>(((q.y0 + i - q.top) * q.stepY) >> 16);
        }
        uint32_t* d = q.dst->Row(static_cast<int>(q.y0)) + q.x0;
        if (atSize) {
            k.prepareBlendRows(d, q.dst->Width(), q.SubLine(0), q.AddLine(0), q.src->Width(), rows,
                               rowCount, q.w, q.subScale, q.addScale);
        } else {
            k.prepareBlendCols(d, q.dst->Width(), q.SubLine(0), q.AddLine(0), q.src->Width(), rows,
                               rowCount, q.cols, q.w, q.subScale, q.addScale);
        }
        return;
    }
    uint32_t* subSrc = Sized(s.subSrc, q.padded);
    uint32_t* addSrc = Sized(s.addSrc, q.padded);
    for (int64_t y = q.y0; y < q.y1; ++y) {
        const int64_t row = ((y - q.top) * q.stepY) >> 16;
        const uint32_t* sl = q.SubLine(row);
        const uint32_t* al = q.AddLine(row);
        uint32_t* d = q.dst->Row(static_cast<int>(y)) + q.x0;
        if (q.stepX == 65536) {
            k.prepareBlend(d, sl, al, q.w, q.subScale, q.addScale);
        } else {
            for (int i = 0; i < q.w; ++i) {
                subSrc[i] = sl[q.cols[i]];
                addSrc[i] = al[q.cols[i]];
            }
            k.prepareBlend(d, subSrc, addSrc, q.w, q.subScale, q.addScale);
        }
    }
}

// Enlarged: prepare each source column once per source row, then spread it over the
// destination columns it covers; rows of an enlarged pattern repeat.
void DrawEnlarged(const Passes q, Scratch& s) {
    const kernels::Kernels& k = *q.k;
    const bool spread = k.expandGroups != nullptr;
    if (spread) {
        // A step below one pixel keeps a group of eight destination columns within eight
        // source columns.
        int32_t* base = Sized(s.base, static_cast<std::size_t>(q.groups));
        int32_t* idx = Sized(s.idx, static_cast<std::size_t>(q.groups) * 8);
        for (int g = 0; g < q.groups; ++g) {
            base[g] = q.cols[8 * g];
            for (int j = 0; j < 8; ++j) idx[8 * g + j] = q.cols[8 * g + j] - base[g];
        }
    }
    const std::size_t srcCount = static_cast<std::size_t>(q.n) + 8;
    uint32_t* subSrc = Sized(s.subSrc, srcCount);
    uint32_t* addSrc = Sized(s.addSrc, srcCount);
    uint32_t* subRow = Sized(s.subRow, q.padded);
    uint32_t* addRow = Sized(s.addRow, q.padded);
    int64_t lastRow = -1;
    for (int64_t y = q.y0; y < q.y1; ++y) {
        const int64_t row = ((y - q.top) * q.stepY) >> 16;
        if (row != lastRow) {
            lastRow = row;
            k.prepare(q.SubLine(row), q.AddLine(row), q.n, q.subScale, q.addScale, subSrc, addSrc);
            if (spread) {
                k.expandGroups(subSrc, addSrc, s.base.data(), s.idx.data(), q.groups, subRow,
                               addRow);
            } else {
                for (int i = 0; i < q.w; ++i) {
                    subRow[i] = subSrc[q.cols[i]];
                    addRow[i] = addSrc[q.cols[i]];
                }
            }
        }
        k.blend(q.dst->Row(static_cast<int>(y)) + q.x0, subRow, addRow, q.w);
    }
}

// How a kept row's n destination columns take the pattern's: all srcCols of them at size,
// spread when enlarged, picked when shrunk.
struct KeptColumns {
    int n, srcCols;
    int64_t stepX;
    const int32_t* cols;  // per destination column, padded to a whole group of eight
    int groups;
};

KeptColumns MapColumns(Scratch& s, int n, std::ptrdiff_t stride, int64_t stepX,
                       const kernels::Kernels& k) {
    int32_t* cols = Sized(s.cols, static_cast<std::size_t>(stride));
    for (int i = 0; i < n; ++i) cols[i] = static_cast<int32_t>((int64_t{i} * stepX) >> 16);
    for (std::ptrdiff_t i = n; i < stride; ++i) cols[i] = cols[n - 1];
    const int groups = static_cast<int>(stride / 8);
    if (stepX < 65536 && k.expandGroups != nullptr) {
        // A step below one pixel keeps a group of eight destination columns within eight
        // source columns.
        int32_t* base = Sized(s.base, static_cast<std::size_t>(groups));
        int32_t* idx = Sized(s.idx, static_cast<std::size_t>(groups) * 8);
        for (int g = 0; g < groups; ++g) {
            base[g] = cols[8 * g];
            for (int j = 0; j < 8; ++j) idx[8 * g + j] = cols[8 * g + j] - base[g];
        }
    }
    return {n, cols[n - 1] + 1, stepX, cols, groups};
}

// One kept row from the pattern's rows sl (subtractive) and al (additive).
void PrepareKeptRow(const uint32_t* sl, const uint32_t* al, const KeptColumns& c, int subScale,
                    int addScale, const kernels::Kernels& k, Scratch& s, uint32_t* subOut,
                    uint32_t* addOut) {
    if (c.stepX == 65536) {
        k.prepare(sl, al, c.n, subScale, addScale, subOut, addOut);
        return;
    }
    uint32_t* subSrc = Sized(s.subSrc, static_cast<std::size_t>(std::max(c.n, c.srcCols)) + 8);
    uint32_t* addSrc = Sized(s.addSrc, static_cast<std::size_t>(std::max(c.n, c.srcCols)) + 8);
    if (c.stepX < 65536 && k.expandGroups != nullptr) {
        // Each source column prepared once, then spread.
        k.prepare(sl, al, c.srcCols, subScale, addScale, subSrc, addSrc);
        k.expandGroups(subSrc, addSrc, s.base.data(), s.idx.data(), c.groups, subOut, addOut);
        return;
    }
    if (c.stepX > 65536 && k.gatherColumns != nullptr) {
        k.gatherColumns(sl, c.cols, c.n, subSrc);
        if (al != sl) k.gatherColumns(al, c.cols, c.n, addSrc);
        k.prepare(subSrc, al != sl ? addSrc : subSrc, c.n, subScale, addScale, subOut, addOut);
        return;
    }
    for (int i = 0; i < c.n; ++i) {
        subSrc[i] = sl[c.cols[i]];
        addSrc[i] = al[c.cols[i]];
    }
    k.prepare(subSrc, addSrc, c.n, subScale, addScale, subOut, addOut);
}

// Kept rows of up to this many bytes are kept at their first draw: a stroke's eight frames of
// them, for each of two tools, stay within a core's cache (1 MB) where the pattern's own
// rows would too. Larger ones, read anew at each draw of a stroke, cost more to read than
// the pattern they are made from (several times its bytes when enlarged) costs to prepare.
constexpr int64_t kKeepAtOnce = 128 << 10;

// Except the rows of separate masks spread from the patterns' columns, which read no more
// than the two patterns they are made from (two words a pattern pixel for their one each), as
// a stroke drawing as it prepares would: a stroke's eight frames of them fill at most half
// the budget.
constexpr int64_t kKeepSpreadAtOnce = 512 << 10;

// Kept rows of more bytes than this are packed: a stroke's eight frames of them would not stay
// in a core's cache.
constexpr int64_t kPackFrom = 64 << 10;

// The groups of kept columns that destination columns off .. off + w - 1 of an enlarged draw
// take, for blendSpreadRows.
void SpreadTables(Scratch& s, int64_t off, int w, int64_t stepX, const int32_t*& base,
                  const int32_t*& idx) {
    const int groups = (w + 7) / 8;
    int32_t* b = Sized(s.base, static_cast<std::size_t>(groups));
    int32_t* x = Sized(s.idx, static_cast<std::size_t>(groups) * 8);
    auto col = [&](int64_t i) { return static_cast<int32_t>(((off + i) * stepX) >> 16); };
    if (w < 8) {
        b[0] = col(0);
        for (int j = 0; j < 8; ++j) x[j] = col(std::min(j, w - 1)) - b[0];
    } else {
        for (int g = 0; g < groups; ++g) {
            const int at = std::min(8 * g, w - 8);
            b[g] = col(at);
            for (int j = 0; j < 8; ++j) x[8 * g + j] = col(at + j) - b[g];
        }
    }
    base = b;
    idx = x;
}

// What a draw's kept rows are made from.
struct KeptSource {
    const Surface* src;
    const Rect *sp, *ap;
    int subScale, addScale;
    int64_t stepY, rh;
    int n;  // columns a kept row holds: the destination's, or the pattern's in use
    bool spread;
};

// The kept rows into pixels, stride words a row and pass apart, packed (one word a pixel) or
// not, and each destination row's kept row into rows. False when a pixel does not pack.
bool MakeKeptRows(const KeptSource& m, const KeptColumns& c, std::ptrdiff_t stride, bool packed,
                  const kernels::Kernels& k, Scratch& s, uint32_t* pixels, int32_t* rows) {
    uint32_t* subRow = packed ? Sized(s.subRow, static_cast<std::size_t>(stride)) : nullptr;
    uint32_t* addRow = packed ? Sized(s.addRow, static_cast<std::size_t>(stride)) : nullptr;
    int32_t kept = -1;
    int64_t lastRow = -1;
    for (int64_t y = 0; y < m.rh; ++y) {
        const int64_t row = (y * m.stepY) >> 16;
        if (row != lastRow) {
            lastRow = row;
            ++kept;
            uint32_t* out = pixels + kept * (packed ? 1 : 2) * stride;
            uint32_t* subOut = packed ? subRow : out;
            uint32_t* addOut = packed ? addRow : out + stride;
            const uint32_t* sl = m.src->Row(m.sp->top + static_cast<int>(row)) + m.sp->left;
            const uint32_t* al = m.src->Row(m.ap->top + static_cast<int>(row)) + m.ap->left;
            if (m.spread) {
                // Read up to seven columns past the last: zeros, so nothing is read unset.
                k.prepare(sl, al, m.n, m.subScale, m.addScale, subOut, addOut);
                std::fill(subOut + m.n, subOut + stride, 0u);
                std::fill(addOut + m.n, addOut + stride, 0u);
            } else {
                PrepareKeptRow(sl, al, c, m.subScale, m.addScale, k, s, subOut, addOut);
            }
            if (packed && !k.packRow(subOut, addOut, m.n, out)) return false;
        }
        rows[static_cast<std::size_t>(y)] = kept;
    }
    return true;
}

// Blends the clipped part of r from the prepared rows kept for this draw, making them first
// (over the whole unclipped r, so a draw clipped elsewhere takes them too) when none are kept.
// False when they are not kept: too large, or the budget is held by what the stroke draws now.
bool DrawKept(Surface& dst, const Rect& r, const Surface& src, const Rect& sp, const Rect& ap,
              int subScale, int addScale, int64_t stepX, int64_t stepY, int64_t x0, int64_t y0,
              int64_t y1, int w, const kernels::Kernels& k, Scratch& s) {
    prepared::Cache& cache = prepared::ThisThread();
    if (cache.Budget() == 0) return false;
    const int64_t rw = int64_t{r.right} - r.left, rh = int64_t{r.bottom} - r.top;
    const prepared::Key key{.generation = src.Generation(),
                            .sub = sp,
                            .add = ap,
                            .width = rw,
                            .height = rh,
                            .subScale = subScale,
                            .addScale = addScale,
                            .kernels = &k};
    // Both passes from one pattern at scales up to 3 apart always pack (see PackPrepared).
    const bool packable = k.blendPackedRows != nullptr && sp == ap && subScale > 0 &&
                          addScale >= subScale && addScale - subScale <= 3;
    // Enlarged rows that do not pack are kept at the pattern's columns and spread in the
    // blend. Packed ones are not: unpacking and spreading in each draw took longer than
    // preparing from the pattern as it draws, which reads as many bytes.
    const bool spread = stepX < 65536 && k.blendSpreadRows != nullptr && !packable;
    const KeptSource m{.src = &src,
                       .sp = &sp,
                       .ap = &ap,
                       .subScale = subScale,
                       .addScale = addScale,
                       .stepY = stepY,
                       .rh = rh,
                       .n = spread ? static_cast<int>((((rw - 1) * stepX) >> 16) + 1)
                                   : static_cast<int>(rw),
                       .spread = spread};
    const prepared::Entry* e = cache.Find(key);
    if (e == nullptr) {
        // Enlarged rows repeat: one kept row per source row; otherwise one per destination row.
        const int64_t keptRows = stepY >= 65536 ? rh : (((rh - 1) * stepY) >> 16) + 1;
        // A spread row is read up to seven columns past its last.
        const std::ptrdiff_t stride = spread ? (m.n + 14) / 8 * 8 : (rw + 7) / 8 * 8;
        const bool packs = packable && keptRows == rh;
        const int64_t limit = spread && sp != ap ? kKeepSpreadAtOnce : kKeepAtOnce;
        const bool atOnce = rw <= limit && keptRows <= limit &&
                            keptRows * stride * (packs ? 4 : 8) <= limit;
        if (!atOnce && !cache.MissedJustBefore(key)) return false;
        // Packed words are unpacked again at each draw, which costs more than it saves where
        // the rows stay in the processor's cache between draws: small ones, enlarged ones
        // whose every row is drawn again at once, and the large ones a preview redraws.
        const bool packed = packs && atOnce && keptRows * stride * 8 + rh * 4 > kPackFrom;
        prepared::Entry* made = cache.Make(key, stride, keptRows, rh, packed ? 1 : 2);
        if (made == nullptr) return false;
        made->spread = spread;
        const KeptColumns c = spread ? KeptColumns{} : MapColumns(s, m.n, stride, stepX, k);
        // None fails to pack (see packable) short of a fault, but a fault keeps nothing.
        if (!MakeKeptRows(m, c, stride, packed, k, s, made->pixels.get(), made->rows.get())) {
            cache.Drop(key);
            return false;
        }
        e = made;
    }
    uint32_t* d = dst.Row(static_cast<int>(y0)) + x0;
    const int32_t* rows = e->rows.get() + (y0 - r.top);
    const int rowCount = static_cast<int>(y1 - y0);
    if (e->spread) {
        const int32_t* base = nullptr;
        const int32_t* idx = nullptr;
        SpreadTables(s, x0 - r.left, w, stepX, base, idx);
        k.blendSpreadRows(d, dst.Width(), e->pixels.get(), 2 * e->stride, e->stride, rows,
                          rowCount, base, idx, w);
        return true;
    }
    if (e->packed) {
        k.blendPackedRows(d, dst.Width(), e->pixels.get() + (x0 - r.left), e->stride, rows,
                          rowCount, w);
        return true;
    }
    k.blendRows(d, dst.Width(), e->pixels.get() + (x0 - r.left), 2 * e->stride, e->stride, rows,
                rowCount, w);
    return true;
}

// One destination pass over the clipped part of r. A pass with sub (add) null is absent;
// present passes satisfy Drawable and have the same size, so they share steps and columns.
void DrawPasses(Surface& dst, const Rect& r, const Surface& src, const Rect* subP, int subAlpha,
                const Rect* addP, int addAlpha) {
    const Rect& p = subP != nullptr ? *subP : *addP;
    const int64_t rw = int64_t{r.right} - r.left, rh = int64_t{r.bottom} - r.top;
    const int64_t stepX = int64_t{p.Width()} * 65536 / rw;
    const int64_t stepY = int64_t{p.Height()} * 65536 / rh;
    const int64_t x0 = std::max<int64_t>(r.left, 0), x1 = std::min<int64_t>(r.right, dst.Width());
    const int64_t y0 = std::max<int64_t>(r.top, 0), y1 = std::min<int64_t>(r.bottom, dst.Height());
    if (x0 >= x1 || y0 >= y1) return;
    const int w = static_cast<int>(x1 - x0);
    const kernels::Kernels& k = kernels::ActiveKernels();
    const int subScale = kernels::ScaleOf(subAlpha, subP != nullptr);
    const int addScale = kernels::ScaleOf(addAlpha, addP != nullptr);
    const Rect& sp = subP != nullptr ? *subP : p;
    const Rect& ap = addP != nullptr ? *addP : p;
    Scratch& s = ScratchRows();
    if (DrawKept(dst, r, src, sp, ap, subScale, addScale, stepX, stepY, x0, y0, y1, w, k, s))
        return;
    const int groups = (w + 7) / 8;
    const std::size_t padded = static_cast<std::size_t>(groups) * 8 + 8;

    // Since a pattern's left is a whole pixel, (left × 65536 + offset × step) >> 16 is left
    // plus the column of offset × step; the same for rows.
    int32_t* cols = Sized(s.cols, padded);
    for (int i = 0; i < w; ++i) cols[i] = static_cast<int32_t>(((x0 - r.left + i) * stepX) >> 16);
    const int32_t c0 = cols[0];
    const int n = cols[w - 1] - c0 + 1;  // source columns in use
    for (int i = 0; i < w; ++i) cols[i] -= c0;
    for (std::size_t i = w; i < padded; ++i) cols[i] = cols[w - 1];

    const Passes q{.dst = &dst,
                   .src = &src,
                   .sp = &sp,
                   .ap = &ap,
                   .top = r.top,
                   .stepX = stepX,
                   .stepY = stepY,
                   .x0 = x0,
                   .y0 = y0,
                   .y1 = y1,
                   .w = w,
                   .groups = groups,
                   .padded = padded,
                   .cols = cols,
                   .c0 = c0,
                   .n = n,
                   .k = &k,
                   .subScale = subScale,
                   .addScale = addScale};
    if (stepX >= 65536) {
        DrawAtSizeOrShrunk(q, s);
    } else {
        DrawEnlarged(q, s);
    }
}

}  // namespace

void DrawPattern(Surface& dst, const Rect& r, const Surface& src, const Rect& p, Blend blend,
                 int alpha) {
    if (!Drawable(dst, r, src, p, alpha)) return;
    if (blend == Blend::Subtractive)
        DrawPasses(dst, r, src, &p, alpha, nullptr, 0);
    else
        DrawPasses(dst, r, src, nullptr, 0, &p, alpha);
}

void DrawPatternPair(Surface& dst, const Rect& r, const Surface& src, const Rect& subP,
                     int subAlpha, const Rect& addP, int addAlpha) {
    const bool subOn = Drawable(dst, r, src, subP, subAlpha);
    const bool addOn = Drawable(dst, r, src, addP, addAlpha);
    if (subOn && addOn && subP.Width() == addP.Width() && subP.Height() == addP.Height()) {
        // The passes are independent per pixel: one loop reads and writes each pixel once.
        DrawPasses(dst, r, src, &subP, subAlpha, &addP, addAlpha);
        return;
    }
    if (subOn) DrawPasses(dst, r, src, &subP, subAlpha, nullptr, 0);
    if (addOn) DrawPasses(dst, r, src, nullptr, 0, &addP, addAlpha);
}

}  // namespace plm
