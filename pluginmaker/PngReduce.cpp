/*
 * Shrinks a PNG by averaging boxes of its pixels as the rows arrive, so the whole picture never
 * has to be in memory. The header is read first, and from its size come the box dimensions and the
 * memory check, all before any pixel buffer is allocated. Then one loop passes each row to
 * AddToBoxes, and PutBoxRow turns the sums into an output line whenever a row of boxes is
 * complete. Both share one array of sums, which PutBoxRow must leave at zero for the next boxes.
 */
#include "pluginmaker/PngReduce.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "picturefiles/PngGuard.h"
#include "platform/Errors.h"

namespace {

using plm::png_guard::ErrorExit;
using plm::png_guard::Failure;
using plm::png_guard::Guarded;
using plm::png_guard::Quiet;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Adds one RGBA row to the sums of the boxes kx pixels wide it crosses: per box the sums of
// colour × opacity (each 0 … 255²) and of opacity.
void AddToBoxes(const png_byte* px, png_uint_32 width, png_uint_32 kx, uint64_t* sums) {
    for (png_uint_32 x = 0; x < width; ++x, px += 4) {
        uint64_t* s = &sums[std::size_t{x / kx} * 4];
        // Weighting by opacity keeps the hidden colour of transparent pixels out of the average.
        // The sums are 64-bit because 32 bits would hold only 66051 opaque white pixels.
        s[0] += uint64_t{px[0]} * px[3];
        s[1] += uint64_t{px[1]} * px[3];
        s[2] += uint64_t{px[2]} * px[3];
        s[3] += px[3];
    }
}

// A complete row of boxes, `rows` rows high: their averages, rounded, premultiplied, put in
// line; the sums start again from zero.
void PutBoxRow(uint64_t rows, png_uint_32 width, png_uint_32 kx, png_uint_32 outW, uint64_t* sums,
               QRgb* line) {
    for (png_uint_32 bx = 0; bx < outW; ++bx) {
        uint64_t* s = &sums[std::size_t{bx} * 4];
        // The last box can be narrower than kx, so it is divided by the pixels it really has.
        const uint64_t n = rows * (std::min(width, (bx + 1) * kx) - bx * kx);
        // One opaque red and one clear pixel: n = 2, sum 65025, (65025 + 255) / 510 = 128, equal
        // to the alpha (255 + 1) / 2 = 128. Colour never rounds above alpha, as the premultiplied
        // format requires.
        const auto premultiplied = [&](uint64_t sum) {
            return static_cast<unsigned>((sum + 255 * n / 2) / (255 * n));
        };
        line[bx] = qRgba(static_cast<int>(premultiplied(s[0])), static_cast<int>(premultiplied(s[1])),
                         static_cast<int>(premultiplied(s[2])),
                         static_cast<int>((s[3] + n / 2) / n));
        s[0] = s[1] = s[2] = s[3] = 0;
    }
}

}  // namespace

QImage ReducePngWhileReading(const std::string& path, int minWidth, int minHeight, uint64_t budget) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw plm::DecodeError("cannot open");
    Failure failure;
    struct Png {
        png_structp png = nullptr;
        png_infop info = nullptr;
        // Runs before the file closes, since p is declared after it; also covers a failed creation
        // of either struct.
        ~Png() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    } p;
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, ErrorExit, Quiet);
    if (p.png == nullptr) throw plm::DecodeError("libpng cannot start");
    p.info = png_create_info_struct(p.png);
    if (p.info == nullptr) throw plm::DecodeError("out of memory");
    png_structp const png = p.png;
    png_infop const info = p.info;

    png_uint_32 width = 0, height = 0;
    int interlace = PNG_INTERLACE_NONE;
    std::size_t rowBytes = 0;
    if (!Guarded(failure, [&] {
            png_init_io(png, file.get());
            png_read_info(png, info);
            width = png_get_image_width(png, info);
            height = png_get_image_height(png, info);
            interlace = png_get_interlace_type(png, info);
            // Every kind as 8-bit RGBA: palettes and low depths expanded, tRNS as alpha,
            // 16 bits cut to 8, grey made RGB, opaque kinds given an opaque alpha.
            png_set_expand(png);
            png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
            // Must follow the conversions above, so that the row size is that of the converted
            // rows.
            png_read_update_info(png, info);
            rowBytes = png_get_rowbytes(png, info);
        })) {
        throw plm::DecodeError("damaged");
    }
    if (interlace != PNG_INTERLACE_NONE || width == 0 || height == 0 || rowBytes != 4 * std::size_t{width}) {
        return {};
    }
    // Rounded down, to stay at or above twice the minimum: width 1701 with minWidth 200 gives 1701
    // / 400 = 4. minWidth and minHeight must be positive.
    const png_uint_32 kx = std::max<png_uint_32>(1, width / (2 * static_cast<png_uint_32>(minWidth)));
    const png_uint_32 ky = std::max<png_uint_32>(1, height / (2 * static_cast<png_uint_32>(minHeight)));
    // Rounded up, so leftover pixels get a box: 1701 / 4 gives 426 columns, the last one pixel
    // wide.
    const png_uint_32 outW = (width + kx - 1) / kx, outH = (height + ky - 1) / ky;
    if (rowBytes + uint64_t{outW} * 32 + uint64_t{outW} * outH * 4 > budget || outW > 32767 || outH > 32767) {
        return {};
    }
    std::vector<png_byte> row(rowBytes);
    // Per box of a row of boxes: four sums (see AddToBoxes).
    std::vector<uint64_t> sums(std::size_t{outW} * 4);
    QImage out(static_cast<int>(outW), static_cast<int>(outH), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) throw plm::DecodeError("out of memory");
    uchar* const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();

    if (!Guarded(failure, [&] {
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, row.data(), nullptr);
                AddToBoxes(row.data(), width, kx, sums.data());
                // With height 10 and ky 4, lines are put out after y = 3, 7 and 9, the last from 9
                // % 4 + 1 = 2 rows.
                if ((y + 1) % ky != 0 && y + 1 != height) continue;
                PutBoxRow(y % ky + 1, width, kx, outW, sums.data(),
                          reinterpret_cast<QRgb*>(bits + stride * (y / ky)));
            }
        })) {
        throw plm::DecodeError("damaged");
    }
    return out;
}
