#include "picturefiles/JpegColour.h"

#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jpeg {
namespace {

uint8_t Product255(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// libjpeg's YCbCr to RGB, exactly: its 16-bit fixed-point factors (1.402, 0.34414, 0.71414,
// 1.772, rounded) split into a whole part and a remainder that fits 16 bits, so the vector
// version can use the 16-bit multiply-add. x is the chroma value less 128.
int YccRed(int l, int xr) { return l + xr + ((26345 * xr + 32768) >> 16); }
int YccGreen(int l, int xb, int xr) { return l - xr + ((-22554 * xb + 18734 * xr + 32768) >> 16); }
int YccBlue(int l, int xb) { return l + 2 * xb + ((-14942 * xb + 32768) >> 16); }

void YccToXrgb(const uint8_t* l, const uint8_t* cb, const uint8_t* cr, int n, uint32_t* out) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    const __m128i two = _mm_set1_epi16(2), half = _mm_set1_epi32(32768);
    // Pairs (x, 2) or (xb, xr) times these give the products above, rounding included.
    const __m128i kR = _mm_set_epi16(16384, 26345, 16384, 26345, 16384, 26345, 16384, 26345);
    const __m128i kG = _mm_set_epi16(18734, -22554, 18734, -22554, 18734, -22554, 18734, -22554);
    const __m128i kB = _mm_set_epi16(16384, -14942, 16384, -14942, 16384, -14942, 16384, -14942);
    auto load = [zero](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    auto product = [](__m128i a, __m128i b, __m128i k, __m128i add) {
        const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), add);
        const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), add);
        return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    };
    for (; j + 8 <= n; j += 8) {
        const __m128i y = load(l + j);
        const __m128i xb = _mm_sub_epi16(load(cb + j), centre);
        const __m128i xr = _mm_sub_epi16(load(cr + j), centre);
        const __m128i red = _mm_add_epi16(_mm_add_epi16(y, xr), product(xr, two, kR, zero));
        const __m128i green = _mm_add_epi16(_mm_sub_epi16(y, xr), product(xb, xr, kG, half));
        const __m128i blue =
            _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(xb, xb)), product(xb, two, kB, zero));
        // Saturated to bytes, then laid out as B, G, R, 0: one XRGB word a pixel.
        const __m128i bg =
            _mm_unpacklo_epi8(_mm_packus_epi16(blue, blue), _mm_packus_epi16(green, green));
        const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(red, red), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_unpacklo_epi16(bg, r0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), _mm_unpackhi_epi16(bg, r0));
    }
#endif
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    for (; j < n; ++j) {
        const int xb = cb[j] - 128, xr = cr[j] - 128;
        out[j] = clamp(YccRed(l[j], xr)) << 16 | clamp(YccGreen(l[j], xb, xr)) << 8 |
                 clamp(YccBlue(l[j], xb));
    }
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

RawPlanes::RawPlanes(jpeg_decompress_struct& cinfo, unsigned slots) : cinfo_(cinfo), slots_(slots) {
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        Plane& p = planes_[static_cast<std::size_t>(i)];
        p.hHalf = c.h_samp_factor < cinfo.max_h_samp_factor;
        p.vHalf = c.v_samp_factor < cinfo.max_v_samp_factor;
        p.width = static_cast<int>(c.downsampled_width);
        p.height = static_cast<int>(c.downsampled_height);
        p.linesPerRow = c.v_samp_factor * DCTSIZE;
        const std::size_t stride = std::size_t{c.width_in_blocks} * DCTSIZE;
        p.slots = slots;
        // Not cleared: libjpeg writes each slot before it is read.
        p.data.reset(new JSAMPLE[stride * static_cast<std::size_t>(p.linesPerRow) * slots]);
        for (unsigned line = 0; line < static_cast<unsigned>(p.linesPerRow) * slots; ++line)
            p.lines.push_back(p.data.get() + stride * static_cast<std::size_t>(line));
    }
    if (cinfo.num_components == 3) sums_.resize(2 * static_cast<std::size_t>(planes_[1].width));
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

unsigned RawPlanes::RingRows(const jpeg_decompress_struct& cinfo) {
    if (uint64_t{cinfo.image_width} * cinfo.image_height < RawPipelinePixels) return 3;
    return static_cast<unsigned>(std::clamp<std::size_t>((1u << 20) / RowBytes(cinfo), 4, 16));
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

JDIMENSION RawPlanes::FirstRowFor(int y) const {
    JDIMENSION first = cinfo_.total_iMCU_rows;
    for (int i = 0; i < cinfo_.num_components; ++i) {
        const Plane& p = planes_[static_cast<std::size_t>(i)];
        const int line = p.vHalf ? std::max((y >> 1) - 1, 0) : y;
        first = std::min(first, static_cast<JDIMENSION>(line / p.linesPerRow));
    }
    return first;
}

void RawPlanes::ReadRow() {
    JSAMPARRAY rows[3];
    for (int i = 0; i < cinfo_.num_components; ++i) {
        Plane& p = planes_[static_cast<std::size_t>(i)];
        rows[i] = p.lines.data() + read_ % slots_ * static_cast<JDIMENSION>(p.linesPerRow);
    }
    const auto lines = static_cast<JDIMENSION>(cinfo_.max_v_samp_factor * DCTSIZE);
    if (jpeg_read_raw_data(&cinfo_, rows, lines) != lines) ERREXIT(&cinfo_, JERR_INPUT_EMPTY);
    ++read_;
}

void RawPlanes::SampleRow(int y, const int* cols, int n, uint32_t* samples) const {
    const JSAMPLE* luma = planes_[0].Line(y);
    if (cinfo_.num_components == 1) {
        for (int j = 0; j < n; ++j) samples[j] = uint32_t{luma[cols[j]]} * 0x010101u;
        return;
    }
    const std::size_t size = static_cast<std::size_t>(n) * 3;
    if (taken_.size() < size) taken_.resize(size);
    uint8_t* l = taken_.data();
    uint8_t* b = l + n;
    uint8_t* r = b + n;
    for (int j = 0; j < n; ++j) l[j] = luma[cols[j]];

    const Plane& cb = planes_[1];
    const Plane& cr = planes_[2];
    // Rows: the nearest chroma row and, for halved rows, the next nearest (above for
    // even rows, below for odd), weighed 3 to 1 once per row.
    const int near = cb.vHalf ? y >> 1 : y;
    const int far = cb.vHalf ? (y & 1 ? near + 1 : near - 1) : near;
    const JSAMPLE *b0 = cb.Line(near), *r0 = cr.Line(near);
    const int last = cb.width - 1;
    // The neighbour across: right of odd columns, left of even ones.
    auto across = [last](int c) {
        const int x = c >> 1;
        return c & 1 ? std::min(x + 1, last) : std::max(x - 1, 0);
    };
    auto take = [&](const auto& chroma) {
        for (int j = 0; j < n; ++j) chroma(cols[j], b[j], r[j]);
    };
    if (!cb.hHalf && !cb.vHalf) {
        take([=](int c, uint8_t& bv, uint8_t& rv) { bv = b0[c], rv = r0[c]; });
    } else if (cb.hHalf && cb.width <= 2) {
        // So narrow that libjpeg repeats samples instead of filtering.
        take([=](int c, uint8_t& bv, uint8_t& rv) { bv = b0[c >> 1], rv = r0[c >> 1]; });
    } else if (!cb.vHalf) {
        take([=](int c, uint8_t& bv, uint8_t& rv) {
            const int x = c >> 1, m = across(c), bias = c & 1 ? 2 : 1;
            bv = static_cast<uint8_t>((3 * b0[x] + b0[m] + bias) >> 2);
            rv = static_cast<uint8_t>((3 * r0[x] + r0[m] + bias) >> 2);
        });
    } else {
        uint16_t* bs = sums_.data();
        uint16_t* rs = bs + cb.width;
        WeighRows(b0, cb.Line(far), cb.width, bs);
        WeighRows(r0, cr.Line(far), cb.width, rs);
        if (!cb.hHalf) {
            const int bias = y & 1 ? 2 : 1;
            take([=](int c, uint8_t& bv, uint8_t& rv) {
                bv = static_cast<uint8_t>((bs[c] + bias) >> 2);
                rv = static_cast<uint8_t>((rs[c] + bias) >> 2);
            });
        } else {
            take([=](int c, uint8_t& bv, uint8_t& rv) {
                const int x = c >> 1, m = across(c), bias = c & 1 ? 7 : 8;
                bv = static_cast<uint8_t>((3 * bs[x] + bs[m] + bias) >> 4);
                rv = static_cast<uint8_t>((3 * rs[x] + rs[m] + bias) >> 4);
            });
        }
    }
    YccToXrgb(l, b, r, n, samples);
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
