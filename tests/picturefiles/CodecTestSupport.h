#pragma once
// Pictures, JPEG encodings and reference decodes for the codec tests. The reference decode is
// libjpeg used plainly (whole picture, default settings), so the reduced reading is checked
// against what a full decode followed by the nearest-neighbour rule gives.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "picturefiles/PictureCodec.h"
#include "tests/support/TempDir.h"
#include "platform/Surface.h"

namespace codectest {

std::string DataPath(const std::string& relative);

// Smooth gradients with fine detail and a little noise; the same for the same seed.
plm::Surface PhotoLike(int w, int h, uint32_t seed = 1);

struct JpegOptions {
    int quality = 90;
    int hSamp = 2, vSamp = 2;  // luma sampling factors (chroma 1×1)
    bool progressive = false;
    bool arithmetic = false;
    bool grey = false;
    int restartRows = 0;
};
std::vector<uint8_t> EncodeTestJpeg(const plm::Surface& picture, const JpegOptions& options = {});

// The whole picture as libjpeg decodes it, as XRGB (not for CMYK files).
plm::Surface FullDecode(std::span<const uint8_t> jpeg);
// Target (x, y) takes source (x · w div W, y · h div H).
plm::Surface NearestReference(const plm::Surface& source, PictureSize size);
// The picture turned as an Exif orientation (1..8) asks for.
plm::Surface Oriented(const plm::Surface& stored, int orientation);
// Largest difference of any channel of any pixel; sizes must match.
int MaxChannelDifference(const plm::Surface& a, const plm::Surface& b);
double MeanChannelDifference(const plm::Surface& a, const plm::Surface& b);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// A parameterised test's name holds a '/', so the folder sits one level down: the empty
// parent goes too.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("porumera-codec") {}
    ~TempDir() {
        std::error_code ec;
        const std::filesystem::path parent = Path().parent_path();
        std::filesystem::remove_all(Path(), ec);
        if (parent != std::filesystem::temp_directory_path()) std::filesystem::remove(parent, ec);
    }
};


}  // namespace codectest
