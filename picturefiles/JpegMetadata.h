#pragma once
// What a JPEG from a camera or phone carries beside its pixels and a save as JPEG keeps: the
// Exif data (date, camera, GPS) and the ICC colour profile. BMP and PNG saves write none.
#include <cstdint>
#include <span>
#include <vector>

struct jpeg_compress_struct;
struct jpeg_decompress_struct;

struct PictureMetadata {
    std::vector<uint8_t> exif;  // the Exif APP1 payload as the file holds it ("Exif\0\0", TIFF)
    std::vector<uint8_t> icc;   // the ICC profile, its APP2 chunks joined
    bool Empty() const { return exif.empty() && icc.empty(); }
    friend bool operator==(const PictureMetadata&, const PictureMetadata&) = default;
};

// The Exif payload made true of the picture a save writes, whose pixels are upright and
// width × height: the orientation tag 1, the thumbnail (IFD1 and its data) left out, the Exif
// pixel dimensions the picture's own. Everything else keeps its bytes and offsets, so maker
// notes stay readable. Empty when the payload is damaged (a header, an IFD or a value outside
// the data): a bad Exif is dropped, never written.
std::vector<uint8_t> ExifForSave(std::span<const uint8_t> exif, int width, int height);

namespace jpeg {

// Before jpeg_read_header: libjpeg keeps the segments ReadMetadata reads.
void KeepMetadataMarkers(jpeg_decompress_struct& cinfo);
// After jpeg_read_header: the first Exif segment and the whole ICC profile (none when its
// chunks are missing or inconsistent).
PictureMetadata ReadMetadata(jpeg_decompress_struct& cinfo);
// The segments a save writes, made once for the picture being saved.
class MetadataSegments {
public:
    MetadataSegments(const PictureMetadata& metadata, int width, int height);
    // Between jpeg_set_defaults and jpeg_start_compress: no JFIF segment before an Exif one,
    // which comes first after the start of the file.
    void Prepare(jpeg_compress_struct& cinfo) const;
    // After jpeg_start_compress: the Exif segment (ExifForSave) and the profile's APP2 chunks.
    void Write(jpeg_compress_struct& cinfo) const;

private:
    std::vector<uint8_t> exif_;
    const std::vector<uint8_t>& icc_;
};

}  // namespace jpeg
