// Whole flash regions of a converged adapter for the wq back end, held in
// vectors so that no path leaks the buffer the region glue hands out.
#include "cna/cna_flash.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <new>

namespace cna::wq {

CNA_STATUS read_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& out, CNA_UINT32 head) {
    out.clear();
    // Read straight into the vector: a region handed out and copied would
    // fill fresh memory twice.
    CNA_UINT32 length = 0;
    CNA_STATUS s = cna::read_flash_region(
        device, region,
        [&out](CNA_UINT32 size) -> CNA_UINT8* {
            try {
                out.resize(size);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            return out.data();
        },
        &length, head);
    out.resize(s == CNA_STATUS_SUCCESS ? length : 0);
    return s;
}

CNA_STATUS write_region(int device, CNA_UINT32 region, const CNA_UINT8* data, CNA_UINT32 length) {
    std::vector<CNA_UINT8> copy(data, data + length);
    return cnaSetFlashRegion(device, region, copy.data(), length);
}

}  // namespace cna::wq
