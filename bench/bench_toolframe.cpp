// One tool frame (subtractive and additive pass) of a 200×200 pattern stretched over a 400×400
// square of a 1200×1200 picture, against the per-pixel oracle, pixman's scaled additive
// composite (one pass only: pixman has no subtractive blend and no colour key) and a plain
// copy of the square's rows. And the stamp at several edges (BM_DrawToolFrameEdge/<edge>:
// below 200 a pattern is shrunk, above it is enlarged) beside what a Qt user would write for
// an additive stamp: QPainter drawing the pattern scaled with CompositionMode_Plus at the
// opacity (BM_QPainterPlus/<edge>; one pass, no subtractive one, nearest-neighbour scaling).
// BM_DrawToolFrameEdgeSplit/<edge> is the stamp of a tool with separate masks, and
// BM_StampPerQPainterPlus/<edge> both stamps and Qt's in turn within each run, with the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <ctime>

#include "canvas/DrawToolFrame.h"
#include "tests/stamp/PatternOracle.h"
#include "toolsets/ToolTable.h"

namespace {

constexpr int kPattern = 9;  // row 1, column 1 of the sheet
constexpr plm::Rect kSquare{400, 400, 800, 800};

struct Scene {
    ToolTable tools;
    plm::Surface picture, snapshot;

    Scene() {
        // Each pattern is rings around its centre, alternately black and coloured, so about
        // half the source is keyed in runs as a drawn pattern would be.
        plm::Surface& sheet = tools.Items[0].Picture;
        sheet.SetSize(1600, 1600);
        std::mt19937 rng(7);
        for (int y = 0; y < 1600; ++y)
            for (int x = 0; x < 1600; ++x) {
                const int dx = x % 200 - 100, dy = y % 200 - 100;
                const bool ring = (dx * dx + dy * dy) / 600 % 2 == 1;
                sheet.Row(y)[x] = ring ? (rng() & 0x00FFFFFFu) | 0x010101u : 0u;
            }
        tools.BuildPatterns();
        picture.SetSize(1200, 1200);
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1200; ++x) picture.Row(y)[x] = rng() & 0x00FFFFFFu;
        snapshot = picture;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_DrawToolFrame(benchmark::State& state) {
    Scene& s = TheScene();
    const int o = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DrawToolFrame(s.tools, 0, kPattern, s.picture, kSquare, o);
        benchmark::ClobberMemory();
    }
}

void BM_Oracle(benchmark::State& state) {
    Scene& s = TheScene();
    const int o = static_cast<int>(state.range(0));
    const plm::PictureCollectionItem& item = s.tools.Items[0];
    for (auto _ : state) {
        oracle::DrawPattern(s.picture, kSquare, item.Picture, item.PatternRect(kPattern),
                            plm::Blend::Subtractive, o - 1);
        oracle::DrawPattern(s.picture, kSquare, item.Picture, item.PatternRect(kPattern),
                            plm::Blend::Additive, o);
        benchmark::ClobberMemory();
    }
}

void BM_PixmanAdd(benchmark::State& state) {
    Scene& s = TheScene();
    const int o = static_cast<int>(state.range(0));
    plm::Surface& sheet = s.tools.Items[0].Picture;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, sheet.Width(), sheet.Height(),
                                                   sheet.Row(0), sheet.Width() * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, s.picture.Width(), s.picture.Height(),
                                 s.picture.Row(0), s.picture.Width() * 4);
    const pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(o * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    // Destination pixel (x, y) of the composite samples source (x / 2, y / 2).
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &half);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const plm::Rect p = s.tools.Items[0].PatternRect(kPattern);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_ADD, src, mask, dst, p.left * 2, p.top * 2, 0, 0,
                                 kSquare.left, kSquare.top, kSquare.Width(), kSquare.Height());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

void BM_CopyRows(benchmark::State& state) {
    Scene& s = TheScene();
    const std::size_t bytes = static_cast<std::size_t>(kSquare.Width()) * sizeof(uint32_t);
    for (auto _ : state) {
        for (int y = kSquare.top; y < kSquare.bottom; ++y)
            std::memcpy(s.picture.Row(y) + kSquare.left, s.snapshot.Row(y) + kSquare.left, bytes);
        benchmark::ClobberMemory();
    }
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A square of the given edge in the middle of the picture.
plm::Rect Square(int edge) {
    const int left = (1200 - edge) / 2;
    return {left, left, left + edge, left + edge};
}

void BM_DrawToolFrameEdge(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * r.Width() * r.Height());
}

// The same stamp by a tool with separate masks: its subtractive pass draws the pattern of the
// row below, so the two passes read two patterns.
void BM_DrawToolFrameEdgeSplit(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    s.tools.SplitMasks[0] = 1;
    for (auto _ : state) {
        DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200);
        benchmark::ClobberMemory();
    }
    s.tools.SplitMasks[0] = 0;
    state.SetItemsProcessed(state.iterations() * r.Width() * r.Height());
}

// What a Qt program writes for the additive stamp: the pattern as its own image, made once,
// drawn scaled over the picture with CompositionMode_Plus at the opacity.
struct QtStamp {
    QImage pattern, target;
    QPainter painter;
    QRect to;

    QtStamp(Scene& s, const plm::Rect& r) {
        const plm::PictureCollectionItem& item = s.tools.Items[0];
        const plm::Rect p = item.PatternRect(kPattern);
        const QImage sheet(reinterpret_cast<const uchar*>(item.Picture.Row(0)),
                           item.Picture.Width(), item.Picture.Height(), item.Picture.Width() * 4,
                           QImage::Format_RGB32);
        pattern = sheet.copy(p.left, p.top, p.Width(), p.Height());
        target = QImage(reinterpret_cast<uchar*>(s.picture.Row(0)), s.picture.Width(),
                        s.picture.Height(), s.picture.Width() * 4, QImage::Format_RGB32);
        painter.begin(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setOpacity(200 / 255.0);
        to = QRect(r.left, r.top, r.Width(), r.Height());
    }
    void Draw() { painter.drawImage(to, pattern); }
};

void BM_QPainterPlus(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    QtStamp qt(s, r);
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        qt.Draw();
        benchmark::ClobberMemory();
    }
    // Qt's raster engine spreads a large draw over threads, so the main thread's CPU column
    // undercounts it: this is every thread's, per draw (compare it, or the wall time).
    state.counters["process_us"] = benchmark::Counter(
        (ProcessCpuSeconds() - cpu0) * 1e6, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * r.Width() * r.Height());
}

// Our stamp and Qt's, by a tool with and without separate masks, in turn within each run
// (ten draws each, the order turning from run to run), so a machine whose speed drifts slows
// them alike: ratio and ratio_split are the medians of the runs' ours / Qt.
void BM_StampPerQPainterPlus(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    QtStamp qt(s, r);
    auto ns = [](auto&& draw) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) {
            draw();
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / 10;
    };
    auto ours = [&](int split) {
        s.tools.SplitMasks[0] = split;
        return ns([&] { DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200); });
    };
    std::vector<double> ratio, ratioSplit;
    int turn = 0;
    for (auto _ : state) {
        double t[3] = {};
        for (int i = 0; i < 3; ++i) {
            const int which = (turn + i) % 3;
            t[which] = which == 2 ? ns([&] { qt.Draw(); }) : ours(which);
        }
        turn = (turn + 1) % 3;
        ratio.push_back(t[0] / t[2]), ratioSplit.push_back(t[1] / t[2]);
    }
    s.tools.SplitMasks[0] = 0;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_split"] = median(ratioSplit);
}

}  // namespace

BENCHMARK(BM_StampPerQPainterPlus)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_DrawToolFrameEdge)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_DrawToolFrameEdgeSplit)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_QPainterPlus)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_DrawToolFrame)->Arg(200)->Arg(255);
BENCHMARK(BM_Oracle)->Arg(200)->Arg(255);
BENCHMARK(BM_PixmanAdd)->Arg(200)->Arg(255);
BENCHMARK(BM_CopyRows);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
