// The PNG reader on its own (the whole opening path tries it after the JPEG and bitmap
// readers): any bytes either decode to a picture within the size rule or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const plm::Surface picture = DecodePngMemory(std::span(data, size));
        if (picture.Empty() || picture.Height() > PictureSizeLimit) __builtin_trap();
    } catch (const plm::DecodeError&) {
    }
    return 0;
}
