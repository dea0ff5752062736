// WebP reading and writing against libwebp's own tools: files made by cwebp, img2webp and
// webpmux (lossy, lossless, alpha, animated, odd and oversize), decoded by dwebp as the
// reference; damaged files; the memory budget; lossless saving checked by dwebp.
#include <gtest/gtest.h>

#include <string>

#include "CodecTestSupport.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/WebpCodec.h"
#include "platform/Errors.h"
#include "tests/support/WebpTools.h"

using namespace codectest;
using namespace webptools;

namespace {

// The photo-like picture, with an alpha that runs through every value when `alpha` is set.
Rgba Source(int w, int h, bool alpha) { return WithAlpha(PhotoLike(w, h, 7), alpha); }

struct StillCase {
    const char* name;
    int w, h;
    bool alpha;
    const char* cwebp;  // cwebp's options
    PictureSize shown;
    bool exact;  // lossless: the source itself is the reference, not only dwebp's decode
};

const StillCase StillCases[] = {
    {"lossless", 37, 23, false, "-lossless -z 0", {37, 23}, true},
    {"lossless_alpha", 41, 29, true, "-lossless -z 0", {41, 29}, true},
    {"lossy", 65, 47, false, "-q 80", {65, 47}, false},
    {"lossy_alpha", 33, 51, true, "-q 80 -alpha_q 100", {33, 51}, false},
    {"lossy_alpha_lossy_plane",
     30,
     20,
     true,
     "-q 60 -alpha_q 50 -alpha_filter best",
     {30, 20},
     false},
    {"lossless_wide", 2500, 1300, false, "-lossless -z 0", {2307, 1200}, true},
    {"lossy_tall", 1300, 2500, false, "-q 70 -m 0", {624, 1200}, false},
    {"lossy_alpha_wide", 2400, 300, true, "-q 70 -m 0", {1200, 150}, false},
    {"lossless_strip", 7, 3001, true, "-lossless -z 0", {2, 1200}, true},
};

void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class WebpStill : public testing::TestWithParam<StillCase> {};

TEST_P(WebpStill, OpensAsDwebpDecodesItReducedByNearestNeighbourOverWhite) {
    const StillCase& c = GetParam();
    TempDir dir;
    const Rgba source = Source(c.w, c.h, c.alpha);
    WritePam(dir.File("in.pam"), source);
    Tool(std::string(CWEBP) + " " + c.cwebp + " " + dir.File("in.pam") + " -o " +
         dir.File("p.webp"));
    const Rgba reference = Dwebp(dir.File("p.webp"));
    ASSERT_EQ(reference.width, c.w);
    if (c.exact) {
        EXPECT_TRUE(OverWhite(reference) == OverWhite(source)) << "cwebp was not lossless";
    }
    const plm::Surface expected = NearestReference(OverWhite(reference), c.shown);

    PictureSize inFile;
    const plm::Surface got = DecodePicture(dir.File("p.webp"), PictureMemoryBudget(), &inFile);
    EXPECT_EQ(inFile, (PictureSize{c.w, c.h}));
    ASSERT_EQ((PictureSize{got.Width(), got.Height()}), c.shown);
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(DecodePictureMemory(ReadBytes(dir.File("p.webp"))) == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, WebpStill, testing::ValuesIn(StillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An animation opens as its first frame on the canvas; where the frame does not reach, the
// canvas is transparent, so white.
TEST(WebpAnimation, OpensItsFirstFrameOnTheCanvas) {
    TempDir dir;
    const Rgba first = Source(20, 12, true);
    const Rgba second = Source(40, 30, false);
    WritePam(dir.File("1.pam"), first);
    WritePam(dir.File("2.pam"), second);
    Tool(std::string(CWEBP) + " -lossless -exact " + dir.File("1.pam") + " -o " +
         dir.File("1.webp"));
    Tool(std::string(CWEBP) + " -lossless " + dir.File("2.pam") + " -o " + dir.File("2.webp"));
    // Frame 1 at (10, 6) for 120 ms without blending, frame 2 over the whole canvas.
    Tool(std::string(WEBPMUX) + " -frame " + dir.File("1.webp") + " +120+10+6+0-b -frame " +
         dir.File("2.webp") + " +120+0+0 -loop 0 -o " + dir.File("anim.webp"));

    plm::Surface expected(40, 30);
    expected.Fill(0xFFFFFF);
    const plm::Surface frame = OverWhite(first);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) expected.SetPixel(10 + x, 6 + y, frame.Pixel(x, y));
    PictureSize inFile;
    EXPECT_TRUE(DecodePicture(dir.File("anim.webp"), PictureMemoryBudget(), &inFile) == expected);
    EXPECT_EQ(inFile, (PictureSize{40, 30}));

    // img2webp's animation of a large canvas: the first frame reduced like a still.
    const Rgba big = Source(1500, 900, false);
    WritePam(dir.File("big.pam"), big);
    WritePam(dir.File("big2.pam"), Source(1500, 900, true));
    Tool(std::string(IMG2WEBP) + " -lossless " + dir.File("big.pam") + " " + dir.File("big2.pam") +
         " -o " + dir.File("big.webp"));
    EXPECT_TRUE(DecodePicture(dir.File("big.webp")) ==
                NearestReference(OverWhite(big), {1200, 720}));

    // A lossy animation with alpha: its first frame as webpmux takes it out and dwebp decodes it.
    Tool(std::string(IMG2WEBP) + " -lossy -q 70 " + dir.File("big2.pam") + " " +
         dir.File("big.pam") + " -o " + dir.File("lossy.webp"));
    Tool(std::string(WEBPMUX) + " -get frame 1 " + dir.File("lossy.webp") + " -o " +
         dir.File("frame1.webp"));
    const Rgba lossyFirst = Dwebp(dir.File("frame1.webp"));
    ASSERT_EQ(lossyFirst.width, 1500);
    EXPECT_TRUE(DecodePicture(dir.File("lossy.webp")) ==
                NearestReference(OverWhite(lossyFirst), {1200, 720}));
}

std::vector<uint8_t> ToolMade(TempDir& dir, const char* options, int w, int h, bool alpha) {
    WritePam(dir.File("d.pam"), Source(w, h, alpha));
    Tool(std::string(CWEBP) + " " + options + " " + dir.File("d.pam") + " -o " +
         dir.File("d.webp"));
    return ReadBytes(dir.File("d.webp"));
}

void ExpectRefused(const std::vector<uint8_t>& bytes, TempDir& dir, const std::string& what) {
    SCOPED_TRACE(what);
    WriteBytes(dir.File("bad.webp"), bytes);
    // Not as too large: the program then says it cannot read the file.
    const auto notTooLarge = [](const auto& decode) {
        try {
            decode();
            ADD_FAILURE() << "decoded";
        } catch (const plm::PictureTooLargeError& e) {
            ADD_FAILURE() << e.what();
        } catch (const plm::DecodeError&) {
        }
    };
    notTooLarge([&] { DecodePicture(dir.File("bad.webp")); });
    notTooLarge([&] { DecodePictureMemory(bytes); });
}

TEST(WebpDamage, TruncatedOrDamagedFilesFailAsUnreadable) {
    TempDir dir;
    for (const char* options : {"-lossless", "-q 80 -alpha_q 100", "-q 80"}) {
        const std::vector<uint8_t> whole = ToolMade(dir, options, 90, 70, true);
        for (const std::size_t keep :
             {std::size_t{12}, std::size_t{30}, whole.size() / 2, whole.size() - 1}) {
            ExpectRefused({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)}, dir,
                          std::string(options) + " cut to " + std::to_string(keep));
        }
        std::vector<uint8_t> noSize = whole;
        noSize[4] = noSize[5] = noSize[6] = noSize[7] = 0;  // RIFF length 0
        ExpectRefused(noSize, dir, std::string(options) + " RIFF length 0");
    }
    // The lossless signature byte, and the lossy start code, changed.
    std::vector<uint8_t> lossless = ToolMade(dir, "-lossless", 16, 16, false);
    ASSERT_EQ(lossless[20], 0x2F);
    lossless[20] = 0x2E;
    ExpectRefused(lossless, dir, "lossless signature");
    std::vector<uint8_t> lossy = ToolMade(dir, "-q 80", 16, 16, false);
    ASSERT_EQ(lossy[23], 0x9D);
    lossy[23] = 0x9C;
    ExpectRefused(lossy, dir, "lossy start code");
    // An animation cut in its second frame.
    WritePam(dir.File("a.pam"), Source(30, 20, false));
    WritePam(dir.File("b.pam"), Source(30, 20, true));
    Tool(std::string(IMG2WEBP) + " -lossless " + dir.File("a.pam") + " " + dir.File("b.pam") +
         " -o " + dir.File("anim.webp"));
    const std::vector<uint8_t> anim = ReadBytes(dir.File("anim.webp"));
    ExpectRefused({anim.begin(), anim.end() - 10}, dir, "animation cut");
}

TEST(WebpMemory, RefusedBeforeDecodingWhenWhatItHoldsPassesTheBudget) {
    TempDir dir;
    // A lossless picture is decoded whole by libwebp: 3000 × 2000 × 4 = 24 MB beside the
    // reduced 1800 × 1200 (6 copies of 4 bytes: 51.8 MB).
    const std::vector<uint8_t> bytes = ToolMade(dir, "-lossless -z 0", 3000, 2000, false);
    EXPECT_THROW(DecodeWebpMemory(bytes, 60'000'000), plm::PictureTooLargeError);
    EXPECT_THROW(DecodeWebpMemory(bytes, 75'000'000), plm::PictureTooLargeError);
    EXPECT_EQ(DecodeWebpMemory(bytes, 100'000'000).Width(), 1800);
}

TEST(WebpWrite, LosslessAndOpaqueAsDwebpDecodesIt) {
    TempDir dir;
    for (const PictureSize size : {PictureSize{37, 23}, PictureSize{1, 1}, PictureSize{640, 480}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const plm::Surface picture = PhotoLike(size.width, size.height, 3);
        WritePicture(dir.File("s.WebP"), picture);
        const Rgba back = Dwebp(dir.File("s.WebP"));
        ASSERT_EQ(back.width, size.width);
        ASSERT_EQ(back.height, size.height);
        bool opaque = true;
        for (std::size_t i = 3; i < back.bytes.size(); i += 4)
            opaque = opaque && back.bytes[i] == 255;
        EXPECT_TRUE(opaque);
        EXPECT_TRUE(OverWhite(back) == picture);
        EXPECT_TRUE(DecodePicture(dir.File("s.WebP")) == picture);
    }
}

TEST(WebpWrite, PictureTooWideForWebpIsRefusedInJapanese) {
    TempDir dir;
    plm::Surface wide(16384, 2);
    wide.Fill(0x00336699);
    try {
        WritePicture(dir.File("wide.webp"), wide);
        ADD_FAILURE() << "no error";
    } catch (const plm::FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "「" + dir.File("wide.webp") +
                      "」を保存できませんでした。\nWebP で保存できるのは幅と高さが 16383 "
                      "画素までの画像です。");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("wide.webp")));
}

}  // namespace
