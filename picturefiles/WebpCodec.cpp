#include "picturefiles/WebpCodec.h"

#include <sys/mman.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "picturefiles/NearestStretch.h"
#include "platform/Errors.h"

namespace {

constexpr uint32_t White = 0xFFFFFFu;

// Channel c at alpha a over white, all 8-bit, rounded (as PNG's transparency is flattened).
unsigned OverWhite(unsigned c, unsigned a) { return (c * a + 255 * (255 - a) + 127) / 255; }

uint32_t RgbaOverWhite(const uint8_t* p) {
    const unsigned a = p[3];
    return OverWhite(p[0], a) << 16 | OverWhite(p[1], a) << 8 | OverWhite(p[2], a);
}

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "damaged data";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "file ends early";
        default:
            return "cannot decode";
    }
}

// Where libwebp writes the frame's rows. Its incremental decoder wants a buffer of the whole
// frame, so the frame is only an address range: a row the reduced picture takes has pages of
// its own, given back once the row is taken; the rows in between all share one small set of
// pages. So what is held is at most the rows taken, and usually the few of one decoding step.
// (The resident size the kernel reports counts the shared pages once for each run of rows
// they are mapped at, until the step's rows are given back; they are held once.)
class FrameRows {
public:
    // needed[y]: frame row y is taken. Throws std::bad_alloc when the range cannot be set up.
    FrameRows(int width, const std::vector<bool>& needed)
        : stride_(Stride(width)), bytes_(stride_ * needed.size()) {
        void* base = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<uint8_t*>(base);
        const std::size_t shared = LongestSkip(needed);
        if (shared == 0) return;
        const int fd = memfd_create("porumera-webp-rows", MFD_CLOEXEC);
        bool mapped = fd >= 0 && ftruncate(fd, static_cast<off_t>(shared * stride_)) == 0;
        for (std::size_t y = 0; mapped && y < needed.size();) {
            if (needed[y]) {
                ++y;
                continue;
            }
            std::size_t end = y;
            while (end < needed.size() && !needed[end]) ++end;
            mapped = mmap(base_ + y * stride_, (end - y) * stride_, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
            y = end;
        }
        if (fd >= 0) close(fd);  // the mappings keep the pages
        if (!mapped) {
            munmap(base_, bytes_);
            throw std::bad_alloc();
        }
    }
    ~FrameRows() {
        if (base_) munmap(base_, bytes_);
    }
    FrameRows(const FrameRows&) = delete;
    FrameRows& operator=(const FrameRows&) = delete;

    // What may be held at once: every taken row, and the shared rows.
    static uint64_t MostHeld(int width, const std::vector<bool>& needed) {
        const auto taken = static_cast<uint64_t>(std::count(needed.begin(), needed.end(), true));
        return (taken + LongestSkip(needed)) * Stride(width);
    }

    uint8_t* Row(int y) const { return base_ + static_cast<std::size_t>(y) * stride_; }
    std::size_t Stride() const { return stride_; }
    std::size_t Bytes() const { return bytes_; }
    // Rows [from, to) have been taken: their pages go back to the system.
    void Release(int from, int to) const {
        madvise(Row(from), static_cast<std::size_t>(to - from) * stride_, MADV_DONTNEED);
    }

private:
    // Whole pages a row, so that rows can share pages or give theirs back.
    static std::size_t Stride(int width) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return (static_cast<std::size_t>(width) * 4 + page - 1) / page * page;
    }
    static std::size_t LongestSkip(const std::vector<bool>& needed) {
        std::size_t longest = 0, run = 0;
        for (const bool n : needed) {
            run = n ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return longest;
    }

    std::size_t stride_;
    std::size_t bytes_;
    uint8_t* base_ = nullptr;
};

struct IDecoderDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};
struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// One still bitstream (a file, or an animation frame's payload) of width × height through the
// incremental decoder, fed a piece at a time; row(y, rgba) is called for each frame row y
// needed, in order, while the rows are still held.
template <typename Row>
void DecodeRows(std::span<const uint8_t> bytes, int width, const std::vector<bool>& needed,
                const Row& row) {
    const int height = static_cast<int>(needed.size());
    const FrameRows rows(width, needed);
    WebPDecBuffer output;
    if (!WebPInitDecBuffer(&output)) throw plm::DecodeError("WebP: libwebp cannot start");
    output.colorspace = MODE_RGBA;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = rows.Row(0);
    output.u.RGBA.stride = static_cast<int>(rows.Stride());
    output.u.RGBA.size = rows.Bytes();
    const std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPINewDecoder(&output));
    if (!decoder) throw plm::DecodeError("WebP: out of memory");

    // A piece the size of a few rows of a photo, so that one step hands out only a few.
    constexpr std::size_t Piece = std::size_t{64} << 10;
    std::size_t fed = 0;
    int taken = 0;
    for (;;) {
        fed = std::min(bytes.size(), fed + Piece);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), bytes.data(), fed);
        int lastY = 0, decodedWidth = 0, decodedHeight = 0;
        if (WebPIDecGetRGB(decoder.get(), &lastY, &decodedWidth, &decodedHeight, nullptr)) {
            if (lastY > 0 && (decodedWidth != width || decodedHeight != height)) {
                throw plm::DecodeError("WebP: the frame's size differs from its header's");
            }
            for (int y = taken; y < lastY; ++y) {
                if (needed[static_cast<std::size_t>(y)]) row(y, rows.Row(y));
            }
            if (lastY > taken) rows.Release(taken, lastY);
            taken = std::max(taken, lastY);
        }
        if (status == VP8_STATUS_OK) break;
        if (status != VP8_STATUS_SUSPENDED) {
            throw plm::DecodeError(std::string("WebP: ") + StatusText(status));
        }
        if (fed == bytes.size()) throw plm::DecodeError("WebP: file ends early");
    }
    if (taken != height) throw plm::DecodeError("WebP: file ends early");
}

// A still bitstream's features; throws DecodeError for anything libwebp cannot read.
WebPBitstreamFeatures Features(std::span<const uint8_t> bytes) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) throw plm::DecodeError(std::string("WebP: ") + StatusText(status));
    return features;
}

// The frame on the canvas: the frame's payload, its place and its features.
struct Frame {
    std::span<const uint8_t> bytes;
    int x = 0, y = 0;
    WebPBitstreamFeatures features{};
};

// libwebp's own working memory for a frame, beside the rows it hands out: a lossless frame
// is decoded whole (its pixels refer back anywhere above), 4 bytes a pixel; a lossy one keeps
// a few macroblock rows, and its alpha plane whole (1 byte a pixel, and as much again when
// that plane is itself compressed losslessly).
uint64_t DecoderBytes(const WebPBitstreamFeatures& f) {
    const uint64_t w = static_cast<uint64_t>(f.width), h = static_cast<uint64_t>(f.height);
    const uint64_t fixed = uint64_t{1} << 20;
    if (f.format == 2) return 4 * w * h + 4 * w * 32 + fixed;
    return 64 * w + (f.has_alpha ? 2 * w * h : 0) + fixed;
}

plm::Surface DecodeOnCanvas(std::span<const uint8_t> file, int canvasWidth, int canvasHeight,
                            const Frame& frame, uint64_t budget, PictureSize* uprightSize) {
    const NearestStretch stretch(canvasWidth, canvasHeight);
    if (uprightSize) *uprightSize = stretch.SourceSize();
    const int fw = frame.features.width, fh = frame.features.height;
    std::vector<bool> needed(static_cast<std::size_t>(fh));
    for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
        const int y = stretch.NeededRow(k) - frame.y;
        if (y >= 0 && y < fh) needed[static_cast<std::size_t>(y)] = true;
    }
    CheckPictureFits(stretch.OutputSize(),
                     file.size() + DecoderBytes(frame.features) + FrameRows::MostHeld(fw, needed),
                     budget);
    plm::Surface out = stretch.MakeUnfilledOutput();
    const auto blank = [](int) { return White; };
    std::size_t k = 0;
    // Canvas rows above the frame row y (and that row itself, from its pixels).
    const auto putUpTo = [&](int y, const uint8_t* rgba) {
        for (; k < stretch.NeededRowCount() && stretch.NeededRow(k) < frame.y + y; ++k) {
            stretch.PutRowColumns(k, out, 0, 1, blank);
        }
        if (k == stretch.NeededRowCount() || stretch.NeededRow(k) != frame.y + y) return;
        if (frame.x == 0 && fw == canvasWidth) {
            stretch.PutRowColumns(k, out, 0, 1, [&](int c) { return RgbaOverWhite(rgba + 4 * c); });
        } else {
            stretch.PutRowColumns(k, out, 0, 1, [&](int c) {
                const int fc = c - frame.x;
                return fc >= 0 && fc < fw ? RgbaOverWhite(rgba + 4 * fc) : White;
            });
        }
        ++k;
    };
    DecodeRows(frame.bytes, fw, needed, putUpTo);
    for (; k < stretch.NeededRowCount(); ++k) stretch.PutRowColumns(k, out, 0, 1, blank);
    return out;
}

plm::Surface DecodeAnimationFirstFrame(std::span<const uint8_t> bytes, uint64_t budget,
                                       PictureSize* uprightSize) {
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) throw plm::DecodeError("WebP: damaged animation");
    WebPIterator it;
    if (!WebPDemuxGetFrame(demux.get(), 1, &it)) throw plm::DecodeError("WebP: no frame");
    Frame frame;
    frame.bytes = std::span(it.fragment.bytes, it.fragment.size);
    frame.x = it.x_offset;
    frame.y = it.y_offset;
    WebPDemuxReleaseIterator(&it);
    frame.features = Features(frame.bytes);
    const auto canvasWidth = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const auto canvasHeight = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (frame.x + frame.features.width > canvasWidth ||
        frame.y + frame.features.height > canvasHeight) {
        throw plm::DecodeError("WebP: the first frame leaves the canvas");
    }
    return DecodeOnCanvas(bytes, canvasWidth, canvasHeight, frame, budget, uprightSize);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

plm::Surface DecodeWebpMemory(std::span<const uint8_t> bytes, uint64_t budget,
                              PictureSize* uprightSize) {
    // libwebp's incremental decoder takes a file cut short after the last pixel it needs for
    // whole; dwebp does not, and neither does the program.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        bytes.size() - 8 < (uint32_t{bytes[4]} | uint32_t{bytes[5]} << 8 |
                            uint32_t{bytes[6]} << 16 | uint32_t{bytes[7]} << 24)) {
        throw plm::DecodeError("WebP: file ends early");
    }
    const WebPBitstreamFeatures features = Features(bytes);
    if (features.has_animation) return DecodeAnimationFirstFrame(bytes, budget, uprightSize);
    const Frame frame{bytes, 0, 0, features};
    return DecodeOnCanvas(bytes, features.width, features.height, frame, budget, uprightSize);
}

plm::Surface DecodeWebpFile(const std::string& path, uint64_t budget, PictureSize* uprightSize) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw plm::DecodeError("Cannot open " + path + ": " + std::strerror(errno));
    // The RIFF header names the file's length; nothing beyond it is read. Other files are
    // turned away after their first 12 bytes.
    std::vector<uint8_t> bytes(12);
    if (std::fread(bytes.data(), 1, 12, file.get()) != 12 || std::memcmp(&bytes[0], "RIFF", 4) ||
        std::memcmp(&bytes[8], "WEBP", 4)) {
        throw plm::DecodeError("WebP: not a WebP file");
    }
    const uint64_t length = 8 + (uint64_t{bytes[4]} | uint64_t{bytes[5]} << 8 |
                                 uint64_t{bytes[6]} << 16 | uint64_t{bytes[7]} << 24);
    // Read as it comes, so a header claiming gigabytes costs only what the file holds.
    constexpr std::size_t Piece = std::size_t{1} << 20;
    while (bytes.size() < length) {
        if (bytes.size() > budget)
            throw plm::PictureTooLargeError("WebP file larger than may be held");
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(std::min<uint64_t>(Piece, length - at)));
        const std::size_t got = std::fread(bytes.data() + at, 1, bytes.size() - at, file.get());
        bytes.resize(at + got);
        if (got == 0) break;  // ends early: the decoder says so
    }
    return DecodeWebpMemory(bytes, budget, uprightSize);
}

std::vector<uint8_t> EncodeWebp(const plm::Surface& picture) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw plm::FileError("Cannot encode WebP: libwebp cannot start");
    config.lossless = 1;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) throw plm::FileError("Cannot encode WebP: libwebp cannot start");
    pic.use_argb = 1;
    pic.width = picture.Width();
    pic.height = picture.Height();
    if (!WebPPictureAlloc(&pic)) {
        throw plm::FileError(std::string("Cannot encode WebP: ") +
                             (pic.width > WEBP_MAX_DIMENSION || pic.height > WEBP_MAX_DIMENSION
                                  ? "too large"
                                  : "out of memory"));
    }
    // The surface's XRGB words are libwebp's ARGB with the unused byte made opaque.
    for (int y = 0; y < pic.height; ++y) {
        const uint32_t* from = picture.Row(y);
        uint32_t* to =
            pic.argb + static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.argb_stride);
        for (int x = 0; x < pic.width; ++x) to[x] = from[x] | 0xFF000000u;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &pic) != 0;
    const WebPEncodingError error = pic.error_code;
    WebPPictureFree(&pic);
    std::vector<uint8_t> bytes;
    if (ok) {
        try {
            bytes.assign(writer.mem, writer.mem + writer.size);
        } catch (...) {
            WebPMemoryWriterClear(&writer);
            throw;
        }
    }
    WebPMemoryWriterClear(&writer);
    if (!ok) {
        throw plm::FileError("Cannot encode WebP: libwebp error " +
                             std::to_string(static_cast<int>(error)));
    }
    return bytes;
}
