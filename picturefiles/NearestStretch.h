#pragma once
// The nearest-neighbour reduction of a picture read row by row, with an Exif orientation
// applied on the way, so a decoder only produces the stored rows the result takes pixels from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picturefiles/PictureCodec.h"
#include "platform/Surface.h"

// Stored rows wider than this are refused: a row is held while decoding, as 4 bytes a pixel
// and as the file's bytes (up to 3 more), and together they stay under 16 MB.
inline constexpr int MaxSourceRowPixels = 1 << 21;
// Larger results are refused. The widest a JPEG can be (65535) at the 1200 height.
inline constexpr int64_t MaxPicturePixels = int64_t{65535} * PictureSizeLimit;

// Throws plm::PictureTooLargeError when PictureMemoryNeed(size, working) exceeds budget.
void CheckPictureFits(PictureSize size, uint64_t working, uint64_t budget);

class NearestStretch {
public:
    // storedWidth × storedHeight as held in the file; orientation is the Exif value (1 = as
    // stored, 2..8 mirrored or turned; anything else is taken as 1). Throws plm::DecodeError
    // when the size is refused.
    NearestStretch(int storedWidth, int storedHeight, int orientation = 1);

    PictureSize OutputSize() const { return output_; }
    // The upright size, before the size rule: w × h with the orientation applied.
    PictureSize SourceSize() const { return source_; }
    // The stored rows needed, ascending, each once.
    std::size_t NeededRowCount() const { return uses_.size(); }
    int NeededRow(std::size_t k) const { return uses_[k].row; }

    // A surface of the output size (black).
    plm::Surface MakeOutput() const;
    // The same unfilled, for a decoder that puts or fills every needed row.
    plm::Surface MakeUnfilledOutput() const {
        return plm::Surface::Unfilled(output_.width, output_.height);
    }
    // Puts the pixels that come from needed row k; pixels holds the stored row, XRGB.
    void PutRow(std::size_t k, const uint32_t* pixels, plm::Surface& out) const;
    // The stored columns a row's pixels are taken from, in the order PutRowSamples takes them.
    const std::vector<int>& SampleColumns() const { return sampleColumn_; }
    // Like PutRow, for a decoder that converts only the pixels taken: samples[j] is the
    // stored row's pixel at SampleColumns()[j], XRGB. Any orientation.
    void PutRowSamples(std::size_t k, const uint32_t* samples, plm::Surface& out) const;
    // True when the orientation swaps the axes (5 to 8): output columns are stored rows.
    bool Transposed() const { return transposed_; }
    // For a decoder that writes the samples of needed row k (as PutRowSamples takes them, top
    // byte 0) straight into the output, orientations without a swap (1 to 4) only: the line
    // to write them to, and then RepeatLine to copy them to the other lines the row gives.
    uint32_t* LineOf(std::size_t k, plm::Surface& out) const { return out.Row(uses_[k].firstLine); }
    void RepeatLine(std::size_t k, plm::Surface& out) const;
    // Gives every pixel from needed rows k onwards the colour v.
    void FillRowsFrom(std::size_t k, uint32_t v, plm::Surface& out) const;

    // Index of the needed row that is stored row `row`, or -1 when that row is not needed.
    int NeededIndexOf(int row) const;
    // Like PutRow, for a decoder that converts only the pixels taken: pixel(c) gives stored
    // column c as XRGB. Only columns c with c % step == start are put (step a power of two),
    // so an interlaced decoder puts each pass's columns as they come. Orientation 1 only.
    template <typename Pixel>
    void PutRowColumns(std::size_t k, plm::Surface& out, int start, int step,
                       const Pixel& pixel) const {
        const RowUse& use = uses_[k];
        const int n = static_cast<int>(sampleColumn_.size());
        const int* col = sampleColumn_.data();
        uint32_t* first = out.Row(use.firstLine);
        const int mask = step - 1;
        if (step == 1) {
            for (int j = 0; j < n; ++j) first[j] = pixel(col[j]) & 0x00FFFFFFu;
        } else {
            for (int j = 0; j < n; ++j) {
                if ((col[j] & mask) == start) first[j] = pixel(col[j]) & 0x00FFFFFFu;
            }
        }
        for (int i = 1; i < use.lineCount; ++i) {
            uint32_t* line = out.Row(use.firstLine + i);
            for (int j = 0; j < n; ++j) {
                if ((col[j] & mask) == start) line[j] = first[j];
            }
        }
    }

private:
    struct RowUse {
        int row;
        int firstLine;
        int lineCount;
    };
    void PutLine(int line, const uint32_t* pixels, plm::Surface& out) const;

    PictureSize output_;
    PictureSize source_;
    // Output rows are lines, unless the orientation swaps the axes: then output columns are.
    bool transposed_ = false;
    std::vector<int> sampleColumn_;  // stored column for each position along a line
    std::vector<RowUse> uses_;
};
