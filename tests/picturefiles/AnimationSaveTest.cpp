// The three animation encoders, each file decoded frame by frame by an independent decoder
// (PIL, libwebp's webpmux): exact for WebP (lossless) and APNG, within the palette's error and
// without flicker for GIF; 8 frames of 120 ms, looping for ever.
#include <gtest/gtest.h>

#include <filesystem>

#include "picturefiles/AnimationSave.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"
#include "tests/support/AnimationDecode.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DecodedAnimation;

constexpr int kW = 61, kH = 47;
// Right and bottom are exclusive: the square is 25 by 20 pixels and lies wholly inside the
// picture.
constexpr plm::Rect kMoving{20, 10, 45, 30};

// A smooth picture with a square whose colours change with the frame.
void DrawTestFrame(int f, plm::Surface& out, bool moves = true) {
    out = plm::Surface(kW, kH);
    // The factors keep each channel within its byte: at most 60 * 4 = 240 red, 46 * 5 = 230 green
    // and (60 + 46) * 2 = 212 blue, so nothing spills into a neighbour.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            out.SetPixel(x, y, uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x + y) * 2));
    if (!moves) return;
    // Every third diagonal is painted, one step further along in each frame. The pattern repeats
    // after three frames, but the blue part, up to 7 * 30 = 210, still tells frame 0 from frame 3.
    for (int y = kMoving.top; y < kMoving.bottom; ++y)
        for (int x = kMoving.left; x < kMoving.right; ++x)
            if ((x + y + f) % 3 == 0) out.SetPixel(x, y, 0xFF2000u + uint32_t(f * 30));
}

// The empty rectangle declares that nothing moves. The drawing function captures the flag by
// value, because it is called after this function has returned.
AnimationFrames TestFrames(bool moves = true) {
    return {kW, kH, moves ? kMoving : plm::Rect{},
            [moves](int f, plm::Surface& out) { DrawTestFrame(f, out, moves); }};
}

struct FormatCase {
    AnimationFormat format;
    const char* name;  // as PIL calls it
    const char* file;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

// Runs each test once per format, with a temporary folder of its own. SaveAndDecode goes through a
// real file and the outside decoder, and ExpectFrames compares the result with frames drawn afresh
// by DrawTestFrame.
class AnimationFile : public ::testing::TestWithParam<FormatCase> {
protected:
    testsupport::TempDir dir{"anim"};

    DecodedAnimation SaveAndDecode(const AnimationFrames& frames) {
        const std::string path = dir.File(GetParam().file);
        WriteAnimation(path, GetParam().format, frames);
        std::filesystem::create_directory(dir.File("decoded"));
        return testsupport::DecodeWithPil(path, dir.File("decoded"));
    }
    void ExpectFrames(const DecodedAnimation& d, bool moves) {
        EXPECT_EQ(d.format, GetParam().name);
        EXPECT_EQ(d.loop, 0);  // for ever
        ASSERT_EQ(d.frames.size(), 8u);
        // The durations are checked by their sum, 8 * 120 = 960 ms.
        int total = 0;
        for (int ms : d.durations) total += ms;
        EXPECT_EQ(total, 960);
        plm::Surface want;
        for (int f = 0; f < 8; ++f) {
            DrawTestFrame(f, want, moves);
            if (GetParam().format == AnimationFormat::Gif) {
                EXPECT_LE(d.palette.size(), 256u);
                // A GIF cannot hold the smooth picture exactly, so its pixels are judged against
                // the palette it was given, not for equality.
                EXPECT_EQ(testsupport::OffPalettePixels(d.frames[f], want, d.palette), 0) << "frame " << f;
                // The still parts keep their colours from frame to frame.
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const bool inside = x >= kMoving.left && x < kMoving.right &&
                                            y >= kMoving.top && y < kMoving.bottom;
                        if (!inside && d.frames[f].Pixel(x, y) != d.frames[0].Pixel(x, y)) {
                            ADD_FAILURE() << "flicker at " << x << "," << y << " frame " << f;
                            // One flickering pixel is enough; going on could report thousands.
                            return;
                        }
                    }
            } else {
                EXPECT_EQ(d.frames[f], want) << "frame " << f;
            }
        }
    }
};

TEST_P(AnimationFile, DecodesToTheEightFramesLoopingForEver) {
    ExpectFrames(SaveAndDecode(TestFrames()), true);
}

TEST_P(AnimationFile, NothingMovingGivesEightEqualFrames) {
    const DecodedAnimation d = SaveAndDecode(TestFrames(false));
    // GIF and APNG must keep 8 frames even when they are equal, so the common check serves for
    // them.
    if (GetParam().format != AnimationFormat::WebP) return ExpectFrames(d, false);
    // libwebp writes equal frames as one: a still WebP of the picture.
    plm::Surface want;
    DrawTestFrame(0, want, false);
    ASSERT_EQ(d.frames.size(), 1u);
    EXPECT_EQ(d.frames[0], want);
}

TEST_P(AnimationFile, ProgressRunsToTheEndAndCancelWritesNothing) {
    std::vector<int> seen;
    int total = 0;
    // Returning true from the callback lets the encoding go on. The steps must arrive as 1, 2, 3
    // and so on up to the total, with none skipped or repeated.
    EncodeAnimation(GetParam().format, TestFrames(), [&](int done, int t) {
        seen.push_back(done);
        total = t;
        return true;
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), total);
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], static_cast<int>(k) + 1);

    const std::string path = dir.File(GetParam().file);
    // The callback refuses at step 3, in the middle of the work, and the exception must leave no
    // file behind, not even a partial one.
    EXPECT_THROW(WriteAnimation(path, GetParam().format, TestFrames(),
                                [](int done, int) { return done < 3; }),
                 AnimationCancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A folder that is not there: the save's own Japanese failure.
    try {
        WriteAnimation(dir.File("none/") + GetParam().file, GetParam().format, TestFrames());
        ADD_FAILURE() << "no failure";
    } catch (const plm::FileError& e) {
        // The message has to name the path, so that the user can see which folder failed.
        EXPECT_NE(std::string(e.what()).find("none/"), std::string::npos) << e.what();
    }
}

// The format name becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, AnimationFile,
                         ::testing::Values(FormatCase{AnimationFormat::WebP, "WEBP", "a.webp"},
                                           FormatCase{AnimationFormat::Png, "PNG", "a.png"},
                                           FormatCase{AnimationFormat::Gif, "GIF", "a.gif"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimationWebp, WebpmuxReadsEightFramesOf120MsLooping) {
    testsupport::TempDir dir("anim");
    const std::string path = dir.File("a.webp");
    WriteAnimation(path, AnimationFormat::WebP, TestFrames());
    // The quotes keep the path one argument for the shell.
    const std::string info = testsupport::RunCommand(std::string(WEBPMUX) + " -info '" + path + "'");
    EXPECT_NE(info.find("Canvas size: 61 x 47"), std::string::npos) << info;
    EXPECT_NE(info.find("Loop Count : 0"), std::string::npos) << info;
    EXPECT_NE(info.find("Number of frames: 8"), std::string::npos) << info;
    // Each frame's row names its duration.
    int rows = 0;
    // A frame's row holds a colon and the duration as a separate column; the spaces around 120
    // keep longer numbers from matching.
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);)
        if (line.find(":") != std::string::npos && line.find(" 120 ") != std::string::npos) ++rows;
    EXPECT_EQ(rows, 8) << info;
}

TEST(AnimationPng, AViewerWithoutApngShowsTheFirstFrame) {
    // libpng (our reader) knows nothing of APNG: it reads the IDAT image, frame 0.
    const std::vector<uint8_t> bytes = EncodeAnimation(AnimationFormat::Png, TestFrames());
    plm::Surface want;
    // Frame 0 has the square at its first position and colour, so a later frame in the IDAT image
    // would not compare equal.
    DrawTestFrame(0, want);
    EXPECT_EQ(DecodePngMemory(bytes), want);
}

}  // namespace
