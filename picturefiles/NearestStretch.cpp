/*
 * Shrinks a stored picture to its display size by picking nearest pixels, and turns it upright on
 * the way. The constructor does the arithmetic once, leaving a table of stored columns to sample
 * and an ascending list of stored rows, each with the output lines it fills. Decoders then go by
 * index k into that list: the Put methods write the lines of row k into a surface from MakeOutput,
 * and FillRowsFrom covers rows that have no data. DisplaySize and the memory check need only the
 * dimensions, so they can run before anything is decoded.
 */
#include "picturefiles/NearestStretch.h"

#include <algorithm>
#include <string>

#include "platform/Errors.h"

namespace {

// Source index for target index t of n along a side of s pixels: t · s div n.
int Nearest(int t, int n, int s) {
    // The product is taken in 64 bits because t · s can exceed an int. Division rounds down, so
    // for 0 ≤ t < n the result stays below s: 3 targets over 10 pixels take 0, 3 and 6.
    return static_cast<int>(static_cast<int64_t>(t) * s / n);
}

}  // namespace

PictureSize DisplaySize(int w, int h) {
    PictureSize size{w, h};
    if (w > PictureSizeLimit) {
        size.width = PictureSizeLimit;
        size.height = static_cast<int>(int64_t{h} * PictureSizeLimit / w);
    }
    if (h > PictureSizeLimit) {
        size.height = PictureSizeLimit;
        size.width = static_cast<int>(int64_t{w} * PictureSizeLimit / h);
    }
    // A 1 × 5000 strip would otherwise become 0 wide: no picture at all.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    return size;
}

uint64_t PictureMemoryNeed(PictureSize size, uint64_t working) {
    // Each side is widened before multiplying; at 4 bytes a pixel, 1000 × 1000 comes to 4,000,000
    // bytes per copy.
    const uint64_t pixels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
    return PictureCopies * pixels * 4 + working;
}

void CheckPictureFits(PictureSize size, uint64_t working, uint64_t budget) {
    const uint64_t need = PictureMemoryNeed(size, working);
    // A need equal to the budget passes. The message shifts both down to whole MiB, so a narrow
    // miss can print the same number twice.
    if (need > budget) {
        throw plm::PictureTooLargeError(
            "Picture of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
            " needs " + std::to_string(need >> 20) + " MiB, more than the " +
            std::to_string(budget >> 20) + " MiB it may take");
    }
}

NearestStretch::NearestStretch(int storedWidth, int storedHeight, int orientation) {
    if (storedWidth <= 0 || storedHeight <= 0) throw plm::DecodeError("Picture has no pixels");
    if (storedWidth > MaxSourceRowPixels) throw plm::DecodeError("Picture is too wide");
    // An orientation outside 1 to 8 is treated as upright instead of failing the picture.
    if (orientation < 1 || orientation > 8) orientation = 1;
    transposed_ = orientation >= 5;
    const int w = transposed_ ? storedHeight : storedWidth;  // upright size
    const int h = transposed_ ? storedWidth : storedHeight;
    source_ = {w, h};
    output_ = DisplaySize(w, h);
    // Checked before the tables below are allocated.
    if (int64_t{output_.width} * output_.height > MaxPicturePixels) {
        throw plm::DecodeError("Picture is too large");
    }

    // Upright (u, v) is stored (sx, sy). Without a swap, v picks the row and u the column;
    // with one, u picks the row and v the column.
    bool flipRow = false, flipColumn = false;
    // Orientation 5 is a plain swap of the axes, so it falls to default with no flip.
    switch (orientation) {
        case 2: flipColumn = true; break;
        case 3: flipColumn = flipRow = true; break;
        case 4: flipRow = true; break;
        case 6: flipRow = true; break;
        case 7: flipRow = flipColumn = true; break;
        case 8: flipColumn = true; break;
        default: break;
    }
    // A line is what one stored row fills: an output row, or an output column when transposed.
    // Either way lineSide equals storedHeight and sampleSide equals storedWidth.
    const int lineCount = transposed_ ? output_.width : output_.height;
    const int lineSide = transposed_ ? w : h;  // upright side the lines run along
    const int sampleCount = transposed_ ? output_.height : output_.width;
    const int sampleSide = transposed_ ? h : w;

    sampleColumn_.resize(static_cast<std::size_t>(sampleCount));
    for (int j = 0; j < sampleCount; ++j) {
        const int c = Nearest(j, sampleCount, sampleSide);
        // Mirrored after scaling: 3 samples of 6 stored columns are 0, 2, 4, or 5, 3, 1 when
        // flipped.
        sampleColumn_[static_cast<std::size_t>(j)] = flipColumn ? storedWidth - 1 - c : c;
    }
    // The row of each line is monotonic, so lines sharing a row are neighbours; walk them in
    // the order that makes rows ascend.
    for (int n = 0; n < lineCount; ++n) {
        const int line = flipRow ? lineCount - 1 - n : n;
        const int r = Nearest(line, lineCount, lineSide);
        const int row = flipRow ? storedHeight - 1 - r : r;
        if (!uses_.empty() && uses_.back().row == row) {
            // A flipped walk meets lines in falling order, so the minimum keeps firstLine the
            // lowest; PutRow counts up from it.
            uses_.back().firstLine = std::min(uses_.back().firstLine, line);
            ++uses_.back().lineCount;
        } else {
            uses_.push_back({row, line, 1});
        }
    }
}

plm::Surface NearestStretch::MakeOutput() const {
    return plm::Surface(output_.width, output_.height);
}

// Here pixels is a whole stored row, indexed by stored column. The mask clears the unused top
// byte.
void NearestStretch::PutLine(int line, const uint32_t* pixels, plm::Surface& out) const {
    const int n = static_cast<int>(sampleColumn_.size());
    const int* col = sampleColumn_.data();
    if (!transposed_) {
        uint32_t* dst = out.Row(line);
        for (int j = 0; j < n; ++j) dst[j] = pixels[col[j]] & 0x00FFFFFFu;
    } else {
        for (int j = 0; j < n; ++j) out.Row(j)[line] = pixels[col[j]] & 0x00FFFFFFu;
    }
}

void NearestStretch::PutRow(std::size_t k, const uint32_t* pixels, plm::Surface& out) const {
    const RowUse& use = uses_[k];
    for (int i = 0; i < use.lineCount; ++i) PutLine(use.firstLine + i, pixels, out);
}

// Takes samples already picked, one per entry of sampleColumn_ and in its order, so they are
// indexed by j directly.
void NearestStretch::PutRowSamples(std::size_t k, const uint32_t* samples,
                                   plm::Surface& out) const {
    const RowUse& use = uses_[k];
    const int n = static_cast<int>(sampleColumn_.size());
    for (int i = 0; i < use.lineCount; ++i) {
        const int line = use.firstLine + i;
        if (!transposed_) {
            uint32_t* dst = out.Row(line);
            for (int j = 0; j < n; ++j) dst[j] = samples[j] & 0x00FFFFFFu;
        } else {
            for (int j = 0; j < n; ++j) out.Row(j)[line] = samples[j] & 0x00FFFFFFu;
        }
    }
}

// Copies along output rows, so it suits only an untransposed picture whose firstLine for row k is
// already written.
void NearestStretch::RepeatLine(std::size_t k, plm::Surface& out) const {
    const RowUse& use = uses_[k];
    const uint32_t* first = out.Row(use.firstLine);
    for (int i = 1; i < use.lineCount; ++i)
        std::copy_n(first, sampleColumn_.size(), out.Row(use.firstLine + i));
}

void NearestStretch::FillRowsFrom(std::size_t k, uint32_t v, plm::Surface& out) const {
    for (; k < uses_.size(); ++k) {
        const RowUse& use = uses_[k];
        for (int i = 0; i < use.lineCount; ++i) {
            const int line = use.firstLine + i;
            if (!transposed_) {
                std::fill_n(out.Row(line), out.Width(), v & 0x00FFFFFFu);
            } else {
                for (int j = 0; j < out.Height(); ++j) out.Row(j)[line] = v & 0x00FFFFFFu;
            }
        }
    }
}

// The binary search relies on uses_ ascending by row. With rows 1 and 3 needed, row 3 gives 1 and
// row 2 gives -1.
int NearestStretch::NeededIndexOf(int row) const {
    const auto at = std::lower_bound(uses_.begin(), uses_.end(), row,
                                     [](const RowUse& u, int r) { return u.row < r; });
    if (at == uses_.end() || at->row != row) return -1;
    return static_cast<int>(at - uses_.begin());
}
