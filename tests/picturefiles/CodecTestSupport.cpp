/*
 * Makes JPEG test data and the reference pictures that results are measured against. PhotoLike
 * draws a repeatable picture, EncodeTestJpeg compresses one and FullDecode unpacks one at full
 * size; both go through libjpeg, whose errors jump back into the local helper, become a false
 * return and then an exception. NearestReference and Oriented compute reduced and turned pictures
 * pixel by pixel, and the two difference functions tell how far apart two pictures are. No state
 * is kept between calls.
 */
#include "CodecTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace codectest {

namespace {

// Matches a 0x00RRGGBB word as it lies in memory, so surface rows go to and from libjpeg
// unconverted: 0x00302010 is stored as 10 20 30 00 on a little-endian machine.
constexpr J_COLOR_SPACE XrgbSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct Jump {
    jpeg_error_mgr mgr;  // first, so the error manager pointer is this object
    // Set by setjmp in Encode or Decode, which must still be running when JumpOut uses it.
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// skips destructors, so no object that has one may be created between setjmp and the libjpeg
// calls.
void JumpOut(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Jump*>(cinfo->err)->jump, 1); }

// Only valid pictures go through these, so a libjpeg failure is a broken test.
bool Encode(const plm::Surface& picture, const JpegOptions& o, unsigned char** out,
            unsigned long* size) {
    jpeg_compress_struct cinfo{};
    Jump err{};
    // Set before the create call, which already reports its errors through this manager.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpOut;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer, libjpeg allocates the memory itself; the final pointer and size
    // are there only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = XrgbSpace;
    // Needs in_color_space to be set, and overwrites the settings made below, so it has to come
    // before them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, o.quality, TRUE);
    if (o.grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    // Comes after the colour space calls, which reset the sampling factors. Only the first
    // component changes; chroma stays at 1 × 1, so 2 × 1 here halves the chroma columns.
    cinfo.comp_info[0].h_samp_factor = o.grey ? 1 : o.hSamp;
    cinfo.comp_info[0].v_samp_factor = o.grey ? 1 : o.vSamp;
    // The scan script is built from the component count, so the choice of grey must already be
    // made.
    if (o.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = o.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = o.restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, but the compressor only reads the row.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(picture.Row(static_cast<int>(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool Decode(std::span<const uint8_t> jpeg, plm::Surface& out) {
    jpeg_decompress_struct cinfo{};
    Jump err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpOut;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The data is not copied, so the span must stay valid until decoding ends.
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header picks a default output space, so this must follow it and precede
    // jpeg_start_decompress, which fixes the output size used below.
    cinfo.out_color_space = XrgbSpace;
    jpeg_start_decompress(&cinfo);
    out.SetSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.Row(static_cast<int>(cinfo.output_scanline)));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    for (int y = 0; y < out.Height(); ++y)  // libjpeg fills the unused byte
        for (int x = 0; x < out.Width(); ++x) out.SetPixel(x, y, out.Pixel(x, y));
    return true;
}

}  // namespace

std::string DataPath(const std::string& relative) {
    return std::string(PORUMERA_TEST_DATA) + "/" + relative;
}

plm::Surface PhotoLike(int w, int h, uint32_t seed) {
    plm::Surface s(w, h);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top four bits give noise from -8 to 7; the low bits of such a generator repeat
            // too quickly.
            const int noise = static_cast<int>(state >> 28) - 8;
            // Wraps instead of clamping: at x = 0 a noise of -8 gives 248, a bright speck on the
            // dark edge. The max keeps a picture one pixel wide from dividing by zero.
            const int r = (x * 255 / std::max(w - 1, 1) + noise) & 0xFF;
            const int g = (y * 255 / std::max(h - 1, 1) + noise) & 0xFF;
            const int b = (((x / 7 + y / 5) % 2) ? 200 : 40) + noise;
            s.SetPixel(x, y, static_cast<uint32_t>(r << 16 | g << 8 | std::clamp(b, 0, 255)));
        }
    }
    return s;
}

std::vector<uint8_t> EncodeTestJpeg(const plm::Surface& picture, const JpegOptions& options) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok = Encode(picture, options, &out, &size);
    std::vector<uint8_t> bytes(out, out + (ok ? size : 0));
    // The buffer comes from libjpeg's malloc, so it is released with free once the bytes are
    // copied.
    std::free(out);
    if (!ok) throw std::runtime_error("test encoding failed");
    return bytes;
}

plm::Surface FullDecode(std::span<const uint8_t> jpeg) {
    plm::Surface out;
    if (!Decode(jpeg, out)) throw std::runtime_error("reference decoding failed");
    return out;
}

plm::Surface NearestReference(const plm::Surface& source, PictureSize size) {
    plm::Surface out(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Rounds down, so the result stays below the source width: from 3001 to 1200 columns,
            // x = 1199 takes column 2998. 64 bits keep the product from overflowing.
            const auto sx = static_cast<int>(int64_t{x} * source.Width() / size.width);
            const auto sy = static_cast<int>(int64_t{y} * source.Height() / size.height);
            out.SetPixel(x, y, source.Pixel(sx, sy));
        }
    }
    return out;
}

// Takes orientations 1 to 8 as numbered in EXIF; from 5 on the sides are swapped. Each upright
// pixel looks up its stored one, so none is left unset. With 6 and a stored 3 × 2 picture, the
// result is 2 × 3 and its top left pixel is the stored bottom left, (0, 1).
plm::Surface Oriented(const plm::Surface& s, int orientation) {
    const int w = s.Width(), h = s.Height();
    const bool swap = orientation >= 5;
    plm::Surface out(swap ? h : w, swap ? w : h);
    for (int v = 0; v < out.Height(); ++v) {
        for (int u = 0; u < out.Width(); ++u) {
            int sx = u, sy = v;  // stored pixel shown at upright (u, v)
            switch (orientation) {
                case 2: sx = w - 1 - u; break;
                case 3: sx = w - 1 - u; sy = h - 1 - v; break;
                case 4: sy = h - 1 - v; break;
                case 5: sx = v; sy = u; break;
                case 6: sx = v; sy = h - 1 - u; break;
                case 7: sx = w - 1 - v; sy = h - 1 - u; break;
                case 8: sx = w - 1 - v; sy = u; break;
                default: break;
            }
            out.SetPixel(u, v, s.Pixel(sx, sy));
        }
    }
    return out;
}

namespace {

// Calls f with the absolute difference of every channel of every pixel.
template <typename F>
void ForEachChannelDifference(const plm::Surface& a, const plm::Surface& b, F f) {
    // Walks the size of a, so b must be at least as large.
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                // Both channels become int first, since an unsigned difference below zero would
                // wrap.
                f(std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
            }
        }
    }
}

}  // namespace

int MaxChannelDifference(const plm::Surface& a, const plm::Surface& b) {
    int worst = 0;
    ForEachChannelDifference(a, b, [&](int d) { worst = std::max(worst, d); });
    return worst;
}

double MeanChannelDifference(const plm::Surface& a, const plm::Surface& b) {
    double sum = 0;
    ForEachChannelDifference(a, b, [&](int d) { sum += d; });
    // Averages over three channels per pixel; starting from 3.0 keeps the product in double, clear
    // of int overflow.
    return sum / (3.0 * a.Width() * a.Height());
}

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. The stream closes on return, so the caller can open the path straight
// away.
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace codectest
