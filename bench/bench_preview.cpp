// One pointer-move preview with a 400×400 animated stamp, presented on a real drawing control
// (offscreen platform), over a small and a large picture; beside it, the same preview done with
// whole-surface copies and a whole present, as the peer. And one stroke tick with two paired
// animated tools.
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
#include <cstdint>
#include <memory>
#include <random>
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

// The peer: the current picture copied whole into the scratch surface, the stamp drawn, the
// scratch surface copied whole onto the back surface and the whole control presented.
void BM_PreviewWholeCopy(benchmark::State& state, int w, int h) {
    Rig rig(w, h);
    plm::Surface scratch(w, h);
    const plm::Surface& current = rig.canvas->CurrentPicture();
    plm::DXDraw& draw = *rig.draw;
    int64_t i = 0;
    for (auto _ : state) {
        const int x = Wiggle(w / 2, i), y = h / 2;
        plm::CopySurface(scratch, 0, 0, current);
        DrawToolFrame(*rig.tools, kPrimary, 8 * 3 + 7, scratch, {x - 200, y - 200, x + 200, y + 200},
                      200);
        plm::CopySurface(draw.BackSurface(), 0, 0, scratch);
        draw.Invalidate(draw.BackSurface().Bounds());
        draw.Flip();
        Rig::Present();
        ++i;
    }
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
    benchmark::RegisterBenchmark("BM_PreviewWholeCopy/4615x1200", BM_PreviewWholeCopy, 4615, 1200);
    benchmark::RegisterBenchmark("BM_StrokeTick/1200x1200", BM_StrokeTick, 1200, 1200);
    benchmark::RegisterBenchmark("BM_PreviewMoveX/4615x1200", BM_PreviewMoveX, 4615, 1200)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
