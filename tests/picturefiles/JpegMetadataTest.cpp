// The metadata a save as JPEG keeps: a camera's Exif fields and colour profile read back by
// exiftool field by field against the source file, none in PNG, WebP and bitmap saves or from
// PNG and bitmap files, and damaged Exif data dropped, never crashing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "picturefiles/JpegMetadata.h"
#include "picturefiles/PictureCodec.h"
#include "tests/picturefiles/CodecTestSupport.h"
#include "tests/support/ExifTool.h"

namespace {

using codectest::DataPath;
using codectest::ReadBytes;
using codectest::TempDir;
using codectest::WriteBytes;
using testsupport::ExifToolBinary;
using testsupport::ExifToolFields;
using testsupport::SavedFromCamera;
using Fields = std::map<std::string, std::string>;

// The segments of a JPEG file before its first scan, by marker (0xE1 APP1, 0xE2 APP2, ...).
std::vector<int> Segments(const std::vector<uint8_t>& jpeg) {
    std::vector<int> markers;
    for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA;
         i += 2 + (jpeg[i + 2] << 8 | jpeg[i + 3])) {
        markers.push_back(jpeg[i + 1]);
    }
    return markers;
}

bool NoMetadata(const Fields& f) {
    for (const auto& [key, value] : f) {
        for (const char* g : {"IFD0:", "ExifIFD:", "GPS:", "IFD1:", "InteropIFD:", "ICC", "?:"}) {
            if (key.starts_with(g)) return false;
        }
    }
    return true;
}

struct CameraCase {
    const char* file;
    int uprightW, uprightH;  // turned by the orientation tag
    int iccChunks;
    friend void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.file; }
};

class CameraFile : public testing::TestWithParam<CameraCase> {};

TEST_P(CameraFile, SavedAsJpegKeepsEveryFieldButOrientationAndThumbnail) {
    const CameraCase& c = GetParam();
    const std::string source = DataPath(std::string("jpeg/made/") + c.file);
    const Fields in = ExifToolFields(source);
    // The fixture is what a camera writes: the fields a user looks for are there.
    for (const char* f : {"ExifIFD:DateTimeOriginal", "IFD0:Make", "IFD0:Model", "GPS:GPSLatitude",
                          "IFD1:ThumbnailLength", "ICC_Profile:ProfileDescription"}) {
        ASSERT_TRUE(in.contains(f)) << f;
    }
    PictureSize upright;
    PictureMetadata metadata;
    const plm::Surface picture = DecodePicture(source, PictureMemoryBudget(), &upright, &metadata);
    ASSERT_EQ(picture.Width(), c.uprightW);
    ASSERT_EQ(picture.Height(), c.uprightH);

    TempDir dir;
    const std::string saved = dir.File("saved.jpg");
    WritePicture(saved, picture, metadata);
    EXPECT_EQ(ExifToolFields(saved), SavedFromCamera(in, c.uprightW, c.uprightH));
    // The profile byte for byte, in as many chunks as the source had; Exif first.
    EXPECT_EQ(ExifToolBinary(saved, "ICC_Profile"), ExifToolBinary(source, "ICC_Profile"));
    const std::vector<int> segments = Segments(ReadBytes(saved));
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front(), 0xE1);
    EXPECT_EQ(std::count(segments.begin(), segments.end(), 0xE2), c.iccChunks);
    EXPECT_EQ(std::count(segments.begin(), segments.end(), 0xE1), 1);

    // Opened again, it is upright as saved.
    const plm::Surface reopened = DecodePicture(saved);
    EXPECT_EQ(reopened.Width(), c.uprightW);
    EXPECT_EQ(reopened.Height(), c.uprightH);
}

TEST_P(CameraFile, PngWebpAndBitmapSavesWriteNone) {
    const std::string source = DataPath(std::string("jpeg/made/") + GetParam().file);
    PictureMetadata metadata;
    const plm::Surface picture = DecodePicture(source, PictureMemoryBudget(), nullptr, &metadata);
    ASSERT_FALSE(metadata.exif.empty());
    ASSERT_FALSE(metadata.icc.empty());
    TempDir dir;
    for (const char* name : {"saved.png", "saved.webp", "saved.bmp"}) {
        SCOPED_TRACE(name);
        WritePicture(dir.File(name), picture, metadata);
        EXPECT_TRUE(NoMetadata(ExifToolFields(dir.File(name))));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CameraFile,
                         testing::Values(CameraCase{"camera_mm.jpg", 149, 227, 2},
                                         CameraCase{"camera_ii.jpg", 149, 227, 1}),
                         [](const auto& info) {
                             return std::string(info.param.file).substr(7, 2);
                         });

// A picture from a bitmap or PNG has none, whatever the previous picture had; its JPEG save
// is libjpeg's plain JFIF file.
TEST(JpegMetadata, PictureFromBitmapOrPngHasNone) {
    TempDir dir;
    PictureMetadata metadata;
    DecodePicture(DataPath("jpeg/made/camera_mm.jpg"), PictureMemoryBudget(), nullptr, &metadata);
    ASSERT_FALSE(metadata.Empty());
    const plm::Surface picture = DecodePicture(DataPath("jpeg/made/camera_mm.jpg"));
    for (const char* name : {"from.bmp", "from.png"}) {
        SCOPED_TRACE(name);
        WritePicture(dir.File(name), picture);
        const plm::Surface opened =
            DecodePicture(dir.File(name), PictureMemoryBudget(), nullptr, &metadata);
        EXPECT_TRUE(metadata.Empty());
        WritePicture(dir.File("again.jpg"), opened, metadata);
        EXPECT_TRUE(NoMetadata(ExifToolFields(dir.File("again.jpg"))));
        EXPECT_EQ(Segments(ReadBytes(dir.File("again.jpg"))).front(), 0xE0);
    }
}

// A camera file whose Exif is damaged opens (upright as stored), and its save keeps the
// profile but writes no Exif.
TEST(JpegMetadata, DamagedExifInAFileIsDropped) {
    std::vector<uint8_t> bytes = ReadBytes(DataPath("jpeg/made/camera_ii.jpg"));
    // SOI, the 16-byte JFIF segment, the APP1 header and "Exif\0\0": the TIFF header at 30,
    // IFD0's offset at 34.
    ASSERT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 32), "II");
    bytes[34] = 0xF0;
    bytes[35] = 0xFF;
    TempDir dir;
    WriteBytes(dir.File("bad.jpg"), bytes);
    PictureMetadata metadata;
    const plm::Surface picture =
        DecodePicture(dir.File("bad.jpg"), PictureMemoryBudget(), nullptr, &metadata);
    EXPECT_EQ(picture.Width(), 227);
    WritePicture(dir.File("saved.jpg"), picture, metadata);
    const Fields out = ExifToolFields(dir.File("saved.jpg"));
    EXPECT_FALSE(out.contains("IFD0:Make"));
    EXPECT_TRUE(out.contains("ICC-header:ProfileClass"));
}

// A little Exif payload laid out by hand, every offset known:
//   0 TIFF header, IFD0 at 8
//   8 IFD0: Make (12 ASCII at 62), Orientation 6, Exif IFD at 74, GPS IFD at 116; IFD1 next
//  62 "PorumeraCam\0"
//  74 Exif IFD: PixelXDimension SHORT, PixelYDimension LONG, MakerNote (8 bytes at 134)
// 116 GPS IFD: GPSVersionID 2.3.0.0
// 134 "MAKERNTE"
// 142 IFD1: thumbnail at 172, 6 bytes
// 172 the thumbnail
struct Layout {
    bool big = false;
    uint16_t orientation = 6;
    uint32_t pixelX = 640, pixelY = 480;
    bool thumbnail = true;
};

std::vector<uint8_t> HandMade(const Layout& l) {
    std::vector<uint8_t> b{'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(l.big ? v >> 8 : v));
        b.push_back(static_cast<uint8_t>(l.big ? v : v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(l.big ? v >> 16 : v));
        u16(static_cast<uint16_t>(l.big ? v : v >> 16));
    };
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(static_cast<uint16_t>(value));
            u16(0);
        } else if (type == 1 && count == 4) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
        } else {
            u32(value);
        }
    };
    const auto text = [&](const char* s, std::size_t n) { b.insert(b.end(), s, s + n); };
    text(l.big ? "MM" : "II", 2);
    u16(42);
    u32(8);
    u16(4);
    entry(0x010F, 2, 12, 62);
    entry(0x0112, 3, 1, l.orientation);
    entry(0x8769, 4, 1, 74);
    entry(0x8825, 4, 1, 116);
    u32(l.thumbnail ? 142 : 0);
    text("PorumeraCam", 12);
    u16(3);
    entry(0xA002, 3, 1, l.pixelX);
    entry(0xA003, 4, 1, l.pixelY);
    entry(0x927C, 7, 8, 134);
    u32(0);
    u16(1);
    entry(0x0000, 1, 4, 0x02030000);
    u32(0);
    text("MAKERNTE", 8);
    if (l.thumbnail) {
        u16(2);
        entry(0x0201, 4, 1, 172);
        entry(0x0202, 4, 1, 6);
        u32(0);
        text("\xFF\xD8\x01\x02\xFF\xD9", 6);
    }
    return b;
}

TEST(ExifForSave, UprightWithoutThumbnailAndTheSavedSizeInBothByteOrders) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const std::vector<uint8_t> in = HandMade({.big = big});
        ASSERT_EQ(in.size(), 6u + 178);
        EXPECT_EQ(
            ExifForSave(in, 300, 200),
            HandMade(
                {.big = big, .orientation = 1, .pixelX = 300, .pixelY = 200, .thumbnail = false}));
    }
}

// Each damage a reader meets in the wild or from an attacker, at its known place (offsets in
// the TIFF data, 6 bytes after the payload's start).
TEST(ExifForSave, DamagedPayloadsAreDropped) {
    struct Damage {
        const char* what;
        std::size_t at;
        std::vector<uint8_t> bytes;  // little-endian
    };
    const Damage damages[] = {
        {"not Exif", 0, {'X'}},
        {"byte order", 0, {'I', 'M'}},
        {"TIFF magic", 2, {43}},
        {"IFD0 past the end", 4, {0xE8, 0x03}},
        {"IFD0 entries past the end", 8, {0xFF, 0xFF}},
        {"Make's value past the end", 18, {0xAA, 0}},
        {"Exif IFD past the end", 42, {0xB1, 0}},
        {"GPS pointer not a LONG", 48, {2}},
        {"maker note's count past the end", 104, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"orientation as a RATIONAL", 24, {5}},
        {"GPS IFD entries past the end", 116, {0xFF, 0x00}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> in = HandMade({});
        const std::size_t at = d.what == std::string("not Exif") ? 0 : 6 + d.at;
        std::copy(d.bytes.begin(), d.bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_TRUE(ExifForSave(in, 300, 200).empty());
    }
}

// IFD1 is not needed: a pointer to nowhere is only dropped.
TEST(ExifForSave, ABadThumbnailPointerIsDroppedAlone) {
    std::vector<uint8_t> in = HandMade({});
    in[6 + 58] = 0x00;
    in[6 + 59] = 0x40;  // IFD1 at 16384
    EXPECT_EQ(ExifForSave(in, 640, 480), HandMade({.orientation = 1, .thumbnail = false}));
}

// Cut anywhere: dropped while the kept data is incomplete, whole once it is (what is cut
// then is the thumbnail).
TEST(ExifForSave, EveryTruncation) {
    const std::vector<uint8_t> in = HandMade({});
    const std::vector<uint8_t> whole = ExifForSave(in, 640, 480);
    ASSERT_EQ(whole.size(), 6u + 142);
    for (std::size_t n = 0; n < in.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> out = ExifForSave(std::span(in).first(n), 640, 480);
        if (n < whole.size()) {
            EXPECT_TRUE(out.empty());
        } else {
            EXPECT_EQ(out, whole);
        }
    }
}

}  // namespace
