#pragma once
// What the saving tests share with their child process: the pictures it writes.
#include <cstdint>

#include "platform/Surface.h"

namespace savetest {

// A w×h picture in which every pixel differs from its neighbours and from the picture of
// another seed, so a torn or mixed file cannot decode as either.
inline plm::Surface Pattern(int w, int h, uint32_t seed) {
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t v = seed * 0x9E3779B9u + static_cast<uint32_t>(x) * 0x85EBCA6Bu +
                         static_cast<uint32_t>(y) * 0xC2B2AE35u;
            v ^= v >> 15;
            s.SetPixel(x, y, v & 0xFFFFFFu);
        }
    }
    return s;
}

constexpr uint32_t kOldSeed = 11;
constexpr uint32_t kNewSeed = 22;

}  // namespace savetest
