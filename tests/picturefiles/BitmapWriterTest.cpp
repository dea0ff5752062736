/*
 * Checks the BMP encoder at two levels: the exact bytes made in memory, and the file that reaches
 * the disk. The byte tests read header fields at fixed offsets, and a round trip through the
 * project's own reader covers the pixels. The file tests work in a folder made before each test
 * and removed after it, and compare what was written with the encoder's output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"

namespace {

// Only the top byte needs the cast: the bytes are promoted to int, and a value of 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(BitmapWriter, HeaderAndBottomUpRows) {
    plm::Surface s(2, 2);
    s.SetPixel(0, 0, 0x112233);  // top left
    s.SetPixel(1, 0, 0x445566);
    s.SetPixel(0, 1, 0x778899);  // bottom left
    s.SetPixel(1, 1, 0xAABBCC);
    const std::vector<uint8_t> b = plm::EncodeBitmap(s);
    // File header, info header and 2 * 2 pixels of 4 bytes: 70 in total, with the pixels starting
    // at 14 + 40 = 54.
    ASSERT_EQ(b.size(), 14u + 40u + 16u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(Le32(b, 2), 70u);   // file size
    EXPECT_EQ(Le32(b, 6), 0u);    // reserved
    EXPECT_EQ(Le32(b, 10), 54u);  // pixel offset
    EXPECT_EQ(Le32(b, 14), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(Le32(b, 18), 2u);
    EXPECT_EQ(Le32(b, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(Le32(b, 30), 0u);   // BI_RGB
    EXPECT_EQ(Le32(b, 34), 16u);  // image size
    EXPECT_EQ(Le32(b, 46), 0u);   // no palette
    // The bottom row comes first, each pixel as B, G, R, 0.
    const std::vector<uint8_t> pixels(b.begin() + 54, b.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0x99, 0x88, 0x77, 0, 0xCC, 0xBB, 0xAA, 0, 0x33, 0x22,
                                            0x11, 0, 0x66, 0x55, 0x44, 0}));
}

TEST(BitmapWriter, RoundTripsThroughTheReader) {
    // The factor runs from 1 to 19, so each pixel differs and no channel overflows (3 * 19 = 57),
    // which exposes swapped rows, columns or channels.
    plm::Surface s(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            s.SetPixel(x, y, 0x010203u * static_cast<uint32_t>(x + 7 * y + 1));
    EXPECT_EQ(plm::ReadBitmapMemory(plm::EncodeBitmap(s)), s);
}

TEST(BitmapWriter, EmptySurfaceGivesAHeaderOnly) {
    const std::vector<uint8_t> b = plm::EncodeBitmap(plm::Surface());
    ASSERT_EQ(b.size(), 54u);
    EXPECT_EQ(Le32(b, 18), 0u);
    EXPECT_EQ(Le32(b, 22), 0u);
}

class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("plm_writer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(BitmapFileTest, WritesTheEncodedBytesOverAnExistingFile) {
    const std::string path = (dir_ / "out.bmp").string();
    // Puts other content in place first, so that the comparison below proves a replacement.
    plm::WriteFileAtomically(path, std::vector<uint8_t>{1, 2, 3});
    plm::Surface s(3, 1);
    s.SetPixel(2, 0, 0xFF8000);
    plm::WriteBitmapFile(path, s);
    EXPECT_EQ(plm::ReadWholeFile(path), plm::EncodeBitmap(s));
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(BitmapFileTest, MissingFolderThrowsFileError) {
    EXPECT_THROW(plm::WriteBitmapFile((dir_ / "no" / "out.bmp").string(), plm::Surface(1, 1)),
                 plm::FileError);
}

}  // namespace
