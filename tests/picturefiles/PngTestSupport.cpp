/*
 * Builds PNG files in memory, valid or deliberately odd, for tests to read back. One path packs a
 * picture's samples into rows and hands them to libpng, which appends its output to a byte vector.
 * The other assembles a file of zero pixels chunk by chunk, using zlib alone, so its size isn't
 * limited by holding the raw pixels. The remaining functions work on finished bytes: they walk the
 * chunk list to find, insert or cut at a chunk.
 */
#include "PngTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

namespace pngtest {

// Palette pixels count as one channel because the sample is an index. Anything not named here,
// RGBA included, counts as four.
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

// The I/O pointer is the output vector that EncodeTestPng registers with png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Given explicitly because libpng would otherwise install its default flush, which treats the I/O
// pointer as a stdio FILE.
void NoFlush(png_structp) {}
// libpng requires an error handler not to return, so this jumps to the setjmp in EncodeTestPng,
// which turns the failure into an exception.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The rows packed as PNG stores them: big-endian 16-bit samples, low depths packed from the
// high bits of each byte.
std::vector<std::vector<png_byte>> PackedRows(const PngPicture& p) {
    const int perRow = p.width * p.Channels();
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
        // Rounds up to whole bytes: five 1-bit samples take (5 + 7) / 8 = 1 byte. The zero fill
        // matters, since low depths are ORed in below and unused trailing bits stay 0.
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
                // With 2 bits, sample 5 starts at bit 10, so it goes to byte 1 shifted left by 8 -
                // 2 - 2 = 4. A sample of 2^bits or more would spill into its left neighbour's
                // bits.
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
    // These pointers refer into rows, which must stay alive and unresized until the image is
    // written.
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
        // A one-value key is a grey level; any other size is read as red, green and blue, so it
        // needs at least three values.
        if (p.key->size() == 1) key.gray = (*p.key)[0];
        else key.red = (*p.key)[0], key.green = (*p.key)[1], key.blue = (*p.key)[2];
    }
    // One call serves both forms of tRNS: alpha per palette entry, or a single transparent colour.
    // It has to precede png_write_info, which writes the chunk.
    if (!p.paletteAlpha.empty() || p.key) {
        png_set_tRNS(png, info, p.paletteAlpha.empty() ? nullptr : p.paletteAlpha.data(),
                     static_cast<int>(p.paletteAlpha.size()), p.key ? &key : nullptr);
    }
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // libpng runs the Adam7 passes itself here and picks each pass's pixels from full-width rows,
    // so packing is the same with or without interlacing.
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
    // Width and colour type must be set by now, because At computes its index from both; the
    // default grey type would give one channel instead of three.
    p.samples.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t v = s.Pixel(x, y);
            // The pixel is read as 0xRRGGBB: 0x123456 gives 0x12, 0x34 and 0x56.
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
    // A chunk's CRC covers its type and data but not its length, hence the skipped first 4 bytes.
    put32(static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    // Signature, then IHDR's length and type, its 13 data bytes and its CRC: offset 33.
    const std::size_t afterIhdr = 8 + 8 + 13 + 4;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(afterIhdr), chunk.begin(), chunk.end());
    return png;
}

// Walks from chunk to chunk without checking CRCs. The first chunk's data starts at 16, so 0 can't
// be mistaken for a real offset.
std::size_t ChunkData(const std::vector<uint8_t>& png, const std::string& type) {
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                                uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type) {
            return at + 8;
        }
        // Length, type and CRC take 12 bytes besides the data: from IHDR at 8, 8 + 12 + 13 = 33 is
        // the next chunk.
        at += 12 + length;
    }
    return 0;
}

namespace {

// The bytes of the filtered image data: one filter byte per row and pass.
uint64_t RawBytes(uint32_t width, uint32_t height, unsigned bitsPerPixel, bool interlaced) {
    const auto rowBytes = [&](uint64_t w) { return (w * bitsPerPixel + 7) / 8; };
    if (!interlaced) return uint64_t{height} * (1 + rowBytes(width));
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t w = PNG_PASS_COLS(uint64_t{width}, pass);
        const uint64_t h = PNG_PASS_ROWS(uint64_t{height}, pass);
        // A pass without columns has no filter bytes either. For a 1×1 picture passes 1, 3 and 5
        // have one row but no columns, and would add three bytes too many.
        if (w != 0) total += h * (1 + rowBytes(w));
    }
    return total;
}

// Appends a whole chunk; type must have at least four characters, of which four are used.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    const auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    put32(static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height, int colorType, int bits,
                             bool interlaced, std::optional<uint64_t> dataRows) {
    const unsigned channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                              : colorType == PNG_COLOR_TYPE_RGB     ? 3
                              : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                       : 1;
    const unsigned bpp = channels * static_cast<unsigned>(bits);
    uint64_t total = RawBytes(width, height, bpp, interlaced);
    if (dataRows) {
        // The first Adam7 pass holds every eighth column, rounded up: width 100 gives 13, so an
        // 8-bit RGB row is 1 + 39 = 40 bytes.
        const uint64_t firstWidth = interlaced ? PNG_PASS_COLS(uint64_t{width}, 0) : width;
        total = *dataRows * (1 + (firstWidth * bpp + 7) / 8);
    }

    // Pieces of zeros compressed with a full flush come out the same each time, so one
    // piece's output stands for all the middle ones; the checksum is combined by hand.
    constexpr uInt kPiece = 1 << 20;
    const std::vector<uint8_t> zeros(kPiece, 0);
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
    std::vector<uint8_t> buffer(kPiece);
    // Feeds n zeros, at most kPiece, through the shared stream and returns what came out. A full
    // output buffer may mean more is pending, so it repeats with the same flush until space is
    // left over.
    const auto compress = [&](uInt n, int flush) {
        std::vector<uint8_t> out;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = n;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.insert(out.end(), buffer.data(), z.next_out);
        } while (z.avail_out == 0);
        return out;
    };
    // A total of 3,500,000 gives 3 pieces and a tail of 354,272.
    const uint64_t pieces = total / kPiece;
    const auto tail = static_cast<uInt>(total % kPiece);
    std::vector<uint8_t> idat;
    if (pieces > 0) idat = compress(kPiece, Z_FULL_FLUSH);
    if (pieces > 1) {
        // The first piece also carries the zlib header, so it can't be repeated. This second one
        // is copied pieces - 1 times.
        const std::vector<uint8_t> middle = compress(kPiece, Z_FULL_FLUSH);
        for (uint64_t i = 1; i < pieces; ++i) idat.insert(idat.end(), middle.begin(), middle.end());
    }
    // Needed even when the tail is empty, since finishing emits the last block and the 4-byte
    // checksum.
    const std::vector<uint8_t> end = compress(tail, Z_FINISH);
    deflateEnd(&z);
    idat.insert(idat.end(), end.begin(), end.end());
    uLong adler = adler32(0, nullptr, 0);
    // Zeros leave Adler-32's low half at 1 and its high half at the length modulo 65521: for
    // 1,048,576 bytes that is 240, or 0x00F00001.
    const uLong pieceAdler = adler32(adler32(0, nullptr, 0), zeros.data(), kPiece);
    for (uint64_t i = 0; i < pieces; ++i) adler = adler32_combine(adler, pieceAdler, kPiece);
    adler = adler32_combine(adler, adler32(adler32(0, nullptr, 0), zeros.data(), tail), tail);
    // zlib's own trailer counts only the bytes it was fed, not the copied pieces, so the combined
    // value replaces it, high byte first.
    for (int i = 0; i < 4; ++i) idat[idat.size() - 4 + i] = static_cast<uint8_t>(adler >> (24 - 8 * i));

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (const uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
    // After depth and colour type come compression method 0, filter method 0 and the interlace
    // flag, completing the 13 bytes.
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(bits), static_cast<uint8_t>(colorType), 0, 0,
                             static_cast<uint8_t>(interlaced ? 1 : 0)});
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> UpToImageData(const std::vector<uint8_t>& png) {
    const std::size_t data = ChunkData(png, "IDAT");
    if (data == 0) throw std::runtime_error("no IDAT");
    return {png.begin(), png.begin() + static_cast<std::ptrdiff_t>(data)};
}

}  // namespace pngtest
