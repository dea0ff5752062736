// The size rule for both formats, the choice of format on writing, round trips and failed
// writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CodecTestSupport.h"
#include "picturefiles/Bitmap.h"
#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"

using namespace codectest;
namespace fs = std::filesystem;

namespace {

// One row of the size table: a source of w × h pixels and the size it must come out at once the
// rule is applied.
struct SizeCase {
    int w, h;
    PictureSize expected;
};

// A height over 1200 comes down to 1200 and the width follows in proportion, rounded down, even if
// it stays above 1200: 1300 × 1250 gives 1300 · 1200 div 1250 = 1248. Only when the height already
// fits is a width over 1200 brought to 1200, as in 2400 × 1000. A side never drops below one
// pixel.
const SizeCase SizeCases[] = {
    {2400, 1800, {1600, 1200}}, {1800, 2400, {900, 1200}},  {2400, 1000, {1200, 500}},
    {1000, 800, {1000, 800}},   {1300, 1250, {1248, 1200}}, {1200, 1200, {1200, 1200}},
    {1, 5000, {1, 1200}},  // 1 × 1200 div 5000 would leave no column
};

// Runs each test below once per table row, so a new row is checked as plain arithmetic, as a
// bitmap and as a JPEG.
class SizeRule : public testing::TestWithParam<SizeCase> {};

// No file is involved: if this fails together with the two tests below, the arithmetic is at fault
// rather than a decoder.
TEST_P(SizeRule, ComputedFromTheDecodedSize) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(DisplaySize(c.w, c.h), c.expected);
}

// The bitmap reading is exact, so the result must be the nearest-neighbour pick itself.
TEST_P(SizeRule, BitmapFileIsReducedByNearestNeighbour) {
    const SizeCase& c = GetParam();
    TempDir dir;
    const plm::Surface source = PhotoLike(c.w, c.h);
    WriteBytes(dir.File("p.bmp"), plm::EncodeBitmap(source));
    // Filled by the decoder with the size before reduction, while the returned surface has the
    // size after it.
    PictureSize inFile;
    const plm::Surface got = DecodePicture(dir.File("p.bmp"), PictureMemoryBudget(), &inFile);
    EXPECT_EQ(inFile, (PictureSize{c.w, c.h}));
    // Stops here on a wrong size, since the pixel comparison below would then fail without saying
    // why.
    ASSERT_EQ((PictureSize{got.Width(), got.Height()}), c.expected);
    EXPECT_TRUE(got == NearestReference(source, c.expected));
}

TEST_P(SizeRule, JpegFileIsReducedByNearestNeighbour) {
    const SizeCase& c = GetParam();
    TempDir dir;
    const std::vector<uint8_t> jpeg = EncodeTestJpeg(PhotoLike(c.w, c.h));
    WriteBytes(dir.File("p.jpg"), jpeg);
    PictureSize inFile;
    const plm::Surface got = DecodePicture(dir.File("p.jpg"), PictureMemoryBudget(), &inFile);
    EXPECT_EQ(inFile, (PictureSize{c.w, c.h}));
    ASSERT_EQ((PictureSize{got.Width(), got.Height()}), c.expected);
    // JPEG loses detail, so the reference is picked from a full decode of the same bytes, not from
    // the picture that was encoded. Equality also means the reduction must take whole decoded
    // pixels; averaging neighbours would not match.
    EXPECT_TRUE(got == NearestReference(FullDecode(jpeg), c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, SizeRule, testing::ValuesIn(SizeCases));

// The size before the rule is the upright one, whichever reading succeeds.
TEST(DecodePicture, ReportsTheUprightSizeInTheFile) {
    TempDir dir;
    PictureSize inFile;
    // Stored as libjpeg reads it, turned a quarter by its Exif tag.
    const plm::Surface stored = FullDecode(ReadBytes(DataPath("jpeg/libjpeg-turbo/testorig.jpg")));
    DecodePicture(DataPath("jpeg/made/exif_orient6.jpg"), PictureMemoryBudget(), &inFile);
    // A quarter turn swaps the sides, so the stored height is reported as the width.
    EXPECT_EQ(inFile, (PictureSize{stored.Height(), stored.Width()}));
    WritePicture(dir.File("p.png"), PhotoLike(1300, 1250));
    const plm::Surface png = DecodePicture(dir.File("p.png"), PictureMemoryBudget(), &inFile);
    EXPECT_EQ(inFile, (PictureSize{1300, 1250}));
    // The reduced width, 1300 · 1200 div 1250, next to the unreduced 1300 reported above.
    EXPECT_EQ(png.Width(), 1248);
}

TEST(DecodePicture, TriesTheBitmapWhateverTheName) {
    TempDir dir;
    const plm::Surface source = PhotoLike(40, 30);
    WriteBytes(dir.File("photo.jpg"), plm::EncodeBitmap(source));
    EXPECT_TRUE(DecodePicture(dir.File("photo.jpg")) == source);
    const std::vector<uint8_t> bytes = ReadBytes(dir.File("photo.jpg"));
    // Bytes in memory have no name at all, so the content alone must decide the format.
    EXPECT_TRUE(DecodePictureMemory(bytes) == source);
}

TEST(DecodePicture, ReadsAJpegNamedAsBitmap) {
    TempDir dir;
    const std::vector<uint8_t> jpeg = EncodeTestJpeg(PhotoLike(40, 30));
    WriteBytes(dir.File("photo.bmp"), jpeg);
    // Compared with a full decode because the JPEG bytes no longer hold the exact source pixels.
    EXPECT_TRUE(DecodePicture(dir.File("photo.bmp")) == FullDecode(jpeg));
}

TEST(DecodePicture, FailsCleanlyOnNeitherFormat) {
    TempDir dir;
    const std::string text = "neither a JPEG nor a bitmap";
    WriteBytes(dir.File("x.jpg"),
               std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    WriteBytes(dir.File("empty.bmp"), {});
    EXPECT_THROW(DecodePicture(dir.File("x.jpg")), plm::DecodeError);
    EXPECT_THROW(DecodePicture(dir.File("empty.bmp")), plm::DecodeError);
    // A file that cannot be opened gives the same error type as one that cannot be decoded, so
    // callers need a single handler.
    EXPECT_THROW(DecodePicture(dir.File("missing.bmp")), plm::DecodeError);
    EXPECT_THROW(DecodePictureMemory({}), plm::DecodeError);
}

// A file name and the format its saved bytes must have; the letter selects which signature is
// checked.
struct FormatCase {
    const char* name;
    char format;  // J JPEG, P PNG, B bitmap
};

class WrittenFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(WrittenFormat, FollowsTheFinalExtension) {
    TempDir dir;
    const std::string path = dir.File(GetParam().name);
    WritePicture(path, PhotoLike(20, 10));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // The checks below index up to bytes[2], so a shorter file has to end the test here.
    ASSERT_GE(bytes.size(), 3u);
    if (GetParam().format == 'J') {
        // A JPEG opens with its start marker FF D8, and the next marker begins with FF again.
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        EXPECT_EQ(bytes[2], 0xFF);
    } else if (GetParam().format == 'P') {
        EXPECT_EQ(bytes[0], 0x89);
        EXPECT_EQ(bytes[1], 'P');
        EXPECT_EQ(bytes[2], 'N');
    } else {
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
    }
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Only the last extension counts, in either case. With none, or with one that merely begins like a
// known one (jpgx, pngx), the picture is written as a bitmap.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenFormat,
    testing::Values(FormatCase{"photo.jpg", 'J'}, FormatCase{"photo.JPEG", 'J'},
                    FormatCase{"photo.bmp.jpg", 'J'}, FormatCase{"photo.jpg.bmp", 'B'},
                    FormatCase{"photo.PNG", 'P'}, FormatCase{"photo.png.bmp", 'B'},
                    FormatCase{"photo", 'B'}, FormatCase{"photo.jpgx", 'B'},
                    FormatCase{"photo.pngx", 'B'}));

TEST(WritePicture, BitmapReadsBackIdentical) {
    TempDir dir;
    const plm::Surface picture = PhotoLike(123, 77);
    WritePicture(dir.File("a.bmp"), picture);
    EXPECT_TRUE(DecodePicture(dir.File("a.bmp")) == picture);
}

TEST(WritePicture, JpegAtQuality100ReadsBackClose) {
    TempDir dir;
    // Smooth, like the photographs the program edits: 4:2:0 chroma keeps sharp edges only
    // roughly.
    plm::Surface picture(160, 120);
    // Red climbs from 0 to 255 across and green from 0 to 255 down, with blue constant, so
    // neighbouring pixels differ by at most 3 in a channel.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            picture.SetPixel(
                x, y, static_cast<uint32_t>((x * 255 / 159) << 16 | (y * 255 / 119) << 8 | 0x60));
    WritePicture(dir.File("a.jpg"), picture);
    const plm::Surface back = DecodePicture(dir.File("a.jpg"));
    ASSERT_EQ(back.Width(), 160);
    ASSERT_EQ(back.Height(), 120);
    EXPECT_LE(MaxChannelDifference(back, picture), 3);
}

TEST(WritePicture, FailureThrowsAndLeavesNothing) {
    TempDir dir;
    // A regular file that the first attempt below uses as if it were a folder.
    WriteBytes(dir.File("plain"), std::vector<uint8_t>{1, 2, 3});
    fs::create_directory(dir.Path() / "folder.jpg");
    // Inside a file, and over a folder: neither can be written, whoever runs the test.
    EXPECT_THROW(WritePicture(dir.File("plain") + "/a.jpg", PhotoLike(8, 8)), plm::FileError);
    EXPECT_THROW(WritePicture(dir.File("folder.jpg"), PhotoLike(8, 8)), plm::FileError);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder.jpg"));
    EXPECT_EQ(ReadBytes(dir.File("plain")), (std::vector<uint8_t>{1, 2, 3}));
    // The two entries made above and nothing else: a temporary file left by either failed save
    // would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(WritePicture, PictureTooWideForJpegIsRefusedInJapanese) {
    // A very wide photo can open (up to 65535 columns) but JPEG stops at 65500.
    TempDir dir;
    // One column over the limit, and only two rows to keep the surface small.
    plm::Surface wide(65501, 2);
    wide.Fill(0x00336699);
    try {
        WritePicture(dir.File("wide.jpg"), wide);
        ADD_FAILURE() << "no error";
    } catch (const plm::FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "「" + dir.File("wide.jpg") +
                      "」を保存できませんでした。\nJPEG で保存できるのは幅と高さが 65500 "
                      "画素までの画像です。");
    }
    // The refusal must not leave an empty or partial file under the requested name.
    EXPECT_FALSE(fs::exists(dir.File("wide.jpg")));
    // The same picture saves as a bitmap.
    WritePicture(dir.File("wide.bmp"), wide);
    // Opening applies the size rule, so the 65501 columns come back as 1200.
    EXPECT_EQ(DecodePicture(dir.File("wide.bmp")).Width(), 1200);
}

// Links, modes, long names, full and read-only disks: SavingTest.cpp.

}  // namespace
