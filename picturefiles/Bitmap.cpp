// The Windows-bitmap reader.
//
// Accepted: the "BM" file header with an OS/2 1.x (12-byte), OS/2 2.x (16 or 64-byte), Windows
// 3 (40), 52, 56, V4 (108) or V5 (124) info header; 1, 2, 4 and 8-bit palettes, RLE8, RLE4,
// 16 and 32-bit with default or BI_BITFIELDS / BI_ALPHABITFIELDS masks, 24-bit; bottom-up and
// top-down rows. Alpha channels are ignored: every pixel comes out as 0x00RRGGBB.
//
// What we do with doubtful files, so that none of them can crash us or make us allocate more
// than the file backs:
// - Rejected (DecodeError): any other signature, header size, bit count or compression
//   (embedded JPEG or PNG, OS/2 Huffman and RLE24, 64-bit pixels); planes other than 1; width
//   <= 0 or height 0; RLE stored top-down; RLE with a bit count it does not belong to; a pixel
//   offset inside the headers; a paletted bitmap without palette entries; and a truncated
//   file: headers or palette past the end, uncompressed rows the file does not hold in full
//   (only the last row's padding may be missing), an RLE stream that ends before the picture
//   is complete, or a picture larger than its RLE data could describe.
// - Loaded: the file-size and image-size fields are not trusted, so wrong ones do no harm; a
//   colour count beyond what the bit count can index, or beyond the pixel offset, is cut to
//   what fits; palette indices the palette does not hold are black; bit-field masks of any
//   width (a zero mask gives 0 in that channel) scaled to 8 bits; RLE runs and deltas are
//   clipped to the picture, and pixels the stream skips are black. An RLE stream is decoded
//   while its rows are read, so its faults surface then (reading the picture whole, or its top
//   row, always walks the whole stream).
#include "picturefiles/Bitmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "platform/SystemErrorText.h"
#include "platform/Translate.h"

namespace plm {

namespace {

// The reason alone, in Japanese: the plug-in check shows it after the file's name.
[[noreturn]] void Bad(const std::string& why) { throw DecodeError(why); }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Where the bytes come from: an open file read with pread, or our own copy in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    uint64_t Size() const { return size_; }
    // The bytes at [off, off + n), or fewer when the source ends earlier. The span stays valid
    // until the next call; scratch may be used to hold it.
    virtual std::span<const uint8_t> Bytes(uint64_t off, std::size_t n,
                                           std::vector<uint8_t>& scratch) = 0;

protected:
    uint64_t size_ = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {
        size_ = data_.size();
    }
    std::span<const uint8_t> Bytes(uint64_t off, std::size_t n, std::vector<uint8_t>&) override {
        if (off >= size_) return {};
        return std::span<const uint8_t>(data_).subspan(
            static_cast<std::size_t>(off),
            static_cast<std::size_t>(std::min<uint64_t>(n, size_ - off)));
    }

private:
    std::vector<uint8_t> data_;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(std::shared_ptr<const BitmapFile> file) : file_(std::move(file)) {
        struct stat st {};
        if (::fstat(file_->Descriptor(), &st) != 0) Fail(errno);
        size_ = static_cast<uint64_t>(st.st_size);
    }

    std::span<const uint8_t> Bytes(uint64_t off, std::size_t n,
                                   std::vector<uint8_t>& scratch) override {
        if (scratch.size() < n) scratch.resize(n);
        std::size_t done = 0;
        while (done < n) {
            ssize_t got = ::pread(file_->Descriptor(), scratch.data() + done, n - done,
                                  static_cast<off_t>(off + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                Fail(errno);
            }
            if (got == 0) break;  // the file is shorter now than when it was opened
            done += static_cast<std::size_t>(got);
        }
        return {scratch.data(), done};
    }

private:
    [[noreturn]] void Fail(int err) { throw FileError(ReadFailureText(file_->Path(), err)); }
    std::shared_ptr<const BitmapFile> file_;
};

// One colour channel of a bit-field pixel, scaled to 8 bits with rounding.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        const int bits = 32 - std::countl_zero(m) - shift;
        max = (uint64_t{1} << bits) - 1;
    }
    uint32_t Get(uint32_t px) const {
        if (max == 0) return 0;
        const uint64_t v = (px & mask) >> shift;
        if (max == 255) return static_cast<uint32_t>(v);
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

}  // namespace

struct BmpReader::Impl {
    std::unique_ptr<ByteSource> src;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    uint64_t dataOffset = 0;
    uint64_t stride = 0;                  // bytes per stored row, padded to 4
    uint64_t rowBytes = 0;                // bytes that hold a row's pixels
    std::array<uint32_t, 256> palette{};  // black past the file's entries
    Channel red, green, blue;
    bool plainMasks = false;  // 0x00FF0000 / 0x0000FF00 / 0x000000FF at 32 bits
    // RLE pictures are decoded as their rows are asked for, in the stream's order (bottom row
    // first), into the caller's row: only one row is ever held, whatever size the header claims.
    struct RleCursor {
        uint64_t pos = 0;       // next byte of the stream, counted from dataOffset
        uint64_t x = 0, y = 0;  // where the next pixel goes; y counts stored rows
        bool ended = false;     // an end-of-bitmap code, or every row done
        int64_t lastRow = -1;   // the stored row the last call produced
    } rle;
    std::span<const uint8_t> window;  // the stream's bytes from windowStart, read ahead
    uint64_t windowStart = 0;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> windowScratch;

    bool IsRle() const { return compression == kRle8 || compression == kRle4; }
    const uint8_t* RleBytes(std::size_t n);
    void RleRow(uint64_t stored, uint32_t* out);
    // What ParseHeaders learns on the way and does not keep.
    struct HeaderLayout {
        uint32_t headerSize = 0;
        std::array<uint8_t, 124> h{};  // the info header
        uint32_t colours = 0;
        std::size_t paletteEntry = 4;
        uint64_t maskBytes = 0;
    };
    void ParseHeaders();
    void ReadInfoHeader(HeaderLayout& l);
    void ReadSizeAndFormat(HeaderLayout& l);
    void CheckCompression(HeaderLayout& l);
    void ReadMasks(const HeaderLayout& l);
    void ReadPalette(const HeaderLayout& l, uint64_t paletteStart);
    void CheckPixelData(uint64_t size);
    void ConvertRow(std::span<const uint8_t> row, uint32_t* out) const;
    void ConvertColumns(std::span<const uint8_t> row, const int* cols, int n, uint32_t* out) const;
    uint64_t StoredRow(int y) const;
    std::vector<uint32_t> rleRow;  // a run-length encoded row, decoded whole
};

void BmpReader::Impl::ParseHeaders() {
    const uint64_t size = src->Size();
    HeaderLayout l;
    ReadInfoHeader(l);
    ReadSizeAndFormat(l);
    CheckCompression(l);
    const uint64_t paletteStart = 14 + uint64_t{l.headerSize} + l.maskBytes;
    ReadMasks(l);
    if (dataOffset < paletteStart) Bad(TranslateText("Bitmap", "画素の位置がヘッダーの中を指しています"));
    if (dataOffset > size) Bad(TranslateText("Bitmap", "画素の位置がファイルの終わりを越えています"));
    if (bpp <= 8) ReadPalette(l, paletteStart);
    CheckPixelData(size);
}

// The file header and the info header, whose size tells its kind.
void BmpReader::Impl::ReadInfoHeader(HeaderLayout& l) {
    std::vector<uint8_t> buf;
    auto head = src->Bytes(0, 18, buf);
    if (head.size() < 18) Bad(TranslateText("Bitmap", "ファイルが短すぎます"));
    if (head[0] != 'B' || head[1] != 'M') Bad(TranslateText("Bitmap", "Windows ビットマップではありません"));
    dataOffset = U32(head.data() + 10);
    l.headerSize = U32(head.data() + 14);
    switch (l.headerSize) {
        case 12:
        case 16:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            break;
        default:
            Bad(TranslateText("Bitmap", "ヘッダーの大きさが未知のものです"));
    }
    std::vector<uint8_t> hbuf;
    auto hs = src->Bytes(14, l.headerSize, hbuf);
    if (hs.size() < l.headerSize) Bad(TranslateText("Bitmap", "ヘッダーがファイルの終わりを越えています"));
    // Missing fields of a short OS/2 2.x header read as zero.
    std::copy(hs.begin(), hs.end(), l.h.begin());
}

// The picture's size and its pixel format.
void BmpReader::Impl::ReadSizeAndFormat(HeaderLayout& l) {
    int64_t w = 0, hgt = 0;
    uint32_t planes = 0;
    if (l.headerSize == 12) {
        w = U16(&l.h[4]);
        hgt = U16(&l.h[6]);
        planes = U16(&l.h[8]);
        bpp = U16(&l.h[10]);
        l.paletteEntry = 3;
    } else {
        w = I32(&l.h[4]);
        hgt = I32(&l.h[8]);
        planes = U16(&l.h[12]);
        bpp = U16(&l.h[14]);
        compression = U32(&l.h[16]);
        l.colours = U32(&l.h[32]);
    }
    if (planes != 1) Bad(TranslateText("Bitmap", "プレーン数が 1 ではありません"));
    if (w <= 0 || hgt == 0 || hgt == INT32_MIN) Bad(TranslateText("Bitmap", "幅か高さがありえない値です"));
    topDown = hgt < 0;
    width = static_cast<int>(w);
    height = static_cast<int>(topDown ? -hgt : hgt);
}

// Only the compressions and bit counts we read; the colour masks after a Windows 3 header.
void BmpReader::Impl::CheckCompression(HeaderLayout& l) {
    const bool os2v2 = l.headerSize == 16 || l.headerSize == 64;
    switch (compression) {
        case kRgb:
            if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
                Bad(TranslateText("Bitmap", "対応していない色数です"));
            break;
        case kRle8:
        case kRle4:
            if (bpp != (compression == kRle8 ? 8 : 4)) Bad(TranslateText("Bitmap", "ランレングス圧縮と色数が合いません"));
            if (topDown) Bad(TranslateText("Bitmap", "ランレングス圧縮のビットマップは上から下には並べられません"));
            break;
        case kBitfields:
        case kAlphaBitfields:
            // Compression 3 in an OS/2 2.x header is Huffman coding, which we do not read.
            if (os2v2 || (bpp != 16 && bpp != 32)) Bad(TranslateText("Bitmap", "対応していない圧縮形式です"));
            if (l.headerSize == 40) l.maskBytes = compression == kBitfields ? 12 : 16;
            break;
        default:
            Bad(TranslateText("Bitmap", "対応していない圧縮形式です"));
    }
}

// The colour channels: the file's bit fields, or the fixed layout of the bit count.
void BmpReader::Impl::ReadMasks(const HeaderLayout& l) {
    if (compression == kBitfields || compression == kAlphaBitfields) {
        std::array<uint8_t, 12> m{};
        if (l.headerSize == 40) {
            std::vector<uint8_t> mbuf;
            auto ms = src->Bytes(14 + 40, 12, mbuf);
            if (ms.size() < 12) Bad(TranslateText("Bitmap", "色のマスクがファイルの終わりを越えています"));
            std::copy(ms.begin(), ms.end(), m.begin());
        } else {
            std::copy(l.h.begin() + 40, l.h.begin() + 52, m.begin());
        }
        red = Channel(U32(&m[0]));
        green = Channel(U32(&m[4]));
        blue = Channel(U32(&m[8]));
    } else if (bpp == 16) {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    } else {
        red = Channel(0xFF0000);
        green = Channel(0xFF00);
        blue = Channel(0xFF);
    }
    plainMasks = red.mask == 0xFF0000 && green.mask == 0xFF00 && blue.mask == 0xFF;
}

void BmpReader::Impl::ReadPalette(const HeaderLayout& l, uint64_t paletteStart) {
    uint64_t n = uint64_t{1} << bpp;
    if (l.colours != 0) n = std::min<uint64_t>(n, l.colours);
    // The palette ends where the pixels begin (OS/2 files give no count at all).
    n = std::min<uint64_t>(n, (dataOffset - paletteStart) / l.paletteEntry);
    if (n == 0) Bad(TranslateText("Bitmap", "パレットがありません"));
    std::vector<uint8_t> pbuf;
    auto p = src->Bytes(paletteStart, static_cast<std::size_t>(n * l.paletteEntry), pbuf);
    if (p.size() < n * l.paletteEntry) Bad(TranslateText("Bitmap", "パレットがファイルの終わりを越えています"));
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t* e = p.data() + i * l.paletteEntry;
        palette[i] = (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
}

// The pixel data must be able to back the size the header claims.
void BmpReader::Impl::CheckPixelData(uint64_t size) {
    rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bpp) + 7) / 8;
    stride = (rowBytes + 3) / 4 * 4;
    const uint64_t avail = size - dataOffset;
    if (compression == kRle8 || compression == kRle4) {
        // Two bytes of runs draw at most 255 pixels; allowing 256 per byte leaves room for
        // skips and still bounds what a small file can make us allocate.
        const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        if (pixels > avail * 256) Bad(TranslateText("Bitmap", "画像がデータで表せる大きさを超えています"));
    } else {
        // The last row's padding may be missing; everything else must be there.
        if (rowBytes > avail || static_cast<uint64_t>(height - 1) > (avail - rowBytes) / stride)
            Bad(TranslateText("Bitmap", "ファイルが途中で切れています"));
    }
}

// Bytes [pos, pos + n) of the RLE stream, or nullptr when the file ends first.
const uint8_t* BmpReader::Impl::RleBytes(std::size_t n) {
    const uint64_t off = dataOffset + rle.pos;
    if (off < windowStart || off + n > windowStart + window.size()) {
        // Read ahead in blocks, so a long stream costs few reads and little memory.
        constexpr std::size_t kBlock = 64 * 1024;
        window = src->Bytes(off, kBlock, windowScratch);
        windowStart = off;
        if (window.size() < n) return nullptr;
    }
    return window.data() + (off - windowStart);
}

// Decodes the stream up to the end of stored row `stored`, drawing only that row into out
// (already black). Rows the stream skips with a delta or leaves out stay black.
void BmpReader::Impl::RleRow(uint64_t stored, uint32_t* out) {
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const bool four = compression == kRle4;
    RleCursor& c = rle;
    auto nibble = [](uint8_t b, uint64_t i) { return (i & 1) ? b & 0x0F : b >> 4; };
    while (!c.ended && c.y <= stored) {
        if (c.y >= h) {  // every row done: whatever follows cannot draw
            c.ended = true;
            break;
        }
        const uint8_t* op = RleBytes(2);
        if (op == nullptr) {
            if (c.y == h - 1 && c.x >= w) {  // last row complete, end marker left off
                c.ended = true;
                break;
            }
            Bad(TranslateText("Bitmap", "ランレングス圧縮のデータが途中で切れています"));
        }
        const uint8_t count = op[0], code = op[1];
        c.pos += 2;
        if (count > 0) {
            if (c.y == stored && c.x < w) {
                const uint64_t n = std::min<uint64_t>(count, w - c.x);
                if (!four) {
                    std::fill_n(out + c.x, n, palette[code]);
                } else {
                    for (uint64_t i = 0; i < n; ++i) out[c.x + i] = palette[nibble(code, i)];
                }
            }
            c.x += count;
            continue;
        }
        switch (code) {
            case 0:  // end of line
                c.x = 0;
                ++c.y;
                break;
            case 1:  // end of bitmap
                c.ended = true;
                break;
            case 2: {  // delta
                const uint8_t* d = RleBytes(2);
                if (d == nullptr) Bad(TranslateText("Bitmap", "ランレングス圧縮のデータが途中で切れています"));
                c.x += d[0];
                c.y += d[1];
                c.pos += 2;
                break;
            }
            default: {  // literal run of `code` pixels, padded to a 16-bit boundary
                const std::size_t bytes = four ? (code + 1u) / 2 : code;
                const uint8_t* lit = RleBytes(bytes);
                if (lit == nullptr) Bad(TranslateText("Bitmap", "ランレングス圧縮の位置がファイルの終わりを越えています"));
                if (c.y == stored) {
                    for (uint64_t i = 0; i < code && c.x + i < w; ++i)
                        out[c.x + i] = palette[four ? nibble(lit[i / 2], i) : lit[i]];
                }
                c.x += code;
                // The padding of a run at the very end of the file may be missing.
                c.pos = std::min(c.pos + (bytes + 1) / 2 * 2, src->Size() - dataOffset);
                break;
            }
        }
    }
}

void BmpReader::Impl::ConvertRow(std::span<const uint8_t> row, uint32_t* out) const {
    const std::size_t w = static_cast<std::size_t>(width);
    // Pixels the bytes cover; the rest stay black.
    const std::size_t have = std::min<std::size_t>(w, row.size() * 8 / bpp);
    const uint8_t* s = row.data();
    switch (bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const unsigned perByte = 8 / bpp, mask = (1u << bpp) - 1;
            for (std::size_t x = 0; x < have; ++x) {
                const unsigned shift = 8 - bpp * (x % perByte + 1);
                out[x] = palette[(s[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 16:
            for (std::size_t x = 0; x < have; ++x) {
                const uint32_t px = U16(s + 2 * x);
                out[x] = (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
            }
            break;
        case 24:
            for (std::size_t x = 0; x < have; ++x, s += 3)
                out[x] = (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
            break;
        case 32:
            if (plainMasks) {
                for (std::size_t x = 0; x < have; ++x) out[x] = U32(s + 4 * x) & 0x00FFFFFFu;
            } else {
                for (std::size_t x = 0; x < have; ++x) {
                    const uint32_t px = U32(s + 4 * x);
                    out[x] = (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
                }
            }
            break;
    }
    std::fill(out + have, out + w, 0u);
}

std::shared_ptr<const BitmapFile> BitmapFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(ReadFailureText(path, errno));
    std::shared_ptr<const BitmapFile> file(new BitmapFile(fd, path));
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError(ReadFailureText(path, errno));
    if (S_ISDIR(st.st_mode)) throw FileError(ReadFailureText(path, EISDIR));
    if (!S_ISREG(st.st_mode)) {
        throw FileError(FillText(
            TranslateText("Bitmap", "「%1」を読めません。通常のファイルではありません。"), {path}));
    }
    return file;
}

BitmapFile::~BitmapFile() { ::close(fd_); }

// ConvertRow's pixels at cols[j] only.
void BmpReader::Impl::ConvertColumns(std::span<const uint8_t> row, const int* cols, int n,
                                     uint32_t* out) const {
    // Pixels the bytes cover; the rest are black.
    const auto have =
        static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(width), row.size() * 8 / bpp));
    int count = n;
    while (count > 0 && cols[count - 1] >= have) --count;  // the columns ascend
    std::fill(out + count, out + n, 0u);
    const uint8_t* s = row.data();
    switch (bpp) {
        case 1:
        case 2:
        case 4: {
            const unsigned perByteShift = bpp == 1 ? 3 : bpp == 2 ? 2 : 1;
            const unsigned mask = (1u << bpp) - 1, last = (1u << perByteShift) - 1;
            for (int j = 0; j < count; ++j) {
                const auto c = static_cast<unsigned>(cols[j]);
                const unsigned shift = (last - (c & last)) * static_cast<unsigned>(bpp);
                out[j] = palette[(s[c >> perByteShift] >> shift) & mask];
            }
            break;
        }
        case 8:
            for (int j = 0; j < count; ++j) out[j] = palette[s[cols[j]]];
            break;
        case 16:
            for (int j = 0; j < count; ++j) {
                const uint32_t px = U16(s + 2 * cols[j]);
                out[j] = (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
            }
            break;
        case 24: {
            // Four bytes read at once for all but the last pixel, whose fourth may lie beyond.
            int j = 0;
            if constexpr (std::endian::native == std::endian::little) {
                for (; j + 1 < count && cols[j] < cols[count - 1]; ++j) {
                    uint32_t px;
                    std::memcpy(&px, s + 3 * cols[j], 4);
                    out[j] = px & 0x00FFFFFFu;
                }
            }
            for (; j < count; ++j) {
                const uint8_t* p = s + 3 * cols[j];
                out[j] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            }
            break;
        }
        case 32:
            if (plainMasks) {
                for (int j = 0; j < count; ++j) out[j] = U32(s + 4 * cols[j]) & 0x00FFFFFFu;
            } else {
                for (int j = 0; j < count; ++j) {
                    const uint32_t px = U32(s + 4 * cols[j]);
                    out[j] = (red.Get(px) << 16) | (green.Get(px) << 8) | blue.Get(px);
                }
            }
            break;
    }
}

uint64_t BmpReader::Impl::StoredRow(int y) const {
    if (y < 0 || y >= height) throw std::out_of_range("BmpReader: row out of range");
    return topDown ? static_cast<uint64_t>(y) : static_cast<uint64_t>(height - 1 - y);
}

BmpReader::BmpReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BmpReader::BmpReader(BmpReader&&) noexcept = default;
BmpReader& BmpReader::operator=(BmpReader&&) noexcept = default;
BmpReader::~BmpReader() = default;

BmpReader BmpReader::OpenFile(const std::string& path) { return Open(BitmapFile::Open(path)); }

BmpReader BmpReader::Open(std::shared_ptr<const BitmapFile> file) {
    const std::string& path = file->Path();
    auto impl = std::make_unique<Impl>();
    impl->src = std::make_unique<FileSource>(file);
    try {
        impl->ParseHeaders();
    } catch (const DecodeError& e) {
        throw DecodeError(FillText(TranslateText("Bitmap", "「%1」: %2"), {path, e.what()}));
    }
    return BmpReader(std::move(impl));
}

BmpReader BmpReader::FromMemory(std::span<const uint8_t> bytes) {
    auto impl = std::make_unique<Impl>();
    impl->src = std::make_unique<MemorySource>(bytes);
    impl->ParseHeaders();
    return BmpReader(std::move(impl));
}

int BmpReader::Width() const { return impl_->width; }
int BmpReader::Height() const { return impl_->height; }
bool BmpReader::StoredBottomUp() const { return !impl_->topDown; }
bool BmpReader::RunLengthEncoded() const { return impl_->IsRle(); }

void BmpReader::ReadRow(int y, uint32_t* out) {
    Impl& m = *impl_;
    const uint64_t stored = m.StoredRow(y);
    const std::size_t w = static_cast<std::size_t>(m.width);
    if (m.IsRle()) {
        // A row at or before the last one produced needs the stream again from its start.
        if (static_cast<int64_t>(stored) <= m.rle.lastRow) m.rle = {};
        m.rle.lastRow = static_cast<int64_t>(stored);
        std::fill_n(out, w, 0u);
        m.RleRow(stored, out);
        return;
    }
    m.ConvertRow(m.src->Bytes(m.dataOffset + stored * m.stride,
                              static_cast<std::size_t>(m.rowBytes), m.scratch),
                 out);
}

void BmpReader::ReadRowColumns(int y, const int* cols, int n, uint32_t* out) {
    Impl& m = *impl_;
    const uint64_t stored = m.StoredRow(y);
    if (n <= 0) return;
    if (m.IsRle()) {
        m.rleRow.resize(static_cast<std::size_t>(m.width));
        ReadRow(y, m.rleRow.data());
        for (int j = 0; j < n; ++j) out[j] = m.rleRow[static_cast<std::size_t>(cols[j])];
        return;
    }
    // The bytes up to the last column taken.
    const uint64_t bytes = std::min<uint64_t>(
        m.rowBytes,
        ((static_cast<uint64_t>(cols[n - 1]) + 1) * static_cast<uint64_t>(m.bpp) + 7) / 8);
    m.ConvertColumns(
        m.src->Bytes(m.dataOffset + stored * m.stride, static_cast<std::size_t>(bytes), m.scratch),
        cols, n, out);
}

namespace {

Surface ReadAll(BmpReader reader) {
    Surface s(reader.Width(), reader.Height());
    const int h = s.Height();
    for (int k = 0; k < h; ++k) {
        const int y = reader.StoredBottomUp() ? h - 1 - k : k;  // in the file's order
        reader.ReadRow(y, s.Row(y));
    }
    return s;
}

}  // namespace

Surface ReadBitmapFile(const std::string& path) { return ReadAll(BmpReader::OpenFile(path)); }
Surface ReadBitmapFile(std::shared_ptr<const BitmapFile> file) {
    return ReadAll(BmpReader::Open(std::move(file)));
}
Surface ReadBitmapMemory(std::span<const uint8_t> bytes) {
    return ReadAll(BmpReader::FromMemory(bytes));
}

}  // namespace plm
