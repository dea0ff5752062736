#include "picturefiles/JpegMetadata.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// After <cstdio>: it names FILE.
#include <jpeglib.h>

#include "picturefiles/TiffReader.h"

namespace {

constexpr uint8_t ExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

namespace tag {
constexpr uint16_t Orientation = 0x0112;
constexpr uint16_t ExifIfd = 0x8769;
constexpr uint16_t GpsIfd = 0x8825;
constexpr uint16_t InteropIfd = 0xA005;
constexpr uint16_t PixelXDimension = 0xA002;
constexpr uint16_t PixelYDimension = 0xA003;
constexpr uint16_t StripOffsets = 0x0111;
constexpr uint16_t StripByteCounts = 0x0117;
constexpr uint16_t ThumbnailOffset = 0x0201;
constexpr uint16_t ThumbnailLength = 0x0202;
}  // namespace tag

constexpr uint16_t ShortType = 3;
constexpr uint16_t LongType = 4;
constexpr uint16_t IfdType = 13;
// A pointer field of another shape: the walk fails there.
constexpr uint64_t Broken = UINT64_MAX;
// The longest payload a JPEG segment holds.
constexpr std::size_t MaxSegmentBytes = 65533;

// Bytes of one value of a TIFF field type; 0 for a type TIFF does not define, whose values are
// left where they are.
std::size_t TypeBytes(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;  // BYTE ASCII SBYTE UNDEFINED
        case 3:
        case 8:
            return 2;  // SHORT SSHORT
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;  // LONG SLONG FLOAT IFD
        case 5:
        case 10:
        case 12:
            return 8;  // RATIONAL SRATIONAL DOUBLE
        default:
            return 0;
    }
}

// The TIFF structure inside an Exif payload, read and written in place.
class Tiff {
public:
    explicit Tiff(std::vector<uint8_t>& bytes) : b_(bytes), r_(bytes, false) {}

    bool ReadHeader() {
        if (b_.size() < 8) return false;
        if (b_[0] == 'I' && b_[1] == 'I') {
            r_ = TiffReader(b_, false);
        } else if (b_[0] == 'M' && b_[1] == 'M') {
            r_ = TiffReader(b_, true);
        } else {
            return false;
        }
        return U16(2) == 42;
    }
    bool Has(uint64_t offset, uint64_t n) const { return r_.Has(offset, n); }
    uint16_t U16(std::size_t at) const { return r_.U16(at); }
    uint32_t U32(std::size_t at) const { return r_.U32(at); }
    // Callers check Has first.
    void Put16(std::size_t at, uint16_t v) {
        const bool big = r_.BigEndian();
        b_[at + (big ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
        b_[at + (big ? 1 : 0)] = static_cast<uint8_t>(v);
    }
    void Put32(std::size_t at, uint32_t v) {
        const bool big = r_.BigEndian();
        Put16(at + (big ? 0 : 2), static_cast<uint16_t>(v >> 16));
        Put16(at + (big ? 2 : 0), static_cast<uint16_t>(v));
    }
    void Zero(uint64_t offset, uint64_t n) {
        if (Has(offset, n))
            std::fill_n(b_.begin() + static_cast<std::ptrdiff_t>(offset), n, uint8_t{0});
    }

private:
    std::vector<uint8_t>& b_;  // not resized while this reads it
    TiffReader r_;
};

struct Entry {
    std::size_t at;  // the 12-byte entry
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint64_t bytes;     // of its value
    std::size_t value;  // where its value is: inside the entry, or at its offset
};

// Walks the IFDs a save keeps, noting where their data ends.
class Walk {
public:
    explicit Walk(Tiff& t) : t_(t) {}

    // The IFD at offset: its entries, and every value stored outside them, lie in the data.
    // Calls each(entry) for each entry; false when damaged.
    template <typename Each>
    bool Visit(uint64_t ifd, const Each& each) {
        if (!t_.Has(ifd, 2)) return false;
        const std::size_t n = t_.U16(ifd);
        if (!t_.Has(ifd + 2, n * 12 + 4)) return false;
        end_ = std::max<uint64_t>(end_, ifd + 2 + n * 12 + 4);
        for (std::size_t i = 0; i < n; ++i) {
            Entry e = Read(ifd + 2 + i * 12);
            if (e.bytes > 4) {
                if (!t_.Has(e.value, e.bytes)) return false;
                end_ = std::max<uint64_t>(end_, e.value + e.bytes);
            }
            if (!each(e)) return false;
        }
        return true;
    }
    // Where the pointer to the IFD after this one is.
    std::size_t NextPointer(std::size_t ifd) const {
        return ifd + 2 + t_.U16(ifd) * std::size_t{12};
    }
    Entry Read(std::size_t at) const {
        Entry e{at, t_.U16(at), t_.U16(at + 2), t_.U32(at + 4), 0, at + 8};
        e.bytes = uint64_t{e.count} * TypeBytes(e.type);
        if (e.bytes > 4) e.value = t_.U32(at + 8);
        return e;
    }
    // A field that points to another IFD: one LONG (or IFD) value.
    static bool IsPointer(const Entry& e) {
        return (e.type == LongType || e.type == IfdType) && e.count == 1;
    }
    uint64_t End() const { return end_; }

private:
    Tiff& t_;
    uint64_t end_ = 8;
};

// Sets a one-value SHORT or LONG field; false for any other shape.
bool SetNumber(Tiff& t, const Entry& e, uint32_t v) {
    if (e.count != 1) return false;
    if (e.type == ShortType && v <= 0xFFFF) {
        t.Put16(e.value, static_cast<uint16_t>(v));
        return true;
    }
    if (e.type == LongType) {
        t.Put32(e.value, v);
        return true;
    }
    return false;
}

// Clears IFD1, the thumbnail's directory, and the data it points to, as far as they can be
// found; whatever of them lies past the kept data is cut off afterwards anyway.
void ClearThumbnail(Tiff& t, Walk& w, std::size_t ifd1) {
    if (!t.Has(ifd1, 2)) return;
    const std::size_t n = t.U16(ifd1);
    if (!t.Has(ifd1 + 2, n * 12 + 4)) return;
    uint64_t offset = 0, length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Entry e = w.Read(ifd1 + 2 + i * 12);
        if (e.count == 1 && (e.type == ShortType || e.type == LongType)) {
            const uint32_t v = e.type == ShortType ? t.U16(e.value) : t.U32(e.value);
            if (e.tag == tag::ThumbnailOffset || e.tag == tag::StripOffsets) offset = v;
            if (e.tag == tag::ThumbnailLength || e.tag == tag::StripByteCounts) length = v;
        }
        if (e.bytes > 4) t.Zero(e.value, e.bytes);
    }
    if (offset != 0) t.Zero(offset, length);
    t.Zero(ifd1, 2 + n * 12 + 4);
}

}  // namespace

std::vector<uint8_t> ExifForSave(std::span<const uint8_t> exif, int width, int height) {
    if (exif.size() < sizeof ExifSignature ||
        std::memcmp(exif.data(), ExifSignature, sizeof ExifSignature) != 0) {
        return {};
    }
    std::vector<uint8_t> bytes(exif.begin() + sizeof ExifSignature, exif.end());
    Tiff t(bytes);
    if (!t.ReadHeader()) return {};
    Walk w(t);
    const uint64_t ifd0 = t.U32(4);
    uint64_t exifIfd = 0, gpsIfd = 0, interopIfd = 0;
    const bool ifd0Sound = w.Visit(ifd0, [&](const Entry& e) {
        if (e.tag == tag::Orientation) return SetNumber(t, e, 1);
        if (e.tag == tag::ExifIfd) exifIfd = Walk::IsPointer(e) ? t.U32(e.value) : Broken;
        if (e.tag == tag::GpsIfd) gpsIfd = Walk::IsPointer(e) ? t.U32(e.value) : Broken;
        return true;
    });
    if (!ifd0Sound) return {};
    // The pointers are followed one level each (IFD0 to Exif to interoperability, IFD0 to GPS),
    // so no chain of pointers can loop.
    if (exifIfd != 0 && !w.Visit(exifIfd, [&](const Entry& e) {
            if (e.tag == tag::PixelXDimension) return SetNumber(t, e, static_cast<uint32_t>(width));
            if (e.tag == tag::PixelYDimension)
                return SetNumber(t, e, static_cast<uint32_t>(height));
            if (e.tag == tag::InteropIfd) interopIfd = Walk::IsPointer(e) ? t.U32(e.value) : Broken;
            return true;
        })) {
        return {};
    }
    const auto any = [](const Entry&) { return true; };
    if (gpsIfd != 0 && !w.Visit(gpsIfd, any)) return {};
    if (interopIfd != 0 && !w.Visit(interopIfd, any)) return {};

    const std::size_t next = w.NextPointer(ifd0);
    if (const uint32_t ifd1 = t.U32(next); ifd1 != 0) {
        if (ifd1 != ifd0) ClearThumbnail(t, w, ifd1);
        t.Put32(next, 0);
    }
    // What follows the kept IFDs and their values is the thumbnail, or nothing anyone reads.
    bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(w.End(), bytes.size())));
    std::vector<uint8_t> out(ExifSignature, ExifSignature + sizeof ExifSignature);
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (out.size() > MaxSegmentBytes) return {};
    return out;
}

namespace jpeg {

void KeepMetadataMarkers(jpeg_decompress_struct& cinfo) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
}

PictureMetadata ReadMetadata(jpeg_decompress_struct& cinfo) {
    PictureMetadata m;
    for (jpeg_saved_marker_ptr s = cinfo.marker_list; s != nullptr; s = s->next) {
        if (s->marker != JPEG_APP0 + 1 || s->data_length < sizeof ExifSignature ||
            std::memcmp(s->data, ExifSignature, sizeof ExifSignature) != 0) {
            continue;
        }
        m.exif.assign(s->data, s->data + s->data_length);
        break;
    }
    // libjpeg checks the chunks' numbering and joins them.
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &length)) {
        const std::unique_ptr<JOCTET, decltype(&std::free)> owned(icc, &std::free);
        m.icc.assign(icc, icc + length);
    }
    return m;
}

MetadataSegments::MetadataSegments(const PictureMetadata& metadata, int width, int height)
    : exif_(metadata.exif.empty() ? std::vector<uint8_t>{}
                                  : ExifForSave(metadata.exif, width, height)),
      icc_(metadata.icc) {}

void MetadataSegments::Prepare(jpeg_compress_struct& cinfo) const {
    if (!exif_.empty()) cinfo.write_JFIF_header = FALSE;
}

void MetadataSegments::Write(jpeg_compress_struct& cinfo) const {
    if (!exif_.empty()) {
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif_.data(), static_cast<unsigned>(exif_.size()));
    }
    if (!icc_.empty()) {
        jpeg_write_icc_profile(&cinfo, icc_.data(), static_cast<unsigned>(icc_.size()));
    }
}

}  // namespace jpeg
