#pragma once
// Seeded random surfaces and rectangles for comparing the draw with its oracle. Every case is
// made from one seed, so a failure names the seed that replays it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/Surface.h"
#include "stamp/PatternKernels.h"

namespace randomsheets {

using Rng = std::mt19937;

// lo..hi inclusive; lo when the range is empty.
inline int Between(Rng& rng, int lo, int hi) {
    return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Channels lean to the ends of the scale, where saturation and rounding bite.
inline uint32_t Channel(Rng& rng) {
    static constexpr uint32_t ends[] = {0, 1, 2, 127, 128, 253, 254, 255};
    return Between(rng, 0, 2) == 0 ? ends[Between(rng, 0, 7)]
                                   : static_cast<uint32_t>(Between(rng, 0, 255));
}

// About a third keyed (black in the low 24 bits, sometimes with a stray top byte); the top
// byte of other pixels is sometimes set too, which the draw must ignore (source) or clear
// (destination pixels it writes).
inline uint32_t Pixel(Rng& rng, int keyedPercent) {
    const uint32_t top =
        Between(rng, 0, 4) == 0 ? static_cast<uint32_t>(Between(rng, 1, 255)) << 24 : 0u;
    if (Between(rng, 0, 99) < keyedPercent) return top;
    const uint32_t rgb = Channel(rng) << 16 | Channel(rng) << 8 | Channel(rng);
    return top | (rgb == 0 ? 1u : rgb);
}

// Raw writes through Row(), so stray top bytes survive.
inline void FillRandom(plm::Surface& s, Rng& rng, int keyedPercent) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.Row(y)[x] = Pixel(rng, keyedPercent);
}

// A destination rectangle for a w × h surface: inside, over each edge, larger than the
// surface, 1×1, or empty.
inline plm::Rect TargetRect(Rng& rng, int w, int h) {
    const int l = Between(rng, 0, w), t = Between(rng, 0, h);
    const int rw = Between(rng, 1, w + 8), rh = Between(rng, 1, h + 8);
    switch (Between(rng, 0, 8)) {
        case 0:
            return {l / 2, t / 2, l / 2 + (rw + 1) / 2, t / 2 + (rh + 1) / 2};  // mostly inside
        case 1:
            return {-rw / 2 - 1, t, rw / 2, t + rh};  // left edge
        case 2:
            return {l, -rh / 2 - 1, l + rw, rh / 2};  // top edge
        case 3:
            return {w - rw / 2, t, w + rw / 2 + 1, t + rh};  // right edge
        case 4:
            return {l, h - rh / 2, l + rw, h + rh / 2 + 1};  // bottom edge
        case 5:
            return {-Between(rng, 1, 40), -Between(rng, 1, 40), w + Between(rng, 1, 40),
                    h + Between(rng, 1, 40)};  // larger
        case 6:
            return {l, t, l + 1, t + 1};  // 1×1
        case 7:
            return Between(rng, 0, 1) ? plm::Rect{l, t, l, t + rh}
                                      : plm::Rect{l + 3, t, l, t + rh};  // empty
        default:
            return {l - rw, t - rh, l + rw, t + rh};
    }
}

// A pattern rectangle of a sheet, usually inside it, sometimes not.
inline plm::Rect PatternRectIn(Rng& rng, const plm::Surface& sheet) {
    const int w = sheet.Width(), h = sheet.Height();
    const int l = Between(rng, 0, w - 1), t = Between(rng, 0, h - 1);
    plm::Rect p{l, t, Between(rng, l + 1, w), Between(rng, t + 1, h)};
    switch (Between(rng, 0, 11)) {
        case 0:
            p.left -= 1;
            break;
        case 1:
            p.right += 1;
            break;
        case 2:
            p.bottom += 1;
            break;
        case 3:
            p.right = p.left;
            break;
        default:
            break;
    }
    return p;
}

inline int Alpha(Rng& rng) {
    static constexpr int alphas[] = {0, 1, 4, 5, 128, 254, 255, 256};
    return Between(rng, 0, 3) == 0 ? Between(rng, -3, 300) : alphas[Between(rng, 0, 7)];
}

// Every kernel level this processor runs, plainest first.
inline std::vector<plm::kernels::KernelLevel> KernelLevels() {
    using plm::kernels::KernelLevel;
    std::vector<KernelLevel> levels;
    for (KernelLevel l : {KernelLevel::Plain, KernelLevel::Sse2, KernelLevel::Avx2})
        if (l <= plm::kernels::BestKernelLevel()) levels.push_back(l);
    return levels;
}

inline const char* LevelName(plm::kernels::KernelLevel l) {
    using plm::kernels::KernelLevel;
    return l == KernelLevel::Plain ? "plain" : l == KernelLevel::Sse2 ? "sse2" : "avx2";
}

// "" when equal, else where and how the two first differ.
inline std::string FirstDifference(const plm::Surface& got, const plm::Surface& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height()) return "sizes differ";
    for (int y = 0; y < got.Height(); ++y)
        for (int x = 0; x < got.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d,%d): got %08X, oracle %08X", x, y,
                              static_cast<unsigned>(got.Pixel(x, y)),
                              static_cast<unsigned>(want.Pixel(x, y)));
                return text;
            }
    return "";
}

// Restores the processor's best kernels when a test that chose others ends.
struct KernelLevelGuard {
    ~KernelLevelGuard() { plm::kernels::UseKernelLevel(plm::kernels::BestKernelLevel()); }
};

// Runs seeds 0 .. seeds − 1 on every kernel level; runCase builds its case from the generator
// and returns FirstDifference of the draw against the oracle. The first failing seed of each
// level is reported, so it can be replayed.
inline void ForEachSeedOnEveryLevel(int seeds, const std::function<std::string(Rng&)>& runCase) {
    for (plm::kernels::KernelLevel level : KernelLevels()) {
        KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        for (int seed = 0; seed < seeds; ++seed) {
            Rng rng(static_cast<unsigned>(seed));
            const std::string diff = runCase(rng);
            if (!diff.empty()) {
                ADD_FAILURE() << "seed " << seed << " on " << LevelName(level) << ": " << diff;
                break;
            }
        }
    }
}

}  // namespace randomsheets
