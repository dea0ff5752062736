// Row access: any order gives the same rows, a file is read only where rows are asked for, and
// a file that shrinks under an open reader gives black rather than garbage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "picturefiles/Bitmap.h"
#include "tests/picturefiles/BmpTestSupport.h"
#include "tests/support/TempDir.h"

using namespace bmptest;
namespace fs = std::filesystem;

namespace {

class BmpFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return path;
    }

    testsupport::TempDir dir_{"porumera-bmp"};
};

// Bytes this process has read through read() and pread() so far.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST(BmpRows, AnyOrderGivesTheSameRows) {
    for (const char* name : {"g/pal8.bmp", "g/pal8topdown.bmp", "g/rgb24.bmp", "g/pal4rle.bmp"}) {
        SCOPED_TRACE(name);
        const plm::Surface whole = plm::ReadBitmapFile(CorpusPath(name));
        plm::BmpReader reader = plm::BmpReader::OpenFile(CorpusPath(name));
        std::vector<uint32_t> row(static_cast<std::size_t>(reader.Width()));
        const int h = reader.Height();
        for (int k = 0; k < h; ++k) {
            const int y = (k * 37 + 11) % h;  // 37 and 64 are coprime: every row once
            reader.ReadRow(y, row.data());
            ASSERT_TRUE(std::equal(row.begin(), row.end(), whole.Row(y))) << "row " << y;
        }
    }
}

TEST(BmpRows, RowOutsideThePictureThrows) {
    plm::BmpReader reader = plm::BmpReader::FromMemory(CorpusBytes("g/pal1.bmp"));
    std::vector<uint32_t> row(static_cast<std::size_t>(reader.Width()));
    EXPECT_THROW(reader.ReadRow(-1, row.data()), std::out_of_range);
    EXPECT_THROW(reader.ReadRow(reader.Height(), row.data()), std::out_of_range);
}

// A 6000 × 4000 24-bit file reduced to 1200 rows: only those rows are read, not the 72 MB.
TEST_F(BmpFiles, OpenFileReadsOnlyTheRowsAskedFor) {
    constexpr int kW = 6000, kH = 4000;
    constexpr uint64_t kStride = 18000;
    auto header = MakeBmp({.width = kW, .height = kH, .bpp = 24});
    const std::string path = Write("big.bmp", header);
    {
        // Sparse: the pixels are holes (black) except the top row, stored last, in grey.
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(header.size() + kStride * kH)), 0);
        const std::vector<uint8_t> grey(kStride, 0x80);
        ASSERT_EQ(::pwrite(fd, grey.data(), grey.size(),
                           static_cast<off_t>(header.size() + kStride * (kH - 1))),
                  static_cast<ssize_t>(kStride));
        ::close(fd);
    }
    const uint64_t before = BytesRead();
    plm::BmpReader reader = plm::BmpReader::OpenFile(path);
    ASSERT_EQ(reader.Width(), kW);
    ASSERT_EQ(reader.Height(), kH);
    std::vector<uint32_t> row(kW);
    for (int i = 0; i < 1200; ++i) {
        const int y = static_cast<int>(int64_t{i} * kH / 1200);
        reader.ReadRow(y, row.data());
        ASSERT_EQ(row[kW / 2], y == 0 ? 0x808080u : 0u) << "row " << y;
    }
    EXPECT_LE(BytesRead() - before, 1200 * kStride + 65536);
}

TEST_F(BmpFiles, RowsTheShrunkenFileNoLongerHoldsAreBlack) {
    const auto bytes = CorpusBytes("g/pal8.bmp");  // 127 × 64, rows of 128 bytes, bottom up
    const std::size_t offset = Get32(bytes, kPixelOffset);
    const plm::Surface whole = plm::ReadBitmapMemory(bytes);
    const std::string path = Write("pal8.bmp", bytes);
    plm::BmpReader reader = plm::BmpReader::OpenFile(path);
    // Keep stored rows 0..9 and the first 5 pixels of stored row 10 (picture row 53).
    fs::resize_file(path, offset + 10 * 128 + 5);
    std::vector<uint32_t> row(127);
    reader.ReadRow(63, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.Row(63)));
    reader.ReadRow(53, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + 5, whole.Row(53)));
    EXPECT_TRUE(std::all_of(row.begin() + 5, row.end(), [](uint32_t p) { return p == 0; }));
    reader.ReadRow(0, row.data());
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint32_t p) { return p == 0; }));
}

TEST_F(BmpFiles, MissingFileOrFolderIsAFileError) {
    EXPECT_THROW(plm::ReadBitmapFile(dir_.File("none.bmp")), plm::FileError);
    EXPECT_THROW(plm::ReadBitmapFile(dir_.Path().string()), plm::FileError);
}

TEST_F(BmpFiles, ExtensionDoesNotMatter) {
    const auto bytes = CorpusBytes("g/pal4rle.bmp");
    EXPECT_EQ(plm::ReadBitmapFile(Write("a1.dat", bytes)), plm::ReadBitmapMemory(bytes));
}

}  // namespace
