#pragma once
// PNG through libpng: reading reduced to the display size while decoding, and writing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/PictureCodec.h"
#include "platform/Surface.h"

// The filtered image data libpng may inflate and unfilter for one picture: about a second of
// decoding here (some 380 MB a second, whatever the shape), room for a 128-megapixel RGB
// photo or 64 megapixels at 16 bits. Zeros compress a thousandfold, so without it a 4 MB
// file could keep the window frozen for ten seconds and more.
inline constexpr uint64_t MaxPngImageBytes = uint64_t{384} << 20;

// The PNG reduced as DecodePicture describes (nearest neighbour; only the rows taken are
// converted, and of them only the pixels taken). Every bit depth and colour type reads;
// transparency (an alpha channel or a tRNS chunk) is composited over white; gAMA, iCCP and
// the other colour chunks are not applied, nor read. A file that is damaged or ends early
// throws plm::DecodeError; plm::PictureTooLargeError, before decoding, when the reduced picture
// with the decoder's rows would not fit in budget bytes, or when the header claims more than
// MaxPngImageBytes of image data. uprightSize, when given, receives the size before the
// reduction.
plm::Surface DecodePngFile(const std::string& path, uint64_t budget = UINT64_MAX,
                           PictureSize* uprightSize = nullptr);
plm::Surface DecodePngMemory(std::span<const uint8_t> bytes, uint64_t budget = UINT64_MAX);

// An 8-bit RGB PNG of the picture, not interlaced. Throws plm::FileError.
std::vector<uint8_t> EncodePng(const plm::Surface& picture);
