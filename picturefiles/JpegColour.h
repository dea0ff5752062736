#pragma once
// The colour conversion of a JPEG's rows to XRGB: CMYK from libjpeg's output, and YCbCr or
// grey straight from libjpeg's raw planes for the pixels the reduction takes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace jpeg {

// From this size on, rows are converted on a second thread while libjpeg decodes.
constexpr uint64_t RawPipelinePixels = uint64_t{1} << 20;

// CMYK in place to XRGB. Adobe's programs store the inks inverted (0 = full ink); libjpeg
// writes an Adobe marker for every CMYK file, so the marker decides.
void CmykToXrgb(uint32_t* row, int n, bool inverted);

// libjpeg's default output made from its raw component planes, for the pixels the reduction
// takes only: the same fancy upsampling of half-size chroma (a triangle filter, edges
// repeated) and the same YCbCr table conversion, so the result is bit for bit libjpeg's own.
// It saves libjpeg upsampling and converting every pixel of rows and columns nobody takes.
// Luma and greyscale as full planes, chroma 1:1 or halved across and/or down (4:4:4, 4:2:2,
// 4:4:0, 4:2:0); other layouts and colour spaces go through libjpeg's own output.
class RawPlanes {
public:
    static bool Handles(const jpeg_decompress_struct& cinfo);

    // After jpeg_start_decompress with raw_data_out. The planes keep the last `slots` iMCU
    // rows read (at least 3: a row's context reaches one iMCU row either side).
    RawPlanes(jpeg_decompress_struct& cinfo, unsigned slots);

    // Bytes one iMCU row of every plane takes.
    static std::size_t RowBytes(const jpeg_decompress_struct& cinfo);

    // The iMCU rows the ring holds: three when one thread does everything, else as many as
    // fit in 1 MB, from 4 to 16.
    static unsigned RingRows(const jpeg_decompress_struct& cinfo);

    // iMCU rows read so far.
    JDIMENSION RowsRead() const { return read_; }
    // The iMCU row that must have been read before stored row y can be made.
    JDIMENSION LastRowFor(int y) const;
    // The first iMCU row stored row y is made from.
    JDIMENSION FirstRowFor(int y) const;
    // Reads the next iMCU row into the ring, over the one read `slots` rows before.
    void ReadRow();

    // samples[j] = stored row y's pixel at column cols[j], XRGB, j < n.
    void SampleRow(int y, const int* cols, int n, uint32_t* samples) const;

private:
    // out[x] = 3 × nearRow[x] + farRow[x].
    static void WeighRows(const JSAMPLE* nearRow, const JSAMPLE* farRow, int n, uint16_t* out);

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

}  // namespace jpeg
