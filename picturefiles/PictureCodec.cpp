#include "picturefiles/PictureCodec.h"

#include <cerrno>
#include <iterator>
#include <new>

#include "picturefiles/Bitmap.h"
#include "picturefiles/JpegCodec.h"
#include "picturefiles/NearestStretch.h"
#include "picturefiles/PngCodec.h"
#include "picturefiles/SaveExtension.h"
#include "picturefiles/WebpCodec.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SystemMemory.h"
#include "platform/Translate.h"

namespace {

// Reads only the rows the reduced picture takes pixels from, in the file's order (a
// run-length encoded file can only be decoded that way without going back).
plm::Surface ReduceBitmap(plm::BmpReader reader, uint64_t budget,
                          PictureSize* uprightSize = nullptr) {
    const NearestStretch stretch(reader.Width(), reader.Height());
    if (uprightSize) *uprightSize = stretch.SourceSize();
    // The file's bytes for a row (at most 4 per pixel), and a run-length encoded row decoded.
    CheckPictureFits(stretch.OutputSize(), uint64_t{8} * static_cast<uint64_t>(reader.Width()),
                     budget);
    plm::Surface out = stretch.MakeUnfilledOutput();  // every needed row is put
    // Only the pixels the reduction takes are converted, straight into the picture.
    const std::vector<int>& cols = stretch.SampleColumns();
    const std::size_t n = stretch.NeededRowCount();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = reader.StoredBottomUp() ? n - 1 - i : i;
        reader.ReadRowColumns(stretch.NeededRow(k), cols.data(), static_cast<int>(cols.size()),
                              stretch.LineOf(k, out));
        stretch.RepeatLine(k, out);
    }
    return out;
}

// Each attempt in turn (JPEG, bitmap, PNG, WebP); one DecodeError naming every reason when all
// fail. A picture too large to hold fails like any other; one that is readable but over the
// memory budget is refused as such, without trying it as another format.
template <typename... Attempts>
plm::Surface FirstDecoded(const Attempts&... attempts) {
    static constexpr const char* Names[] = {"JPEG", "bitmap", "PNG", "WebP"};
    static_assert(sizeof...(Attempts) == std::size(Names));
    std::string reasons;
    plm::Surface picture;
    std::size_t i = 0;
    const auto attempt = [&](const auto& decode) {
        try {
            picture = decode();
            return true;
        } catch (const plm::PictureTooLargeError&) {
            throw;
        } catch (const plm::PlatformError& e) {
            reasons += (i == 0 ? "" : "; ") + std::string(Names[i]) + ": " + e.what();
        } catch (const std::bad_alloc&) {
            reasons += (i == 0 ? "" : "; ") + std::string(Names[i]) + ": out of memory";
        }
        ++i;
        return false;
    };
    if ((attempt(attempts) || ...)) return picture;
    throw plm::DecodeError("Not a readable picture (" + reasons + ")");
}

}  // namespace

uint64_t PictureMemoryBudget() { return plm::AvailableMemory() / 2; }

plm::Surface DecodePicture(const std::string& path) {
    return DecodePicture(path, PictureMemoryBudget());
}

plm::Surface DecodePicture(const std::string& path, uint64_t budget, PictureSize* uprightSize,
                           PictureMetadata* metadata) {
    if (metadata) *metadata = {};
    return FirstDecoded(
        [&] { return DecodeJpegFile(path, budget, uprightSize, metadata); },
        [&] { return ReduceBitmap(plm::BmpReader::OpenFile(path), budget, uprightSize); },
        [&] { return DecodePngFile(path, budget, uprightSize); },
        [&] { return DecodeWebpFile(path, budget, uprightSize); });
}

plm::Surface DecodePictureMemory(std::span<const uint8_t> bytes) {
    return DecodePictureMemory(bytes, PictureMemoryBudget());
}

plm::Surface DecodePictureMemory(std::span<const uint8_t> bytes, uint64_t budget) {
    return FirstDecoded([&] { return DecodeJpegMemory(bytes, budget); },
                        [&] { return ReduceBitmap(plm::BmpReader::FromMemory(bytes), budget); },
                        [&] { return DecodePngMemory(bytes, budget); },
                        [&] { return DecodeWebpMemory(bytes, budget); });
}

void WritePicture(const std::string& path, const plm::Surface& picture,
                  const PictureMetadata& metadata) {
    std::vector<uint8_t> bytes;
    try {
        bytes = IsJpegPath(path)   ? EncodeJpeg(picture, 100, metadata)
                : IsPngPath(path)  ? EncodePng(picture)
                : IsWebpPath(path) ? EncodeWebp(picture)
                                   : plm::EncodeBitmap(picture);
    } catch (const std::bad_alloc&) {
        throw plm::FileError(plm::SaveFailureText(path, ENOMEM));
    } catch (const plm::PlatformError&) {
        // The encoders speak the libraries' English; the user reads the reason in Japanese.
        // JPEG's size limit is the one a picture that opened can reach (65535 wide at most).
        const bool overJpegLimit =
            IsJpegPath(path) && (picture.Width() > 65500 || picture.Height() > 65500);
        // WebP's: a picture reduced to 1200 high may be wider than 16383.
        const bool overWebpLimit =
            IsWebpPath(path) && (picture.Width() > 16383 || picture.Height() > 16383);
        throw plm::FileError(plm::SaveFailureText(
            path,
            overJpegLimit
                ? plm::TranslateText("PictureCodec",
                                     "JPEG で保存できるのは幅と高さが 65500 画素までの画像です。")
            : overWebpLimit
                ? plm::TranslateText("PictureCodec",
                                     "WebP で保存できるのは幅と高さが 16383 画素までの画像です。")
                : plm::TranslateText("PictureCodec",
                                     "画像をファイルに書き出す形に変換できませんでした。")));
    }
    plm::WriteFileAtomically(path, bytes);
}
