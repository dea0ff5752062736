// Opening a 6000 × 4000 photograph (to its 1800 × 1200 display size) against the peers a
// careful user of each library would write and the floors, the least work any program must do
// for the same result. JPEG: libjpeg-turbo decoding every row into one reused row buffer
// (BM_LibjpegDecodeRows), Qt's reader asked for the reduced size (BM_QtScaledSizeJpeg,
// libjpeg's DCT scaling underneath), and the floor: libjpeg's raw planes of every row with
// nothing done after them (BM_LibjpegRawFloor). Three photos: an easy one (smooth, 0.1 bytes a
// pixel), a camera-like one (fine detail and grain, about 0.5 bytes a pixel, 4:2:0: rows
// /camera) and the same picture progressive (/progressive). The bitmap's floor: pread of
// exactly the rows the reduction keeps, and their kept columns taken with a plain loop
// (BM_BmpRowsFloor). The older rows, whose peers allocate the whole picture on every run
// (BM_LibjpegFullDecode, BM_ReadFileBmp) or read it whole and scale it (BM_QtReadScale*), stay
// for comparison. And libpng's plain decode of every row of a PNG (a PNG cannot skip rows:
// each is filtered against the one above, in one compressed stream), with and without zlib's
// Adler-32 check, and its floor: the same decode handing libpng no row to copy into
// (unfilter_floor: inflating, checking and unfiltering every row, nothing kept).
// BM_LibjpegDecodeRowsFromMemory is the every-row decode of the file read whole, through
// libjpeg's memory source. The side-by-side rows run ours and the others in turn within each
// run and give the median ratios: BM_OpenJpegPerDecodeRows[/camera|/progressive] (both
// every-row decodes and the raw floor), BM_OpenBmpPerRowsFloor and BM_OpenPngPerLibpng.
//
// peak_mb: growth of the peak resident set over the first run, in this process (VmHWM after
// resetting it through /proc/self/clear_refs, minus VmRSS before; malloc_trim first so memory
// freed by earlier runs is given back and counted again when touched). No fork: Qt has
// started threads by then, and a fork could deadlock on a lock one of them holds. It counts
// every page touched, heap and mmap alike; a peer's reused buffer counts on its first run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <bit>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "picturefiles/JpegCodec.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/AtomicFile.h"

namespace {

constexpr int Width = 6000, Height = 4000;

// A JPEG written by libjpeg with its defaults (4:2:0), optionally as jpegtran's progressive
// script would write it.
std::vector<uint8_t> EncodeFile(const plm::Surface& s, int quality, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(s.Width());
    cinfo.image_height = static_cast<JDIMENSION>(s.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(s.Row(static_cast<int>(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Fine detail everywhere, as a sharp camera photo of foliage or gravel gives: independent
// grain per channel over a texture of small cells.
plm::Surface CameraLike() {
    plm::Surface s(Width, Height);
    uint32_t state = 777;
    for (int y = 0; y < Height; ++y) {
        uint32_t* row = s.Row(y);
        for (int x = 0; x < Width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int cell = (((x >> 2) * 73856093) ^ ((y >> 2) * 19349663)) >> 8 & 31;
            auto ch = [&](int base, int shift) {
                const int grain = static_cast<int>(state >> shift & 63) - 32;
                return static_cast<uint32_t>(std::clamp(base + cell + grain, 0, 255));
            };
            row[x] = ch(x * 150 / Width + 40, 4) << 16 | ch(y * 150 / Height + 50, 12) << 8 |
                     ch((x + y) * 100 / (Width + Height) + 60, 20);
        }
    }
    return s;
}

struct Inputs {
    std::filesystem::path dir;
    std::string jpeg, bmp, png, camera, progressive;

    Inputs() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "porumera-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        jpeg = (dir / "photo.jpg").string();
        bmp = (dir / "photo.bmp").string();
        png = (dir / "photo.png").string();
        // Photo-like: smooth light falling across the frame, texture and a little grain.
        plm::Surface s(Width, Height);
        uint32_t state = 12345;
        for (int y = 0; y < Height; ++y) {
            uint32_t* row = s.Row(y);
            for (int x = 0; x < Width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int grain = static_cast<int>(state >> 29) - 4;
                const int tex = ((x * 7 + y * 3) >> 4 & 15) - 8;
                auto ch = [&](int v) { return static_cast<uint32_t>(std::clamp(v + grain + tex, 0, 255)); };
                row[x] = ch(x * 200 / Width + 30) << 16 | ch(y * 180 / Height + 40) << 8 |
                         ch((x + y) * 120 / (Width + Height) + 60);
            }
        }
        plm::WriteFileAtomically(jpeg, EncodeJpeg(s, 90));
        plm::WriteFileAtomically(bmp, Bitmap24(s));
        plm::WriteFileAtomically(png, EncodePng(s));  // 8-bit RGB, libpng's default compression
        camera = (dir / "camera.jpg").string();
        progressive = (dir / "progressive.jpg").string();
        const plm::Surface c = CameraLike();
        plm::WriteFileAtomically(camera, EncodeFile(c, 90, false));
        plm::WriteFileAtomically(progressive, EncodeFile(c, 90, true));
    }
    ~Inputs() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static std::vector<uint8_t> Bitmap24(const plm::Surface& s) {
        const uint32_t stride = (static_cast<uint32_t>(s.Width()) * 3 + 3) & ~3u;
        const uint32_t image = stride * static_cast<uint32_t>(s.Height());
        std::vector<uint8_t> b(54 + image);
        auto put = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        put(2, 54 + image, 4), put(10, 54, 4), put(14, 40, 4);
        put(18, static_cast<uint32_t>(s.Width()), 4), put(22, static_cast<uint32_t>(s.Height()), 4);
        put(26, 1, 2), put(28, 24, 2), put(34, image, 4);
        for (int y = 0; y < s.Height(); ++y) {
            uint8_t* out = b.data() + 54 + static_cast<size_t>(s.Height() - 1 - y) * stride;
            for (int x = 0; x < s.Width(); ++x) put(static_cast<size_t>(out - b.data()) + 3 * x, s.Pixel(x, y), 3);
        }
        return b;
    }
};

const Inputs& Files() {
    static const Inputs inputs;
    return inputs;
}

long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    }
    return -1;
}

template <typename Op>
double PeakMb(const Op& op) {
    ::malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    op();
    return static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// process_cpu_ms: every thread's processor time per run. Qt may start threads, so the CPU
// column (this thread only) would undercount them; compare the wall time, and this for the
// work done.
template <typename Op>
void Measure(benchmark::State& state, const Op& op) {
    const double peak = PeakMb(op);
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) op();
    state.counters["peak_mb"] = peak;
    state.counters["process_cpu_ms"] =
        benchmark::Counter(ProcessCpuMs() - cpu0, benchmark::Counter::kAvgIterations);
}

// Our open of a 1800x1200 result, as the program opens a picture.
void OpenAsTheProgramDoes(const std::string& path) {
    plm::Surface s = DecodePicture(path);
    if (s.Width() != 1800 || s.Height() != 1200) std::abort();
    benchmark::DoNotOptimize(s.Row(0));
}

void BM_OpenJpeg(benchmark::State& state) {
    Measure(state, [] { OpenAsTheProgramDoes(Files().jpeg); });
}

// libjpeg as a careful user opens a file: its own 32-bit output, the decompressor started and
// handed to readRows, then closed.
// With raw, libjpeg's raw planes (raw_data_out) instead.
template <typename ReadRows>
void LibjpegDecode(const std::string& path, const ReadRows& readRows, bool raw = false) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);  // the input is known good
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    cinfo.raw_data_out = raw ? TRUE : FALSE;
    jpeg_start_decompress(&cinfo);
    readRows(cinfo);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
}

void BM_LibjpegFullDecode(benchmark::State& state) {
    Measure(state, [] {
        LibjpegDecode(Files().jpeg, [](jpeg_decompress_struct& cinfo) {
            std::vector<uint32_t> pixels(static_cast<size_t>(cinfo.output_width) * cinfo.output_height);
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t{cinfo.output_scanline} * cinfo.output_width);
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            benchmark::DoNotOptimize(pixels.data());
        });
    });
}

void OpenJpeg(benchmark::State& state, const std::string& path) {
    state.counters["file_bytes_per_px"] =
        static_cast<double>(std::filesystem::file_size(path)) / (double{Width} * Height);
    Measure(state, [&] { OpenAsTheProgramDoes(path); });
}

// Every row decoded, into one row buffer kept from run to run.
void DecodeEveryRow(const std::string& path, std::vector<uint32_t>& row) {
    LibjpegDecode(path, [&](jpeg_decompress_struct& cinfo) {
        row.resize(cinfo.output_width);
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        benchmark::DoNotOptimize(row.data());
    });
}

// The same with the file read whole into a buffer kept from run to run, and libjpeg's memory
// source: libjpeg-turbo's fast Huffman decoder then runs on all but the file's last bytes.
void DecodeEveryRowFromMemory(const std::string& path, std::vector<uint8_t>& bytes,
                              std::vector<uint32_t>& row) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bytes.resize(std::filesystem::file_size(path));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);  // the input is known good
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    row.resize(cinfo.output_width);
    JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &rowPointer, 1);
    benchmark::DoNotOptimize(row.data());
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void LibjpegDecodeRowsFromMemory(benchmark::State& state, const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> row;
    Measure(state, [&] { DecodeEveryRowFromMemory(path, bytes, row); });
}

void LibjpegDecodeRows(benchmark::State& state, const std::string& path) {
    std::vector<uint32_t> row;
    Measure(state, [&] { DecodeEveryRow(path, row); });
}

// libjpeg's raw planes of every iMCU row into one iMCU row of planes kept from run to run, and
// nothing done with them: entropy decoding and the inverse DCT only, the least work that
// yields the exact pixels (any reduction needs every block: a row's chroma is filtered with its
// neighbours, and Huffman data cannot be skipped).
struct RawPlaneRows {
    std::vector<std::vector<JSAMPLE>> planes;
    std::vector<std::vector<JSAMPROW>> lines;
};

void DecodeRawFloor(const std::string& path, RawPlaneRows& keep) {
    LibjpegDecode(path, [&](jpeg_decompress_struct& cinfo) {
        const int n = cinfo.num_components;
        keep.planes.resize(static_cast<std::size_t>(n));
        keep.lines.resize(static_cast<std::size_t>(n));
        JSAMPARRAY rows[MAX_COMPONENTS];
        for (int i = 0; i < n; ++i) {
            const jpeg_component_info& c = cinfo.comp_info[i];
            const std::size_t stride = std::size_t{c.width_in_blocks} * DCTSIZE;
            const std::size_t lineCount = static_cast<std::size_t>(c.v_samp_factor) * DCTSIZE;
            auto& plane = keep.planes[static_cast<std::size_t>(i)];
            auto& lines = keep.lines[static_cast<std::size_t>(i)];
            plane.resize(stride * lineCount);
            lines.resize(lineCount);
            for (std::size_t l = 0; l < lineCount; ++l) lines[l] = plane.data() + l * stride;
            rows[i] = lines.data();
        }
        const auto lines = static_cast<JDIMENSION>(cinfo.max_v_samp_factor * DCTSIZE);
        while (cinfo.output_scanline < cinfo.output_height) {
            if (jpeg_read_raw_data(&cinfo, rows, lines) != lines) std::abort();
        }
        benchmark::DoNotOptimize(keep.planes[0].data());
    }, true);
}

void LibjpegRawFloor(benchmark::State& state, const std::string& path) {
    RawPlaneRows keep;
    Measure(state, [&] { DecodeRawFloor(path, keep); });
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Ours and the others side by side: each run does them all, in an order that turns from run
// to run, so a machine whose speed drifts from second to second slows them alike. <name>_ms is
// the median wall time of each, ratio_<name> the median of the runs' ours / that one, and
// cpu_ratio_<name> the same for this thread's processor time (every contestant works on this
// thread alone), which a machine shared with other work disturbs less, and faults_<name> the
// median page faults of a run (fresh memory each costs a fault; memory malloc kept from an
// earlier run does not); the time column is all of them together.
struct Contestant {
    std::string name;
    std::function<void()> op;
};

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void SideBySide(benchmark::State& state, const std::vector<Contestant>& all) {
    const std::size_t n = all.size();
    std::vector<std::vector<double>> times(n), ratios(n), cpuRatios(n), faults(n);
    std::size_t turn = 0;
    std::vector<double> wall(n), cpu(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = (turn + i) % n;
            const long faults0 = PageFaults();
            const double cpu0 = ThreadCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            all[c].op();
            wall[c] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                          .count();
            cpu[c] = ThreadCpuMs() - cpu0;
            faults[c].push_back(static_cast<double>(PageFaults() - faults0));
        }
        turn = (turn + 1) % n;
        for (std::size_t c = 0; c < n; ++c) {
            times[c].push_back(wall[c]);
            ratios[c].push_back(wall[0] / wall[c]);
            cpuRatios[c].push_back(cpu[0] / cpu[c]);
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        state.counters[all[c].name + "_ms"] = Median(times[c]);
        state.counters["faults_" + all[c].name] = Median(faults[c]);
        if (c == 0) continue;
        state.counters["ratio_" + all[c].name] = Median(ratios[c]);
        state.counters["cpu_ratio_" + all[c].name] = Median(cpuRatios[c]);
    }
}

// Our open beside libjpeg's every-row decodes (file and memory source) and its raw floor.
void OpenPerDecodeRows(benchmark::State& state, const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> row;
    RawPlaneRows keep;
    SideBySide(state, {{"ours", [&] { OpenAsTheProgramDoes(path); }},
                       {"libjpeg", [&] { DecodeEveryRow(path, row); }},
                       {"libjpeg_memory", [&] { DecodeEveryRowFromMemory(path, bytes, row); }},
                       {"raw_floor", [&] { DecodeRawFloor(path, keep); }}});
}

// What a Qt user writes for a reduced picture: the reader is told the size it should give.
void QtScaledSizeJpeg(benchmark::State& state, const std::string& path) {
    Measure(state, [&] {
        QImageReader reader(QString::fromStdString(path));
        reader.setScaledSize(QSize(1800, 1200));
        const QImage image = reader.read();
        if (image.width() != 1800 || image.height() != 1200) std::abort();
        benchmark::DoNotOptimize(image.constBits());
    });
}

void QtReadScale(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    const QImage scaled = image.scaled(1800, 1200, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (scaled.width() != 1800) std::abort();
    benchmark::DoNotOptimize(scaled.constBits());
}

void BM_QtReadScaleJpeg(benchmark::State& state) {
    Measure(state, [] { QtReadScale(Files().jpeg); });
}

void BM_OpenBmp(benchmark::State& state) {
    Measure(state, [] { OpenAsTheProgramDoes(Files().bmp); });
}

void BM_ReadFileBmp(benchmark::State& state) {
    Measure(state, [] {
        const int fd = ::open(Files().bmp.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    });
}

// The floor of the bitmap's open: pread of exactly the rows the 1200-pixel reduction keeps, in
// the file's order, into one row buffer kept from run to run, and the kept columns taken with a
// plain loop into an output kept from run to run.
struct BmpFloorBuffers {
    std::vector<uint8_t> row;
    std::vector<uint32_t> out;
};

void ReadBmpRowsFloor(const std::string& path, BmpFloorBuffers& keep) {
    constexpr int OutW = 1800, OutH = 1200;
    constexpr std::size_t Stride = (std::size_t{Width} * 3 + 3) & ~std::size_t{3};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    keep.row.resize(Stride);
    keep.out.resize(std::size_t{OutW} * OutH);
    int cols[OutW];
    for (int j = 0; j < OutW; ++j) cols[j] = j * Width / OutW;
    for (int line = OutH - 1; line >= 0; --line) {  // bottom-up: the file's order
        const int stored = Height - 1 - line * Height / OutH;
        const auto off = static_cast<off_t>(54 + std::size_t(stored) * Stride);
        if (::pread(fd, keep.row.data(), Width * 3, off) != Width * 3) std::abort();
        const uint8_t* s = keep.row.data();
        uint32_t* out = keep.out.data() + std::size_t(line) * OutW;
        for (int j = 0; j < OutW; ++j) {
            const uint8_t* p = s + 3 * cols[j];
            out[j] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    ::close(fd);
    benchmark::DoNotOptimize(keep.out.data());
}

void BM_BmpRowsFloor(benchmark::State& state) {
    BmpFloorBuffers keep;
    Measure(state, [&] { ReadBmpRowsFloor(Files().bmp, keep); });
}

void BM_OpenBmpPerRowsFloor(benchmark::State& state) {
    BmpFloorBuffers keep;
    SideBySide(state, {{"ours", [] { OpenAsTheProgramDoes(Files().bmp); }},
                       {"rows_floor", [&] { ReadBmpRowsFloor(Files().bmp, keep); }}});
}

void BM_QtReadScaleBmp(benchmark::State& state) {
    Measure(state, [] { QtReadScale(Files().bmp); });
}

void BM_OpenPng(benchmark::State& state) {
    Measure(state, [] { OpenAsTheProgramDoes(Files().png); });
}

// How the libpng peers read.
struct PngPeer {
    // zlib's Adler-32 check left out, as ours does (libpng's own fast option).
    bool skipAdler = false;
    // How much of an IDAT chunk libpng reads at a time, as ours (libpng's default is 8 KB; it
    // reads no more than a chunk, and the bench's file, written by libpng, has 8 KB chunks).
    std::size_t imageDataReadSize = std::size_t{256} << 10;
    // png_read_row given no row: every row inflated and unfiltered in libpng's own buffer and
    // nothing copied out, the least libpng does for any row of the picture.
    bool noRows = false;
};

// Every row of the PNG decoded by libpng into one row buffer kept from run to run.
void DecodePngRows(const std::string& path, std::vector<png_byte>& row, const PngPeer& how = {}) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // The input is known good: libpng's default error handling.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (how.skipAdler) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_compression_buffer_size(png, how.imageDataReadSize);
    png_init_io(png, f);
    png_read_info(png, info);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const png_bytep out = how.noRows ? nullptr : row.data();
    const png_uint_32 height = png_get_image_height(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, out, nullptr);
        benchmark::DoNotOptimize(row.data());
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

void BM_LibpngFullDecode(benchmark::State& state) {
    std::vector<png_byte> row;
    Measure(state, [&] { DecodePngRows(Files().png, row); });
}

void BM_OpenPngPerLibpng(benchmark::State& state) {
    std::vector<png_byte> row;
    const std::string& path = Files().png;
    SideBySide(state,
               {{"ours", [&] { OpenAsTheProgramDoes(path); }},
                {"libpng", [&] { DecodePngRows(path, row); }},
                {"libpng_no_adler", [&] { DecodePngRows(path, row, {.skipAdler = true}); }},
                {"unfilter_floor",
                 [&] { DecodePngRows(path, row, {.skipAdler = true, .noRows = true}); }}});
}

BENCHMARK(BM_OpenJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReadScaleJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRowsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBmpPerRowsFloor)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_QtReadScaleBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPngPerLibpng)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's image plug-ins are found through it
    const Inputs& files = Files();
    const std::pair<const char*, const std::string*> photos[] = {
        {"", &files.jpeg}, {"/camera", &files.camera}, {"/progressive", &files.progressive}};
    for (const auto& [suffix, path] : photos) {
        const std::string p = *path, tail = suffix;
        if (!tail.empty()) {
            benchmark::RegisterBenchmark(("BM_OpenJpeg" + tail).c_str(), OpenJpeg, p)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("BM_LibjpegDecodeRows" + tail).c_str(), LibjpegDecodeRows, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_QtScaledSizeJpeg" + tail).c_str(), QtScaledSizeJpeg, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LibjpegRawFloor" + tail).c_str(), LibjpegRawFloor, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LibjpegDecodeRowsFromMemory" + tail).c_str(),
                                     LibjpegDecodeRowsFromMemory, p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_OpenJpegPerDecodeRows" + tail).c_str(), OpenPerDecodeRows, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
