// JPEG reading: the corpus, the reduced decode against a full one, Exif orientation, CMYK,
// and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CodecTestSupport.h"
#include "picturefiles/ExifOrientation.h"
#include "picturefiles/JpegCodec.h"
#include "picturefiles/JpegColour.h"
#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"

using namespace codectest;

namespace {

plm::Surface ReadPpm(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    // "P6\n<w> <h>\n255\n" then RGB triples.
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) {
        throw std::runtime_error("bad PPM " + path);
    }
    const uint8_t* p = b.data() + used + 1;
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) s.SetPixel(x, y, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    return s;
}

struct CorpusCase {
    const char* file;
    int w, h;
    const char* reference;  // PPM of the same picture, or nullptr
};

const CorpusCase Corpus[] = {
    {"libjpeg-turbo/testorig.jpg", 227, 149, "libjpeg-turbo/testorig.ppm"},
    {"libjpeg-turbo/testimgint.jpg", 227, 149, "libjpeg-turbo/testimgint.ppm"},
    {"libjpeg-turbo/testimgari.jpg", 227, 149, "libjpeg-turbo/testimgari.ppm"},
    {"libjpeg-turbo/testimgp.jpg", 227, 149, nullptr},
    {"libjpeg-turbo/testimggray.jpg", 227, 149, nullptr},
    {"libjpeg-turbo/testimgcrop.jpg", 124, 92, nullptr},
    {"libjpeg-turbo/testimgflt.jpg", 227, 149, nullptr},
    {"libjpeg-turbo/testimgfst.jpg", 227, 149, nullptr},
    {"libjpeg-turbo/testimgfst100.jpg", 227, 149, nullptr},
    {"made/restart_1row.jpg", 227, 149, nullptr},
    {"made/restart_3blocks.jpg", 227, 149, nullptr},
    {"made/progressive_jpegtran.jpg", 227, 149, nullptr},
    {"made/progressive_arith.jpg", 227, 149, nullptr},
    {"made/progressive_restart.jpg", 227, 149, nullptr},
    {"made/sub_444.jpg", 227, 149, nullptr},
    {"made/sub_422.jpg", 227, 149, nullptr},
    {"made/sub_440.jpg", 227, 149, nullptr},
    {"made/sub_411.jpg", 227, 149, nullptr},
    {"made/sub_420.jpg", 227, 149, nullptr},
    {"made/rgb_adobe_transform0.jpg", 227, 149, nullptr},
    {"made/gray_progressive.jpg", 227, 149, nullptr},
    {"made/one_pixel.jpg", 1, 1, nullptr},
    {"made/odd_17x9.jpg", 17, 9, nullptr},
};

class JpegCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(JpegCorpus, DecodesLikeAFullDecode) {
    const CorpusCase& c = GetParam();
    const std::string path = DataPath(std::string("jpeg/") + c.file);
    const plm::Surface got = DecodePicture(path);
    ASSERT_EQ(got.Width(), c.w);
    ASSERT_EQ(got.Height(), c.h);
    EXPECT_TRUE(got == FullDecode(ReadBytes(path)));
    // The reference pixels come from other decoder settings (IDCT, upsampling): close only.
    if (c.reference) {
        EXPECT_LE(MeanChannelDifference(got, ReadPpm(DataPath(std::string("jpeg/") + c.reference))), 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCorpus, testing::ValuesIn(Corpus), [](const auto& info) {
    std::string name = info.param.file;
    name = name.substr(name.find('/') + 1);
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

// A file is read in pieces of 256 KiB: whatever falls across them (a marker skipped whole, the
// scan's data, a file that ends early) reads as the same bytes in memory do.
TEST(JpegDecode, FileReadInPiecesDecodesLikeTheBytes) {
    TempDir dir;
    const std::vector<uint8_t> photo = EncodeTestJpeg(PhotoLike(1800, 1400), {.quality = 98});
    ASSERT_GT(photo.size(), 3u * 256 * 1024);
    // An application marker of 600 KB right after SOI, which the header reader skips.
    std::vector<uint8_t> marked(photo.begin(), photo.begin() + 2);
    for (int i = 0; i < 10; ++i) {
        marked.insert(marked.end(), {0xFF, 0xE9, 0xFF, 0xFF});
        marked.insert(marked.end(), 0xFFFD, static_cast<uint8_t>(i));
    }
    marked.insert(marked.end(), photo.begin() + 2, photo.end());
    const std::vector<uint8_t> cut(photo.begin(), photo.begin() + static_cast<long>(photo.size() * 3 / 4));
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"whole", photo}, {"after a long marker", marked}, {"ending early", cut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File("p.jpg"), c.bytes);
        EXPECT_TRUE(DecodePicture(dir.File("p.jpg")) == DecodePictureMemory(c.bytes));
    }
    // The ending-early file really ends early: grey at the bottom.
    EXPECT_EQ(DecodePictureMemory(cut).Pixel(0, 1199), 0x808080u);
    WriteBytes(dir.File("empty.jpg"), {});
    EXPECT_THROW(DecodeJpegFile(dir.File("empty.jpg")), plm::DecodeError);
}

TEST(JpegDecode, TwelveBitFilesFailCleanly) {
    for (const char* f : {"testorig12.jpg", "monkey12.jpg", "test_optimize_12b.jpg"}) {
        EXPECT_THROW(DecodePicture(DataPath(std::string("jpeg/libjpeg-turbo/") + f)), plm::DecodeError) << f;
    }
}

// Both files hold the same inks: cyan rising to the right, magenta downwards, yellow 200 on
// the left half, black 0 on the top half and 60 below. Adobe's marker means inverted inks, so
// red = C × K / 255 and so on.
TEST(JpegDecode, CmykAndYcckFollowAdobesInversion) {
    const plm::Surface cmyk = DecodePicture(DataPath("jpeg/made/cmyk_adobe.jpg"));
    const plm::Surface ycck = DecodePicture(DataPath("jpeg/made/ycck_adobe.jpg"));
    ASSERT_EQ(cmyk.Width(), 64);
    ASSERT_EQ(cmyk.Height(), 48);
    ASSERT_EQ(ycck.Width(), 64);
    ASSERT_EQ(ycck.Height(), 48);
    EXPECT_LE(MaxChannelDifference(cmyk, ycck), 12);
    EXPECT_EQ(cmyk.Pixel(2, 2), 0u);  // K = 0
    // C 194, M 195, Y 0, K 60: about (46, 46, 0).
    const uint32_t p = cmyk.Pixel(48, 36);
    EXPECT_NEAR(static_cast<int>(p >> 16), 46, 3);
    EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 46, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0, 3);
}

std::vector<uint8_t> App1Orientation(int orientation, bool bigEndian) {
    std::vector<uint8_t> tiff = bigEndian
        ? std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2,
                               0x01, 0x0F, 0, 2, 0, 0, 0, 1, 'X', 0, 0, 0,  // Make, first
                               0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<uint8_t>(orientation), 0, 0,
                               0, 0, 0, 0}
        : std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                               0x0F, 0x01, 2, 0, 1, 0, 0, 0, 'X', 0, 0, 0,
                               0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0,
                               0, 0, 0, 0};
    std::vector<uint8_t> payload(6 + tiff.size());
    const uint8_t signature[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::copy(std::begin(signature), std::end(signature), payload.begin());
    std::copy(tiff.begin(), tiff.end(), payload.begin() + 6);
    return payload;
}

// The JPEG with an APP1 segment holding the payload right after its start marker.
std::vector<uint8_t> WithApp1(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    const size_t len = payload.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ExifOrientation, EveryOrientationInBothByteOrders) {
    const std::vector<uint8_t> base = ReadBytes(DataPath("jpeg/libjpeg-turbo/testorig.jpg"));
    const plm::Surface stored = FullDecode(base);
    for (int o = 1; o <= 8; ++o) {
        for (bool big : {false, true}) {
            const plm::Surface got = DecodePictureMemory(WithApp1(base, App1Orientation(o, big)));
            EXPECT_TRUE(got == Oriented(stored, o)) << "orientation " << o << (big ? " MM" : " II");
        }
    }
    EXPECT_TRUE(DecodePicture(DataPath("jpeg/made/exif_orient6.jpg")) == Oriented(stored, 6));
}

// The turn comes first, so the size rule sees the upright size.
TEST(ExifOrientation, AppliedBeforeTheSizeRule) {
    const std::vector<uint8_t> base = EncodeTestJpeg(PhotoLike(1600, 1000));
    const plm::Surface stored = FullDecode(base);
    for (int o : {3, 5, 6, 7, 8}) {
        const plm::Surface got = DecodePictureMemory(WithApp1(base, App1Orientation(o, false)));
        const plm::Surface upright = Oriented(stored, o);
        const PictureSize size = DisplaySize(upright.Width(), upright.Height());
        EXPECT_TRUE(got == NearestReference(upright, size)) << "orientation " << o;
    }
}

TEST(ExifOrientation, DamagedSegmentsCountAsUpright) {
    const std::vector<uint8_t> good = App1Orientation(6, true);
    EXPECT_EQ(ExifOrientation(good), 6);
    EXPECT_EQ(ExifOrientation(App1Orientation(8, false)), 8);
    std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/'};
    EXPECT_EQ(ExifOrientation(xmp), 0);
    for (size_t cut = 6; cut < good.size() - 4; ++cut) {  // every truncation before the value
        const int o = ExifOrientation(std::span(good).first(cut));
        EXPECT_TRUE(o == 1 || (cut >= 38 && o == 6)) << cut;
    }
    auto patched = [&](size_t at, uint8_t v) { std::vector<uint8_t> b = good; b[at] = v; return ExifOrientation(b); };
    EXPECT_EQ(patched(6, 'X'), 1);       // byte order
    EXPECT_EQ(patched(9, 43), 1);        // TIFF magic
    EXPECT_EQ(patched(13, 0xF0), 1);     // IFD offset past the end
    EXPECT_EQ(patched(15, 1), 1);        // the orientation entry not counted
    EXPECT_EQ(patched(15, 3), 6);        // an entry count past the end, the tag found first
    EXPECT_EQ(patched(31, 4), 1);        // LONG, not SHORT
    EXPECT_EQ(patched(37, 9), 1);        // no such orientation
    EXPECT_EQ(patched(37, 0), 1);
}

struct ReducedCase {
    const char* name;
    int w, h;
    JpegOptions options;
    bool flat;
};

// Sizes that make the decoder skip rows inside iMCU rows (about 1 in 5) and whole iMCU rows
// (1 in 20), for each layout the skip handles differently.
const ReducedCase ReducedCases[] = {
    {"s420", 400, 6000, {}, false},
    {"s420_tall", 96, 24000, {}, false},
    {"s444", 400, 6000, {.hSamp = 1, .vSamp = 1}, false},
    {"s422", 400, 6000, {.hSamp = 2, .vSamp = 1}, false},
    {"s440", 400, 6000, {.hSamp = 1, .vSamp = 2}, false},
    {"s411", 400, 6000, {.hSamp = 4, .vSamp = 1}, false},
    {"grey", 6000, 400, {.grey = true}, false},
    {"grey_tall", 400, 6000, {.grey = true}, false},
    {"progressive", 400, 6000, {.progressive = true}, false},
    {"progressive_tall", 96, 24000, {.progressive = true}, false},
    {"arithmetic", 400, 6000, {.arithmetic = true}, false},
    {"restarts", 400, 6000, {.restartRows = 1}, false},
    {"s420_three_wide", 3, 3001, {}, false},
    // Wide and odd: columns of both parities taken, up to the right edge, and results whose
    // width is odd (2991 × 1200) or even (1200 × 320).
    {"s420_odd", 3001, 801, {}, false},
    {"s420_odd_result", 2999, 1203, {}, false},
    {"s422_odd", 3001, 801, {.hSamp = 2, .vSamp = 1}, false},
    {"s440_odd", 2999, 1203, {.hSamp = 1, .vSamp = 2}, false},
    {"s444_odd", 3001, 801, {.hSamp = 1, .vSamp = 1}, false},
    {"grey_odd", 2999, 1203, {.grey = true}, false},
    // Flat and narrow: a whole iMCU row fits in a few bits, so the end of the data is seen
    // many rows before the last one.
    {"flat_narrow_grey", 8, 20000, {.grey = true}, true},
    {"flat_narrow", 16, 20000, {}, true},
};

class ReducedDecode : public testing::TestWithParam<ReducedCase> {};

TEST_P(ReducedDecode, MatchesTheFullDecodeReduced) {
    const ReducedCase& c = GetParam();
    plm::Surface picture = PhotoLike(c.w, c.h);
    if (c.flat) picture.Fill(0x336699);
    const std::vector<uint8_t> jpeg = EncodeTestJpeg(picture, c.options);
    const plm::Surface got = DecodePictureMemory(jpeg);
    EXPECT_TRUE(got == NearestReference(FullDecode(jpeg), DisplaySize(c.w, c.h)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReducedDecode, testing::ValuesIn(ReducedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The decodes above run the vector version where the processor has it; the plain one must
// give the same pixels for any samples, sums, columns and rounding, at every length.
TEST(RawPlanes, PlainAndVectorTakingAgree) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(7);
    std::vector<JSAMPLE> luma(1000 + 4);
    std::vector<uint16_t> sums(2 * 500 + 2);
    for (auto& v : luma) v = static_cast<JSAMPLE>(random());
    for (auto& v : sums) v = static_cast<uint16_t>(random() % 1021);  // up to 4 × 255
    for (int n : {0, 1, 7, 8, 9, 31, 250}) {
        std::vector<int32_t> cols(n), nearX(n), farX(n), bias(n);
        for (int j = 0; j < n; ++j) {
            cols[j] = static_cast<int32_t>(random() % 1000);
            nearX[j] = static_cast<int32_t>(random() % 500);
            farX[j] = static_cast<int32_t>(random() % 500);
            bias[j] = static_cast<int32_t>(random() % 9);
        }
        for (int32_t rowBias : {0, 4, 8}) {
            const jpeg::RawPlanes::Taking t{cols.data(), nearX.data(), farX.data(), bias.data(),
                                            rowBias, n};
            std::vector<uint32_t> plain(n), vector(n);
            jpeg::RawPlanes::TakeYcc(t, luma.data(), sums.data(), sums.data() + 500, plain.data());
            jpeg::TakeYccAvx2(t, luma.data(), sums.data(), sums.data() + 500, vector.data());
            EXPECT_EQ(plain, vector) << n << " pixels, row bias " << rowBias;
        }
    }
}

// Damaged files made from good ones: each must give a picture or a DecodeError, no crash.
class DamagedJpeg : public testing::Test {
protected:
    static constexpr uint32_t Grey = 0x808080;
    void SetUp() override {
        good_ = EncodeTestJpeg(PhotoLike(600, 2600));
        complete_ = DecodePictureMemory(good_);
    }
    std::vector<uint8_t> Cut(size_t n) const { return {good_.begin(), good_.begin() + static_cast<long>(n)}; }
    // Offset just past the first SOS segment (where entropy-coded data starts).
    static size_t ScanStart(const std::vector<uint8_t>& b) {
        for (size_t i = 2; i + 3 < b.size();) {
            const size_t len = size_t{b[i + 2]} << 8 | b[i + 3];
            if (b[i + 1] == 0xDA) return i + 2 + len;
            i += 2 + len;
        }
        return b.size();
    }
    std::vector<uint8_t> good_;
    plm::Surface complete_;
};

TEST_F(DamagedJpeg, TruncatedGivesTheDecodedPartRestGrey) {
    ASSERT_EQ(complete_.Width(), 276);
    ASSERT_EQ(complete_.Height(), 1200);
    for (double part : {0.1, 0.5, 0.9}) {
        const plm::Surface got = DecodePictureMemory(Cut(static_cast<size_t>(good_.size() * part)));
        ASSERT_EQ(got.Width(), 276) << part;
        ASSERT_EQ(got.Height(), 1200) << part;
        EXPECT_TRUE(std::equal(got.Row(0), got.Row(0) + 276, complete_.Row(0))) << part;
        EXPECT_TRUE(std::all_of(got.Row(1199), got.Row(1199) + 276, [](uint32_t p) { return p == Grey; })) << part;
    }
    // Only the end marker missing: everything is there.
    EXPECT_TRUE(DecodePictureMemory(Cut(good_.size() - 2)) == complete_);
}

// A header whose scan has no data at all is no picture; a few bytes of data already are one.
// Bytes overwritten in the middle of the scan: whatever libjpeg makes of the rest, the
// reduced picture is that decode reduced, up to the point where the data has visibly ended;
// after it, grey. Where libjpeg gives up on the file, opening it gives a picture or fails
// cleanly.
TEST_F(DamagedJpeg, ScrambledDataDecodesLikeLibjpeg) {
    const size_t start = ScanStart(good_);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::vector<uint8_t> b = good_;
        const size_t at = start + (b.size() - start) * (1 + seed % 6) / 8;
        for (size_t i = at; i < at + 48; ++i) b[i] = static_cast<uint8_t>(rng());
        plm::Surface full;
        try {
            full = FullDecode(b);
        } catch (const std::runtime_error&) {
            // Mostly a bad marker after the data, which libjpeg reads only at the end.
            try {
                EXPECT_EQ(DecodePictureMemory(b).Height(), 1200) << "seed " << seed;
            } catch (const plm::DecodeError&) {
            }
            continue;
        }
        const plm::Surface got = DecodePictureMemory(b);
        const plm::Surface want = NearestReference(full, DisplaySize(600, 2600));
        ASSERT_EQ(got.Width(), want.Width());
        for (int y = 0; y < got.Height(); ++y) {
            const bool same = std::equal(got.Row(y), got.Row(y) + got.Width(), want.Row(y));
            const bool grey = std::all_of(got.Row(y), got.Row(y) + got.Width(),
                                          [](uint32_t p) { return p == Grey; });
            ASSERT_TRUE(same || grey) << "seed " << seed << " row " << y;
            if (!same) {  // from here on grey
                for (int z = y; z < got.Height(); ++z) {
                    ASSERT_TRUE(std::all_of(got.Row(z), got.Row(z) + got.Width(),
                                            [](uint32_t p) { return p == Grey; }))
                        << "seed " << seed << " row " << z;
                }
                break;
            }
        }
    }
}

TEST_F(DamagedJpeg, HeaderOnlyDoesNotOpen) {
    const size_t start = ScanStart(good_);
    std::vector<uint8_t> withEnd = Cut(start);
    withEnd.insert(withEnd.end(), {0xFF, 0xD9});
    for (const std::vector<uint8_t>& b : {Cut(start), withEnd, Cut(start - 14), Cut(2)}) {
        EXPECT_THROW(DecodePictureMemory(b), plm::DecodeError) << b.size();
    }
    const plm::Surface some = DecodePictureMemory(Cut(start + 64));
    EXPECT_EQ(some.Width(), 276);
    EXPECT_EQ(some.Height(), 1200);
}

TEST_F(DamagedJpeg, StartMarkerThenRandomBytes) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::vector<uint8_t> b = {0xFF, 0xD8};
        for (int i = 0; i < 4096; ++i) b.push_back(static_cast<uint8_t>(rng()));
        EXPECT_THROW(DecodePictureMemory(b), plm::DecodeError) << seed;
    }
}

TEST_F(DamagedJpeg, TruncatedProgressive) {
    const std::vector<uint8_t> p = EncodeTestJpeg(PhotoLike(600, 2600), {.progressive = true});
    for (double part : {0.05, 0.3, 0.7}) {
        const plm::Surface got = DecodePictureMemory({p.begin(), p.begin() + static_cast<long>(p.size() * part)});
        EXPECT_EQ(got.Width(), 276);
        EXPECT_EQ(got.Height(), 1200);
    }
}

// The frame header claims width × height over the data of the picture.
std::vector<uint8_t> WithFrame(std::vector<uint8_t> b, int width, int height) {
    for (size_t i = 2; i + 8 < b.size();) {
        const uint8_t m = b[i + 1];
        if (m == 0xC0 || m == 0xC2 || m == 0xC9) {
            b[i + 5] = static_cast<uint8_t>(height >> 8), b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8), b[i + 8] = static_cast<uint8_t>(width);
            return b;
        }
        i += 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
    }
    throw std::runtime_error("no frame header");
}
std::vector<uint8_t> WithAbsurdFrame(std::vector<uint8_t> b) { return WithFrame(std::move(b), 65500, 65500); }

TEST_F(DamagedJpeg, AbsurdFrameSize) {
    // Sequential: the data runs out at once, the rest is grey.
    const plm::Surface s = DecodePictureMemory(WithAbsurdFrame(ReadBytes(DataPath("jpeg/libjpeg-turbo/testorig.jpg"))));
    EXPECT_EQ(s.Width(), 1200);
    EXPECT_EQ(s.Height(), 1200);
    EXPECT_EQ(s.Pixel(1199, 1199), Grey);
    // Progressive: the whole-picture coefficient buffer is refused.
    EXPECT_THROW(DecodePictureMemory(WithAbsurdFrame(ReadBytes(DataPath("jpeg/libjpeg-turbo/testimgp.jpg")))),
                 plm::DecodeError);
    // Arithmetic coding decodes even missing data block by block: refused as too much work.
    EXPECT_THROW(DecodePictureMemory(WithAbsurdFrame(ReadBytes(DataPath("jpeg/libjpeg-turbo/testimgari.jpg")))),
                 plm::DecodeError);
}

// 20000 × 20000 in 4:2:0 is 1.2 GB of coefficients, over libjpeg's working memory limit of
// 512 MB, yet few enough blocks for the work limit and within any budget given: the limit alone
// refuses it, as too large (the user reads that, not that the file is unreadable), before a
// page of that is touched.
TEST_F(DamagedJpeg, ProgressiveOverTheCoefficientLimit) {
    const std::vector<uint8_t> p = EncodeTestJpeg(PhotoLike(64, 64), {.progressive = true});
    EXPECT_THROW(DecodePictureMemory(WithFrame(p, 20000, 20000)), plm::PictureTooLargeError);
    // Just under it: 14000 × 12000 is 504 MB. The data runs out and the rest is grey.
    const plm::Surface s = DecodePictureMemory(WithFrame(p, 14000, 12000));
    EXPECT_EQ(s.Width(), 1400);
    EXPECT_EQ(s.Pixel(1399, 1199), Grey);
}

TEST_F(DamagedJpeg, ThousandScans) {
    const std::vector<uint8_t> p = ReadBytes(DataPath("jpeg/libjpeg-turbo/testimgp.jpg"));
    const size_t data = ScanStart(p);
    size_t header = data - 1;  // back to the SOS marker
    while (!(p[header] == 0xFF && p[header + 1] == 0xDA)) --header;
    size_t end = data;  // the first scan's data ends at the next marker
    while (!(p[end] == 0xFF && p[end + 1] != 0 && (p[end + 1] < 0xD0 || p[end + 1] > 0xD7))) ++end;
    std::vector<uint8_t> b(p.begin(), p.begin() + static_cast<long>(end));
    for (int i = 1; i < 1000; ++i) b.insert(b.end(), p.begin() + static_cast<long>(header), p.begin() + static_cast<long>(end));
    b.insert(b.end(), {0xFF, 0xD9});
    EXPECT_THROW(DecodePictureMemory(b), plm::DecodeError);
}

}  // namespace
