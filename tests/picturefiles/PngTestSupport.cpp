#include "PngTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

namespace pngtest {

int PngPicture::Channels() const {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

namespace {

void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The rows packed as PNG stores them: big-endian 16-bit samples, low depths packed from the
// high bits of each byte.
std::vector<std::vector<png_byte>> PackedRows(const PngPicture& p) {
    const int perRow = p.width * p.Channels();
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
        row.assign((static_cast<std::size_t>(perRow) * p.bits + 7) / 8, 0);
        for (int i = 0; i < perRow; ++i) {
            const unsigned v = p.samples[static_cast<std::size_t>(y) * perRow + i];
            if (p.bits == 16) {
                row[2 * i] = static_cast<png_byte>(v >> 8);
                row[2 * i + 1] = static_cast<png_byte>(v);
            } else if (p.bits == 8) {
                row[i] = static_cast<png_byte>(v);
            } else {
                const int bit = i * p.bits;
                row[bit / 8] |= static_cast<png_byte>(v << (8 - p.bits - bit % 8));
            }
        }
    }
    return rows;
}

}  // namespace

std::vector<uint8_t> EncodeTestPng(const PngPicture& p) {
    std::vector<uint8_t> out;
    std::vector<std::vector<png_byte>> rows = PackedRows(p);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("test PNG encoding failed");
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 p.bits, p.colorType, p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    for (const PaletteEntry& e : p.palette) colors.push_back({e.r, e.g, e.b});
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    png_color_16 key{};
    if (p.key) {
        if (p.key->size() == 1) key.gray = (*p.key)[0];
        else key.red = (*p.key)[0], key.green = (*p.key)[1], key.blue = (*p.key)[2];
    }
    if (!p.paletteAlpha.empty() || p.key) {
        png_set_tRNS(png, info, p.paletteAlpha.empty() ? nullptr : p.paletteAlpha.data(),
                     static_cast<int>(p.paletteAlpha.size()), p.key ? &key : nullptr);
    }
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

PngPicture FromSurface(const plm::Surface& s, bool interlaced) {
    PngPicture p;
    p.width = s.Width();
    p.height = s.Height();
    p.colorType = PNG_COLOR_TYPE_RGB;
    p.interlaced = interlaced;
    p.samples.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = s.Pixel(x, y);
            p.At(x, y, 0) = v >> 16 & 0xFF;
            p.At(x, y, 1) = v >> 8 & 0xFF;
            p.At(x, y, 2) = v & 0xFF;
        }
    }
    return p;
}

std::vector<uint8_t> InsertChunk(std::vector<uint8_t> png, const std::string& type,
                                 const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    const auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<uint8_t>(v >> s));
    };
    put32(static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    put32(static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    const std::size_t afterIhdr = 8 + 8 + 13 + 4;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(afterIhdr), chunk.begin(), chunk.end());
    return png;
}

std::size_t ChunkData(const std::vector<uint8_t>& png, const std::string& type) {
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                                uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type) {
            return at + 8;
        }
        at += 12 + length;
    }
    return 0;
}

}  // namespace pngtest
