#include "picturefiles/PictureCodec.h"

#include <new>

#include "picturefiles/JpegCodec.h"
#include "picturefiles/NearestStretch.h"
#include "picturefiles/SaveExtension.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"

namespace {

// Reads only the rows the reduced picture takes pixels from, top to bottom.
plm::Surface ReduceBitmap(plm::BmpReader reader) {
    const NearestStretch stretch(reader.Width(), reader.Height());
    plm::Surface out = stretch.MakeOutput();
    std::vector<uint32_t> row(static_cast<std::size_t>(reader.Width()));
    for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
        reader.ReadRow(stretch.NeededRow(k), row.data());
        stretch.PutRow(k, row.data(), out);
    }
    return out;
}

// The JPEG attempt, then the bitmap attempt; one DecodeError naming both reasons when both
// fail. A picture too large to hold fails like any other.
template <typename Jpeg, typename Bitmap>
plm::Surface FirstDecoded(const Jpeg& jpeg, const Bitmap& bitmap) {
    std::string jpegReason;
    try {
        return jpeg();
    } catch (const plm::PlatformError& e) {
        jpegReason = e.what();
    } catch (const std::bad_alloc&) {
        jpegReason = "out of memory";
    }
    try {
        return bitmap();
    } catch (const plm::PlatformError& e) {
        throw plm::DecodeError("Not a readable picture (JPEG: " + jpegReason +
                               "; bitmap: " + e.what() + ")");
    } catch (const std::bad_alloc&) {
        throw plm::DecodeError("Not a readable picture (JPEG: " + jpegReason +
                               "; bitmap: out of memory)");
    }
}

}  // namespace

plm::Surface DecodePicture(const std::string& path) {
    return FirstDecoded([&] { return DecodeJpegFile(path); },
                        [&] { return ReduceBitmap(plm::BmpReader::OpenFile(path)); });
}

plm::Surface DecodePictureMemory(std::span<const uint8_t> bytes) {
    return FirstDecoded([&] { return DecodeJpegMemory(bytes); },
                        [&] { return ReduceBitmap(plm::BmpReader::FromMemory(bytes)); });
}

void WritePicture(const std::string& path, const plm::Surface& picture) {
    const std::vector<uint8_t> bytes =
        IsJpegPath(path) ? EncodeJpeg(picture, 100) : plm::EncodeBitmap(picture);
    plm::WriteFileAtomically(path, bytes);
}
