#pragma once
// Helpers for the bitmap reader's tests: corpus paths, byte patching, and small bitmaps built
// field by field.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileReading.h"

namespace bmptest {

inline std::string CorpusPath(const std::string& rel) {
    return std::string(PORUMERA_TEST_DATA) + "/bmp/" + rel;
}

inline std::vector<uint8_t> CorpusBytes(const std::string& rel) {
    return plm::ReadWholeFile(CorpusPath(rel));
}

// The .bmp files of one corpus folder, sorted.
inline std::vector<std::string> CorpusFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(CorpusPath(folder)))
        if (e.path().extension() == ".bmp")
            names.push_back(folder + "/" + e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline uint32_t Get32(const std::vector<uint8_t>& b, std::size_t off) {
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (uint32_t{b[off + 3]} << 24);
}
inline void Put16(std::vector<uint8_t>& b, std::size_t off, uint32_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, std::size_t off, uint32_t v) {
    Put16(b, off, v);
    Put16(b, off + 2, v >> 16);
}

// Offsets of the fields of a Windows 3 header, from the start of the file.
enum Field : std::size_t {
    kPixelOffset = 10,
    kHeaderSize = 14,
    kWidth = 18,
    kHeight = 22,
    kBitCount = 28,
    kCompression = 30,
    kColoursUsed = 46,
};

struct BmpSpec {
    int width = 1;
    int height = 1;
    int bpp = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> palette = {};  // 0x00RRGGBB, written as BGR0
    std::vector<uint32_t> masks = {};    // written right after the header
    std::vector<uint8_t> pixels = {};    // stored as given
};

// A bitmap with a 40-byte header and the pixel offset right after masks and palette.
inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, kHeaderSize, 40);
    Put32(b, kWidth, static_cast<uint32_t>(s.width));
    Put32(b, kHeight, static_cast<uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, kBitCount, static_cast<uint32_t>(s.bpp));
    Put32(b, kCompression, s.compression);
    Put32(b, kColoursUsed, static_cast<uint32_t>(s.palette.size()));
    for (uint32_t m : s.masks) {
        b.resize(b.size() + 4);
        Put32(b, b.size() - 4, m);
    }
    for (uint32_t c : s.palette) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(0);
    }
    Put32(b, kPixelOffset, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

}  // namespace bmptest
