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
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--floor") return Floor(argc, argv);
    benchmark::RegisterBenchmark("BM_ResidentFloor", BM_ResidentFloor)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentNoPicture", BM_ResidentNoPicture)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPicture/1200x800", BM_ResidentPicture, false)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPicture/4615x1200", BM_ResidentPicture, true)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ResidentPluginSets/6", BM_ResidentPluginSets)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
