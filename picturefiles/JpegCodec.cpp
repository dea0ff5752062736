// Reading a JPEG reduced to the display size (the decode strategy: which of libjpeg's outputs
// to read, which rows, and where to stop). The encoder is in JpegEncode.cpp.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "picturefiles/ExifOrientation.h"
#include "picturefiles/JpegCodec.h"
#include "picturefiles/JpegColour.h"
#include "picturefiles/JpegFileSource.h"
#include "picturefiles/JpegLibjpeg.h"
#include "picturefiles/JpegMetadata.h"
#include "picturefiles/JpegMemoryManager.h"
#include "picturefiles/NearestStretch.h"
#include "platform/Errors.h"

namespace {

using namespace jpeg;

constexpr uint32_t Grey = 0x808080u;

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

// libjpeg's memory while decoding: the coefficients of a file of several scans; the row
// buffers and our row are some tens of bytes per column, and the ring of raw planes three iMCU
// rows.
uint64_t WorkingMemory(jpeg_decompress_struct& cinfo) {
    return uint64_t{64} * cinfo.image_width +
           uint64_t{RawPlanes::Slots} * RawPlanes::RowBytes(cinfo) + CoefficientBytes(cinfo);
}

// Reads the header and refuses a file that will not open or whose picture would not fit; the
// reduction its picture takes.
NearestStretch ReadHeader(Decompressor& d, uint64_t budget, PictureMetadata* metadata) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    d.Run([&] {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        if (metadata) KeepMetadataMarkers(cinfo);
        jpeg_read_header(&cinfo, TRUE);
        if (metadata) *metadata = ReadMetadata(cinfo);
    });
    bool empty = false;
    d.Run([&] { empty = NoScanData(&cinfo); });
    if (empty) throw plm::DecodeError("JPEG file has no image data");
    NearestStretch stretch(static_cast<int>(cinfo.image_width),
                           static_cast<int>(cinfo.image_height), OrientationOf(cinfo));
    CheckPictureFits(stretch.OutputSize(), WorkingMemory(cinfo), budget);
    // Whatever the budget, libjpeg holds at most this much; the user reads that the picture is
    // too large, not that the file cannot be read.
    if (CoefficientBytes(cinfo) > static_cast<uint64_t>(JpegMemoryLimit)) {
        throw plm::PictureTooLargeError("JPEG file needs " +
                                        std::to_string(CoefficientBytes(cinfo) >> 20) +
                                        " MiB of coefficients, more than libjpeg may hold");
    }
    return stretch;
}

// Which of libjpeg's outputs is read.
struct Output {
    bool cmyk = false;
    bool inverted = false;  // CMYK with the inks stored inverted
    bool raw = false;       // the raw planes, converted here
};

Output ChooseOutput(jpeg_decompress_struct& cinfo, const NearestStretch& stretch) {
    Output o;
    o.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    o.inverted = o.cmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = o.cmyk ? JCS_CMYK : XrgbSpace;
    // The raw planes pay when every iMCU row holds a row the reduction takes; with rows to
    // spare, libjpeg skipping whole iMCU rows saves more.
    const auto rowsPerIMCU = static_cast<JDIMENSION>(cinfo.max_v_samp_factor) * DCTSIZE;
    o.raw = RawPlanes::Handles(cinfo) &&
            uint64_t{stretch.NeededRowCount()} * rowsPerIMCU >= cinfo.image_height;
    cinfo.raw_data_out = o.raw ? TRUE : FALSE;
    return o;
}

// With Huffman coding and one scan, decoding stops where the data has run out (a truncated
// file, or one whose header claims far more than its data holds) and the rest is grey, as
// libjpeg would make it, without decoding thousands of empty rows.
class DataEnd {
public:
    // After jpeg_start_decompress.
    explicit DataEnd(jpeg_decompress_struct& cinfo)
        : cinfo_(cinfo),
          mayStopEarly_(!jpeg_has_multiple_scans(&cinfo) && !cinfo.arith_code),
          rowsPerIMCU_(static_cast<JDIMENSION>(cinfo.max_v_samp_factor) * DCTSIZE) {}

    // After each read: notes where the rows stop being worth decoding.
    void Note() {
        if (!mayStopEarly_ || stopRow_ != UINT_MAX || !DataOver(cinfo_)) return;
        // The bit reader sees the marker up to 64 bits early; every block takes at least two
        // bits, so real data reaches at most 32 MCUs further. One more iMCU row for the
        // upsampler's context, and one for good measure.
        const JDIMENSION ahead = (32 + cinfo_.MCUs_per_row - 1) / cinfo_.MCUs_per_row + 2;
        stopRow_ = (cinfo_.input_iMCU_row + ahead) * rowsPerIMCU_;
    }
    // Stored rows from here on are grey.
    JDIMENSION StopRow() const { return stopRow_; }

private:
    jpeg_decompress_struct& cinfo_;
    const bool mayStopEarly_;
    const JDIMENSION rowsPerIMCU_;
    JDIMENSION stopRow_ = UINT_MAX;
};

// The needed rows from libjpeg's raw planes, converted here for the pixels taken: straight
// into the picture, unless the orientation swaps its axes.
void ReadRawRows(Decompressor& d, const NearestStretch& stretch, DataEnd& end, plm::Surface& out) {
    const std::vector<int>& cols = stretch.SampleColumns();
    RawPlanes planes(d.cinfo, cols.data(), static_cast<int>(cols.size()));
    std::vector<uint32_t> samples(stretch.Transposed() ? cols.size() : 0);
    for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
        const int wanted = stretch.NeededRow(k);
        if (static_cast<JDIMENSION>(wanted) >= end.StopRow()) {
            stretch.FillRowsFrom(k, Grey, out);
            return;
        }
        while (planes.RowsRead() <= planes.LastRowFor(wanted)) {
            d.Run([&] { planes.ReadRow(); });
            end.Note();
        }
        if (stretch.Transposed()) {
            planes.SampleRow(wanted, samples.data());
            stretch.PutRowSamples(k, samples.data(), out);
        } else {
            planes.SampleRow(wanted, stretch.LineOf(k, out));
            stretch.RepeatLine(k, out);
        }
    }
}

// The needed rows from libjpeg's own output, skipping the rows between them.
void ReadScanlines(Decompressor& d, const NearestStretch& stretch, DataEnd& end,
                   const Output& output, plm::Surface& out) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    // libjpeg-turbo 2.1.5 gives wrong rows after skipping a few rows of a 4:2:0 picture at most
    // 4 pixels wide; rows that narrow cost nothing to decode in full.
    const bool skipRows = cinfo.output_width > 16;
    const int width = static_cast<int>(cinfo.image_width);
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
    for (std::size_t k = 0; k < stretch.NeededRowCount(); ++k) {
        const auto wanted = static_cast<JDIMENSION>(stretch.NeededRow(k));
        if (wanted >= end.StopRow()) {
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
        if (output.cmyk) CmykToXrgb(row.data(), width, output.inverted);
        stretch.PutRow(k, row.data(), out);
        end.Note();
    }
}

plm::Surface Decode(Decompressor& d, uint64_t budget, PictureSize* uprightSize = nullptr,
                    PictureMetadata* metadata = nullptr) {
    const NearestStretch stretch = ReadHeader(d, budget, metadata);
    if (uprightSize) *uprightSize = stretch.SourceSize();
    const Output output = ChooseOutput(d.cinfo, stretch);
    d.Run([&] { jpeg_start_decompress(&d.cinfo); });
    DataEnd end(d.cinfo);
    plm::Surface out = stretch.MakeUnfilledOutput();  // every needed row is put or filled
    if (output.raw) {
        ReadRawRows(d, stretch, end, out);
    } else {
        ReadScanlines(d, stretch, end, output, out);
    }
    return out;
}

}  // namespace

plm::Surface DecodeJpegFile(const std::string& path, uint64_t budget, PictureSize* uprightSize,
                            PictureMetadata* metadata) {
    std::unique_ptr<std::FILE, jpeg::FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw plm::DecodeError("Cannot open " + path + ": " + std::strerror(errno));
    const std::unique_ptr<JOCTET[]> buffer(new JOCTET[jpeg::FileSource::BufferBytes]);
    jpeg::FileSource source(file.get(), buffer.get());
    Decompressor d;
    d.cinfo.src = &source.pub;
    return Decode(d, budget, uprightSize, metadata);
}

plm::Surface DecodeJpegMemory(std::span<const uint8_t> bytes, uint64_t budget) {
    Decompressor d;
    d.Run([&] { jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size())); });
    return Decode(d, budget);
}
