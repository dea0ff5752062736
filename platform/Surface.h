#pragma once
// An owned 32-bit XRGB8888 pixel buffer (0x00RRGGBB, the top byte always written as 0).
// A surface whose width or height was set to 0 or less has no pixels, and every copy or draw
// involving it does nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Rect.h"

namespace plm {

// Allocates large pixel buffers on huge pages where the system allows it: a stamp touches
// hundreds of rows far apart in a wide picture, and with 4 KiB pages each row costs a TLB miss.
template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) noexcept;
    // Elements made without a value are left as they are: only Surface::Unfilled uses that,
    // and everything else gives a value.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p) noexcept;
template <typename T>
T* PixelAllocator<T>::allocate(std::size_t n) {
    return static_cast<T*>(AllocatePixels(n * sizeof(T)));
}
template <typename T>
void PixelAllocator<T>::deallocate(T* p, std::size_t) noexcept {
    FreePixels(p);
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height) { SetSize(width, height); }

    // A new surface of that size; contents are zero (black). w or h <= 0 gives no surface.
    void SetSize(int width, int height);
    // A surface of that size whose pixels are not set yet, for a writer that sets every one:
    // the pages are touched first by that writer, not by clearing them.
    static Surface Unfilled(int width, int height);
    // The surface holds the bitmap's pixels at the bitmap's size.
    void LoadBitmap(const Surface& bitmap) { *this = bitmap; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    Rect Bounds() const { return {0, 0, width_, height_}; }

    uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, uint32_t v) { Row(y)[x] = v & 0x00FFFFFFu; }
    void Fill(uint32_t v);

    friend bool operator==(const Surface&, const Surface&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels_;
};

// The source's pixels replace the destination's with the source's top left at (x, y),
// clipped to the destination.
void CopySurface(Surface& dst, int x, int y, const Surface& src);
// The rectangle r of src replaces the destination's pixels at (x, y), clipped to both surfaces.
void CopyRect(Surface& dst, int x, int y, const Surface& src, const Rect& r);

}  // namespace plm
