// The file readers, as the program opens a picture or a data file: the bytes are a file
// (in memory, through /proc/self/fd), read by the JPEG then bitmap decoder under a fixed
// memory budget with the metadata a JPEG save keeps, and by the whole-bitmap reader the tool
// sheets go through.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "picturefiles/Bitmap.h"
#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"

namespace {

// Enough for any reduced picture the size rule allows at 1200 rows but the widest.
constexpr uint64_t kBudget = uint64_t{512} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz_picture_file", MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        PictureMetadata metadata;
        const plm::Surface picture = DecodePicture(path, kBudget, nullptr, &metadata);
        if (!metadata.exif.empty()) ExifForSave(metadata.exif, picture.Width(), picture.Height());
        if (picture.Empty() || picture.Height() > PictureSizeLimit) __builtin_trap();
        if (PictureMemoryNeed({picture.Width(), picture.Height()}, 0) > kBudget) __builtin_trap();
    } catch (const plm::DecodeError&) {
    }
    try {
        // Tool sheets are read whole; keep to what the file can describe in little memory.
        plm::BmpReader reader = plm::BmpReader::OpenFile(path);
        if (uint64_t{4} * reader.Width() * reader.Height() <= (uint64_t{64} << 20))
            plm::ReadBitmapFile(path);
    } catch (const plm::DecodeError&) {
    } catch (const plm::FileError&) {
    }
    return 0;
}
