/*
 * Finds the orientation by walking the first TIFF directory of an Exif payload, reading through a
 * TiffReader set to the byte order the header declares. Offsets count from the TIFF header, not
 * from the signature before it.
 */
#include "picturefiles/ExifOrientation.h"

#include <cstring>

#include "picturefiles/TiffReader.h"

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

}  // namespace

int ExifOrientation(std::span<const uint8_t> app1) {
    static constexpr uint8_t signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (app1.size() < sizeof signature || std::memcmp(app1.data(), signature, sizeof signature) != 0) {
        return 0;
    }
    const std::span<const uint8_t> tiff = app1.subspan(sizeof signature);
    // The header reads at offsets 2 and 4 below rely on these 8 bytes.
    if (tiff.size() < 8) return 1;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        big = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        big = true;
    } else {
        return 1;
    }
    const TiffReader r(tiff, big);
    if (r.U16(2) != 42) return 1;
    const std::size_t ifd = r.U32(4);
    if (!r.Has(ifd, 2)) return 1;
    const std::size_t count = r.U16(ifd);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries of 12 bytes follow the 2-byte count: with the directory at 8, entry 1 starts at
        // 22.
        const std::size_t entry = ifd + 2 + i * 12;
        if (!r.Has(entry, 12)) return 1;
        if (r.U16(entry) != OrientationTag) continue;
        if (r.U16(entry + 2) != ShortType || r.U32(entry + 4) < 1) return 1;
        const int value = r.U16(entry + 8);  // a single SHORT sits at the start of the field
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}
