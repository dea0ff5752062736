#include "stamp/PictureCollection.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace plm {

void PictureCollectionItem::SetPictureFile(std::shared_ptr<const BitmapFile> file, int width,
                                           int height) {
    Picture = Surface{};
    loaded_ = Surface{};
    fromFile_ = true;
    file_ = std::move(file);
    fileWidth_ = width;
    fileHeight_ = height;
}

void PictureCollectionItem::SetPictureFile(const std::string& path, int width, int height) {
    std::shared_ptr<const BitmapFile> file;
    try {
        file = BitmapFile::Open(path);
    } catch (const std::exception&) {
        // Draws nothing, as a file that cannot be read later does.
    }
    SetPictureFile(std::move(file), width, height);
}

namespace {

// The file read again as the bitmap it was checked to be; nothing when it no longer is one
// of that size (a size changed in place would no longer match the division).
std::optional<BmpReader> Reopen(const std::shared_ptr<const BitmapFile>& file, int w, int h) {
    if (!file) return std::nullopt;
    try {
        BmpReader reader = BmpReader::Open(file);
        if (reader.Width() == w && reader.Height() == h) return reader;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

const Surface& PictureCollectionItem::Sheet() const {
    if (!FromFile() || !loaded_.Empty()) return FromFile() ? loaded_ : Picture;
    if (!file_) return loaded_;
    try {
        loaded_ = ReadBitmapFile(file_);
    } catch (const std::exception&) {
        loaded_ = Surface{};
    }
    // A size changed in place would no longer match the division.
    if (loaded_.Width() != fileWidth_ || loaded_.Height() != fileHeight_) loaded_ = Surface{};
    return loaded_;
}

void PictureCollectionItem::ReleasePicture() const { loaded_ = Surface{}; }

Surface PictureCollectionItem::ReadPatterns(std::span<const int> ks) const {
    if (ks.empty()) return {};
    for (const int k : ks) {
        if (k < 0 || k >= PatternCount()) return {};
    }
    const int n = static_cast<int>(ks.size());
    Surface out = Surface::Unfilled(pw_, ph_ * n);
    if (!FromFile()) {
        for (int i = 0; i < n; ++i) {
            const Rect p = PatternRect(ks[static_cast<std::size_t>(i)]);
            CopyRect(out, 0, i * ph_, Picture, p);
        }
        return out;
    }
    std::optional<BmpReader> reader = Reopen(file_, fileWidth_, fileHeight_);
    if (!reader) return {};
    // The rows any pattern asked for covers, each read once, in the file's own order (the
    // only cheap one for a run-length stream).
    std::vector<bool> wanted(static_cast<std::size_t>(fileHeight_), false);
    for (const int k : ks) {
        const Rect p = PatternRect(k);
        for (int y = p.top; y < p.bottom; ++y) wanted[static_cast<std::size_t>(y)] = true;
    }
    std::vector<uint32_t> row(static_cast<std::size_t>(fileWidth_));
    try {
        for (int step = 0; step < fileHeight_; ++step) {
            const int y = reader->StoredBottomUp() ? fileHeight_ - 1 - step : step;
            if (!wanted[static_cast<std::size_t>(y)]) continue;
            reader->ReadRow(y, row.data());
            for (int i = 0; i < n; ++i) {
                const Rect p = PatternRect(ks[static_cast<std::size_t>(i)]);
                if (y < p.top || y >= p.bottom) continue;
                std::copy_n(row.data() + p.left, pw_, out.Row(i * ph_ + (y - p.top)));
            }
        }
        // A run-length stream is walked to its end, as start-up checked it: a file cut short
        // since draws nothing, whichever of its rows are still there.
        const int lastStored = reader->StoredBottomUp() ? 0 : fileHeight_ - 1;
        if (reader->RunLengthEncoded() && !wanted[static_cast<std::size_t>(lastStored)])
            reader->ReadRow(lastStored, row.data());
    } catch (const std::exception&) {
        return {};  // a stream broken since it was checked
    }
    return out;
}

void PictureCollectionItem::Restore() {
    divided_ = false;
    columns_ = rows_ = pw_ = ph_ = 0;
    if (PictureEmpty()) return;
    pw_ = PatternWidth > 0 ? PatternWidth : PictureWidth();
    ph_ = PatternHeight > 0 ? PatternHeight : PictureHeight();
    columns_ = PictureWidth() / pw_;
    rows_ = PictureHeight() / ph_;
    divided_ = true;
}

Rect PictureCollectionItem::PatternRect(int k) const {
    if (k < 0 || k >= PatternCount()) return {};
    const int left = (k % columns_) * pw_;
    const int top = (k / columns_) * ph_;
    return {left, top, left + pw_, top + ph_};
}

void PictureCollectionItem::Draw(Surface& dst, const Rect& r, int k, Blend blend, int alpha) const {
    if (k < 0 || k >= PatternCount()) return;
    if (!FromFile()) {
        DrawPattern(dst, r, Picture, PatternRect(k), blend, alpha);
        return;
    }
    const int ks[] = {k};
    const Surface pattern = ReadPatterns(ks);
    DrawPattern(dst, r, pattern, {0, 0, pw_, ph_}, blend, alpha);
}

}  // namespace plm
