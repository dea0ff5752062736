#include "picturefiles/JpegMemoryManager.h"

#include <sys/mman.h>

#include <new>

#include <jerror.h>

#include "picturefiles/JpegCodec.h"

namespace jpeg {

void CoefficientArrays::TakeOver(jpeg_memory_mgr& mem) {
    realize_ = mem.realize_virt_arrays;
    freePool_ = mem.free_pool;
    mem.request_virt_barray = Request;
    mem.realize_virt_arrays = Realize;
    mem.access_virt_barray = Access;
    mem.free_pool = FreePool;
}

jvirt_barray_ptr CoefficientArrays::Request(j_common_ptr cinfo, int pool, boolean,
                                            JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION) {
    CoefficientArrays& self = Of(cinfo);
    // Only the image pool holds block arrays; anything else would outlive our release.
    if (pool != JPOOL_IMAGE) ERREXIT1(cinfo, JERR_BAD_POOL_ID, pool);
    const uint64_t bytes = uint64_t{blocksPerRow} * rows * sizeof(JBLOCK);
    // Checked before decoding starts too; this guards whatever asks past that.
    if (bytes > static_cast<uint64_t>(JpegMemoryLimit) - self.bytes_) {
        Refuse(cinfo, "JPEG file needs too much memory");
    }
    // No exception may cross libjpeg's frames: a failure leaves as libjpeg's own.
    bool failed = false;
    try {
        self.arrays_.push_back({blocksPerRow, rows, {}});
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    self.bytes_ += bytes;
    // The deque's elements stay where they are; libjpeg keeps this address.
    return reinterpret_cast<jvirt_barray_ptr>(&self.arrays_.back());
}

void CoefficientArrays::Realize(j_common_ptr cinfo) {
    CoefficientArrays& self = Of(cinfo);
    self.realize_(cinfo);  // libjpeg's own sample arrays, if any
    if (self.arrays_.empty() || self.map_ != nullptr) return;
    // One mapping for all arrays, each starting on a whole block; pages come as libjpeg first
    // touches them.
    const auto bytes = static_cast<std::size_t>(self.bytes_);
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    self.map_ = map;
    self.mapped_ = bytes;
    auto* base = static_cast<uint8_t*>(map);
    bool failed = false;
    try {
        for (Array& a : self.arrays_) a.rowPointers.resize(a.rows);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    for (Array& a : self.arrays_) {
        const std::size_t rowBytes = std::size_t{a.blocksPerRow} * sizeof(JBLOCK);
        for (JDIMENSION r = 0; r < a.rows; ++r) {
            a.rowPointers[r] = reinterpret_cast<JBLOCKROW>(base);
            base += rowBytes;
        }
    }
}

JBLOCKARRAY CoefficientArrays::Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start,
                                      JDIMENSION count, boolean) {
    Array& a = *reinterpret_cast<Array*>(ptr);
    if (a.rowPointers.empty() || start > a.rows || count > a.rows - start) {
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    }
    return a.rowPointers.data() + start;
}

void CoefficientArrays::FreePool(j_common_ptr cinfo, int pool) {
    CoefficientArrays& self = Of(cinfo);
    if (pool == JPOOL_IMAGE) self.Release();
    self.freePool_(cinfo, pool);
}

void CoefficientArrays::Release() noexcept {
    if (map_ != nullptr) ::munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    arrays_.clear();
    bytes_ = 0;
}

CoefficientArrays& CoefficientArrays::Of(j_common_ptr cinfo) {
    return *static_cast<DecompressClient*>(cinfo->client_data)->coefficients;
}

uint64_t CoefficientBytes(jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    uint64_t bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        // Blocks rounded up to whole MCUs, as libjpeg asks for them.
        const uint64_t w =
            (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const uint64_t h =
            (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += w * h * DCTSIZE2 * sizeof(JCOEF);
    }
    return bytes;
}

}  // namespace jpeg
