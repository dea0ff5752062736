#pragma once
// PNG files of every colour type and bit depth, written with libpng used plainly, for the
// reading tests; and chunk surgery to insert or damage chunks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace pngtest {

struct PaletteEntry {
    uint8_t r, g, b;
};

// One picture as stored: samples row by row, `Channels()` per pixel, each below 2^bits.
struct PngPicture {
    int width = 0, height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    int bits = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<PaletteEntry> palette;
    std::vector<uint8_t> paletteAlpha;          // tRNS of a palette picture
    std::optional<std::vector<uint16_t>> key;   // tRNS of grey (1 value) or RGB (3 values)

    int Channels() const;
    uint16_t& At(int x, int y, int channel) {
        return samples[(static_cast<std::size_t>(y) * width + x) * Channels() + channel];
    }
};

std::vector<uint8_t> EncodeTestPng(const PngPicture& picture);
// An 8-bit RGB picture of the surface.
PngPicture FromSurface(const plm::Surface& s, bool interlaced);

// The chunk "type" with the given data inserted right after IHDR, CRC correct.
std::vector<uint8_t> InsertChunk(std::vector<uint8_t> png, const std::string& type,
                                 const std::vector<uint8_t>& data);
// Offset of the first chunk of that type's data, or 0.
std::size_t ChunkData(const std::vector<uint8_t>& png, const std::string& type);

// A PNG whose pixels are all zero (every row unfiltered), as a picture bomb is made: zeros
// compress about a thousandfold, so gigabytes of pixels fit in a few megabytes. The stream
// is complete and correct (lengths, CRCs, Adler-32). With dataRows set, the image data
// holds only that many rows' bytes (of the first pass), as a file that claims more than it
// holds. bits 8 or 16; colorType a PNG_COLOR_TYPE_*.
std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height, int colorType, int bits,
                             bool interlaced, std::optional<uint64_t> dataRows = {});
// The file cut right after the first IDAT chunk's length and type: what libpng has read
// when the header is done. Reading any row from it fails.
std::vector<uint8_t> UpToImageData(const std::vector<uint8_t>& png);

}  // namespace pngtest
