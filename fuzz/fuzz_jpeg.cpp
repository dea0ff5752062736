// The whole reading path of an opened picture: JPEG, else bitmap, reduced by the size rule.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const plm::Surface picture = DecodePictureMemory(std::span(data, size));
        // Whatever the file, a picture comes out at most 1200 high.
        if (picture.Empty() || picture.Height() > PictureSizeLimit) __builtin_trap();
    } catch (const plm::DecodeError&) {
    }
    return 0;
}
