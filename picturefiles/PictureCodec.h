#pragma once
// Reading picture files at the size the canvas shows them, and writing the canvas back.
#include <cstdint>
#include <span>
#include <string>

#include "picturefiles/JpegMetadata.h"
#include "platform/Surface.h"

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Longest side, in pixels, that a picture keeps when it is opened.
inline constexpr int PictureSizeLimit = 1200;

// The size a decoded w × h picture is shown at. Wider than the limit: 1200 wide and
// h × 1200 div w high. Then, tested and computed again from w × h, higher than the limit:
// 1200 high and w × 1200 div h wide, replacing the first result. So a picture over the limit in
// both directions ends 1200 high and may stay wider than 1200. A side that would shrink to
// nothing keeps one pixel. w and h must be positive.
PictureSize DisplaySize(int w, int h);

// Copies of an open picture's pixels the program may hold: Picture (which is also
// PictureSurface), the other three working surfaces, the window system's backing store, and
// the black surface a restore of the drawing control shows until its next present.
inline constexpr int PictureCopies = 6;

// The memory an opened picture may take: half of what the system can give when the file is
// opened. The other half stays for the rest of the system, and for the picture on screen,
// which is held until the new one has been read.
uint64_t PictureMemoryBudget();
// What a picture of the given display size takes once open, with `working` bytes more that
// its decoder needs meanwhile: PictureCopies × width × height × 4 + working.
uint64_t PictureMemoryNeed(PictureSize size, uint64_t working);

// Decodes a JPEG file, or failing that a Windows bitmap, or failing that a PNG file (see
// PngCodec.h), or failing that a WebP file (WebpCodec.h), whatever the file is called, and
// returns it reduced to DisplaySize by nearest neighbour (target x takes source x · w div W,
// likewise y). A JPEG's Exif orientation is applied first, so w × h is the upright size. A
// truncated JPEG gives what was decoded, the rest grey. Throws plm::PictureTooLargeError,
// before decoding, when PictureMemoryNeed exceeds the budget; plm::DecodeError when neither
// reading works (also for a file that cannot be opened or a picture too large to hold).
// uprightSize, when given, receives w × h: a result smaller than that was reduced. metadata,
// when given, receives a JPEG's Exif data and colour profile (none for other formats).
plm::Surface DecodePicture(const std::string& path);
plm::Surface DecodePicture(const std::string& path, uint64_t budget,
                           PictureSize* uprightSize = nullptr, PictureMetadata* metadata = nullptr);
plm::Surface DecodePictureMemory(std::span<const uint8_t> bytes);
plm::Surface DecodePictureMemory(std::span<const uint8_t> bytes, uint64_t budget);

// Writes the picture as a JPEG at quality 100 when the path ends in ".jpg" or ".jpeg" (any
// case), with the metadata of the picture it came from (see JpegMetadata.h), as an 8-bit RGB
// PNG when it ends in ".png", as a lossless WebP when it ends in ".webp", otherwise as a
// 32-bit Windows bitmap; those three keep none.
// The picture is encoded completely in memory and then saved through plm::AtomicFile, which
// keeps what the file was (link, mode, hard links) and leaves an existing file as it was on
// failure. Throws plm::FileError with the Japanese text naming the file and the reason.
void WritePicture(const std::string& path, const plm::Surface& picture,
                  const PictureMetadata& metadata = {});
