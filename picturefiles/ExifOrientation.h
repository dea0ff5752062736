#pragma once
#include <cstdint>
#include <span>

// The orientation (1..8) recorded in the payload of a JPEG APP1 segment ("Exif\0\0", then a
// TIFF header and IFD0, either byte order); 1 when an Exif segment has no orientation tag or is
// damaged anywhere the tag is looked for; 0 when the segment is not Exif at all.
int ExifOrientation(std::span<const uint8_t> app1);
