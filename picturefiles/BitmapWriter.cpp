// The 32-bit bitmap writer: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, BI_RGB, rows bottom-up.
#include <cstdint>
#include <limits>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "platform/AtomicFile.h"
#include "platform/Translate.h"

namespace plm {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

// Low byte first by shifting, so the result doesn't depend on the host's byte order: 0x1234
// becomes 34 12. Bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

}  // namespace

// An empty picture still yields a valid 54-byte result: both headers, with width, height and pixel
// size zero.
std::vector<uint8_t> EncodeBitmap(const Surface& picture) {
    const uint64_t w = picture.Empty() ? 0 : static_cast<uint64_t>(picture.Width());
    const uint64_t h = picture.Empty() ? 0 : static_cast<uint64_t>(picture.Height());
    // The 64-bit operands keep the product from wrapping before the size check below. Four bytes
    // per pixel make every row a multiple of four, so rows need no padding: 3 by 2 pixels take 24
    // bytes, 78 with the headers.
    const uint64_t pixelBytes = w * h * 4;
    const uint64_t offset = kFileHeaderSize + kInfoHeaderSize;
    // The header's size fields are 32-bit.
    if (offset + pixelBytes > std::numeric_limits<uint32_t>::max()) {
        throw FileError(TranslateText("BitmapWriter", "画像が大きすぎてビットマップファイルにできません。"));
    }

    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(offset + pixelBytes));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(offset + pixelBytes));
    Put32(out, 0);  // reserved
    Put32(out, static_cast<uint32_t>(offset));

    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(h));  // positive: bottom-up
    Put16(out, 1);                         // planes
    Put16(out, 32);                        // bits per pixel
    Put32(out, 0);                         // BI_RGB
    Put32(out, static_cast<uint32_t>(pixelBytes));
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 0);  // colours used
    Put32(out, 0);  // colours important

    // Stays within the reserved capacity. The pointer below must be taken after this call, since
    // it writes into elements that exist only now.
    out.resize(static_cast<std::size_t>(offset + pixelBytes));
    uint8_t* q = out.data() + offset;
    for (uint64_t i = 0; i < h; ++i) {
        // File row 0 is the picture's bottom row: with h = 2, i = 0 reads row 1 and i = 1 reads
        // row 0.
        const uint32_t* row = picture.Row(static_cast<int>(h - 1 - i));
        for (uint64_t x = 0; x < w; ++x, q += 4) {
            const uint32_t p = row[x];
            q[0] = static_cast<uint8_t>(p);        // blue
            q[1] = static_cast<uint8_t>(p >> 8);   // green
            q[2] = static_cast<uint8_t>(p >> 16);  // red
            q[3] = 0;
        }
    }
    return out;
}

void WriteBitmapFile(const std::string& path, const Surface& picture) {
    // Encoding finishes before the path is touched, so a picture that is too large throws with
    // nothing written.
    const std::vector<uint8_t> bytes = EncodeBitmap(picture);
    WriteFileAtomically(path, bytes);
}

}  // namespace plm
