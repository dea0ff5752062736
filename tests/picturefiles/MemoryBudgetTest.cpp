// What opening a picture may cost in memory: the budget check before decoding, and the peak
// of decoding a run-length encoded bitmap that claims far more pixels than it shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CodecTestSupport.h"
#include "picturefiles/Bitmap.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"

using namespace codectest;

namespace {

// A 300 × 200 picture: 240 000 bytes a copy.
std::vector<uint8_t> Bitmap300x200() { return plm::EncodeBitmap(PhotoLike(300, 200)); }
std::vector<uint8_t> Jpeg300x200() { return EncodeTestJpeg(PhotoLike(300, 200)); }

TEST(MemoryBudget, PictureOverTheBudgetIsRefusedAsSuch) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"bitmap", Bitmap300x200()},
                          {"JPEG", Jpeg300x200()},
                          {"PNG", EncodePng(PhotoLike(300, 200))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Five copies alone are 1.2 MB.
        EXPECT_THROW(DecodePictureMemory(c.bytes, 1'000'000), plm::PictureTooLargeError);
        EXPECT_THROW(DecodePictureMemory(c.bytes, 0), plm::PictureTooLargeError);
        const plm::Surface s = DecodePictureMemory(c.bytes, 2'000'000);
        EXPECT_EQ(s.Width(), 300);
        EXPECT_EQ(s.Height(), 200);
    }
}

// A progressive file keeps every coefficient while it decodes (2 bytes a sample: 12.96 MB for
// a 2400 × 1800 4:2:0 picture); its reduced 1600 × 1200 copies take 38.4 MB for five, 46.08 MB
// for six. A budget between the two needs refuses only the progressive one.
TEST(MemoryBudget, ProgressiveJpegCountsItsCoefficients) {
    const plm::Surface photo = PhotoLike(2400, 1800);
    const auto baseline = EncodeTestJpeg(photo);
    const auto progressive = EncodeTestJpeg(photo, {.progressive = true});
    constexpr uint64_t kBudget = 52'000'000;
    EXPECT_EQ(DecodePictureMemory(baseline, kBudget).Width(), 1600);
    EXPECT_THROW(DecodePictureMemory(progressive, kBudget), plm::PictureTooLargeError);
    EXPECT_EQ(DecodePictureMemory(progressive, 70'000'000).Width(), 1600);
}

TEST(MemoryBudget, MachineBudgetIsSomethingAndNotEverything) {
    const uint64_t budget = PictureMemoryBudget();
    EXPECT_GT(budget, 0u);
    uint64_t totalKib = 0;
    std::ifstream in("/proc/meminfo");
    std::string key;
    while (in >> key >> totalKib && key != "MemTotal:") in.ignore(256, '\n');
    if (key == "MemTotal:") {
        EXPECT_LE(budget, totalKib * 1024 / 2);
    }
}

// Resident memory of this process, current and peak, in bytes; the peak can be reset.
struct Resident {
    static bool ResetPeak() {
        std::ofstream f("/proc/self/clear_refs");
        f << "5";
        f.flush();
        return f.good();
    }
    static uint64_t Field(const char* name) {
        std::ifstream in("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        while (in >> key) {
            if (key == name) {
                in >> kib;
                return kib * 1024;
            }
            in.ignore(4096, '\n');
        }
        return 0;
    }
};

// An RLE8 bitmap 30000 wide whose stored row r is one colour, 1 + r % 3 in a three-colour
// palette, in runs of 255: 4 MB of file for 17 600 rows, 528 million pixels. The reduced
// picture is 2045 × 1200 (9.8 MB); reading it must not hold the whole picture on the way.
TEST(MemoryBudget, RunLengthBitmapPeaksNearItsOutput) {
    constexpr int kW = 30000, kH = 17600;
    std::vector<uint8_t> stream;
    for (int r = 0; r < kH; ++r) {
        for (int left = kW; left > 0; left -= 255) {
            stream.push_back(static_cast<uint8_t>(std::min(left, 255)));
            stream.push_back(static_cast<uint8_t>(1 + r % 3));
        }
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    std::vector<uint8_t> file = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    const uint32_t offset = 14 + 40 + 4 * 4;
    put32(offset + static_cast<uint32_t>(stream.size()));
    put32(0);
    put32(offset);
    put32(40);
    put32(kW);
    put32(kH);
    put16(1);
    put16(8);
    put32(1);  // RLE8
    put32(static_cast<uint32_t>(stream.size()));
    put32(0);
    put32(0);
    put32(4);
    put32(0);
    for (uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) put32(c);
    file.insert(file.end(), stream.begin(), stream.end());
    TempDir dir;
    const std::string path = dir.File("claims.bmp");
    WriteBytes(path, file);
    file = {};
    stream = {};

    if (!Resident::ResetPeak()) GTEST_SKIP() << "the peak of resident memory cannot be reset";
    const uint64_t before = Resident::Field("VmRSS:");
    const plm::Surface s = DecodePicture(path, uint64_t{1} << 30);
    const uint64_t peak = Resident::Field("VmHWM:");
    ASSERT_EQ(s.Width(), 2045);
    ASSERT_EQ(s.Height(), 1200);
    const uint64_t output = uint64_t{2045} * 1200 * 4;
    EXPECT_LE(peak - before, output + (uint64_t{16} << 20));
    // Picture row y takes stored row kH - 1 - y · kH div 1200.
    const uint32_t colours[] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    for (int y : {0, 1, 599, 1199}) {
        const int stored = kH - 1 - static_cast<int>(int64_t{y} * kH / 1200);
        EXPECT_EQ(s.Pixel(0, y), colours[stored % 3]) << "row " << y;
        EXPECT_EQ(s.Pixel(2044, y), colours[stored % 3]) << "row " << y;
    }
}

}  // namespace
