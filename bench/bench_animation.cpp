// Saving a 1800 × 1200 picture with 200 strokes as each animation (8 frames) against encoding
// those 8 frames alone, already drawn (the floor: what the encoder itself costs). BM_Save is
// the whole save as the program runs it off the GUI thread: the scene taken (the picture and
// pattern copies), every frame drawn from the stroke record, encoded, and written through the
// atomic writer; encoding alone gives the encoder the frames already drawn. BM_Ratio runs both
// in turn within each run and gives the median ratio save / encode (and each time), pinned to
// one CPU (pinned:1; the drawing and libimagequant's OpenMP threads share it) and unpinned
// (pinned:0), side by side.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "canvas/AnimationScene.h"
#include "picturefiles/AnimationSave.h"
#include "toolsets/ToolTable.h"

namespace {

constexpr int Width = 1800, Height = 1200, Strokes = 200;

plm::Surface Sheet(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A soft light with black (transparent) around it, as the built-in patterns.
            const int dx = x % 200 - 100, dy = y % 200 - 100;
            const int r2 = dx * dx + dy * dy;
            s.SetPixel(x, y, r2 > 9000 ? 0 : (rng() & 0x3F3F3Fu) + uint32_t(0x808080 - r2 / 120 * 0x010101));
        }
    return s;
}

struct Scene {
    ToolTable tools;
    plm::Surface picture;
    std::vector<RecordedStroke> strokes;

    Scene() {
        for (int t = 0; t < 4; ++t) {
            const bool animated = t < 2;
            tools.Items[t].Picture = Sheet(1600, animated ? 1600 : 200, 10u + t);
            tools.Animated[t] = animated;
        }
        tools.BuildPatterns();
        // A camera-like picture: smooth light with fine grain.
        std::mt19937 rng(5);
        picture.SetSize(Width, Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                picture.SetPixel(x, y, uint32_t(x * 255 / Width) << 16 | uint32_t(y * 255 / Height) << 8 |
                                           uint32_t(128 + rng() % 24));
        for (int k = 0; k < Strokes; ++k) {
            RecordedStroke s;
            const int x = static_cast<int>(rng() % Width), y = static_cast<int>(rng() % Height);
            const int half = 20 + static_cast<int>(rng() % 181);
            s.square = {x - half, y - half, x + half, y + half};
            const int v = static_cast<int>(rng() % 8);
            s.tool[0] = static_cast<int8_t>(rng() % 4);
            s.pattern[0] = static_cast<int8_t>(s.tool[0] < 2 ? 8 * v + static_cast<int>(rng() % 8) : v);
            s.animated = s.tool[0] < 2 ? 1 : 0;
            if (k % 5 == 0) {  // a pair: an animated tool with a single-frame one
                s.tool[1] = 2;
                s.pattern[1] = static_cast<int8_t>(v);
            }
            s.opacity = static_cast<int16_t>(5 + rng() % 251);
            strokes.push_back(s);
        }
    }
};

const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

const std::string& OutFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_animation_" + std::to_string(getpid()))).string();
    return path;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double EncodeOnly(AnimationFormat format, const std::vector<plm::Surface>& drawn, const plm::Rect& moving) {
    const AnimationFrames frames{Width, Height, moving,
                                 [&](int f, plm::Surface& out) { out = drawn[static_cast<size_t>(f)]; }};
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(EncodeAnimation(format, frames));
    return Seconds(std::chrono::steady_clock::now() - start);
}

double Save(AnimationFormat format) {
    const auto start = std::chrono::steady_clock::now();
    const Scene& s = TheScene();
    const auto scene = std::make_shared<const AnimationScene>(s.tools, s.picture, s.strokes);
    WriteAnimation(OutFile(), format,
                   {Width, Height, scene->Moving(), [&](int f, plm::Surface& out) { scene->DrawFrame(f, out); }});
    return Seconds(std::chrono::steady_clock::now() - start);
}

struct Drawn {
    std::vector<plm::Surface> frames;
    plm::Rect moving;
};
const Drawn& DrawnFrames() {
    static const Drawn drawn = [] {
        const Scene& s = TheScene();
        const AnimationScene scene(s.tools, s.picture, s.strokes);
        Drawn d{std::vector<plm::Surface>(8), scene.Moving()};
        for (int f = 0; f < 8; ++f) scene.DrawFrame(f, d.frames[static_cast<size_t>(f)]);
        return d;
    }();
    return drawn;
}

// Pins the process to its first allowed CPU for the benchmark's duration, or leaves it.
class Pinning {
public:
    explicit Pinning(bool pin) {
        sched_getaffinity(0, sizeof old_, &old_);
        if (!pin) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &old_)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    ~Pinning() { sched_setaffinity(0, sizeof old_, &old_); }

private:
    cpu_set_t old_;
};

AnimationFormat FormatOf(const benchmark::State& state) { return static_cast<AnimationFormat>(state.range(0)); }

void BM_Ratio(benchmark::State& state) {
    const Drawn& d = DrawnFrames();
    const Pinning pinning(state.range(1) != 0);
    std::vector<double> ratios, encodes, saves;
    for (auto _ : state) {
        const double encode = EncodeOnly(FormatOf(state), d.frames, d.moving);
        const double save = Save(FormatOf(state));
        encodes.push_back(encode);
        saves.push_back(save);
        ratios.push_back(save / encode);
        state.SetIterationTime(encode + save);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["encode_s"] = median(encodes);
    state.counters["save_s"] = median(saves);
}

// Formats: 0 WebP, 1 APNG, 2 GIF.
BENCHMARK(BM_Ratio)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"format", "pinned"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(OutFile(), ec);
    return 0;
}
