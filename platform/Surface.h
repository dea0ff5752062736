#pragma once
// An owned 32-bit XRGB8888 pixel buffer (0x00RRGGBB, the top byte always written as 0).
// A surface whose width or height was set to 0 or less has no pixels, and every copy or draw
// involving it does nothing.
#include <atomic>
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

    uint32_t* Row(int y) {
        generation_.Changed();
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    const uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, uint32_t v) { Row(y)[x] = v & 0x00FFFFFFu; }
    void Fill(uint32_t v);

    // A number no other content of any surface has had or will have, never 0: it changes
    // whenever the pixels or the size may have changed (a non-const Row, SetPixel, Fill,
    // SetSize, an assignment, a move), so work derived from a surface can be kept under it and
    // never be taken for another's, even at a freed and reused address. Writes through a
    // pointer from Row() taken before the number are not seen by it: write, then take it.
    uint64_t Generation() const { return generation_.Get(); }

    friend bool operator==(const Surface&, const Surface&) = default;

private:
    // Given out on first asking after each change; 0 while none is given. A copy is another
    // surface with a number of its own. Atomic: surfaces shared between threads are read (and
    // numbered) from several at once.
    class GenerationMark {
    public:
        GenerationMark() = default;
        GenerationMark(const GenerationMark&) noexcept {}
        GenerationMark(GenerationMark&& from) noexcept { from.Changed(); }
        GenerationMark& operator=(const GenerationMark&) noexcept {
            Changed();
            return *this;
        }
        GenerationMark& operator=(GenerationMark&& from) noexcept {
            Changed();
            from.Changed();
            return *this;
        }
        ~GenerationMark() = default;
        void Changed() noexcept { value_.store(0, std::memory_order_relaxed); }
        uint64_t Get() const noexcept;
        // Not part of a surface's value.
        friend bool operator==(const GenerationMark&, const GenerationMark&) { return true; }

    private:
        mutable std::atomic<uint64_t> value_{0};
    };

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels_;
    GenerationMark generation_;
};

// The source's pixels replace the destination's with the source's top left at (x, y),
// clipped to the destination.
void CopySurface(Surface& dst, int x, int y, const Surface& src);
// The rectangle r of src replaces the destination's pixels at (x, y), clipped to both surfaces.
void CopyRect(Surface& dst, int x, int y, const Surface& src, const Rect& r);

}  // namespace plm
