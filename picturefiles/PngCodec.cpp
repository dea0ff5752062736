#include "picturefiles/PngCodec.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "picturefiles/NearestStretch.h"
#include "picturefiles/PngGuard.h"
#include "platform/Cpu.h"
#include "platform/Errors.h"

namespace {

using plm::png_guard::ErrorExit;
using plm::png_guard::Failure;
using plm::png_guard::Guarded;
using plm::png_guard::Quiet;

// Chunks whose contents the picture does not need. Colour management is not applied (the
// picture shows the stored values, as the JPEG and bitmap readers do), so its chunks are not
// even decompressed; neither are texts, times and the like.
constexpr png_byte IgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0"
    "tIME\0zTXt";
constexpr int IgnoredChunkCount = 17;
static_assert(sizeof IgnoredChunks == 5 * IgnoredChunkCount);

// How much of an IDAT chunk libpng reads at a time (its default is 8 KB). Writers that put the
// image data in large chunks are then read in a few hundred reads instead of thousands; a
// chunk smaller than this is read whole, into a buffer of its own size.
constexpr std::size_t ImageDataReadSize = std::size_t{256} << 10;

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Failure failure;

    Reader() {
        if (!Guarded(failure, [this] {
                png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, ErrorExit, Quiet);
            }) ||
            png == nullptr) {
            throw plm::DecodeError("PNG: libpng cannot start");
        }
        info = png_create_info_struct(png);
        if (info == nullptr) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw plm::DecodeError("PNG: out of memory");
        }
    }
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    template <typename Call>
    void Run(const Call& call) {
        if (!Guarded(failure, call)) throw plm::DecodeError(failure.message);
    }
};

struct MemorySource {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    static void Read(png_structp png, png_bytep out, png_size_t n) {
        auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
        if (n > source->size - source->at) png_error(png, "file ends early");
        std::memcpy(out, source->data + source->at, n);
        source->at += n;
    }
};

constexpr uint32_t White = 0xFFFFFFu;

uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r << 16 | g << 8 | b; }

// Channel c at alpha a over white, all 8-bit, rounded.
unsigned OverWhite(unsigned c, unsigned a) { return (c * a + 255 * (255 - a) + 127) / 255; }

uint32_t RgbaOverWhite(unsigned r, unsigned g, unsigned b, unsigned a) {
    return Rgb(OverWhite(r, a), OverWhite(g, a), OverWhite(b, a));
}

// The stored samples of one (pass) row, at their bit depth.
struct Samples {
    const uint8_t* row;
    int bits;

    unsigned operator[](std::size_t i) const {
        switch (bits) {
        case 16: return unsigned{row[2 * i]} << 8 | row[2 * i + 1];
        case 8: return row[i];
        default: {
            // 1, 2 or 4 bits, the leftmost sample in the high bits of a byte.
            const std::size_t bit = i * static_cast<std::size_t>(bits);
            const unsigned shift = 8 - static_cast<unsigned>(bits) - bit % 8;
            return (row[bit / 8] >> shift) & ((1u << bits) - 1);
        }
        }
    }
};

// A sample of the given depth as 8 bits: low depths stretched to the full range, 16 bits
// rounded.
unsigned To8(unsigned v, int bits) {
    if (bits == 16) return (v * 255 + 32767) / 65535;
    if (bits == 8) return v;
    return v * 255 / ((1u << bits) - 1);
}

// How one stored pixel becomes XRGB, set up once from the header and the palette chunks.
struct Converter {
    int colorType = 0;
    int bits = 8;
    bool keyed = false;  // tRNS on a grey or RGB picture: one stored value is transparent
    png_color_16 key{};
    uint32_t palette[256] = {};  // composited over white; indices beyond the palette are black

    uint32_t operator()(const Samples& s, std::size_t i) const {
        switch (colorType) {
        case PNG_COLOR_TYPE_PALETTE: return palette[s[i] & 0xFF];
        case PNG_COLOR_TYPE_GRAY: {
            const unsigned g = s[i];
            if (keyed && g == key.gray) return White;
            const unsigned v = To8(g, bits);
            return Rgb(v, v, v);
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const unsigned v = To8(s[2 * i], bits);
            return RgbaOverWhite(v, v, v, To8(s[2 * i + 1], bits));
        }
        case PNG_COLOR_TYPE_RGB: {
            const unsigned r = s[3 * i], g = s[3 * i + 1], b = s[3 * i + 2];
            if (keyed && r == key.red && g == key.green && b == key.blue) return White;
            return Rgb(To8(r, bits), To8(g, bits), To8(b, bits));
        }
        default: {  // RGBA
            return RgbaOverWhite(To8(s[4 * i], bits), To8(s[4 * i + 1], bits),
                                 To8(s[4 * i + 2], bits), To8(s[4 * i + 3], bits));
        }
        }
    }
};

// The bytes libpng inflates and unfilters for the whole picture: each row of each pass, with
// its filter byte.
uint64_t ImageDataBytes(uint64_t width, uint64_t height, unsigned bitsPerPixel, bool interlaced) {
    const auto rowBytes = [&](uint64_t w) { return (w * bitsPerPixel + 7) / 8; };
    if (!interlaced) return height * (1 + rowBytes(width));
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t w = PNG_PASS_COLS(width, pass);
        if (w != 0) total += PNG_PASS_ROWS(height, pass) * (1 + rowBytes(w));
    }
    return total;
}

// The converter for the picture's colour type, with its palette or its transparent value.
Converter ReadConverter(Reader& r, int colorType, int bits) {
    png_structp png = r.png;
    png_infop info = r.info;
    Converter convert;
    convert.colorType = colorType;
    convert.bits = bits;
    r.Run([&] {
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p key = nullptr;
        const bool trns = png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0;
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp colors = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &colors, &count);
            for (int i = 0; i < count && i < 256; ++i) {
                const unsigned a = trns && i < alphaCount ? alphas[i] : 255;
                convert.palette[i] = RgbaOverWhite(colors[i].red, colors[i].green, colors[i].blue, a);
            }
        } else if (trns && key != nullptr) {
            convert.keyed = true;
            convert.key = *key;
        }
        png_read_update_info(png, info);
    });
    return convert;
}

// What libpng's row callback puts the kept rows with. libpng hands each row, unfiltered, to
// TakeRow in its own buffer, and png_read_row is given no row of ours: no row is copied out,
// and a row nobody keeps is not touched after unfiltering.
struct RowSink {
    const NearestStretch* stretch = nullptr;
    const Converter* convert = nullptr;
    plm::Surface* out = nullptr;
    int bits = 8;
    bool interlaced = false;
    // 8-bit RGB without a transparent value, the common kind, without the converter's choices
    // for each pixel; see PutPlainRgb.
    bool plainRgb = false;
    int wordColumns = 0;
    std::size_t next = 0;  // without interlacing, the needed row that comes next
};

#if defined(__x86_64__)
// PutPlainRgb's words eight at a time: one gather of the eight words, their bytes turned
// round. Gives the number of kept columns done, a multiple of 8 up to count.
__attribute__((target("avx2"))) int PutPlainRgbAvx2(png_const_bytep data, const int* col,
                                                     int count, uint32_t* line) {
    // Bytes R, G, B, next of each word to B, G, R, 0: XRGB in memory on this little-endian
    // processor.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13,
                                           12, -128, 2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8,
                                           -128, 14, 13, 12, -128);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + j));
        // 3 c stays below 2^23: stored rows are at most MaxSourceRowPixels wide.
        const __m256i at = _mm256_add_epi32(c, _mm256_add_epi32(c, c));
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), at, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + j), _mm256_shuffle_epi8(words, order));
    }
    return j;
}
#endif

// The kept pixels of an 8-bit RGB row as XRGB, into line. All but a last pixel of the row
// read as one 32-bit word each, the byte after them in the word's spare byte; the first
// wordColumns kept columns are such pixels.
void PutPlainRgb(png_const_bytep data, const int* col, int n, int wordColumns, uint32_t* line) {
    int j = 0;
#if defined(__x86_64__)
    if (plm::CpuHasAvx2()) j = PutPlainRgbAvx2(data, col, wordColumns, line);
#endif
    for (; j < wordColumns; ++j) {
        uint32_t v;
        std::memcpy(&v, data + 3 * static_cast<std::size_t>(col[j]), 4);
        if constexpr (std::endian::native == std::endian::little) {
            line[j] = __builtin_bswap32(v) >> 8;
        } else {
            line[j] = v >> 8;
        }
    }
    for (; j < n; ++j) {
        const png_const_bytep p = data + 3 * static_cast<std::size_t>(col[j]);
        line[j] = Rgb(p[0], p[1], p[2]);
    }
}

// libpng's user transform, called for each (pass) row after unfiltering. It must not throw
// (libpng's C frames lie between it and the guard) and does not: it only writes pixels into
// the picture made beforehand.
void TakeRow(png_structp png, png_row_infop, png_bytep data) {
    auto& sink = *static_cast<RowSink*>(png_get_user_transform_ptr(png));
    if (sink.out == nullptr) return;  // no row is read before the picture is made
    const NearestStretch& stretch = *sink.stretch;
    const Converter& convert = *sink.convert;
    const Samples samples{data, sink.bits};
    const int row = static_cast<int>(png_get_current_row_number(png));
    if (!sink.interlaced) {
        if (sink.next == stretch.NeededRowCount() || stretch.NeededRow(sink.next) != row) return;
        const std::size_t k = sink.next++;
        if (sink.plainRgb) {
            const std::vector<int>& col = stretch.SampleColumns();
            PutPlainRgb(data, col.data(), static_cast<int>(col.size()), sink.wordColumns,
                        stretch.LineOf(k, *sink.out));
            stretch.RepeatLine(k, *sink.out);
        } else {
            stretch.PutRowColumns(k, *sink.out, 0, 1, [&](int c) {
                return convert(samples, static_cast<std::size_t>(c));
            });
        }
        return;
    }
    // Adam7: each pass row holds its own pixels only, a sub-grid of the picture.
    const int pass = png_get_current_pass_number(png);
    const int k = stretch.NeededIndexOf(
        static_cast<int>(PNG_ROW_FROM_PASS_ROW(static_cast<png_uint_32>(row), pass)));
    if (k < 0) return;
    const int shift = static_cast<int>(PNG_PASS_COL_SHIFT(pass));
    stretch.PutRowColumns(static_cast<std::size_t>(k), *sink.out,
                          static_cast<int>(PNG_PASS_START_COL(pass)), 1 << shift, [&](int c) {
                              return convert(samples, static_cast<std::size_t>(c >> shift));
                          });
}

// The rows of a picture without interlacing come in order; after the last row taken, the
// rest of the file is not needed. Adam7 has seven passes over the picture; libpng skips the
// passes that hold no pixel.
void ReadRows(Reader& r, png_uint_32 width, png_uint_32 height, bool interlaced,
              const NearestStretch& stretch) {
    r.Run([&] {
        if (!interlaced) {
            const std::size_t kept = stretch.NeededRowCount();
            const int end = kept == 0 ? 0 : stretch.NeededRow(kept - 1) + 1;
            for (int y = 0; y < end; ++y) png_read_row(r.png, nullptr, nullptr);
            return;
        }
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 passRows = PNG_PASS_ROWS(height, pass);
            if (PNG_PASS_COLS(width, pass) == 0) continue;
            for (png_uint_32 pr = 0; pr < passRows; ++pr) png_read_row(r.png, nullptr, nullptr);
        }
    });
}

plm::Surface Decode(Reader& r, uint64_t budget, PictureSize* uprightSize = nullptr) {
    png_structp png = r.png;
    png_infop info = r.info;
    png_uint_32 width = 0, height = 0;
    int bits = 0, colorType = 0, interlace = 0;
    RowSink sink;
    r.Run([&] {
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, IgnoredChunkCount);
        // zlib's Adler-32 of the inflated data is not checked: every stored byte is covered by
        // its chunk's CRC, which is, and the second check costs some 6 % of the decode.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        png_set_compression_buffer_size(png, ImageDataReadSize);
        png_read_info(png, info);
        png_get_IHDR(png, info, &width, &height, &bits, &colorType, &interlace, nullptr, nullptr);
        // Before png_read_update_info, which fixes the transforms.
        png_set_read_user_transform_fn(png, TakeRow);
        png_set_user_transform_info(png, &sink, 0, 0);
    });
    // libpng refuses sides over 2^31 - 1 (and, by default, over a million pixels).
    const NearestStretch stretch(static_cast<int>(width), static_cast<int>(height));
    if (uprightSize) *uprightSize = stretch.SourceSize();
    const uint64_t work = ImageDataBytes(width, height, png_get_channels(png, info) * bits,
                                         interlace != PNG_INTERLACE_NONE);
    if (work > MaxPngImageBytes) {
        throw plm::PictureTooLargeError("PNG file claims " + std::to_string(work >> 20) +
                                        " MiB of image data, more than may be decoded");
    }
    const Converter convert = ReadConverter(r, colorType, bits);

    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // libpng's two rows (the row and the one above, for unfiltering), its inflater and its
    // read buffer.
    CheckPictureFits(stretch.OutputSize(),
                     2 * uint64_t{rowBytes} + (uint64_t{1} << 16) + ImageDataReadSize, budget);
    // Rows in order put every pixel; the passes of an interlaced file may stop short.
    plm::Surface out = interlace == PNG_INTERLACE_NONE ? stretch.MakeUnfilledOutput()
                                                       : stretch.MakeOutput();
    sink.stretch = &stretch;
    sink.convert = &convert;
    sink.out = &out;
    sink.bits = bits;
    sink.interlaced = interlace != PNG_INTERLACE_NONE;
    sink.plainRgb = colorType == PNG_COLOR_TYPE_RGB && bits == 8 && !convert.keyed;
    const std::vector<int>& columns = stretch.SampleColumns();
    while (static_cast<std::size_t>(sink.wordColumns) < columns.size() &&
           columns[static_cast<std::size_t>(sink.wordColumns)] < static_cast<int>(width) - 1) {
        ++sink.wordColumns;
    }
    ReadRows(r, width, height, sink.interlaced, stretch);
    return out;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Failure failure;

    Writer() {
        if (!Guarded(failure, [this] {
                png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, ErrorExit, Quiet);
            }) ||
            png == nullptr) {
            throw plm::FileError("Cannot encode PNG: libpng cannot start");
        }
        info = png_create_info_struct(png);
        if (info == nullptr) {
            png_destroy_write_struct(&png, nullptr);
            throw plm::FileError("Cannot encode PNG: out of memory");
        }
    }
    ~Writer() { png_destroy_write_struct(&png, &info); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    template <typename Call>
    void Run(const Call& call) {
        if (!Guarded(failure, call)) {
            throw plm::FileError(std::string("Cannot encode ") + failure.message);
        }
    }
};

void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        bytes->insert(bytes->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Outside the handler: png_error does not return.
    if (!grown) png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

}  // namespace

plm::Surface DecodePngFile(const std::string& path, uint64_t budget, PictureSize* uprightSize) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw plm::DecodeError("Cannot open " + path + ": " + std::strerror(errno));
    Reader r;
    r.Run([&] { png_init_io(r.png, file.get()); });
    return Decode(r, budget, uprightSize);
}

plm::Surface DecodePngMemory(std::span<const uint8_t> bytes, uint64_t budget) {
    MemorySource source{bytes.data(), bytes.size()};
    Reader r;
    r.Run([&] { png_set_read_fn(r.png, &source, MemorySource::Read); });
    return Decode(r, budget);
}

std::vector<uint8_t> EncodePng(const plm::Surface& picture) {
    std::vector<uint8_t> bytes;
    Writer w;
    w.Run([&] {
        png_set_write_fn(w.png, &bytes, Append, NoFlush);
        png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(picture.Width()),
                     static_cast<png_uint_32>(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(w.png, w.info);
        // The surface's 0x00RRGGBB words, as bytes in memory, with the unused byte dropped.
        if constexpr (std::endian::native == std::endian::little) {
            png_set_bgr(w.png);
            png_set_filler(w.png, 0, PNG_FILLER_AFTER);
        } else {
            png_set_filler(w.png, 0, PNG_FILLER_BEFORE);
        }
    });
    for (int y = 0; y < picture.Height(); ++y) {
        // libpng only reads the rows it is given.
        const auto row = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(picture.Row(y)));
        w.Run([&] { png_write_row(w.png, row); });
    }
    w.Run([&] { png_write_end(w.png, nullptr); });
    return bytes;
}
