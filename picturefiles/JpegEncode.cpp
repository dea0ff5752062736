// Writing a JPEG: libjpeg's compressor into a buffer in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "picturefiles/JpegCodec.h"
#include "picturefiles/JpegLibjpeg.h"
#include "picturefiles/JpegMetadata.h"
#include "platform/Errors.h"

namespace {

using jpeg::Failure;
using jpeg::Guarded;
using jpeg::Reporting;

// Output into a growing malloc'd buffer: libjpeg may fail inside these callbacks, so they hold
// nothing that needs a C++ destructor.
struct MemoryDestination {
    // Must stay first: libjpeg holds a pointer to this member, and Of casts it back to the whole
    // struct. The static_assert below keeps the two addresses equal.
    jpeg_destination_mgr pub{};
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;

    ~MemoryDestination() { std::free(data); }

    static MemoryDestination& Of(j_compress_ptr cinfo) {
        return *reinterpret_cast<MemoryDestination*>(cinfo->dest);
    }
    static void Init(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        Grow(cinfo, d, 1 << 16);
        d.pub.next_output_byte = d.data;
        d.pub.free_in_buffer = d.capacity;
    }
    static boolean Empty(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        const std::size_t used = d.capacity;  // libjpeg empties only a full buffer
        // A full 65536-byte buffer becomes 131072, with writing resumed at offset 65536. realloc
        // may move the block, so next_output_byte is set afresh.
        Grow(cinfo, d, d.capacity * 2);
        d.pub.next_output_byte = d.data + used;
        d.pub.free_in_buffer = d.capacity - used;
        return TRUE;
    }
    static void Term(j_compress_ptr cinfo) {
        MemoryDestination& d = Of(cinfo);
        // The last buffer is rarely full; what libjpeg left free is not part of the file. Until
        // this runs, size is 0.
        d.size = d.capacity - d.pub.free_in_buffer;
    }
    static void Grow(j_compress_ptr cinfo, MemoryDestination& d, std::size_t capacity) {
        void* grown = std::realloc(d.data, capacity);
        if (grown == nullptr) {
            // A failed realloc leaves the old block in d.data, which the destructor still frees.
            // error_exit does not return, so the lines below see only a valid block.
            cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
            (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
        }
        d.data = static_cast<unsigned char*>(grown);
        d.capacity = capacity;
    }
};
static_assert(std::is_standard_layout_v<MemoryDestination>);

// Keeps the libjpeg object together with the error manager, failure record and buffer it points
// to. Those pointers lead into this same object, hence no copying.
struct Compressor {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    Failure failure;
    MemoryDestination dest;
    bool created = false;

    Compressor() {
        cinfo.err = Reporting(err);
        cinfo.client_data = &failure;
        if (!Guarded(failure, [this] { jpeg_create_compress(&cinfo); })) Fail();
        created = true;
        // Set after creation because jpeg_create_compress clears the struct, apart from err and
        // client_data, which are therefore set before it.
        dest.pub.init_destination = MemoryDestination::Init;
        dest.pub.empty_output_buffer = MemoryDestination::Empty;
        dest.pub.term_destination = MemoryDestination::Term;
        cinfo.dest = &dest.pub;
    }
    ~Compressor() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The exception is thrown only once Guarded has returned, so it does not have to unwind
    // through libjpeg's C frames.
    template <typename Call>
    void Run(const Call& call) {
        if (!Guarded(failure, call)) Fail();
    }
    [[noreturn]] void Fail() const {
        throw plm::FileError(std::string("Cannot encode JPEG: ") + failure.message);
    }
};

}  // namespace

std::vector<uint8_t> EncodeJpeg(const plm::Surface& picture, int quality,
                                const PictureMetadata& metadata) {
    Compressor c;
    jpeg_compress_struct& cinfo = c.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
    cinfo.input_components = 4;
    cinfo.in_color_space = jpeg::XrgbSpace;
    const jpeg::MetadataSegments segments(metadata, picture.Width(), picture.Height());
    // The order matters: jpeg_set_defaults needs in_color_space and resets the quality, so the
    // quality follows it. libjpeg takes extra markers only between jpeg_start_compress and the
    // first scanline, which is where Write stands.
    c.Run([&] {
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        segments.Prepare(cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        segments.Write(cinfo);
    });
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(picture.Row(static_cast<int>(cinfo.next_scanline))));
        c.Run([&] { jpeg_write_scanlines(&cinfo, &rowPointer, 1); });
    }
    // Flushes the remaining data and calls Term, so dest.size holds only after this.
    c.Run([&] { jpeg_finish_compress(&cinfo); });
    // Copies the bytes out; the malloc'd buffer goes with c.
    return {c.dest.data, c.dest.data + c.dest.size};
}
