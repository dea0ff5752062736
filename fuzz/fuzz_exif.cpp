// The Exif payload a camera JPEG carries, made fit for a save: whatever its bytes, no read or
// write outside them, and what comes out is a payload a JPEG segment holds, or nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "picturefiles/JpegMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> out = ExifForSave(std::span(data, size), 1200, 900);
    if (out.empty()) return 0;
    if (out.size() > size || out.size() > 65533 || std::memcmp(out.data(), "Exif\0\0", 6) != 0) {
        __builtin_trap();
    }
    return 0;
}
