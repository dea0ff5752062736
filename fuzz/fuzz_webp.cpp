// The WebP reader on its own (the whole opening path tries it after the JPEG, bitmap and PNG
// readers): any bytes either decode to a picture within the size rule and the memory budget,
// or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picturefiles/PictureCodec.h"
#include "picturefiles/WebpCodec.h"
#include "platform/Errors.h"

namespace {

// As fuzz_picture_file's: a lossless picture libwebp holds whole stays under it.
constexpr uint64_t kBudget = uint64_t{512} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const plm::Surface picture = DecodeWebpMemory(std::span(data, size), kBudget);
        if (picture.Empty() || picture.Height() > PictureSizeLimit) __builtin_trap();
        if (PictureMemoryNeed({picture.Width(), picture.Height()}, 0) > kBudget) __builtin_trap();
    } catch (const plm::DecodeError&) {
    }
    return 0;
}
