// Animated PNG. libpng cannot write APNG (its frame control chunks are not in the library), so
// each frame is compressed by our PNG writer (libpng) and its IDAT data placed in the APNG
// chunks by hand: acTL after the header, then for each frame an fcTL and its data, as IDAT
// for the first frame (what a viewer without APNG shows) and as fdAT for the others. The
// later frames hold only the moving part, written over the frame before (no disposal, the
// source replacing what is there).
#include <zlib.h>

#include <cstring>
#include <string_view>

#include "picturefiles/AnimationEncoders.h"
#include "picturefiles/PngCodec.h"
#include "platform/Errors.h"

namespace anim {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const uint8_t* data, size_t size) {
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}
void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    PutChunk(out, type, data.data(), data.size());
}

// The chunks of a PNG our writer made, in order.
struct Chunk {
    std::string_view type;
    const uint8_t* data;
    size_t size;
};
std::vector<Chunk> ChunksOf(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t size = Get32(&png[at]);
        if (size > png.size() - at - 12) throw plm::PlatformError("PNG: chunk past the end");
        chunks.push_back({std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4),
                          &png[at + 8], size});
        at += 12 + size;
    }
    return chunks;
}

}  // namespace

std::vector<uint8_t> EncodePngAnimation(const AnimationFrames& frames, Steps& steps) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    uint32_t sequence = 0;
    const plm::Rect later = LaterFrameRect(frames);
    plm::Surface frame;
    for (int f = 0; f < AnimationFrameCount; ++f) {
        frames.draw(f, frame);
        const plm::Rect r = f == 0 ? plm::Rect{0, 0, frames.width, frames.height} : later;
        const std::vector<uint8_t> png = EncodePng(f == 0 ? frame : Crop(frame, r));
        const std::vector<Chunk> chunks = ChunksOf(png);
        if (f == 0) {
            for (const Chunk& c : chunks) {
                if (c.type == "IHDR") PutChunk(out, "IHDR", c.data, c.size);
            }
            std::vector<uint8_t> actl;
            Put32(actl, AnimationFrameCount);
            Put32(actl, 0);  // plays for ever
            PutChunk(out, "acTL", actl);
        }
        std::vector<uint8_t> fctl;
        Put32(fctl, sequence++);
        Put32(fctl, static_cast<uint32_t>(r.right - r.left));
        Put32(fctl, static_cast<uint32_t>(r.bottom - r.top));
        Put32(fctl, static_cast<uint32_t>(r.left));
        Put32(fctl, static_cast<uint32_t>(r.top));
        Put16(fctl, AnimationFrameMs);
        Put16(fctl, 1000);
        fctl.push_back(0);  // APNG_DISPOSE_OP_NONE
        fctl.push_back(0);  // APNG_BLEND_OP_SOURCE
        PutChunk(out, "fcTL", fctl);
        for (const Chunk& c : chunks) {
            if (c.type != "IDAT") continue;
            if (f == 0) {
                PutChunk(out, "IDAT", c.data, c.size);
            } else {
                std::vector<uint8_t> fdat;
                fdat.reserve(c.size + 4);
                Put32(fdat, sequence++);
                fdat.insert(fdat.end(), c.data, c.data + c.size);
                PutChunk(out, "fdAT", fdat);
            }
        }
        steps.Done();
    }
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace anim
