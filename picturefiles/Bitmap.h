#pragma once
// Windows bitmaps (BMP): a reader with row access, so a large picture can be reduced while it
// is read, and a writer of 32-bit bitmaps. Failures throw DecodeError (bad contents) or
// FileError (the file itself).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/Surface.h"

namespace plm {

// A file held open to read bitmaps through: removed or renamed afterwards, it reads as it did;
// changed in place, it reads as it is now. Shared by every reader and tool that names it.
class BitmapFile {
public:
    // Throws FileError as BmpReader::OpenFile does (missing, a folder, no regular file).
    static std::shared_ptr<const BitmapFile> Open(const std::string& path);
    ~BitmapFile();
    BitmapFile(const BitmapFile&) = delete;
    BitmapFile& operator=(const BitmapFile&) = delete;
    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }

private:
    BitmapFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

class BmpReader {
public:
    // Reads and checks the headers and palette; throws on anything the file cannot back.
    static BmpReader OpenFile(const std::string& path);
    // The same through a file held open; the file's size is taken as it is now.
    static BmpReader Open(std::shared_ptr<const BitmapFile> file);
    // The reader keeps its own copy of the bytes.
    static BmpReader FromMemory(std::span<const uint8_t> bytes);

    BmpReader(BmpReader&&) noexcept;
    BmpReader& operator=(BmpReader&&) noexcept;
    ~BmpReader();

    int Width() const;
    int Height() const;
    // True when the file stores its bottom row first.
    bool StoredBottomUp() const;
    // Run-length encoded: its stream's faults surface only as its rows are read.
    bool RunLengthEncoded() const;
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
Surface ReadBitmapFile(std::shared_ptr<const BitmapFile> file);
Surface ReadBitmapMemory(std::span<const uint8_t> bytes);
// A 32-bit bottom-up bitmap, encoded whole and saved through AtomicFile. Throws FileError.
void WriteBitmapFile(const std::string& path, const Surface& picture);
std::vector<uint8_t> EncodeBitmap(const Surface& picture);

}  // namespace plm
