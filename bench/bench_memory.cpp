// Resident memory of the real program under the offscreen platform, beside the floor: an empty
// Qt widgets program (one shown 480×320 widget) started the same way. Each row starts a
// process, waits until its resident set has settled, reads VmRSS from /proc and ends it; the
// counters are megabytes.
//
//   BM_ResidentFloor                the empty Qt widgets program
//   BM_ResidentNoPicture            the program, started without a picture
//   BM_ResidentPicture/1200x800     started with a picture of that size
//   BM_ResidentPicture/4615x1200
//   BM_ResidentPluginSets/6         no picture, six animated plug-in sets installed; per_set_mb
//                                   is what each adds over BM_ResidentNoPicture
//
// over_floor_mb is the row's resident set minus the floor's; copies_mb is, for a picture, its
// reduced size times 4 bytes, the memory of one copy of its pixels. The program is a copy of
// build/porumera with its dat/ folder in a temporary folder, so plug-ins can be put beside it.
//
// On a private X server (Xvfb, as the end-to-end journeys run the program), start-up and
// drawing:
//
//   BM_StartupFloor                 a Qt program that shows a splash with a line of text, waits
//                                   100 ms and closes it: the least any such start-up takes
//   BM_Startup/0, BM_Startup/6      the program, with no plug-in set and with six: from its
//                                   start until the splash has gone (loading done), ms;
//                                   cpu_ms is the processor time its threads had by then
//   BM_DrawingPeakFloor             the empty Qt widgets program's peak resident set on X
//   BM_DrawingPeak/1800x1200        the program with six plug-in sets and an 1800×1200
//                                   picture, a stroke drawn with every tool of all eight
//                                   pages through real input: its peak resident set (VmHWM);
//                                   target_mb is the floor plus five picture copies plus 20 MB
//
// PORUMERA_BENCH_BASELINE=<build folder> adds the same X rows for another build of the
// program (BM_StartupBaseline/…, BM_DrawingPeakBaseline/…), to compare two builds in one
// run; --benchmark_enable_random_interleaving=true interleaves their repetitions.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "picturefiles/JpegCodec.h"
#include "platform/AtomicFile.h"
#include "platform/Surface.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path SelfDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

double ResidentMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kib = -1;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> kib;
            break;
        }
        in.ignore(4096, '\n');
    }
    return kib < 0 ? -1 : static_cast<double>(kib) / 1024.0;
}

// Starts argv (offscreen), waits until its resident set stays put for a second (at most 20 s),
// returns it and ends the process.
double SettledResidentMb(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    double last = -1;
    int steady = 0;
    for (int i = 0; i < 200 && steady < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = ResidentMb(pid);
        steady = now > 0 && std::abs(now - last) < 0.05 ? steady + 1 : 0;
        last = now;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return last;
}

// Rings around each pattern's centre, alternately black and coloured, as the tool sheets are.
plm::Surface Sheet(int w, int h, uint32_t seed) {
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x % 200 - 100, dy = y % 200 - 100;
            const bool ring = (dx * dx + dy * dy) / 600 % 2 == 1 && dx * dx + dy * dy < 8000;
            const uint32_t colour = (seed * 2654435761u + static_cast<uint32_t>(x * 7 + y)) &
                                    0x00FFFFFFu;
            s.Row(y)[x] = ring ? colour | 0x010101u : 0u;
        }
    return s;
}

struct Program {
    fs::path dir;
    std::string exe, small, large;

    Program() {
        std::string tmpl = (fs::temp_directory_path() / "porumera-memory-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        const fs::path build = SelfDir().parent_path();
        fs::copy_file(build / "porumera", dir / "porumera");
        fs::copy(build / "dat", dir / "dat", fs::copy_options::recursive);
        exe = (dir / "porumera").string();
        small = (dir / "small.bmp").string();
        large = (dir / "large.jpg").string();
        plm::WriteBitmapFile(small, Sheet(1200, 800, 1));
        // Reduced to 4615 × 1200 when opened (over 1200 high: 1200 high, 9230 · 1200 div 2400).
        plm::WriteFileAtomically(large, EncodeJpeg(Sheet(9230, 2400, 2), 90));
    }
    ~Program() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // n sets of six animated tools with 1600×1600 sheets (all sets share the same files).
    void InstallPlugins(int n) {
        const fs::path plugin = dir / "plugin";
        fs::create_directories(plugin);
        plm::WriteBitmapFile((plugin / "page.dat").string(), Sheet(252, 91, 9));
        for (int t = 1; t <= 6; ++t)
            plm::WriteBitmapFile((plugin / ("t" + std::to_string(t) + ".dat")).string(),
                                 Sheet(1600, 1600, static_cast<uint32_t>(t)));
        for (int k = 0; k < n; ++k) {
            std::ofstream plp(plugin / ("set" + std::to_string(k) + ".plp"));
            plp << "[PLMPLUGIN]\nD0=page\n";
            for (int t = 1; t <= 6; ++t) plp << "D" << t << "=t" << t << "\nM" << t << "=1\n";
        }
    }
    void RemovePlugins() {
        std::error_code ec;
        fs::remove_all(dir / "plugin", ec);
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

std::map<std::string, double>& Results() {
    static std::map<std::string, double> r;
    return r;
}

void Report(benchmark::State& state, const std::string& name, double mb) {
    Results()[name] = mb;
    state.counters["rss_mb"] = mb;
    if (Results().count("floor") != 0 && name != "floor")
        state.counters["over_floor_mb"] = mb - Results()["floor"];
}

void BM_ResidentFloor(benchmark::State& state) {
    double mb = 0;
    for (auto _ : state) mb = SettledResidentMb({(SelfDir() / "bench_memory").string(), "--floor"});
    Report(state, "floor", mb);
}

void BM_ResidentNoPicture(benchmark::State& state) {
    TheProgram().RemovePlugins();
    double mb = 0;
    for (auto _ : state) mb = SettledResidentMb({TheProgram().exe});
    Report(state, "none", mb);
}

void BM_ResidentPicture(benchmark::State& state, bool large) {
    TheProgram().RemovePlugins();
    double mb = 0;
    for (auto _ : state)
        mb = SettledResidentMb({TheProgram().exe, large ? TheProgram().large : TheProgram().small});
    Report(state, large ? "large" : "small", mb);
    state.counters["copies_mb"] = (large ? 4615.0 * 1200 : 1200.0 * 800) * 4 / (1 << 20);
}

void BM_ResidentPluginSets(benchmark::State& state) {
    TheProgram().InstallPlugins(6);
    double mb = 0;
    for (auto _ : state) mb = SettledResidentMb({TheProgram().exe});
    TheProgram().RemovePlugins();
    Report(state, "plugins", mb);
    if (Results().count("none") != 0) state.counters["per_set_mb"] = (mb - Results()["none"]) / 6;
}

int Floor(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(480, 320);
    w.show();
    return QApplication::exec();
}

// The start-up floor: a splash with a line of Japanese text shown and painted, the main window
// shown, the text changed, 100 ms waited with the windows painting, the splash closed.
int FloorSplash(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
    font.setPixelSize(16);
    QApplication::setFont(font);
    QLabel splash(QString::fromUtf8("基本セット読み込み中"));
    splash.setWindowTitle(QString::fromUtf8("バージョン情報"));
    splash.resize(400, 300);
    splash.show();
    QCoreApplication::processEvents();
    QWidget main;
    main.setWindowTitle(QStringLiteral("floor"));
    main.resize(480, 320);
    main.show();
    splash.setText(QString::fromUtf8("プラグイン読込完了"));
    QCoreApplication::processEvents();
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    splash.close();
    return QApplication::exec();
}

// ---------------------------------------------------------------- on a private X server

e2e::XServer& TheX() {
    static e2e::XServer x(2600, 1400);
    return x;
}

std::string ProgramBuild(bool baseline) {
    if (!baseline) return SelfDir().parent_path().string();
    const char* dir = std::getenv("PORUMERA_BENCH_BASELINE");
    return dir ? dir : "";
}

// n plug-in sets of six animated tools, each tool's 1600×1600 sheet a file of its own.
void InstallPluginSets(const e2e::ProgramFolder& folder, int n) {
    for (int k = 0; k < n; ++k) {
        const std::string set = "s" + std::to_string(k);
        std::string plp = "[PLMPLUGIN]\nD0=" + set + "p\n";
        for (int t = 1; t <= 6; ++t)
            plp += "D" + std::to_string(t) + "=" + set + "t" + std::to_string(t) + "\nM" +
                   std::to_string(t) + "=1\n";
        folder.WriteFile("plugin/" + set + ".plp", plp);
        const std::vector<uint8_t> page = plm::EncodeBitmap(Sheet(252, 91, 9 + k));
        folder.WriteFile("plugin/" + set + "p.dat", std::string(page.begin(), page.end()));
        for (int t = 1; t <= 6; ++t) {
            const std::vector<uint8_t> sheet =
                plm::EncodeBitmap(Sheet(1600, 1600, static_cast<uint32_t>(10 * k + t)));
            folder.WriteFile("plugin/" + set + "t" + std::to_string(t) + ".dat",
                             std::string(sheet.begin(), sheet.end()));
        }
    }
}

long StatusKib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kib = -1;
    while (in >> key) {
        if (key == field + ":") {
            in >> kib;
            break;
        }
        in.ignore(4096, '\n');
    }
    return kib;
}

using Clock = std::chrono::steady_clock;

// The processor time all of pid's threads have had so far (their schedstat), ms.
double ProcessorMs(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

// Spawn to the splash gone, polled every half millisecond, and the processor time the
// program had by then (*cpuMs). The program in folder, or else argv.
double StartupMs(const e2e::ProgramFolder* folder, const std::vector<std::string>& argv,
                 double* cpuMs) {
    e2e::XServer& x = TheX();
    const auto start = Clock::now();
    pid_t pid = -1;
    std::unique_ptr<e2e::Program> program;
    if (folder) {
        program = std::make_unique<e2e::Program>(x, *folder);
    } else {
        pid = e2e::Spawn(argv, {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb"}, {},
                         "/dev/null");
    }
    const std::string splash = "バージョン情報";
    bool seen = false;
    double ms = -1;
    for (int i = 0; i < 20000; ++i) {
        x.Sync();
        const bool shown = x.Find(splash).has_value();
        if (shown) seen = true;
        if (seen && !shown) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (program) {
        if (cpuMs) *cpuMs = ProcessorMs(program->Pid());
        program.reset();
    } else {
        if (cpuMs) *cpuMs = ProcessorMs(pid);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    x.WaitGone("floor");
    x.WaitGone(splash);
    return ms;
}

void BM_StartupFloor(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        const double ms =
            StartupMs(nullptr, {(SelfDir() / "bench_memory").string(), "--floor-splash"}, &cpu);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["cpu_ms"] = cpu;
}

void BM_Startup(benchmark::State& state, bool baseline) {
    const std::string build = ProgramBuild(baseline);
    e2e::ProgramFolder folder(build);
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    InstallPluginSets(folder, static_cast<int>(state.range(0)));
    double cpu = 0;
    for (auto _ : state) {
        const double ms = StartupMs(&folder, {}, &cpu);
        if (ms < 0) state.SkipWithError("the splash did not go");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["cpu_ms"] = cpu;
}

double DrawingPeakFloorMb() {
    e2e::XServer& x = TheX();
    const pid_t pid =
        e2e::Spawn({(SelfDir() / "bench_memory").string(), "--floor"},
                   {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM=xcb"}, {}, "/dev/null");
    double last = -1;
    int steady = 0;
    for (int i = 0; i < 200 && steady < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double now = static_cast<double>(StatusKib(pid, "VmHWM")) / 1024;
        steady = now > 0 && std::abs(now - last) < 0.05 ? steady + 1 : 0;
        last = now;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return last;
}

void BM_DrawingPeakFloor(benchmark::State& state) {
    double mb = 0;
    for (auto _ : state) mb = DrawingPeakFloorMb();
    Report(state, "x floor", mb);
}

// Every tool of every page: selected on the palette, then a stroke held on the picture until
// its eight frames have run.
void BM_DrawingPeak(benchmark::State& state, bool baseline) {
    e2e::XServer& x = TheX();
    e2e::ProgramFolder folder(ProgramBuild(baseline));
    folder.WritePlacement(0, 0, 1800, 1200, 1900, 0);
    InstallPluginSets(folder, 6);
    folder.WriteFile("picture.bmp", e2e::EncodeBmp24(Sheet(1800, 1200, 77)));
    double mb = 0;
    for (auto _ : state) {
        e2e::Session s(x, folder, {folder.Path("picture.bmp")},
                       "ぽるめら - " + folder.Path("picture.bmp"));
        namespace pal = e2e::pal;
        for (int page = 0; page < 8; ++page) {
            for (int cell = 0; cell < 6; ++cell) {
                x.Click(s.palette.x + pal::CellX(cell), s.palette.y + pal::kCellY);
                x.WaitAnswered(s.palette);
                const int px = s.main.x + 150 + 200 * cell, py = s.main.y + 150 + 120 * page;
                x.Move(px, py);
                x.Down();
                std::this_thread::sleep_for(std::chrono::milliseconds(350));
                x.Up();
                x.WaitAnswered(s.main);
            }
            x.Click(s.palette.x + pal::kNextX, s.palette.y + pal::kNextY);
            x.WaitAnswered(s.palette);
        }
        // Each stroke shows where it was drawn: the row counts only work that was done.
        const plm::Surface picture = Sheet(1800, 1200, 77);
        int drawn = 0;
        for (int page = 0; page < 8; ++page)
            for (int cell = 0; cell < 6; ++cell) {
                const int cx = 150 + 200 * cell, cy = 150 + 120 * page;
                const plm::Surface shown = x.Grab(s.main.x + cx - 30, s.main.y + cy - 30, 60, 60);
                plm::Surface before(60, 60);
                plm::CopyRect(before, 0, 0, picture, {cx - 30, cy - 30, cx + 30, cy + 30});
                drawn += shown == before ? 0 : 1;
            }
        state.counters["strokes_drawn"] = drawn;
        mb = static_cast<double>(StatusKib(s.app.Pid(), "VmHWM")) / 1024;
        state.counters["rss_now_mb"] = static_cast<double>(StatusKib(s.app.Pid(), "VmRSS")) / 1024;
    }
    Report(state, baseline ? "x drawing baseline" : "x drawing", mb);
    if (Results().count("x floor") != 0) {
        const double floor = Results()["x floor"];
        state.counters["over_floor_mb"] = mb - floor;
        state.counters["target_mb"] = floor + 5 * 1800.0 * 1200 * 4 / (1 << 20) + 20;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--floor") return Floor(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--floor-splash") return FloorSplash(argc, argv);
    // The programs speak Japanese, whatever this shell's locale: the rows look for its splash.
    e2e::UseLanguage(e2e::kJapanese);
    benchmark::RegisterBenchmark("BM_ResidentFloor", BM_ResidentFloor)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentNoPicture", BM_ResidentNoPicture)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPicture/1200x800", BM_ResidentPicture, false)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPicture/4615x1200", BM_ResidentPicture, true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPluginSets/6", BM_ResidentPluginSets)->Iterations(1);
    benchmark::RegisterBenchmark("BM_StartupFloor", BM_StartupFloor)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    const bool withBaseline = !ProgramBuild(true).empty();
    for (const bool baseline : {false, true}) {
        if (baseline && !withBaseline) continue;
        benchmark::RegisterBenchmark(baseline ? "BM_StartupBaseline" : "BM_Startup", BM_Startup,
                                     baseline)
            ->Arg(0)
            ->Arg(6)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("BM_DrawingPeakFloor", BM_DrawingPeakFloor)->Iterations(1);
    for (const bool baseline : {false, true}) {
        if (baseline && !withBaseline) continue;
        benchmark::RegisterBenchmark(
            baseline ? "BM_DrawingPeakBaseline/1800x1200" : "BM_DrawingPeak/1800x1200",
            BM_DrawingPeak, baseline)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
