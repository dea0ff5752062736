#pragma once
// libjpeg's memory manager, given other memory for one kind of request.
//
// A file of several scans keeps every coefficient in block arrays that libjpeg asks its memory
// manager for. Its own manager takes them from malloc and clears each row again when the first
// scan reaches it. These arrays are mapped instead, zero from the start, so nothing clears them
// twice; libjpeg reaches them through its manager's methods, which the arrays take over for
// block arrays only. Plain pages, not huge ones: a fresh huge page costs a compaction on a
// fragmented desktop, and on a virtual machine that hands free memory back to its host (as
// this one does) 72 MB of them cost two to three times what small pages do, which undid the
// page faults saved.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

#include "picturefiles/JpegLibjpeg.h"

namespace jpeg {

class CoefficientArrays {
public:
    CoefficientArrays() = default;
    CoefficientArrays(const CoefficientArrays&) = delete;
    CoefficientArrays& operator=(const CoefficientArrays&) = delete;
    ~CoefficientArrays() { Release(); }

    // After jpeg_create_decompress, with client_data a DecompressClient naming this object.
    void TakeOver(jpeg_memory_mgr& mem);

private:
    struct Array {
        JDIMENSION blocksPerRow = 0, rows = 0;
        std::vector<JBLOCKROW> rowPointers;  // empty until realized
    };

    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION);
    static void Realize(j_common_ptr cinfo);
    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start,
                              JDIMENSION count, boolean);
    static void FreePool(j_common_ptr cinfo, int pool);
    void Release() noexcept;

    static CoefficientArrays& Of(j_common_ptr cinfo);

    void (*realize_)(j_common_ptr) = nullptr;
    void (*freePool_)(j_common_ptr, int) = nullptr;
    std::deque<Array> arrays_;
    uint64_t bytes_ = 0;
    void* map_ = nullptr;
    std::size_t mapped_ = 0;
};

// What a decompressor's callbacks reach through client_data. The failure comes first, so the
// error handler finds it as it does a compressor's.
struct DecompressClient {
    Failure failure;
    CoefficientArrays* coefficients = nullptr;
};
static_assert(std::is_standard_layout_v<DecompressClient> &&
              offsetof(DecompressClient, failure) == 0);

// What a file of several scans keeps while it decodes: every coefficient, 2 bytes per sample
// of whole blocks.
uint64_t CoefficientBytes(jpeg_decompress_struct& cinfo);

}  // namespace jpeg
