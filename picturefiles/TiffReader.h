#pragma once
// Reading the TIFF structure inside an Exif payload, in either byte order, every read within
// the data once Has has said so.
#include <cstddef>
#include <cstdint>
#include <span>

class TiffReader {
public:
    TiffReader(std::span<const uint8_t> tiff, bool bigEndian) : tiff_(tiff), big_(bigEndian) {}
    bool Has(uint64_t offset, uint64_t n) const {
        return offset <= tiff_.size() && n <= tiff_.size() - offset;
    }
    // Callers check Has first.
    uint16_t U16(std::size_t at) const {
        return big_ ? static_cast<uint16_t>(tiff_[at] << 8 | tiff_[at + 1])
                    : static_cast<uint16_t>(tiff_[at + 1] << 8 | tiff_[at]);
    }
    uint32_t U32(std::size_t at) const {
        return big_ ? uint32_t{U16(at)} << 16 | U16(at + 2) : uint32_t{U16(at + 2)} << 16 | U16(at);
    }
    bool BigEndian() const { return big_; }

private:
    std::span<const uint8_t> tiff_;
    bool big_;
};
