#pragma once
// Writing the picture as a looping animation of eight frames, 120 ms apart: animated WebP
// (lossless), animated PNG and animated GIF (one palette for every frame).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/Surface.h"

enum class AnimationFormat { WebP, Png, Gif };

inline constexpr int AnimationFrameCount = 8;
inline constexpr int AnimationFrameMs = 120;

// The frames to write. draw(f, out) puts frame f (0…7) into out, a surface of width × height
// (out may be of another size on entry and is then replaced). Pixels outside moving are the
// same in every frame (moving empty: all frames are equal), so the later frames need only
// that part. draw may be called from the encoding thread, more than once per frame.
struct AnimationFrames {
    int width = 0;
    int height = 0;
    plm::Rect moving;
    std::function<void(int f, plm::Surface& out)> draw;
};

// Told the steps done of the total as the encoding goes on; false stops it (AnimationCancelled).
using AnimationProgress = std::function<bool(int done, int total)>;

class AnimationCancelled : public std::runtime_error {
public:
    AnimationCancelled() : std::runtime_error("animation save cancelled") {}
};

// The file's bytes. Throws plm::PlatformError when the library fails, AnimationCancelled.
std::vector<uint8_t> EncodeAnimation(AnimationFormat format, const AnimationFrames& frames,
                                     const AnimationProgress& progress = {});

// Encodes completely in memory and saves through plm::AtomicFile, as WritePicture does; throws
// plm::FileError with the Japanese text naming the file and the reason, or AnimationCancelled
// (nothing written).
void WriteAnimation(const std::string& path, AnimationFormat format, const AnimationFrames& frames,
                    const AnimationProgress& progress = {});
