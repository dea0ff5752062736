#include "picturefiles/JpegColour.h"

#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Cpu.h"

namespace jpeg {
namespace {

uint8_t Product255(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// libjpeg's YCbCr to RGB, exactly: its 16-bit fixed-point factors (1.402, 0.34414, 0.71414,
// 1.772, rounded) split into a whole part and a remainder that fits 16 bits (as the vector
// version in JpegColour_avx2.cpp computes them). x is the chroma value less 128.
int YccRed(int l, int xr) { return l + xr + ((26345 * xr + 32768) >> 16); }
int YccGreen(int l, int xb, int xr) { return l - xr + ((-22554 * xb + 18734 * xr + 32768) >> 16); }
int YccBlue(int l, int xb) { return l + 2 * xb + ((-14942 * xb + 32768) >> 16); }

uint32_t Ycc(int l, int cb, int cr) {
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    const int xb = cb - 128, xr = cr - 128;
    return clamp(YccRed(l, xr)) << 16 | clamp(YccGreen(l, xb, xr)) << 8 | clamp(YccBlue(l, xb));
}

}  // namespace

void CmykToXrgb(uint32_t* row, int n, bool inverted) {
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    for (int i = 0; i < n; ++i) {
        unsigned c = bytes[4 * i], m = bytes[4 * i + 1], y = bytes[4 * i + 2], k = bytes[4 * i + 3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        row[i] =
            uint32_t{Product255(c, k)} << 16 | uint32_t{Product255(m, k)} << 8 | Product255(y, k);
    }
}

bool RawPlanes::Handles(const jpeg_decompress_struct& cinfo) {
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) return cinfo.num_components == 1;
    if (cinfo.jpeg_color_space != JCS_YCbCr || cinfo.num_components != 3) return false;
    const jpeg_component_info* c = cinfo.comp_info;
    return c[0].h_samp_factor <= 2 && c[0].v_samp_factor <= 2 && c[1].h_samp_factor == 1 &&
           c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

RawPlanes::RawPlanes(jpeg_decompress_struct& cinfo, const int* cols, int n)
    : cinfo_(cinfo), cols_(cols, cols + n) {
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        Plane& p = planes_[static_cast<std::size_t>(i)];
        p.hHalf = c.h_samp_factor < cinfo.max_h_samp_factor;
        p.vHalf = c.v_samp_factor < cinfo.max_v_samp_factor;
        p.width = static_cast<int>(c.downsampled_width);
        p.height = static_cast<int>(c.downsampled_height);
        p.linesPerRow = c.v_samp_factor * DCTSIZE;
        const std::size_t stride = std::size_t{c.width_in_blocks} * DCTSIZE;
        p.slots = Slots;
        // Not cleared: libjpeg writes each slot before it is read. Four bytes more, as the
        // vector version reads four bytes from the last sample on.
        p.data.reset(new JSAMPLE[stride * static_cast<std::size_t>(p.linesPerRow) * Slots + 4]);
        for (unsigned line = 0; line < static_cast<unsigned>(p.linesPerRow) * Slots; ++line)
            p.lines.push_back(p.data.get() + stride * static_cast<std::size_t>(line));
    }
    if (cinfo.num_components != 3) return;
    const Plane& cb = planes_[1];
    // Two samples more, read by the vector version past the end of the Cr row.
    sums_.resize(2 * static_cast<std::size_t>(cb.width) + 2);
    // Across: the nearest chroma column and, for halved columns, the next nearest (right of
    // odd columns, left of even ones), weighed 3 to 1; the rounding libjpeg's triangle filter
    // gives. A plane so narrow that libjpeg repeats samples instead of filtering takes the
    // nearest sample, as does a full-width plane.
    const bool filter = cb.hHalf && cb.width > 2;
    const int last = cb.width - 1;
    nearX_.resize(cols_.size()), farX_.resize(cols_.size()), bias_.resize(cols_.size());
    for (std::size_t j = 0; j < cols_.size(); ++j) {
        const int c = cols_[j];
        const int x = cb.hHalf ? c >> 1 : c;
        nearX_[j] = x;
        farX_[j] = !filter ? x : c & 1 ? std::min(x + 1, last) : std::max(x - 1, 0);
        // Halved both ways the filtered sum is 16 × the sample, with 8 or 7 to round; across
        // only, 4 × the sample's sum 3 : 1 of 4 × the row, with 2 or 1 (× 4) to round.
        bias_[j] = !filter ? 0 : cb.vHalf ? (c & 1 ? 7 : 8) : (c & 1 ? 8 : 4);
    }
}

std::size_t RawPlanes::RowBytes(const jpeg_decompress_struct& cinfo) {
    std::size_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        bytes += std::size_t{c.width_in_blocks} * DCTSIZE *
                 static_cast<std::size_t>(c.v_samp_factor) * DCTSIZE;
    }
    return bytes;
}

JDIMENSION RawPlanes::LastRowFor(int y) const {
    JDIMENSION last = 0;
    for (int i = 0; i < cinfo_.num_components; ++i) {
        const Plane& p = planes_[static_cast<std::size_t>(i)];
        // A halved plane's row below is the context of odd rows.
        const int line = p.vHalf ? std::min((y >> 1) + 1, p.height - 1) : y;
        last = std::max(last, static_cast<JDIMENSION>(line / p.linesPerRow));
    }
    return std::min(last, cinfo_.total_iMCU_rows - 1);
}

void RawPlanes::ReadRow() {
    JSAMPARRAY rows[3];
    for (int i = 0; i < cinfo_.num_components; ++i) {
        Plane& p = planes_[static_cast<std::size_t>(i)];
        rows[i] = p.lines.data() + read_ % Slots * static_cast<JDIMENSION>(p.linesPerRow);
    }
    const auto lines = static_cast<JDIMENSION>(cinfo_.max_v_samp_factor * DCTSIZE);
    if (jpeg_read_raw_data(&cinfo_, rows, lines) != lines) ERREXIT(&cinfo_, JERR_INPUT_EMPTY);
    ++read_;
}

void RawPlanes::SampleRow(int y, uint32_t* samples) const {
    const JSAMPLE* luma = planes_[0].Line(y);
    const int n = static_cast<int>(cols_.size());
    if (cinfo_.num_components == 1) {
        for (int j = 0; j < n; ++j) samples[j] = uint32_t{luma[cols_[j]]} * 0x010101u;
        return;
    }
    const Plane& cb = planes_[1];
    const Plane& cr = planes_[2];
    // Down: the nearest chroma row and, for halved rows, the next nearest (above for even
    // rows, below for odd), weighed 3 to 1 once per row; a plane so narrow that libjpeg
    // repeats samples takes the nearest row.
    const bool filterDown = cb.vHalf && !(cb.hHalf && cb.width <= 2);
    const int near = cb.vHalf ? y >> 1 : y;
    const int far = filterDown ? (y & 1 ? near + 1 : near - 1) : near;
    uint16_t* bs = sums_.data();
    uint16_t* rs = bs + cb.width;
    WeighRows(cb.Line(near), cb.Line(far), cb.width, bs);
    WeighRows(cr.Line(near), cr.Line(far), cb.width, rs);
    // Halved down only: the rounding of the row's 3 : 1 sum (2 below, 1 above, × 4).
    const int32_t rowBias = filterDown && !cb.hHalf ? (y & 1 ? 8 : 4) : 0;
    const Taking t{cols_.data(), nearX_.data(), farX_.data(), bias_.data(), rowBias, n};
#if defined(__x86_64__) || defined(__i386__)
    if (plm::CpuHasAvx2()) return TakeYccAvx2(t, luma, bs, rs, samples);
#endif
    TakeYcc(t, luma, bs, rs, samples);
}

void RawPlanes::TakeYcc(const Taking& t, const JSAMPLE* luma, const uint16_t* cbSums,
                        const uint16_t* crSums, uint32_t* samples) {
    for (int j = 0; j < t.n; ++j) {
        const int32_t bias = t.bias[j] + t.rowBias;
        const int32_t x = t.nearX[j], m = t.farX[j];
        const int b = (3 * cbSums[x] + cbSums[m] + bias) >> 4;
        const int r = (3 * crSums[x] + crSums[m] + bias) >> 4;
        samples[j] = Ycc(luma[t.cols[j]], b, r);
    }
}

void RawPlanes::WeighRows(const JSAMPLE* nearRow, const JSAMPLE* farRow, int n, uint16_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearRow + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(farRow + x));
        auto weigh = [](__m128i p, __m128i q) {
            return _mm_add_epi16(_mm_add_epi16(p, _mm_add_epi16(p, p)), q);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         weigh(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8),
                         weigh(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
    }
#endif
    for (; x < n; ++x) out[x] = static_cast<uint16_t>(3 * nearRow[x] + farRow[x]);
}

}  // namespace jpeg
