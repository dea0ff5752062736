// The whole reading path of an opened picture: JPEG, else bitmap, reduced by the size rule,
// within a memory budget.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"

namespace {

// A fixed budget: the fuzzer must not depend on what the machine has free.
constexpr uint64_t kBudget = uint64_t{512} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const plm::Surface picture = DecodePictureMemory(std::span(data, size), kBudget);
        // Whatever the file, a picture comes out at most 1200 high.
        if (picture.Empty() || picture.Height() > PictureSizeLimit) __builtin_trap();
        if (PictureMemoryNeed({picture.Width(), picture.Height()}, 0) > kBudget) __builtin_trap();
    } catch (const plm::DecodeError&) {
    }
    return 0;
}
