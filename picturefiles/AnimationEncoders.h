#pragma once
// The three animation encoders behind EncodeAnimation, and what they share.
#include <cstdint>
#include <vector>

#include "picturefiles/AnimationSave.h"

namespace anim {

// Counts the steps of an encoding and stops it when the progress function says so.
class Steps {
public:
    Steps(const AnimationProgress& progress, int total) : progress_(progress), total_(total) {}
    void Done() {
        ++done_;
        if (progress_ && !progress_(done_, total_)) throw AnimationCancelled();
    }

private:
    const AnimationProgress& progress_;
    int total_;
    int done_ = 0;
};

// The part of every frame after the first that is written: the moving rectangle, or one
// pixel when nothing moves (a frame needs some area).
plm::Rect LaterFrameRect(const AnimationFrames& frames);
// r of s as a surface of its own.
plm::Surface Crop(const plm::Surface& s, const plm::Rect& r);

std::vector<uint8_t> EncodeWebpAnimation(const AnimationFrames& frames, Steps& steps);
std::vector<uint8_t> EncodePngAnimation(const AnimationFrames& frames, Steps& steps);
std::vector<uint8_t> EncodeGifAnimation(const AnimationFrames& frames, Steps& steps);

// Steps each encoder reports.
inline constexpr int WebpSteps = AnimationFrameCount + 1;
inline constexpr int PngSteps = AnimationFrameCount;
inline constexpr int GifSteps = 2 * AnimationFrameCount + 1;

}  // namespace anim
