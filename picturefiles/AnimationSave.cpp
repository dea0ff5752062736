/*
 * Picks the encoder for the format, gives it a step counter with that format's total, and turns
 * failures into the message the user reads. WriteAnimation gets the complete bytes from
 * EncodeAnimation before it touches the file. The two helpers in front cut the later frames down
 * to the part that moves.
 */
#include "picturefiles/AnimationSave.h"

#include <algorithm>
#include <new>

#include "picturefiles/AnimationEncoders.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Translate.h"

namespace anim {

plm::Rect LaterFrameRect(const AnimationFrames& frames) {
    const plm::Rect& m = frames.moving;
    // Clipped because the encoders use these edges as pixel offsets: in a 100 × 80 picture, (-5,
    // 10, 120, 40) becomes (0, 10, 100, 40).
    const plm::Rect c{std::max(m.left, 0), std::max(m.top, 0), std::min(m.right, frames.width),
                      std::min(m.bottom, frames.height)};
    // The single pixel fits because EncodeAnimation refuses a picture without area.
    return c.Empty() ? plm::Rect{0, 0, 1, 1} : c;
}

plm::Surface Crop(const plm::Surface& s, const plm::Rect& r) {
    plm::Surface out = plm::Surface::Unfilled(r.right - r.left, r.bottom - r.top);
    plm::CopyRect(out, 0, 0, s, r);
    return out;
}

}  // namespace anim

std::vector<uint8_t> EncodeAnimation(AnimationFormat format, const AnimationFrames& frames,
                                     const AnimationProgress& progress) {
    if (frames.width <= 0 || frames.height <= 0 || !frames.draw)
        throw plm::PlatformError("An animation needs a picture");
    switch (format) {
        case AnimationFormat::WebP: {
            anim::Steps steps(progress, anim::WebpSteps);
            return anim::EncodeWebpAnimation(frames, steps);
        }
        case AnimationFormat::Png: {
            anim::Steps steps(progress, anim::PngSteps);
            return anim::EncodePngAnimation(frames, steps);
        }
        case AnimationFormat::Gif: {
            anim::Steps steps(progress, anim::GifSteps);
            return anim::EncodeGifAnimation(frames, steps);
        }
    }
    // Reached only by a value outside the enum, since each case returns.
    throw plm::PlatformError("Unknown animation format");
}

void WriteAnimation(const std::string& path, AnimationFormat format, const AnimationFrames& frames,
                    const AnimationProgress& progress) {
    std::vector<uint8_t> bytes;
    try {
        // AnimationCancelled matches neither handler below and reaches the caller unchanged.
        bytes = EncodeAnimation(format, frames, progress);
    } catch (const std::bad_alloc&) {
        throw plm::FileError(plm::SaveFailureText(path, ENOMEM));
    } catch (const plm::PlatformError&) {
        // The libraries speak English; the user reads the reason in the program's language,
        // the still formats' own.
        throw plm::FileError(plm::SaveFailureText(
            path, plm::TranslateText("PictureCodec", "画像をファイルに書き出す形に変換できませんでした。")));
    }
    // Outside the try, so errors from writing keep their own text.
    plm::WriteFileAtomically(path, bytes);
}
