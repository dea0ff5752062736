/*
 * Feeds libjpeg's decompressor from a stdio file through the caller's buffer. The source starts
 * with no bytes buffered, so libjpeg's first read calls Fill, and Skip calls it too when a skip
 * outruns the buffer.
 */
#include "picturefiles/JpegFileSource.h"

#include <jerror.h>

namespace jpeg {

FileSource::FileSource(std::FILE* f, JOCTET* bufferOfBufferBytes)
    : file(f), buffer(bufferOfBufferBytes) {
    pub.init_source = [](j_decompress_ptr) {};
    pub.fill_input_buffer = Fill;
    pub.skip_input_data = Skip;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = [](j_decompress_ptr) {};
}

boolean FileSource::Fill(j_decompress_ptr cinfo) {
    auto* self = reinterpret_cast<FileSource*>(cinfo->src);
    std::size_t n = std::fread(self->buffer, 1, BufferBytes, self->file);
    if (n == 0) {
        // As jpeg_stdio_src: an empty file fails, a file that ends early reads as ended.
        if (!self->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // A made-up end marker lets decoding finish with what it has.
        self->buffer[0] = 0xFF;
        self->buffer[1] = JPEG_EOI;
        n = 2;
    }
    self->started = true;
    self->pub.next_input_byte = self->buffer;
    self->pub.bytes_in_buffer = n;
    return TRUE;
}

void FileSource::Skip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr& src = *cinfo->src;
    if (count <= 0) return;
    auto left = static_cast<std::size_t>(count);
    // Skipping 300000 with 1000 buffered leaves 299000; one full Fill of 262144 leaves 36856 to
    // pass in the next.
    while (left > src.bytes_in_buffer) {
        left -= src.bytes_in_buffer;
        Fill(cinfo);
    }
    src.next_input_byte += left;
    src.bytes_in_buffer -= left;
}

}  // namespace jpeg
