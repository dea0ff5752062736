#pragma once
// libjpeg's data source for a file read in large pieces.
//
// libjpeg-turbo's fast Huffman decoder runs only while the input buffer holds a few kilobytes
// more (512 bytes for every block of an MCU); with jpeg_stdio_src's 4 KiB buffer three quarters
// of a 4:2:0 file go through the slow one. libjpeg may leave these callbacks by longjmp, so the
// source holds nothing with a destructor; the buffer is the caller's.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct FileSource {
    static constexpr std::size_t BufferBytes = std::size_t{256} << 10;
    jpeg_source_mgr pub{};  // first: libjpeg hands back this pointer
    std::FILE* file = nullptr;
    JOCTET* buffer = nullptr;
    bool started = false;

    FileSource(std::FILE* f, JOCTET* bufferOfBufferBytes);

    static boolean Fill(j_decompress_ptr cinfo);
    static void Skip(j_decompress_ptr cinfo, long count);
};

}  // namespace jpeg
