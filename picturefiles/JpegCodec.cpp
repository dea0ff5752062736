#include "picturefiles/JpegCodec.h"

#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include <jpeglib.h>
#include <jerror.h>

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
    return uint64_t{cinfo.MCUs_per_row} * cinfo.MCU_rows_in_scan * static_cast<uint64_t>(cinfo.blocks_in_MCU);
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

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    Progress progress;
    Failure failure;
    bool created = false;

    Decompressor() {
        cinfo.err = Reporting(err);
        cinfo.client_data = &failure;
        if (!Guarded(failure, [this] { jpeg_create_decompress(&cinfo); })) Fail();
        created = true;
        cinfo.mem->max_memory_to_use = JpegMemoryLimit;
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
        row[i] = uint32_t{Product255(c, k)} << 16 | uint32_t{Product255(m, k)} << 8 |
                 Product255(y, k);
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

// libjpeg's memory while decoding: a file of several scans keeps every coefficient (2 bytes
// per sample, whole blocks); the row buffers and our row are some tens of bytes per column.
uint64_t WorkingMemory(jpeg_decompress_struct& cinfo) {
    uint64_t bytes = uint64_t{64} * cinfo.image_width;
    if (jpeg_has_multiple_scans(&cinfo)) {
        for (int i = 0; i < cinfo.num_components; ++i) {
            const jpeg_component_info& c = cinfo.comp_info[i];
            // Blocks rounded up to whole MCUs, as libjpeg allocates them.
            const uint64_t w = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor *
                               c.h_samp_factor;
            const uint64_t h = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor *
                               c.v_samp_factor;
            bytes += w * h * DCTSIZE2 * sizeof(JCOEF);
        }
    }
    return bytes;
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
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : XrgbSpace;
    d.Run([&] { jpeg_start_decompress(&cinfo); });

    // With Huffman coding and one scan, decoding stops where the data has run out (a truncated
    // file, or one whose header claims far more than its data holds) and the rest is grey, as
    // libjpeg would make it, without decoding thousands of empty rows.
    const bool mayStopEarly = !jpeg_has_multiple_scans(&cinfo) && !cinfo.arith_code;
    JDIMENSION stopRow = UINT_MAX;
    // libjpeg-turbo 2.1.5 gives wrong rows after skipping a few rows of a 4:2:0 picture at most
    // 4 pixels wide; rows that narrow cost nothing to decode in full.
    const bool skipRows = cinfo.output_width > 16;

    plm::Surface out = stretch.MakeOutput();
    std::vector<uint32_t> row(cinfo.output_width);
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
        if (cmyk) CmykToXrgb(row.data(), static_cast<int>(cinfo.output_width), inverted);
        stretch.PutRow(k, row.data(), out);

        if (mayStopEarly && stopRow == UINT_MAX && DataOver(cinfo)) {
            // The bit reader sees the marker up to 64 bits early; every block takes at least
            // two bits, so real data reaches at most 32 MCUs further. One more iMCU row for
            // the upsampler's context, and one for good measure.
            const JDIMENSION ahead = (32 + cinfo.MCUs_per_row - 1) / cinfo.MCUs_per_row + 2;
            const JDIMENSION rowsPerIMCU =
                static_cast<JDIMENSION>(cinfo.max_v_samp_factor) * DCTSIZE;
            stopRow = (cinfo.input_iMCU_row + ahead) * rowsPerIMCU;
        }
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
    Decompressor d;
    d.Run([&] { jpeg_stdio_src(&d.cinfo, file.get()); });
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
