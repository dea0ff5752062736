// One tool frame (subtractive and additive pass) of a 200×200 pattern stretched over a 400×400
// square of a 1200×1200 picture, against the per-pixel oracle, pixman's scaled additive
// composite (one pass only: pixman has no subtractive blend and no colour key) and a plain
// copy of the square's rows. And the stamp at several edges (BM_DrawToolFrameEdge/<edge>:
// below 200 a pattern is shrunk, above it is enlarged) beside what a Qt user would write for
// an additive stamp: QPainter drawing the pattern scaled with CompositionMode_Plus at the
// opacity (BM_QPainterPlus/<edge>; one pass, no subtractive one, nearest-neighbour scaling).
// BM_DrawToolFrameEdgeSplit/<edge> is the stamp of a tool with separate masks.
//
// Qt's raster engine splits a large fill over its thread pool, so BM_QPainterPlus runs several
// threads against our one. BM_QPainterPlusOneThread/<edge> draws the same from a thread of
// that pool, where Qt does not split (its threads counter is the process's CPU over the
// drawing thread's: 1 when no other thread works). BM_BlendFloor/<edge> is the least any stamp
// must do: one AVX2 pass over the square that reads a pattern already at the square's size,
// reads the destination and writes it once. BM_StampSideBySide/<edge> runs our stamps, Qt's on
// one thread and the floor in turn within each run on that one thread, with the median ratios.
//
// A draw keeps what it prepared from its pattern for the next draws of that pattern at that
// size and opacity (stamp/PreparedPatterns.h). So BM_StampSideBySide draws ours as a stroke
// does: the eight frames of the animated tool in turn, at one opacity, and beside them the
// first draw of a frame (nothing kept: what a new size or opacity pays once). The rows that
// draw one frame over and over (BM_DrawToolFrameEdge…) are the preview's case.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <immintrin.h>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "canvas/DrawToolFrame.h"
#include "stamp/PatternDraw.h"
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

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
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
    std::vector<QImage> frames;  // the stroke's, patterns 8 to 15
    QPainter painter;
    QRect to;

    QtStamp(Scene& s, const plm::Rect& r) {
        const plm::PictureCollectionItem& item = s.tools.Items[0];
        const plm::Rect p = item.PatternRect(kPattern);
        const QImage sheet(reinterpret_cast<const uchar*>(item.Picture.Row(0)),
                           item.Picture.Width(), item.Picture.Height(), item.Picture.Width() * 4,
                           QImage::Format_RGB32);
        pattern = sheet.copy(p.left, p.top, p.Width(), p.Height());
        for (int n = 8; n < 16; ++n) {
            const plm::Rect q = item.PatternRect(n);
            frames.push_back(sheet.copy(q.left, q.top, q.Width(), q.Height()));
        }
        target = QImage(reinterpret_cast<uchar*>(s.picture.Row(0)), s.picture.Width(),
                        s.picture.Height(), s.picture.Width() * 4, QImage::Format_RGB32);
        painter.begin(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setOpacity(200 / 255.0);
        to = QRect(r.left, r.top, r.Width(), r.Height());
    }
    void Draw() { painter.drawImage(to, pattern); }
    void DrawFrame(int f) { painter.drawImage(to, frames[static_cast<std::size_t>(f)]); }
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

// Runs work on a thread of Qt's global pool and waits for it: Qt's raster engine draws on the
// calling thread when that thread is one of its pool's own.
void OnQtPoolThread(const std::function<void()>& work) {
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        work();
        done.release();
    });
    done.acquire();
}

void BM_QPainterPlusOneThread(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    double process = 0, drawing = 0;
    OnQtPoolThread([&] {
        QtStamp qt(s, r);
        const double process0 = ProcessCpuSeconds(), drawing0 = ThreadCpuSeconds();
        for (auto _ : state) {
            qt.Draw();
            benchmark::ClobberMemory();
        }
        process = ProcessCpuSeconds() - process0;
        drawing = ThreadCpuSeconds() - drawing0;
    });
    state.counters["threads"] = drawing > 0 ? process / drawing : 0;
    state.SetItemsProcessed(state.iterations() * r.Width() * r.Height());
}

// The floor's pattern: the stamp's pattern sampled once at the square's size, so the pass
// itself only reads, adds and writes.
struct FloorPattern {
    std::vector<uint32_t> pixels;
    int edge;
    FloorPattern(Scene& s, int e, int pattern = kPattern)
        : pixels(static_cast<std::size_t>(e) * e), edge(e) {
        const plm::PictureCollectionItem& item = s.tools.Items[0];
        const plm::Rect p = item.PatternRect(pattern);
        for (int y = 0; y < e; ++y)
            for (int x = 0; x < e; ++x)
                pixels[static_cast<std::size_t>(y) * e + x] =
                    item.Picture.Row(p.top + y * p.Height() / e)[p.left + x * p.Width() / e];
    }
};

__attribute__((target("avx2"))) void BlendFloor(plm::Surface& dst, const plm::Rect& r,
                                                const FloorPattern& f) {
    const int w = r.Width();
    for (int y = 0; y < r.Height(); ++y) {
        uint32_t* d = dst.Row(r.top + y) + r.left;
        const uint32_t* p = f.pixels.data() + static_cast<std::size_t>(y) * w;
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_adds_epu8(a, b));
        }
        if (x < w) {  // the last columns as one group ending at the row's end
            const int at = w - 8;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), _mm256_adds_epu8(a, b));
        }
    }
}

void BM_BlendFloor(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    const FloorPattern f(s, r.Width());
    for (auto _ : state) {
        BlendFloor(s.picture, r, f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * r.Width() * r.Height());
}

// Our stamp by a tool with and without separate masks, Qt's on one thread and the floor, in
// turn within each run (ten draws each, the order turning from run to run) on one thread of
// Qt's pool, so a machine whose speed drifts slows them alike. Ours and Qt's run through the
// frames of the stroke (patterns 8 to 15, and 16 to 23 for the separate masks; Qt's program
// holds each frame as its own image) at opacity 200; first is
// one frame drawn with nothing kept. The counters are the medians of the runs' ratios: ours /
// Qt (qt, qt_split, qt_first) and ours / the floor (floor, floor_split, floor_first). Beside
// the floor, the same pass run through the stroke's eight patterns at the square's size in
// turn, as ours is (floor_frames: ours / it): the least a stroke's draw reads is its own
// frame, and eight frames may not stay in the processor's cache where one does. And the
// preview's draw, one frame again and again, beside the floor's one pattern (floor_preview).
void BM_StampSideBySide(benchmark::State& state) {
    Scene& s = TheScene();
    const plm::Rect r = Square(static_cast<int>(state.range(0)));
    const FloorPattern f(s, r.Width());
    std::vector<FloorPattern> frames;
    for (int n = 8; n < 16; ++n) frames.emplace_back(s, r.Width(), n);
    constexpr int kOurs = 0, kSplit = 1, kFirst = 2, kQt = 3, kFloor = 4, kFloorFrames = 5,
                  kPreview = 6, kKinds = 7;
    std::vector<double> ratios[8];
    OnQtPoolThread([&] {
        QtStamp qt(s, r);
        auto ns = [](auto&& draw) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 10; ++i) {
                draw();
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                       .count() /
                   10;
        };
        int frame = 0, floorFrame = 0, qtFrame = 0;
        auto ours = [&](int split) {
            s.tools.SplitMasks[0] = split;
            // The stroke has drawn each frame once (first draws their cost alone).
            for (int n = 8; n < 16; ++n) DrawToolFrame(s.tools, 0, n, s.picture, r, 200);
            return ns([&] {
                DrawToolFrame(s.tools, 0, 8 + frame, s.picture, r, 200);
                frame = (frame + 1) % 8;
            });
        };
        auto first = [&] {
            s.tools.SplitMasks[0] = 0;
            return ns([&] {
                plm::ClearPreparedPatterns();
                DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200);
            });
        };
        // The preview: one frame drawn again and again at the pointer, as the floor draws it.
        auto preview = [&] {
            s.tools.SplitMasks[0] = 0;
            DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200);
            return ns([&] { DrawToolFrame(s.tools, 0, kPattern, s.picture, r, 200); });
        };
        int turn = 0;
        for (auto _ : state) {
            double t[kKinds] = {};
            for (int i = 0; i < kKinds; ++i) {
                const int which = (turn + i) % kKinds;
                t[which] = which == kQt            ? ns([&] {
                    qt.DrawFrame(qtFrame);
                    qtFrame = (qtFrame + 1) % 8;
                })
                           : which == kFloor       ? ns([&] { BlendFloor(s.picture, r, f); })
                           : which == kFirst       ? first()
                           : which == kPreview     ? preview()
                           : which == kFloorFrames ? ns([&] {
                                 BlendFloor(s.picture, r, frames[floorFrame]);
                                 floorFrame = (floorFrame + 1) % 8;
                             })
                                                   : ours(which);
            }
            turn = (turn + 1) % kKinds;
            ratios[0].push_back(t[kOurs] / t[kQt]);
            ratios[1].push_back(t[kSplit] / t[kQt]);
            ratios[2].push_back(t[kOurs] / t[kFloor]);
            ratios[3].push_back(t[kSplit] / t[kFloor]);
            ratios[4].push_back(t[kFirst] / t[kQt]);
            ratios[5].push_back(t[kFirst] / t[kFloor]);
            ratios[6].push_back(t[kOurs] / t[kFloorFrames]);
            ratios[7].push_back(t[kPreview] / t[kFloor]);
        }
        s.tools.SplitMasks[0] = 0;
        // What the thread keeps once every kind has drawn.
        state.counters["kept_mb"] =
            static_cast<double>(plm::PreparedPatternsUse().bytes) / (1 << 20);
    });
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["qt"] = median(ratios[0]);
    state.counters["qt_split"] = median(ratios[1]);
    state.counters["floor"] = median(ratios[2]);
    state.counters["floor_split"] = median(ratios[3]);
    state.counters["qt_first"] = median(ratios[4]);
    state.counters["floor_first"] = median(ratios[5]);
    state.counters["floor_frames"] = median(ratios[6]);
    state.counters["floor_preview"] = median(ratios[7]);
}

}  // namespace

BENCHMARK(BM_StampSideBySide)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_DrawToolFrameEdge)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_DrawToolFrameEdgeSplit)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_QPainterPlus)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_QPainterPlusOneThread)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
BENCHMARK(BM_BlendFloor)->Arg(50)->Arg(198)->Arg(200)->Arg(400)->Arg(800);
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
