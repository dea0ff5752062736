// Animated GIF through giflib, with one palette of 256 colours chosen by libimagequant from
// all eight frames: every frame is mapped to the same colours, each pixel to its nearest
// colour without dithering, so a pixel that does not change between frames keeps its index
// and the still parts do not flicker (dithering would spread each frame's differences over
// its neighbours). The later frames hold only the moving part, left over the frame before.
#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "picturefiles/AnimationEncoders.h"
#include "platform/Errors.h"

namespace anim {

namespace {

struct AttrDelete {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramDelete {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultDelete {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct ImageDelete {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};

struct Region {
    const plm::Surface* frame;
    plm::Rect r;
};

void RegionRow(liq_color rowOut[], int row, int width, void* user) {
    const auto* region = static_cast<const Region*>(user);
    const uint32_t* src = region->frame->Row(region->r.top + row) + region->r.left;
    for (int x = 0; x < width; ++x) {
        rowOut[x] = {static_cast<unsigned char>(src[x] >> 16), static_cast<unsigned char>(src[x] >> 8),
                     static_cast<unsigned char>(src[x]), 255};
    }
}

// The nearest palette colour of a pixel (squared RGB distance, the lowest index on a tie),
// searched among the few colours that can be nearest anywhere in the pixel's cell of 8 × 8 × 8
// values: a colour whose closest point of the cell is farther than some other colour's
// farthest point never is. Each cell's list is made when first needed. The result is that of
// searching the whole palette; a photograph's million colours cost what a few thousand would.
class NearestColour {
public:
    NearestColour(const std::array<uint32_t, 256>& palette, int count)
        : palette_(palette), count_(count), start_(kCells, -1), size_(kCells, 0) {}

    uint8_t operator()(uint32_t rgb) {
        const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        const int cell = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        if (start_[cell] < 0) MakeCell(cell);
        const uint8_t* k = &candidates_[static_cast<size_t>(start_[cell])];
        int best = k[0];
        int bestD = Distance(r, g, b, palette_[best]);
        for (int i = 1; i < size_[cell]; ++i) {
            const int d = Distance(r, g, b, palette_[k[i]]);
            if (d < bestD) {
                bestD = d;
                best = k[i];
            }
        }
        return static_cast<uint8_t>(best);
    }

private:
    static constexpr int kCells = 1 << 15;

    static int Distance(int r, int g, int b, uint32_t p) {
        const int dr = r - static_cast<int>(p >> 16 & 0xFF);
        const int dg = g - static_cast<int>(p >> 8 & 0xFF);
        const int db = b - static_cast<int>(p & 0xFF);
        return dr * dr + dg * dg + db * db;
    }
    // Nearest and farthest squared distance along one channel from c to the values lo…lo+7.
    static void Span(int c, int lo, int& nearest, int& farthest) {
        const int hi = lo + 7;
        const int n = c < lo ? lo - c : c > hi ? c - hi : 0;
        const int f = std::max(std::abs(c - lo), std::abs(c - hi));
        nearest += n * n;
        farthest += f * f;
    }

    void MakeCell(int cell) {
        const int lo[3] = {(cell >> 10 & 31) << 3, (cell >> 5 & 31) << 3, (cell & 31) << 3};
        std::array<int, 256> nearest{};
        int bound = std::numeric_limits<int>::max();
        for (int k = 0; k < count_; ++k) {
            const uint32_t p = palette_[k];
            const int c[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                              static_cast<int>(p & 0xFF)};
            int n = 0, f = 0;
            for (int i = 0; i < 3; ++i) Span(c[i], lo[i], n, f);
            nearest[k] = n;
            bound = std::min(bound, f);
        }
        start_[cell] = static_cast<int>(candidates_.size());
        for (int k = 0; k < count_; ++k) {
            if (nearest[k] <= bound) candidates_.push_back(static_cast<uint8_t>(k));
        }
        size_[cell] = static_cast<int16_t>(candidates_.size() - static_cast<size_t>(start_[cell]));
    }

    const std::array<uint32_t, 256>& palette_;
    int count_;
    std::vector<int> start_;
    std::vector<int16_t> size_;
    std::vector<uint8_t> candidates_;
};

int Append(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct GifClose {
    void operator()(GifFileType* g) const {
        int error = 0;
        EGifCloseFile(g, &error);
    }
};

void Check(int result, GifFileType* gif) {
    if (result != GIF_OK) throw plm::PlatformError(std::string("GIF: ") + GifErrorString(gif->Error));
}

}  // namespace

std::vector<uint8_t> EncodeGifAnimation(const AnimationFrames& frames, Steps& steps) {
    if (frames.width > 65535 || frames.height > 65535)
        throw plm::PlatformError("GIF: larger than 65535 pixels");
    const plm::Rect whole{0, 0, frames.width, frames.height};
    const plm::Rect later = LaterFrameRect(frames);

    // The palette, from the first frame whole and the moving part of the others.
    const std::unique_ptr<liq_attr, AttrDelete> attr(liq_attr_create());
    if (!attr) throw std::bad_alloc();
    // Speed 8 of 10: on a camera-like 1800 × 1200 picture about a fifth of the default's time
    // (4), the palette still chosen from every frame.
    liq_set_speed(attr.get(), 8);
    const std::unique_ptr<liq_histogram, HistogramDelete> histogram(liq_histogram_create(attr.get()));
    if (!histogram) throw std::bad_alloc();
    plm::Surface frame;
    for (int f = 0; f < AnimationFrameCount; ++f) {
        frames.draw(f, frame);
        Region region{&frame, f == 0 ? whole : later};
        const std::unique_ptr<liq_image, ImageDelete> image(liq_image_create_custom(
            attr.get(), RegionRow, &region, region.r.right - region.r.left,
            region.r.bottom - region.r.top, 0));
        if (!image || liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK)
            throw plm::PlatformError("GIF: the palette could not be made");
        steps.Done();
    }
    liq_result* quantized = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &quantized) != LIQ_OK)
        throw plm::PlatformError("GIF: the palette could not be made");
    const std::unique_ptr<liq_result, ResultDelete> result(quantized);
    const liq_palette* liqPalette = liq_get_palette(result.get());
    std::array<uint32_t, 256> palette{};
    std::array<GifColorType, 256> colours{};
    const int count = static_cast<int>(liqPalette->count);
    for (int k = 0; k < count; ++k) {
        const liq_color c = liqPalette->entries[k];
        palette[k] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        colours[k] = {c.r, c.g, c.b};
    }
    steps.Done();

    std::vector<uint8_t> out;
    int error = 0;
    std::unique_ptr<GifFileType, GifClose> gif(EGifOpen(&out, Append, &error));
    if (!gif) throw plm::PlatformError(std::string("GIF: ") + GifErrorString(error));
    EGifSetGifVersion(gif.get(), true);
    {
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        if (!map) throw std::bad_alloc();
        const int put = EGifPutScreenDesc(gif.get(), frames.width, frames.height, 8, 0, map);
        GifFreeMapObject(map);
        Check(put, gif.get());
    }
    // Plays for ever: the Netscape loop extension with a count of 0.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get());
    Check(EGifPutExtensionBlock(gif.get(), sizeof kNetscape, kNetscape), gif.get());
    Check(EGifPutExtensionBlock(gif.get(), sizeof kLoop, kLoop), gif.get());
    Check(EGifPutExtensionTrailer(gif.get()), gif.get());

    NearestColour nearest(palette, count);
    std::vector<GifPixelType> row(static_cast<size_t>(frames.width));
    for (int f = 0; f < AnimationFrameCount; ++f) {
        frames.draw(f, frame);
        const plm::Rect r = f == 0 ? whole : later;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = AnimationFrameMs / 10;  // hundredths of a second
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t size = EGifGCBToExtension(&control, extension);
        Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension),
              gif.get());
        Check(EGifPutImageDesc(gif.get(), r.left, r.top, r.right - r.left, r.bottom - r.top, false,
                               nullptr),
              gif.get());
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = frame.Row(y);
            for (int x = r.left; x < r.right; ++x) row[x - r.left] = nearest(src[x]);
            Check(EGifPutLine(gif.get(), row.data(), r.right - r.left), gif.get());
        }
        steps.Done();
    }
    // The trailer is written as the file is closed.
    GifFileType* g = gif.release();
    if (EGifCloseFile(g, &error) != GIF_OK)
        throw plm::PlatformError(std::string("GIF: ") + GifErrorString(error));
    return out;
}

}  // namespace anim
