#include "picturefiles/JpegCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/mman.h>

#include <jerror.h>
#include <jpeglib.h>

#include "picturefiles/ExifOrientation.h"
#include "picturefiles/NearestStretch.h"
#include "platform/Errors.h"

// libjpeg reports a fatal error by calling error_exit, which must not return. It longjmps back
// to Guarded below; only libjpeg's C frames and a lambda without destructors lie in between,
// so no C++ object is skipped. The caller then destroys the libjpeg object and throws.

namespace {

// Four bytes per pixel that read as one 0x..RRGGBB word on this machine.
constexpr J_COLOR_SPACE XrgbSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr uint32_t Grey = 0x808080u;
// From this size on, rows are converted on a second thread while libjpeg decodes.
constexpr uint64_t RawPipelinePixels = uint64_t{1} << 20;

struct Failure {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
    std::longjmp(static_cast<Failure*>(cinfo->client_data)->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->format_message)(cinfo, static_cast<Failure*>(cinfo->client_data)->message);
    JumpOut(cinfo);
}

// Warnings are data faults libjpeg has worked around; the picture still comes out.
void Quiet(j_common_ptr) {}

[[noreturn]] void Refuse(j_common_ptr cinfo, const char* what) {
    std::snprintf(static_cast<Failure*>(cinfo->client_data)->message, JMSG_LENGTH_MAX, "%s", what);
    JumpOut(cinfo);
}

struct Progress {
    jpeg_progress_mgr pub{};  // first: libjpeg hands back this pointer
    int lastScan = 0;
    uint64_t blocks = 0;
};

// Blocks the entropy decoder visits in the current scan.
uint64_t ScanBlocks(const jpeg_decompress_struct& cinfo) {
    if (cinfo.comps_in_scan == 1) {
        const jpeg_component_info& c = *cinfo.cur_comp_info[0];
        return uint64_t{c.width_in_blocks} * c.height_in_blocks;
    }
    return uint64_t{cinfo.MCUs_per_row} * cinfo.MCU_rows_in_scan *
           static_cast<uint64_t>(cinfo.blocks_in_MCU);
}

// Called before each stretch of input is decoded, so a scan is judged before its work. Every
// scan costs a pass over its blocks even without data: Huffman files with several scans and
// arithmetic-coded files (which decode empty data slowly) are held to a budget of blocks, about
// a second's work; a Huffman file with one scan costs no more than its data.
void CheckWork(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* progress = reinterpret_cast<Progress*>(common->progress);
    if (cinfo->input_scan_number == progress->lastScan) return;
    progress->lastScan = cinfo->input_scan_number;
    if (progress->lastScan > MaxJpegScans) Refuse(common, "JPEG file has too many scans");
    const bool arithmetic = cinfo->arith_code;
    if (!arithmetic && !jpeg_has_multiple_scans(cinfo)) return;
    progress->blocks += ScanBlocks(*cinfo);
    if (progress->blocks > (arithmetic ? MaxArithmeticBlocks : MaxMultiScanBlocks)) {
        Refuse(common, "JPEG file needs too much decoding work");
    }
}

// libjpeg's error manager with failures sent to Guarded and warnings kept quiet.
jpeg_error_mgr* Reporting(jpeg_error_mgr& err) {
    jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    err.output_message = Quiet;
    return &err;
}

// Runs one libjpeg call; false when it failed (the message is in failure).
template <typename Call>
bool Guarded(Failure& failure, const Call& call) {
    if (setjmp(failure.jump) != 0) return false;
    call();
    return true;
}

// A file of several scans keeps every coefficient in block arrays that libjpeg asks its memory
// manager for. Its own manager takes them from malloc and clears each row when the first scan
// reaches it: for a 24 MP photo some 18,000 fresh 4 KiB pages, each a fault, about a tenth of
// the decoding time. These arrays are mapped instead, zero from the start, on huge pages where
// the system allows it; libjpeg reaches them through its manager's methods, which the arrays
// take over for block arrays only.
class CoefficientArrays {
public:
    CoefficientArrays() = default;
    CoefficientArrays(const CoefficientArrays&) = delete;
    CoefficientArrays& operator=(const CoefficientArrays&) = delete;
    ~CoefficientArrays() { Release(); }

    // After jpeg_create_decompress, with client_data a DecompressClient naming this object.
    void TakeOver(jpeg_memory_mgr& mem) {
        realize_ = mem.realize_virt_arrays;
        freePool_ = mem.free_pool;
        mem.request_virt_barray = Request;
        mem.realize_virt_arrays = Realize;
        mem.access_virt_barray = Access;
        mem.free_pool = FreePool;
    }

private:
    struct Array {
        JDIMENSION blocksPerRow = 0, rows = 0;
        std::vector<JBLOCKROW> rowPointers;  // empty until realized
    };
    static constexpr std::size_t HugePage = std::size_t{2} << 20;

    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION) {
        CoefficientArrays& self = Of(cinfo);
        // Only the image pool holds block arrays; anything else would outlive our release.
        if (pool != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, pool);
        const uint64_t bytes = uint64_t{blocksPerRow} * rows * sizeof(JBLOCK);
        // Checked before decoding starts too; this guards whatever asks past that.
        if (bytes > static_cast<uint64_t>(JpegMemoryLimit) - self.bytes_) {
            Refuse(cinfo, "JPEG file needs too much memory");
        }
        // No exception may cross libjpeg's frames: a failure leaves as libjpeg's own.
        bool failed = false;
        try {
            self.arrays_.push_back({blocksPerRow, rows, {}});
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        self.bytes_ += bytes;
        // The deque's elements stay where they are; libjpeg keeps this address.
        return reinterpret_cast<jvirt_barray_ptr>(&self.arrays_.back());
    }

    static void Realize(j_common_ptr cinfo) {
        CoefficientArrays& self = Of(cinfo);
        self.realize_(cinfo);  // libjpeg's own sample arrays, if any
        if (self.arrays_.empty() || self.map_ != nullptr) return;
        // One mapping for all arrays, each starting on a whole block.
        const std::size_t bytes =
            (static_cast<std::size_t>(self.bytes_) + HugePage - 1) & ~(HugePage - 1);
        const std::size_t mapped = bytes + HugePage;  // room to start on a huge page
        void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
        if (map == MAP_FAILED) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        self.map_ = map;
        self.mapped_ = mapped;
        auto* base = reinterpret_cast<uint8_t*>(
            (reinterpret_cast<uintptr_t>(map) + HugePage - 1) & ~(uintptr_t{HugePage} - 1));
        ::madvise(base, bytes, MADV_HUGEPAGE);
        bool failed = false;
        try {
            for (Array& a : self.arrays_) a.rowPointers.resize(a.rows);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
        for (Array& a : self.arrays_) {
            const std::size_t rowBytes = std::size_t{a.blocksPerRow} * sizeof(JBLOCK);
            for (JDIMENSION r = 0; r < a.rows; ++r) {
                a.rowPointers[r] = reinterpret_cast<JBLOCKROW>(base);
                base += rowBytes;
            }
        }
    }

    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start,
                              JDIMENSION count, boolean) {
        Array& a = *reinterpret_cast<Array*>(ptr);
        if (a.rowPointers.empty() || start > a.rows || count > a.rows - start) {
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        }
        return a.rowPointers.data() + start;
    }

    static void FreePool(j_common_ptr cinfo, int pool) {
        CoefficientArrays& self = Of(cinfo);
        if (pool == JPOOL_IMAGE) self.Release();
        self.freePool_(cinfo, pool);
    }

    void Release() noexcept {
        if (map_ != nullptr) ::munmap(map_, mapped_);
        map_ = nullptr;
        mapped_ = 0;
        arrays_.clear();
        bytes_ = 0;
    }

    static CoefficientArrays& Of(j_common_ptr cinfo);

    void (*realize_)(j_common_ptr) = nullptr;
    void (*freePool_)(j_common_ptr, int) = nullptr;
    std::deque<Array> arrays_;
    uint64_t bytes_ = 0;
    void* map_ = nullptr;
    std::size_t mapped_ = 0;
};

// What a decompressor's callbacks reach through client_data. The failure comes first, so the
// error handler finds it as it does a compressor's.
struct DecompressClient {
    Failure failure;
    CoefficientArrays* coefficients = nullptr;
};
static_assert(std::is_standard_layout_v<DecompressClient> &&
              offsetof(DecompressClient, failure) == 0);

CoefficientArrays& CoefficientArrays::Of(j_common_ptr cinfo) {
    return *static_cast<DecompressClient*>(cinfo->client_data)->coefficients;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    Progress progress;
    DecompressClient client;
    Failure& failure = client.failure;
    CoefficientArrays coefficients;
    bool created = false;

    Decompressor() {
        cinfo.err = Reporting(err);
        client.coefficients = &coefficients;
        cinfo.client_data = &client;
        if (!Guarded(failure, [this] { jpeg_create_decompress(&cinfo); })) Fail();
        created = true;
        cinfo.mem->max_memory_to_use = JpegMemoryLimit;
        coefficients.TakeOver(*cinfo.mem);
        progress.pub.progress_monitor = CheckWork;
        cinfo.progress = &progress.pub;
    }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    template <typename Call>
    void Run(const Call& call) {
        if (!Guarded(failure, call)) Fail();
    }
    [[noreturn]] void Fail() const { throw plm::DecodeError(failure.message); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A file read in large pieces. libjpeg-turbo's fast Huffman decoder runs only while the input
// buffer holds a few kilobytes more (512 bytes for every block of an MCU); with jpeg_stdio_src's
// 4 KiB buffer three quarters of a 4:2:0 file go through the slow one. libjpeg may leave these
// callbacks by longjmp, so the source holds nothing with a destructor; the buffer is the
// caller's.
struct FileSource {
    static constexpr std::size_t BufferBytes = std::size_t{256} << 10;
    jpeg_source_mgr pub{};  // first: libjpeg hands back this pointer
    std::FILE* file = nullptr;
    JOCTET* buffer = nullptr;
    bool started = false;

    FileSource(std::FILE* f, JOCTET* bufferOfBufferBytes) : file(f), buffer(bufferOfBufferBytes) {
        pub.init_source = [](j_decompress_ptr) {};
        pub.fill_input_buffer = Fill;
        pub.skip_input_data = Skip;
        pub.resync_to_restart = jpeg_resync_to_restart;
        pub.term_source = [](j_decompress_ptr) {};
    }

    static boolean Fill(j_decompress_ptr cinfo) {
        auto* self = reinterpret_cast<FileSource*>(cinfo->src);
        std::size_t n = std::fread(self->buffer, 1, BufferBytes, self->file);
        if (n == 0) {
            // As jpeg_stdio_src: an empty file fails, a file that ends early reads as ended.
            if (!self->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            WARNMS(cinfo, JWRN_JPEG_EOF);
            self->buffer[0] = 0xFF;
            self->buffer[1] = JPEG_EOI;
            n = 2;
        }
        self->started = true;
        self->pub.next_input_byte = self->buffer;
        self->pub.bytes_in_buffer = n;
        return TRUE;
    }

    static void Skip(j_decompress_ptr cinfo, long count) {
        jpeg_source_mgr& src = *cinfo->src;
        if (count <= 0) return;
        auto left = static_cast<std::size_t>(count);
        while (left > src.bytes_in_buffer) {
            left -= src.bytes_in_buffer;
            Fill(cinfo);
        }
        src.next_input_byte += left;
        src.bytes_in_buffer -= left;
    }
};

uint8_t Product255(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// CMYK in place to XRGB. Adobe's programs store the inks inverted (0 = full ink); libjpeg
// writes an Adobe marker for every CMYK file, so the marker decides.
void CmykToXrgb(uint32_t* row, int n, bool inverted) {
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    for (int i = 0; i < n; ++i) {
        unsigned c = bytes[4 * i], m = bytes[4 * i + 1], y = bytes[4 * i + 2], k = bytes[4 * i + 3];
        if (!inverted) {
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        }
        row[i] =
            uint32_t{Product255(c, k)} << 16 | uint32_t{Product255(m, k)} << 8 | Product255(y, k);
    }
}

int OrientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        const int o = ExifOrientation({m->data, m->data_length});
        if (o != 0) return o;
    }
    return 1;
}

// True once a Huffman-coded single-scan file has no data left for its scan: the entropy
// decoder then makes flat grey blocks for everything after.
bool DataOver(const jpeg_decompress_struct& cinfo) {
    const int marker = cinfo.unread_marker;
    if (marker == 0) return false;
    const bool restart = marker >= 0xD0 && marker <= 0xD7;
    // With restart intervals a damaged stretch may resync at the next RST; only EOI is final.
    return marker == 0xD9 || (cinfo.restart_interval == 0 && !restart);
}

// True when the first scan has no data at all: right after its header the file ends (libjpeg's
// source then supplies an end marker) or holds the end marker. libjpeg would make the whole
// picture flat grey from nothing; such a file does not open.
bool NoScanData(j_decompress_ptr cinfo) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return false;
    return src->bytes_in_buffer >= 2 && src->next_input_byte[0] == 0xFF &&
           src->next_input_byte[1] == JPEG_EOI;
}

// libjpeg's YCbCr to RGB, exactly: its 16-bit fixed-point factors (1.402, 0.34414, 0.71414,
// 1.772, rounded) split into a whole part and a remainder that fits 16 bits, so the vector
// version can use the 16-bit multiply-add. x is the chroma value less 128.
int YccRed(int l, int xr) { return l + xr + ((26345 * xr + 32768) >> 16); }
int YccGreen(int l, int xb, int xr) { return l - xr + ((-22554 * xb + 18734 * xr + 32768) >> 16); }
int YccBlue(int l, int xb) { return l + 2 * xb + ((-14942 * xb + 32768) >> 16); }

void YccToXrgb(const uint8_t* l, const uint8_t* cb, const uint8_t* cr, int n, uint32_t* out) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    const __m128i two = _mm_set1_epi16(2), half = _mm_set1_epi32(32768);
    // Pairs (x, 2) or (xb, xr) times these give the products above, rounding included.
    const __m128i kR = _mm_set_epi16(16384, 26345, 16384, 26345, 16384, 26345, 16384, 26345);
    const __m128i kG = _mm_set_epi16(18734, -22554, 18734, -22554, 18734, -22554, 18734, -22554);
    const __m128i kB = _mm_set_epi16(16384, -14942, 16384, -14942, 16384, -14942, 16384, -14942);
    auto load = [zero](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    };
    auto product = [](__m128i a, __m128i b, __m128i k, __m128i add) {
        const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), add);
        const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), add);
        return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
    };
    for (; j + 8 <= n; j += 8) {
        const __m128i y = load(l + j);
        const __m128i xb = _mm_sub_epi16(load(cb + j), centre);
        const __m128i xr = _mm_sub_epi16(load(cr + j), centre);
        const __m128i red = _mm_add_epi16(_mm_add_epi16(y, xr), product(xr, two, kR, zero));
        const __m128i green = _mm_add_epi16(_mm_sub_epi16(y, xr), product(xb, xr, kG, half));
        const __m128i blue =
            _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(xb, xb)), product(xb, two, kB, zero));
        // Saturated to bytes, then laid out as B, G, R, 0: one XRGB word a pixel.
        const __m128i bg =
            _mm_unpacklo_epi8(_mm_packus_epi16(blue, blue), _mm_packus_epi16(green, green));
        const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(red, red), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_unpacklo_epi16(bg, r0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), _mm_unpackhi_epi16(bg, r0));
    }
#endif
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    for (; j < n; ++j) {
        const int xb = cb[j] - 128, xr = cr[j] - 128;
        out[j] = clamp(YccRed(l[j], xr)) << 16 | clamp(YccGreen(l[j], xb, xr)) << 8 |
                 clamp(YccBlue(l[j], xb));
    }
}

// libjpeg's default output made from its raw component planes, for the pixels the reduction
// takes only: the same fancy upsampling of half-size chroma (a triangle filter, edges
// repeated) and the same YCbCr table conversion, so the result is bit for bit libjpeg's own.
// It saves libjpeg upsampling and converting every pixel of rows and columns nobody takes.
// Luma and greyscale as full planes, chroma 1:1 or halved across and/or down (4:4:4, 4:2:2,
// 4:4:0, 4:2:0); other layouts and colour spaces go through libjpeg's own output.
class RawPlanes {
public:
    static bool Handles(const jpeg_decompress_struct& cinfo) {
        if (cinfo.jpeg_color_space == JCS_GRAYSCALE) return cinfo.num_components == 1;
        if (cinfo.jpeg_color_space != JCS_YCbCr || cinfo.num_components != 3) return false;
        const jpeg_component_info* c = cinfo.comp_info;
        return c[0].h_samp_factor <= 2 && c[0].v_samp_factor <= 2 && c[1].h_samp_factor == 1 &&
               c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
    }

    // After jpeg_start_decompress with raw_data_out. The planes keep the last `slots` iMCU
    // rows read (at least 3: a row's context reaches one iMCU row either side).
    RawPlanes(jpeg_decompress_struct& cinfo, unsigned slots) : cinfo_(cinfo), slots_(slots) {
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& c = cinfo.comp_info[i];
            Plane& p = planes_[static_cast<std::size_t>(i)];
            p.hHalf = c.h_samp_factor < cinfo.max_h_samp_factor;
            p.vHalf = c.v_samp_factor < cinfo.max_v_samp_factor;
            p.width = static_cast<int>(c.downsampled_width);
            p.height = static_cast<int>(c.downsampled_height);
            p.linesPerRow = c.v_samp_factor * DCTSIZE;
            const std::size_t stride = std::size_t{c.width_in_blocks} * DCTSIZE;
            p.slots = slots;
            // Not cleared: libjpeg writes each slot before it is read.
            p.data.reset(new JSAMPLE[stride * static_cast<std::size_t>(p.linesPerRow) * slots]);
            for (unsigned line = 0; line < static_cast<unsigned>(p.linesPerRow) * slots; ++line)
                p.lines.push_back(p.data.get() + stride * static_cast<std::size_t>(line));
        }
        if (cinfo.num_components == 3) sums_.resize(2 * static_cast<std::size_t>(planes_[1].width));
    }

    // Bytes one iMCU row of every plane takes.
    static std::size_t RowBytes(const jpeg_decompress_struct& cinfo) {
        std::size_t bytes = 0;
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& c = cinfo.comp_info[i];
            bytes += std::size_t{c.width_in_blocks} * DCTSIZE *
                     static_cast<std::size_t>(c.v_samp_factor) * DCTSIZE;
        }
        return bytes;
    }

    // The iMCU rows the ring holds: three when one thread does everything, else as many as
    // fit in 1 MB, from 4 to 16.
    static unsigned RingRows(const jpeg_decompress_struct& cinfo) {
        if (uint64_t{cinfo.image_width} * cinfo.image_height < RawPipelinePixels) return 3;
        return static_cast<unsigned>(std::clamp<std::size_t>((1u << 20) / RowBytes(cinfo), 4, 16));
    }

    // iMCU rows read so far.
    JDIMENSION RowsRead() const { return read_; }
    // The iMCU row that must have been read before stored row y can be made.
    JDIMENSION LastRowFor(int y) const {
        JDIMENSION last = 0;
        for (int i = 0; i < cinfo_.num_components; ++i) {
            const Plane& p = planes_[static_cast<std::size_t>(i)];
            // A halved plane's row below is the context of odd rows.
            const int line = p.vHalf ? std::min((y >> 1) + 1, p.height - 1) : y;
            last = std::max(last, static_cast<JDIMENSION>(line / p.linesPerRow));
        }
        return std::min(last, cinfo_.total_iMCU_rows - 1);
    }
    // The first iMCU row stored row y is made from.
    JDIMENSION FirstRowFor(int y) const {
        JDIMENSION first = cinfo_.total_iMCU_rows;
        for (int i = 0; i < cinfo_.num_components; ++i) {
            const Plane& p = planes_[static_cast<std::size_t>(i)];
            const int line = p.vHalf ? std::max((y >> 1) - 1, 0) : y;
            first = std::min(first, static_cast<JDIMENSION>(line / p.linesPerRow));
        }
        return first;
    }
    // Reads the next iMCU row into the ring, over the one read `slots` rows before.
    void ReadRow() {
        JSAMPARRAY rows[3];
        for (int i = 0; i < cinfo_.num_components; ++i) {
            Plane& p = planes_[static_cast<std::size_t>(i)];
            rows[i] = p.lines.data() + read_ % slots_ * static_cast<JDIMENSION>(p.linesPerRow);
        }
        const auto lines = static_cast<JDIMENSION>(cinfo_.max_v_samp_factor * DCTSIZE);
        if (jpeg_read_raw_data(&cinfo_, rows, lines) != lines) ERREXIT(&cinfo_, JERR_INPUT_EMPTY);
        ++read_;
    }

    // samples[j] = stored row y's pixel at column cols[j], XRGB, j < n.
    void SampleRow(int y, const int* cols, int n, uint32_t* samples) const {
        const JSAMPLE* luma = planes_[0].Line(y);
        if (cinfo_.num_components == 1) {
            for (int j = 0; j < n; ++j) samples[j] = uint32_t{luma[cols[j]]} * 0x010101u;
            return;
        }
        const std::size_t size = static_cast<std::size_t>(n) * 3;
        if (taken_.size() < size) taken_.resize(size);
        uint8_t* l = taken_.data();
        uint8_t* b = l + n;
        uint8_t* r = b + n;
        for (int j = 0; j < n; ++j) l[j] = luma[cols[j]];

        const Plane& cb = planes_[1];
        const Plane& cr = planes_[2];
        // Rows: the nearest chroma row and, for halved rows, the next nearest (above for
        // even rows, below for odd), weighed 3 to 1 once per row.
        const int near = cb.vHalf ? y >> 1 : y;
        const int far = cb.vHalf ? (y & 1 ? near + 1 : near - 1) : near;
        const JSAMPLE *b0 = cb.Line(near), *r0 = cr.Line(near);
        const int last = cb.width - 1;
        // The neighbour across: right of odd columns, left of even ones.
        auto across = [last](int c) {
            const int x = c >> 1;
            return c & 1 ? std::min(x + 1, last) : std::max(x - 1, 0);
        };
        auto take = [&](const auto& chroma) {
            for (int j = 0; j < n; ++j) chroma(cols[j], b[j], r[j]);
        };
        if (!cb.hHalf && !cb.vHalf) {
            take([=](int c, uint8_t& bv, uint8_t& rv) { bv = b0[c], rv = r0[c]; });
        } else if (cb.hHalf && cb.width <= 2) {
            // So narrow that libjpeg repeats samples instead of filtering.
            take([=](int c, uint8_t& bv, uint8_t& rv) { bv = b0[c >> 1], rv = r0[c >> 1]; });
        } else if (!cb.vHalf) {
            take([=](int c, uint8_t& bv, uint8_t& rv) {
                const int x = c >> 1, m = across(c), bias = c & 1 ? 2 : 1;
                bv = static_cast<uint8_t>((3 * b0[x] + b0[m] + bias) >> 2);
                rv = static_cast<uint8_t>((3 * r0[x] + r0[m] + bias) >> 2);
            });
        } else {
            uint16_t* bs = sums_.data();
            uint16_t* rs = bs + cb.width;
            WeighRows(b0, cb.Line(far), cb.width, bs);
            WeighRows(r0, cr.Line(far), cb.width, rs);
            if (!cb.hHalf) {
                const int bias = y & 1 ? 2 : 1;
                take([=](int c, uint8_t& bv, uint8_t& rv) {
                    bv = static_cast<uint8_t>((bs[c] + bias) >> 2);
                    rv = static_cast<uint8_t>((rs[c] + bias) >> 2);
                });
            } else {
                take([=](int c, uint8_t& bv, uint8_t& rv) {
                    const int x = c >> 1, m = across(c), bias = c & 1 ? 7 : 8;
                    bv = static_cast<uint8_t>((3 * bs[x] + bs[m] + bias) >> 4);
                    rv = static_cast<uint8_t>((3 * rs[x] + rs[m] + bias) >> 4);
                });
            }
        }
        YccToXrgb(l, b, r, n, samples);
    }

private:
    // out[x] = 3 × nearRow[x] + farRow[x].
    static void WeighRows(const JSAMPLE* nearRow, const JSAMPLE* farRow, int n, uint16_t* out) {
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= n; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearRow + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(farRow + x));
            auto weigh = [](__m128i p, __m128i q) {
                return _mm_add_epi16(_mm_add_epi16(p, _mm_add_epi16(p, p)), q);
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             weigh(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8),
                             weigh(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
        }
#endif
        for (; x < n; ++x) out[x] = static_cast<uint16_t>(3 * nearRow[x] + farRow[x]);
    }

    struct Plane {
        bool hHalf = false, vHalf = false;
        int width = 0, height = 0;  // samples that are real, not padding
        int linesPerRow = 0;        // lines in one iMCU row
        unsigned slots = 0;
        std::unique_ptr<JSAMPLE[]> data;
        std::vector<JSAMPROW> lines;
        // Line y, with the picture's first and last lines repeated beyond its edges.
        const JSAMPLE* Line(int y) const {
            y = std::clamp(y, 0, height - 1);
            return lines[static_cast<std::size_t>(static_cast<unsigned>(y / linesPerRow) % slots *
                                                      static_cast<unsigned>(linesPerRow) +
                                                  y % linesPerRow)];
        }
    };
    jpeg_decompress_struct& cinfo_;
    unsigned slots_;
    std::array<Plane, 3> planes_;
    mutable std::vector<uint16_t> sums_;  // one row of each chroma plane, weighed down
    mutable std::vector<uint8_t> taken_;  // luma, Cb and Cr of the pixels a row gives
    JDIMENSION read_ = 0;
};

// What a file of several scans keeps while it decodes: every coefficient, 2 bytes per sample
// of whole blocks.
uint64_t CoefficientBytes(jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    uint64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        // Blocks rounded up to whole MCUs, as libjpeg asks for them.
        const uint64_t w =
            (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const uint64_t h =
            (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += w * h * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

// libjpeg's memory while decoding: the coefficients of a file of several scans; the row
// buffers and our row are some tens of bytes per column, and the ring of raw planes a few iMCU
// rows.
uint64_t WorkingMemory(jpeg_decompress_struct& cinfo) {
    return uint64_t{64} * cinfo.image_width +
           uint64_t{RawPlanes::RingRows(cinfo)} * RawPlanes::RowBytes(cinfo) +
           CoefficientBytes(cinfo);
}

plm::Surface Decode(Decompressor& d, uint64_t budget) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    d.Run([&] {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&cinfo, TRUE);
    });
    bool empty = false;
    d.Run([&] { empty = NoScanData(&cinfo); });
    if (empty) throw plm::DecodeError("JPEG file has no image data");
    const NearestStretch stretch(static_cast<int>(cinfo.image_width),
                                 static_cast<int>(cinfo.image_height), OrientationOf(cinfo));
    CheckPictureFits(stretch.OutputSize(), WorkingMemory(cinfo), budget);
    // Whatever the budget, libjpeg holds at most this much; the user reads that the picture is
    // too large, not that the file cannot be read.
    if (CoefficientBytes(cinfo) > static_cast<uint64_t>(JpegMemoryLimit)) {
        throw plm::PictureTooLargeError("JPEG file needs " +
                                        std::to_string(CoefficientBytes(cinfo) >> 20) +
                                        " MiB of coefficients, more than libjpeg may hold");
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : XrgbSpace;
    // The raw planes pay when every iMCU row holds a row the reduction takes; with rows to
    // spare, libjpeg skipping whole iMCU rows saves more.
    const auto rowsPerIMCU = static_cast<JDIMENSION>(cinfo.max_v_samp_factor) * DCTSIZE;
    const bool raw = RawPlanes::Handles(cinfo) &&
                     uint64_t{stretch.NeededRowCount()} * rowsPerIMCU >= cinfo.image_height;
    cinfo.raw_data_out = raw ? TRUE : FALSE;
    d.Run([&] { jpeg_start_decompress(&cinfo); });

    // With Huffman coding and one scan, decoding stops where the data has run out (a truncated
    // file, or one whose header claims far more than its data holds) and the rest is grey, as
    // libjpeg would make it, without decoding thousands of empty rows.
    const bool mayStopEarly = !jpeg_has_multiple_scans(&cinfo) && !cinfo.arith_code;
    JDIMENSION stopRow = UINT_MAX;
    auto noteDataOver = [&] {
        if (!mayStopEarly || stopRow != UINT_MAX || !DataOver(cinfo)) return;
        // The bit reader sees the marker up to 64 bits early; every block takes at least two
        // bits, so real data reaches at most 32 MCUs further. One more iMCU row for the
        // upsampler's context, and one for good measure.
        const JDIMENSION ahead = (32 + cinfo.MCUs_per_row - 1) / cinfo.MCUs_per_row + 2;
        stopRow = (cinfo.input_iMCU_row + ahead) * rowsPerIMCU;
    };

    plm::Surface out = stretch.MakeUnfilledOutput();  // every needed row is put or filled
    if (raw) {
        const std::vector<int>& cols = stretch.SampleColumns();
        std::vector<uint32_t> samples(cols.size());
        auto convertRow = [&](const RawPlanes& planes, std::size_t k) {
            planes.SampleRow(stretch.NeededRow(k), cols.data(), static_cast<int>(cols.size()),
                             samples.data());
            stretch.PutRowSamples(k, samples.data(), out);
        };
        // Reads what needed row k takes; false when the data has run out before it.
        auto readFor = [&](RawPlanes& planes, std::size_t k, const auto& mayRead) {
            const int wanted = stretch.NeededRow(k);
            if (static_cast<JDIMENSION>(wanted) >= stopRow) return false;
            while (planes.RowsRead() <= planes.LastRowFor(wanted)) {
                mayRead(planes.RowsRead());
                d.Run([&] { planes.ReadRow(); });
                noteDataOver();
            }
            return true;
        };
        auto oneByOne = [&](RawPlanes& planes) {
            for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
                if (!readFor(planes, k, [](JDIMENSION) {})) {
                    stretch.FillRowsFrom(k, Grey, out);
                    break;
                }
                convertRow(planes, k);
            }
        };
        if (RawPlanes::RingRows(cinfo) == 3) {
            RawPlanes planes(cinfo, 3);
            oneByOne(planes);
            return out;
        }
        // A large picture: another thread converts the rows while libjpeg decodes the next
        // ones into a ring of up to 1 MB. Each side wakes the other only when that one waits
        // and may go on, and the converter waits for several rows at once: waking a thread
        // costs more than converting a row.
        {  // the converter is done with `out` when this block ends
            const JDIMENSION slots = RawPlanes::RingRows(cinfo);
            const JDIMENSION batch = slots - 3;  // a waiting converter lets this many more come
            const JDIMENSION total = cinfo.total_iMCU_rows;
            RawPlanes planes(cinfo, slots);
            struct Shared {
                std::mutex m;
                std::condition_variable readerGo, converterGo;
                JDIMENSION read = 0;            // iMCU rows in the ring
                JDIMENSION oldestNeeded = 0;    // the converter's first iMCU row still to be used
                JDIMENSION converterWants = 0;  // rows read that wake the converter; 0: awake
                bool readerWaits = false;
                std::size_t end = SIZE_MAX;  // needed rows from here on are grey, once known
                bool stop = false;           // the reader failed
            } shared;
            auto convertAll = [&] {
                for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
                    const JDIMENSION last = planes.LastRowFor(stretch.NeededRow(k));
                    {
                        std::unique_lock lock(shared.m);
                        auto ready = [&] {
                            return shared.stop || k >= shared.end || shared.read > last;
                        };
                        if (!ready()) {
                            shared.converterWants = std::min(last + 1 + batch, total);
                            shared.converterGo.wait(lock, ready);
                            shared.converterWants = 0;
                        }
                        if (shared.stop) return;
                        if (k >= shared.end) {
                            lock.unlock();
                            stretch.FillRowsFrom(k, Grey, out);
                            return;
                        }
                    }
                    convertRow(planes, k);
                    if (k + 1 < stretch.NeededRowCount()) {
                        const JDIMENSION next = planes.FirstRowFor(stretch.NeededRow(k + 1));
                        std::lock_guard lock(shared.m);
                        shared.oldestNeeded = next;
                        if (shared.readerWaits && shared.read < next + slots) {
                            shared.readerGo.notify_one();
                        }
                    }
                }
            };
            std::thread converter;
            try {
                converter = std::thread(convertAll);
            } catch (const std::system_error&) {
                oneByOne(planes);  // no thread to be had: the same work on this one
                return out;
            }
            struct Join {
                Shared& shared;
                std::thread& thread;
                ~Join() {
                    {
                        std::lock_guard lock(shared.m);
                        if (shared.end == SIZE_MAX) shared.stop = true;  // leaving on an exception
                        shared.converterGo.notify_one();
                    }
                    thread.join();
                }
            } join{shared, converter};
            // Tells that the rows before j are read, then waits for j's slot to be free.
            auto mayRead = [&](JDIMENSION j) {
                std::unique_lock lock(shared.m);
                shared.read = j;
                if (shared.converterWants != 0 && j >= shared.converterWants) {
                    shared.converterGo.notify_one();
                }
                auto free = [&] { return j < shared.oldestNeeded + slots; };
                if (!free()) {
                    shared.readerWaits = true;
                    shared.readerGo.wait(lock, free);
                    shared.readerWaits = false;
                }
            };
            std::size_t k = 0;
            while (k < stretch.NeededRowCount() && readFor(planes, k, mayRead)) ++k;
            std::lock_guard lock(shared.m);
            shared.read = planes.RowsRead();
            shared.end = k;
            shared.converterGo.notify_one();
        }
        return out;
    }

    // libjpeg-turbo 2.1.5 gives wrong rows after skipping a few rows of a 4:2:0 picture at most
    // 4 pixels wide; rows that narrow cost nothing to decode in full.
    const bool skipRows = cinfo.output_width > 16;
    const int width = static_cast<int>(cinfo.image_width);
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
    for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
        const auto wanted = static_cast<JDIMENSION>(stretch.NeededRow(k));
        if (wanted >= stopRow) {
            stretch.FillRowsFrom(k, Grey, out);
            break;
        }
        while (cinfo.output_scanline < wanted) {
            if (skipRows) {
                d.Run([&] { jpeg_skip_scanlines(&cinfo, wanted - cinfo.output_scanline); });
            } else {
                d.Run([&] { jpeg_read_scanlines(&cinfo, &rowPointer, 1); });
            }
        }
        d.Run([&] { jpeg_read_scanlines(&cinfo, &rowPointer, 1); });
        if (cmyk) CmykToXrgb(row.data(), width, inverted);
        stretch.PutRow(k, row.data(), out);
        noteDataOver();
    }
    return out;
}

// Output into a growing malloc'd buffer: libjpeg may fail inside these callbacks, so they hold
// nothing that needs a C++ destructor.
struct MemoryDestination {
    jpeg_destination_mgr pub{};
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;

    ~MemoryDestination() { std::free(data); }

    static MemoryDestination& Of(j_compress_ptr cinfo) {
        return *reinterpret_cast<MemoryDestination*>(cinfo->dest);
    }
    static void Init(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        Grow(cinfo, d, 1 << 16);
        d.pub.next_output_byte = d.data;
        d.pub.free_in_buffer = d.capacity;
    }
    static boolean Empty(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        const std::size_t used = d.capacity;  // libjpeg empties only a full buffer
        Grow(cinfo, d, d.capacity * 2);
        d.pub.next_output_byte = d.data + used;
        d.pub.free_in_buffer = d.capacity - used;
        return TRUE;
    }
    static void Term(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        d.size = d.capacity - d.pub.free_in_buffer;
    }
    static void Grow(j_compress_ptr cinfo, MemoryDestination& d, std::size_t capacity) {
        void* grown = std::realloc(d.data, capacity);
        if (grown == nullptr) {
            cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
            (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
        }
        d.data = static_cast<unsigned char*>(grown);
        d.capacity = capacity;
    }
};
static_assert(std::is_standard_layout_v<MemoryDestination>);

struct Compressor {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    Failure failure;
    MemoryDestination dest;
    bool created = false;

    Compressor() {
        cinfo.err = Reporting(err);
        cinfo.client_data = &failure;
        if (!Guarded(failure, [this] { jpeg_create_compress(&cinfo); })) Fail();
        created = true;
        dest.pub.init_destination = MemoryDestination::Init;
        dest.pub.empty_output_buffer = MemoryDestination::Empty;
        dest.pub.term_destination = MemoryDestination::Term;
        cinfo.dest = &dest.pub;
    }
    ~Compressor() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    template <typename Call>
    void Run(const Call& call) {
        if (!Guarded(failure, call)) Fail();
    }
    [[noreturn]] void Fail() const {
        throw plm::FileError(std::string("Cannot encode JPEG: ") + failure.message);
    }
};

}  // namespace

plm::Surface DecodeJpegFile(const std::string& path, uint64_t budget) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw plm::DecodeError("Cannot open " + path + ": " + std::strerror(errno));
    const std::unique_ptr<JOCTET[]> buffer(new JOCTET[FileSource::BufferBytes]);
    FileSource source(file.get(), buffer.get());
    Decompressor d;
    d.cinfo.src = &source.pub;
    return Decode(d, budget);
}

plm::Surface DecodeJpegMemory(std::span<const uint8_t> bytes, uint64_t budget) {
    Decompressor d;
    d.Run([&] { jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size())); });
    return Decode(d, budget);
}

std::vector<uint8_t> EncodeJpeg(const plm::Surface& picture, int quality) {
    Compressor c;
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = XrgbSpace;
    c.Run([&] {
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
    });
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(picture.Row(static_cast<int>(cinfo.next_scanline))));
        c.Run([&] { jpeg_write_scanlines(&cinfo, &rowPointer, 1); });
    }
    c.Run([&] { jpeg_finish_compress(&cinfo); });
    return {c.dest.data, c.dest.data + c.dest.size};
}
