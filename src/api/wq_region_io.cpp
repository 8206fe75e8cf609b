// Whole flash regions of a converged adapter for the wq back end, held in
// vectors so that no path leaks the buffer the region glue hands out.
#include "cna/cna_flash.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <cstdlib>

namespace cna::wq {

CNA_STATUS read_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& out) {
    out.clear();
    CNA_UINT8* buffer = nullptr;
    CNA_UINT32 length = 0;
    CNA_STATUS s = cnaGetFlashRegion(device, region, &buffer, &length);
    if (s == CNA_STATUS_SUCCESS && buffer) {
        try {
            out.assign(buffer, buffer + length);
        } catch (const std::bad_alloc&) {
            s = CNA_STATUS_MALLOC_ERROR;
        }
    }
    std::free(buffer);
    return s;
}

CNA_STATUS write_region(int device, CNA_UINT32 region, const CNA_UINT8* data, CNA_UINT32 length) {
    std::vector<CNA_UINT8> copy(data, data + length);
    return cnaSetFlashRegion(device, region, copy.data(), length);
}

}  // namespace cna::wq
