// The pictures of the journeys: a bitmap file written without the program's writer, a varied
// test picture, and the exact comparison of what the screen shows.
#include "tests/e2e/E2e.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace e2e {

// Lays out a 54-byte header (14 for the file, 40 for the picture) and then the pixel rows. The
// string starts as zeros, so header fields not set below and the padding of the rows stay 0.
std::string EncodeBmp24(const plm::Surface& picture) {
    const int w = picture.Width(), h = picture.Height();
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
    // ~3 = 16.
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(stride * h);
    std::string out(54 + dataSize, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 54 + dataSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    out[26] = 1;
    out[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < h; ++y) {
        // A positive height means the bottom row comes first: with h = 3, y = 0 is written as the
        // third row of the data. Within a pixel the bytes go blue, green, red.
        const size_t row = 54 + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = picture.Pixel(x, y);
            out[row + 3 * x] = static_cast<char>(p & 0xFF);
            out[row + 3 * x + 1] = static_cast<char>((p >> 8) & 0xFF);
            out[row + 3 * x + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    return out;
}

// The same size and seed give the same picture. The generator is drawn from three times a pixel,
// for red, green and blue, row by row, so changing that order changes the pictures.
plm::Surface TestPicture(int w, int h, unsigned seed) {
    plm::Surface s(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A smooth ramp with noise: mid-range values, so both blends change them.
            const uint32_t r = static_cast<uint32_t>((x * 255 / std::max(1, w - 1) + rng() % 32) & 0xFF);
            // The max keeps a picture one pixel high from dividing by zero; red does the same for
            // the width.
            const uint32_t g = static_cast<uint32_t>((y * 255 / std::max(1, h - 1) + rng() % 32) & 0xFF);
            const uint32_t b = static_cast<uint32_t>(64 + rng() % 128);
            s.SetPixel(x, y, (r << 16) | (g << 8) | b);
        }
    }
    return s;
}

::testing::AssertionResult SamePixels(const plm::Surface& expected, const plm::Surface& actual) {
    // Sizes are compared first because the loop below reads both pictures at the same coordinates.
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height()
                                             << ", expected " << expected.Width() << "x"
                                             << expected.Height();
    }
    int differ = 0, fx = -1, fy = -1;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            if (expected.Pixel(x, y) != actual.Pixel(x, y)) {
                // Counts each differing pixel but keeps the place of the first, in row order, for
                // the message.
                if (differ++ == 0) fx = x, fy = y;
            }
        }
    }
    if (differ == 0) return ::testing::AssertionSuccess();
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d pixels differ; first at (%d,%d): %06X, expected %06X", differ,
                  fx, fy, actual.Pixel(fx, fy), expected.Pixel(fx, fy));
    return ::testing::AssertionFailure() << buf;
}

// Adds a non-fatal failure, so the journey goes on; the screenshot is taken only when the pictures
// differ.
void ExpectSame(const plm::Surface& expected, const plm::Surface& actual, const XServer& x,
                const std::string& step) {
    const ::testing::AssertionResult same = SamePixels(expected, actual);
    if (!same) ADD_FAILURE() << step << ": " << same.message() << "; screen " << x.Screenshot(step);
}

}  // namespace e2e
