// Animated WebP through libwebp's animation encoder, lossless: it keeps only what changes
// from frame to frame, so the seven later frames cost little beside the first.
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#include "picturefiles/AnimationEncoders.h"
#include "platform/Errors.h"

namespace anim {

namespace {

struct EncoderDelete {
    void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};
struct PictureFree {
    void operator()(WebPPicture* p) const { WebPPictureFree(p); }
};

}  // namespace

std::vector<uint8_t> EncodeWebpAnimation(const AnimationFrames& frames, Steps& steps) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) throw plm::PlatformError("WebP: version mismatch");
    options.anim_params.loop_count = 0;  // for ever
    options.anim_params.bgcolor = 0xFFFFFFFFu;
    options.allow_mixed = 0;
    // Only the first frame whole: the later ones are encoded once each, as what changed,
    // rather than also as whole frames to choose from.
    options.kmin = 2 * AnimationFrameCount;
    options.kmax = 4 * AnimationFrameCount;
    const std::unique_ptr<WebPAnimEncoder, EncoderDelete> encoder(
        WebPAnimEncoderNew(frames.width, frames.height, &options));
    if (!encoder) throw plm::PlatformError("WebP: no animation encoder");

    WebPConfig config;
    if (!WebPConfigInit(&config)) throw plm::PlatformError("WebP: version mismatch");
    // Lossless: every frame decodes to exactly the pixels drawn. The fastest preset: on a
    // camera-like 1800 × 1200 picture 0.26 s a frame against 1.2 s for effort 1 at quality 50,
    // for a file about a third larger.
    if (!WebPConfigLosslessPreset(&config, 0)) throw plm::PlatformError("WebP: bad preset");
    config.exact = 1;
    if (!WebPValidateConfig(&config)) throw plm::PlatformError("WebP: bad configuration");

    plm::Surface frame;
    for (int f = 0; f < AnimationFrameCount; ++f) {
        frames.draw(f, frame);
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) throw plm::PlatformError("WebP: version mismatch");
        const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
        picture.use_argb = 1;
        picture.width = frames.width;
        picture.height = frames.height;
        // The surface's 0x00RRGGBB words are B, G, R, unused in memory.
        if (!WebPPictureImportBGRX(&picture, reinterpret_cast<const uint8_t*>(frame.Row(0)),
                                   frames.width * 4))
            throw std::bad_alloc();
        if (!WebPAnimEncoderAdd(encoder.get(), &picture, f * AnimationFrameMs, &config))
            throw plm::PlatformError(std::string("WebP: ") +
                                     WebPAnimEncoderGetError(encoder.get()));
        steps.Done();
    }
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, AnimationFrameCount * AnimationFrameMs, nullptr))
        throw plm::PlatformError(std::string("WebP: ") + WebPAnimEncoderGetError(encoder.get()));
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        throw plm::PlatformError(std::string("WebP: ") + WebPAnimEncoderGetError(encoder.get()));
    std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    steps.Done();
    return bytes;
}

}  // namespace anim
