#pragma once
// JPEG through libjpeg: reading reduced to the display size while decoding, and writing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/JpegMetadata.h"
#include "picturefiles/PictureCodec.h"
#include "platform/Surface.h"

// Real encoders write about ten scans (jpegtran's default script) and rarely more than a few
// dozen; each scan is a pass over the whole picture even when it holds no data, so a file with
// many more is an attack. 256 is the bound other decoders apply too.
inline constexpr int MaxJpegScans = 256;
// libjpeg's working memory, mainly the whole-picture coefficient buffer a progressive file
// needs (2 bytes per sample: a 4:2:0 photo of some 170 megapixels fits).
inline constexpr long JpegMemoryLimit = 512L << 20;
// Blocks visited over all scans, about a second of decoding: Huffman files with several scans
// (jpegtran's script visits about 5 blocks per 4:2:0 block; this allows 16 for 170 megapixels),
// and arithmetic-coded files, whose decoder spends some 250 ns on a block even without data
// (about 180 megapixels of 4:2:0).
inline constexpr uint64_t MaxMultiScanBlocks = uint64_t{1} << 26;
inline constexpr uint64_t MaxArithmeticBlocks = uint64_t{1} << 22;

// The JPEG reduced as DecodePicture describes (Exif orientation, nearest neighbour). A file
// whose data ends early gives what was decoded, the rest grey. Throws plm::DecodeError, and
// plm::PictureTooLargeError when the picture with libjpeg's working memory (for a file of
// several scans, its whole coefficient buffer) would not fit in budget bytes. uprightSize, when
// given, receives the upright size before the reduction; metadata, when given, what a save as
// JPEG keeps.
plm::Surface DecodeJpegFile(const std::string& path, uint64_t budget = UINT64_MAX,
                            PictureSize* uprightSize = nullptr, PictureMetadata* metadata = nullptr);
plm::Surface DecodeJpegMemory(std::span<const uint8_t> bytes, uint64_t budget = UINT64_MAX);

// A baseline JPEG of the picture (libjpeg's defaults otherwise), with the metadata's segments
// (see JpegMetadata.h). Throws plm::FileError.
std::vector<uint8_t> EncodeJpeg(const plm::Surface& picture, int quality,
                                const PictureMetadata& metadata = {});
