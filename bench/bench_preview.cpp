// One pointer-move preview with a 400×400 animated stamp, presented on a real drawing control
// (offscreen platform), over a small and a large picture. Beside it the floor,
// BM_PreviewDirtyCopy: the least any preview must do is copy its two dirty squares (the old
// stamp's square put back, the new one's onto the surface shown), with no stamp drawn and no
// screen; BM_PreviewSideBySide/4615x1200 runs a move and the floor in turn within each run,
// with the medians of the runs' ratios (time and program CPU). And one stroke tick with two
// paired animated tools.
//
// BM_PreviewMoveX/4615x1200 is the whole pointer move on a real X display: restoring the old
// stamp, drawing the new one and every copy to the screen, through Qt's xcb backing store.
// Its program_ms counter is the program's CPU time per move, all threads (the X server's work
// is not counted). It
// runs when the bench is started on the X platform, for example
//   QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 4800x1300x24" bench_preview
// and skips itself otherwise (the other rows use the offscreen platform unless told).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>
#include <ctime>

#include "canvas/DrawToolFrame.h"
#include "canvas/PaintCanvas.h"
#include "canvas/PaletteLink.h"
#include "platform/qt/DXDraw.h"
#include "toolsets/ToolTable.h"

namespace {

constexpr int kPrimary = 0;
constexpr int kSecondary = 1;

plm::Surface RandomSurface(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = s.Row(y);
        for (int x = 0; x < w; ++x) row[x] = rng() % 8 == 0 ? 0 : rng() & 0x00FFFFFFu;
    }
    return s;
}

// Two animated tools of 200×200 patterns, the second with subtractive patterns of its own.
std::unique_ptr<ToolTable> MakeTools() {
    auto tools = std::make_unique<ToolTable>();
    tools->Items[kPrimary].Picture = RandomSurface(8 * 200, 8 * 200, 1);
    tools->Items[kSecondary].Picture = RandomSurface(8 * 200, 9 * 200, 2);
    tools->Animated[kPrimary] = tools->Animated[kSecondary] = true;
    tools->SplitMasks[kSecondary] = 1;
    return tools;
}

class BenchPalette final : public PaletteLink {
public:
    int secondary = -1;
    int PrimaryTool() const override { return kPrimary; }
    int SecondaryTool() const override { return secondary; }
    int VariantNumber() const override { return 3; }
    int GetOpacity() const override { return 200; }
    int GetBrushSize() const override { return 200; }  // a 400×400 stamp
    void SetOpacity(int) override {}
    void SetBrushSize(int) override {}
    void RepaintPalette() override {}
};

// A shown control with a picture opened the way the main window opens one.
struct Rig {
    std::unique_ptr<ToolTable> tools = MakeTools();
    BenchPalette palette;
    plm::Surface picture;
    std::unique_ptr<plm::DXDraw> draw = std::make_unique<plm::DXDraw>();
    std::unique_ptr<PaintCanvas> canvas;

    Rig(int w, int h) : picture(RandomSurface(w, h, 3)) {
        canvas = std::make_unique<PaintCanvas>(*draw, *tools, palette, picture);
        canvas->ActivateMainWindow = nullptr;
        draw->SetSurfaceSize(w, h);
        draw->show();
        // Painting only happens once the window is exposed.
        while (!draw->windowHandle() || !draw->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        draw->Restore();
        canvas->FormPaint();
        Present();
    }
    ~Rig() { canvas.reset(); }
    // Runs the repaints the flip asked for. (The stroke timer cannot fire here: a whole stroke
    // of ticks takes far less than its interval.)
    static void Present() { QCoreApplication::processEvents(); }
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Pointer positions a few pixels apart, as a moving mouse gives them.
int Wiggle(int centre, int64_t i) { return centre + static_cast<int>(i % 8) * 3; }

void BM_Preview(benchmark::State& state, int w, int h) {
    Rig rig(w, h);
    int64_t i = 0;
    for (auto _ : state) {
        rig.canvas->DXDrawMouseMove(Qt::NoModifier, Wiggle(w / 2, i), h / 2);
        Rig::Present();
        ++i;
    }
}

// The floor of a move: the old stamp's square copied back from the picture, the new one's
// copied onto the back surface.
struct DirtyCopy {
    plm::Surface scratch, back;
    const plm::Surface& current;
    plm::Rect last;
    explicit DirtyCopy(const plm::Surface& picture)
        : scratch(picture), back(picture), current(picture) {}
    void Move(int x, int y) {
        const plm::Rect square{x - 200, y - 200, x + 200, y + 200};
        if (!last.Empty()) plm::CopyRect(scratch, last.left, last.top, current, last);
        plm::CopyRect(back, square.left, square.top, scratch, square);
        last = square;
    }
};

void BM_PreviewDirtyCopy(benchmark::State& state, int w, int h) {
    const plm::Surface picture = RandomSurface(w, h, 3);
    DirtyCopy floor(picture);
    int64_t i = 0;
    for (auto _ : state) {
        floor.Move(Wiggle(w / 2, i), h / 2);
        benchmark::ClobberMemory();
        ++i;
    }
}

// A move and the floor in turn (ten of each, the order turning from run to run), so a machine
// whose speed drifts slows them alike: ratio is the median of the runs' move / floor in time,
// cpu_ratio in program CPU (all threads), program_ms the median program CPU of a move.
void BM_PreviewSideBySide(benchmark::State& state, int w, int h) {
    Rig rig(w, h);
    DirtyCopy floor(rig.canvas->CurrentPicture());
    int64_t i = 0;
    auto timed = [&](auto&& move) {
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ProcessCpuSeconds();
        for (int k = 0; k < 10; ++k, ++i) move(Wiggle(w / 2, i), h / 2);
        return std::pair{
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 10,
            (ProcessCpuSeconds() - cpu0) / 10};
    };
    std::vector<double> ratio, cpuRatio, programMs;
    int turn = 0;
    for (auto _ : state) {
        std::pair<double, double> t[2];
        for (int k = 0; k < 2; ++k) {
            const int which = (turn + k) % 2;
            t[which] = which == 0 ? timed([&](int x, int y) {
                rig.canvas->DXDrawMouseMove(Qt::NoModifier, x, y);
                Rig::Present();
            })
                                  : timed([&](int x, int y) {
                                        floor.Move(x, y);
                                        benchmark::ClobberMemory();
                                    });
        }
        turn ^= 1;
        ratio.push_back(t[0].first / t[1].first);
        cpuRatio.push_back(t[0].second / t[1].second);
        programMs.push_back(t[0].second * 1e3);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratio);
    state.counters["cpu_ratio"] = median(cpuRatio);
    state.counters["program_ms"] = median(programMs);
}

void BM_PreviewMoveX(benchmark::State& state, int w, int h) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // This Google Benchmark has no plain skip; the row reports why it did not run.
        state.SkipWithError("skipped, no X display: run with QT_QPA_PLATFORM=xcb under an X server");
        return;
    }
    Rig rig(w, h);
    int64_t i = 0;
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        rig.canvas->DXDrawMouseMove(Qt::NoModifier, Wiggle(w / 2, i), h / 2);
        Rig::Present();
        ++i;
    }
    // Every thread of the program, per move (the time columns are the main thread's).
    state.counters["program_ms"] = benchmark::Counter(
        (ProcessCpuSeconds() - cpu0) * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_StrokeTick(benchmark::State& state, int w, int h) {
    Rig rig(w, h);
    rig.palette.secondary = kSecondary;
    PaintCanvas& c = *rig.canvas;
    for (auto _ : state) {
        if (!c.StrokeRunning() || c.PatternA() == c.LastPatternA()) {
            state.PauseTiming();
            c.DXDrawMouseUp(Qt::LeftButton, Qt::NoModifier, w / 2, h / 2);
            c.DXDrawMouseDown(Qt::LeftButton, Qt::NoModifier, w / 2, h / 2);
            Rig::Present();
            state.ResumeTiming();
        }
        c.DXTimerTimer();
        Rig::Present();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_Preview/480x320", BM_Preview, 480, 320);
    // Holds the whole 400x400 stamp (480x320 clips it to 320 rows): equal work to 4615x1200.
    benchmark::RegisterBenchmark("BM_Preview/640x480", BM_Preview, 640, 480);
    benchmark::RegisterBenchmark("BM_Preview/4615x1200", BM_Preview, 4615, 1200);
    benchmark::RegisterBenchmark("BM_PreviewDirtyCopy/4615x1200", BM_PreviewDirtyCopy, 4615, 1200);
    benchmark::RegisterBenchmark("BM_PreviewSideBySide/4615x1200", BM_PreviewSideBySide, 4615,
                                 1200);
    benchmark::RegisterBenchmark("BM_StrokeTick/1200x1200", BM_StrokeTick, 1200, 1200);
    benchmark::RegisterBenchmark("BM_PreviewMoveX/4615x1200", BM_PreviewMoveX, 4615, 1200)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
