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

    // After jpeg_start_decompress with raw_data_out. The planes keep the last three iMCU rows
    // read (a row's context reaches one iMCU row either side). The pixels SampleRow gives are
    // those of stored columns cols[0 .. n), each within the width, in any order.
    RawPlanes(jpeg_decompress_struct& cinfo, const int* cols, int n);

    // iMCU rows the ring holds.
    static constexpr unsigned Slots = 3;
    // Bytes one iMCU row of every plane takes.
    static std::size_t RowBytes(const jpeg_decompress_struct& cinfo);

    // iMCU rows read so far.
    JDIMENSION RowsRead() const { return read_; }
    // The iMCU row that must have been read before stored row y can be made.
    JDIMENSION LastRowFor(int y) const;
    // Reads the next iMCU row into the ring, over the one read three rows before.
    void ReadRow();

    // samples[j] = stored row y's pixel at column cols[j], XRGB, j < n.
    void SampleRow(int y, uint32_t* samples) const;

    // What SampleRow does for each pixel of a YCbCr row, once the chroma rows are weighed
    // down (sums: 4 × the nearest row, or 3 × the nearest + the next nearest): pixel j is
    // luma[cols[j]] with each chroma
    // (3 × sums[nearX[j]] + sums[farX[j]] + bias[j] + rowBias) >> 4.
    struct Taking {
        const int32_t* cols;
        const int32_t* nearX;
        const int32_t* farX;
        const int32_t* bias;
        int32_t rowBias;
        int n;
    };
    static void TakeYcc(const Taking& t, const JSAMPLE* luma, const uint16_t* cbSums,
                        const uint16_t* crSums, uint32_t* samples);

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
    std::array<Plane, 3> planes_;
    // For each pixel taken: its column, and the chroma samples and rounding it is made from.
    std::vector<int32_t> cols_, nearX_, farX_, bias_;
    mutable std::vector<uint16_t> sums_;  // one row of each chroma plane, weighed down
    JDIMENSION read_ = 0;
};

// RawPlanes::TakeYcc with AVX2, 8 pixels at a time (JpegColour_avx2.cpp); the same results.
void TakeYccAvx2(const RawPlanes::Taking& t, const JSAMPLE* luma, const uint16_t* cbSums,
                 const uint16_t* crSums, uint32_t* samples);

}  // namespace jpeg
