#pragma once
// WebP through libwebp: still pictures read reduced to the display size while decoding
// (libwebp's incremental decoder), the first frame of an animation (libwebpdemux), and
// lossless writing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/PictureCodec.h"
#include "platform/Surface.h"

// The WebP reduced as DecodePicture describes (nearest neighbour; of the rows libwebp hands
// out, only those taken are kept, and of them only the pixels taken are converted). Lossy,
// lossless and alpha read; transparency is composited over white. An animation gives its
// first frame on its canvas, the canvas outside the frame transparent (so white). A file that
// is damaged or ends early throws plm::DecodeError; plm::PictureTooLargeError, before
// decoding, when the reduced picture with what the decoder holds meanwhile would not fit in
// budget bytes. uprightSize, when given, receives the size before the reduction.
plm::Surface DecodeWebpFile(const std::string& path, uint64_t budget = UINT64_MAX,
                            PictureSize* uprightSize = nullptr);
plm::Surface DecodeWebpMemory(std::span<const uint8_t> bytes, uint64_t budget = UINT64_MAX,
                              PictureSize* uprightSize = nullptr);

// A lossless WebP of the picture, opaque. Throws plm::FileError.
std::vector<uint8_t> EncodeWebp(const plm::Surface& picture);
