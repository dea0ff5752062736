// Opening a 6000 × 4000 photograph (to its 1800 × 1200 display size) against libjpeg-turbo's
// own full decode, Qt's reader plus a fast scale, one plain read of the bitmap's bytes, and
// libpng's plain decode of every row (a PNG cannot skip rows: each is filtered against the
// one above, in one compressed stream).
//
// peak_mb: growth of the peak resident set of a forked child that opens the file once
// (VmHWM after resetting it through /proc/self/clear_refs, minus VmRSS before; malloc_trim
// first so memory freed by earlier runs is not reused unseen). It counts every page touched:
// heap, mmap and file pages alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picturefiles/JpegCodec.h"
#include "picturefiles/PictureCodec.h"
#include "picturefiles/PngCodec.h"
#include "platform/AtomicFile.h"

namespace {

constexpr int Width = 6000, Height = 4000;

struct Inputs {
    std::filesystem::path dir;
    std::string jpeg, bmp, png;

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
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::malloc_trim(0);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long before = StatusKb("VmRSS:");
        op();
        const double mb = static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
        if (::write(fds[1], &mb, sizeof mb) != sizeof mb) _exit(1);
        _exit(0);
    }
    ::close(fds[1]);
    double mb = -1;
    if (::read(fds[0], &mb, sizeof mb) != sizeof mb) mb = -1;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return mb;
}

template <typename Op>
void Measure(benchmark::State& state, const Op& op) {
    for (auto _ : state) op();
    state.counters["peak_mb"] = PeakMb(op);
}

void BM_OpenJpeg(benchmark::State& state) {
    Measure(state, [] {
        plm::Surface s = DecodePicture(Files().jpeg);
        if (s.Width() != 1800 || s.Height() != 1200) std::abort();
        benchmark::DoNotOptimize(s.Row(0));
    });
}

void BM_LibjpegFullDecode(benchmark::State& state) {
    Measure(state, [] {
        std::FILE* f = std::fopen(Files().jpeg.c_str(), "rb");
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);  // the input is known good
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_start_decompress(&cinfo);
        std::vector<uint32_t> pixels(static_cast<size_t>(cinfo.output_width) * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t{cinfo.output_scanline} * cinfo.output_width);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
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
    Measure(state, [] {
        plm::Surface s = DecodePicture(Files().bmp);
        if (s.Width() != 1800 || s.Height() != 1200) std::abort();
        benchmark::DoNotOptimize(s.Row(0));
    });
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

void BM_QtReadScaleBmp(benchmark::State& state) {
    Measure(state, [] { QtReadScale(Files().bmp); });
}

void BM_OpenPng(benchmark::State& state) {
    Measure(state, [] {
        plm::Surface s = DecodePicture(Files().png);
        if (s.Width() != 1800 || s.Height() != 1200) std::abort();
        benchmark::DoNotOptimize(s.Row(0));
    });
}

void BM_LibpngFullDecode(benchmark::State& state) {
    Measure(state, [] {
        std::FILE* f = std::fopen(Files().png.c_str(), "rb");
        // The input is known good: libpng's default error handling.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_read_update_info(png, info);
        std::vector<png_byte> row(png_get_rowbytes(png, info));
        const png_uint_32 height = png_get_image_height(png, info);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            benchmark::DoNotOptimize(row.data());
        }
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
    });
}

BENCHMARK(BM_OpenJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegFullDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReadScaleJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReadScaleBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's image plug-ins are found through it
    Files();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
