#pragma once
// Windows bitmaps (BMP): a reader with row access, so a large picture can be reduced while it
// is read, and a writer of 32-bit bitmaps. Failures throw DecodeError (bad contents) or
// FileError (the file itself).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Surface.h"

namespace plm {

class BmpReader {
public:
    // Reads and checks the headers and palette; throws on anything the file cannot back.
    static BmpReader OpenFile(const std::string& path);
    // The reader keeps its own copy of the bytes.
    static BmpReader FromMemory(std::span<const uint8_t> bytes);

    BmpReader(BmpReader&&) noexcept;
    BmpReader& operator=(BmpReader&&) noexcept;
    ~BmpReader();

    int Width() const;
    int Height() const;
    // True when the file stores its bottom row first.
    bool StoredBottomUp() const;
    // Source row y (0 = top) as XRGB8888 into out[0 .. Width()). Rows may be asked for in any
    // order; the file's own order (see StoredBottomUp) is the fast one, and for a run-length
    // encoded file the only cheap one: going back decodes the stream again from its start.
    // Pixels the file does not cover are black. A broken RLE stream throws DecodeError here.
    void ReadRow(int y, uint32_t* out);
    // The same row's pixels at columns cols[0 .. n) only (ascending, each within the width), into
    // out[0 .. n): out[j] is what ReadRow gives at cols[j]. Only those pixels are converted;
    // a run-length encoded row is decoded whole.
    void ReadRowColumns(int y, const int* cols, int n, uint32_t* out);

private:
    struct Impl;
    explicit BmpReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The whole bitmap.
Surface ReadBitmapFile(const std::string& path);
Surface ReadBitmapMemory(std::span<const uint8_t> bytes);
// A 32-bit bottom-up bitmap, encoded whole and saved through AtomicFile. Throws FileError.
void WriteBitmapFile(const std::string& path, const Surface& picture);
std::vector<uint8_t> EncodeBitmap(const Surface& picture);

}  // namespace plm
