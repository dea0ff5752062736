#include "platform/Surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plm {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void* AllocatePixels(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    void* p = nullptr;
    if (bytes >= kHugePage) {
        // Rounded up to whole huge pages, so the advice covers the whole buffer.
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (rounded < bytes || ::posix_memalign(&p, kHugePage, rounded) != 0)
            throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
    p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreePixels(void* p) noexcept { std::free(p); }

uint64_t Surface::GenerationMark::Get() const noexcept {
    uint64_t v = value_.load(std::memory_order_relaxed);
    if (v != 0) return v;
    static std::atomic<uint64_t> next{0};
    const uint64_t fresh = next.fetch_add(1, std::memory_order_relaxed) + 1;
    // Another thread may number it at the same time: one number wins for both.
    return value_.compare_exchange_strong(v, fresh, std::memory_order_relaxed) ? fresh : v;
}

void Surface::SetSize(int width, int height) {
    generation_.Changed();
    if (width <= 0 || height <= 0) {
        width_ = 0;
        height_ = 0;
        pixels_.clear();
        pixels_.shrink_to_fit();
        return;
    }
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    width_ = width;
    height_ = height;
}

Surface Surface::Unfilled(int width, int height) {
    Surface s;
    if (width <= 0 || height <= 0) return s;
    s.pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    s.width_ = width;
    s.height_ = height;
    return s;
}

void Surface::Fill(uint32_t v) {
    generation_.Changed();
    std::fill(pixels_.begin(), pixels_.end(), v & 0x00FFFFFFu);
}

void CopySurface(Surface& dst, int x, int y, const Surface& src) {
    CopyRect(dst, x, y, src, src.Bounds());
}

void CopyRect(Surface& dst, int x, int y, const Surface& src, const Rect& r) {
    if (dst.Empty() || src.Empty()) return;
    // 64-bit throughout: a rectangle or offset near the int limits must clip, not wrap.
    int64_t sl = r.left, st = r.top, sr = r.right, sb = r.bottom;
    int64_t dx = x, dy = y;
    // Clip to the source; cut-off parts move the destination along.
    if (sl < 0) {
        dx -= sl;
        sl = 0;
    }
    if (st < 0) {
        dy -= st;
        st = 0;
    }
    sr = std::min<int64_t>(sr, src.Width());
    sb = std::min<int64_t>(sb, src.Height());
    // Clip to the destination.
    if (dx < 0) {
        sl -= dx;
        dx = 0;
    }
    if (dy < 0) {
        st -= dy;
        dy = 0;
    }
    sr = std::min<int64_t>(sr, sl + (dst.Width() - dx));
    sb = std::min<int64_t>(sb, st + (dst.Height() - dy));
    if (sl >= sr || st >= sb) return;

    const int w = static_cast<int>(sr - sl);
    const int h = static_cast<int>(sb - st);
    const int sx = static_cast<int>(sl), sy = static_cast<int>(st);
    const int tx = static_cast<int>(dx), ty = static_cast<int>(dy);
    const std::size_t bytes = static_cast<std::size_t>(w) * sizeof(uint32_t);
    // A copy within one surface may overlap: walk rows away from the overlap.
    if (&dst == &src && ty > sy) {
        for (int row = h - 1; row >= 0; --row)
            std::memmove(dst.Row(ty + row) + tx, src.Row(sy + row) + sx, bytes);
    } else {
        for (int row = 0; row < h; ++row)
            std::memmove(dst.Row(ty + row) + tx, src.Row(sy + row) + sx, bytes);
    }
}

}  // namespace plm
