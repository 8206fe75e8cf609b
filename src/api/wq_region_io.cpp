// Whole flash regions of a converged adapter through the storage-management
// library: the option-ROM layout sizes the region, and the region is read or
// written in one request.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"
#include "cna/wqm_binding.h"

#include <cstring>

namespace cna::wq {

namespace {

// Size of `region` in the device's option-ROM layout.
CNA_STATUS region_size(int device, CNA_UINT32 region, CNA_UINT32& size) {
    // The first request only counts the regions; it fills the count whatever
    // it answers.
    std::vector<CNA_UINT8> probe(16, 0);
    auto* layout = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(probe.data());
    wqWQGetOptionRomLayout(device, 0, layout);
    const CNA_UINT32 count = layout->NoOfRegions;
    if (count == 0 || count > 4096) return CNA_STATUS_SYSTEM_ERROR;

    std::vector<CNA_UINT8> block;
    try {
        block.assign(wqm_layout_size(count), 0);
    } catch (const std::bad_alloc&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    layout = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(block.data());
    layout->NoOfRegions = count;
    if (wqWQGetOptionRomLayout(device, 0, layout) != WQ_STATUS_SUCCESS) return CNA_STATUS_SYSTEM_ERROR;
    // The library may answer with fewer regions than it first counted, never
    // with more than the block holds.
    const CNA_UINT32 filled = layout->NoOfRegions < count ? layout->NoOfRegions : count;
    for (CNA_UINT32 i = 0; i < filled; ++i) {
        WQM_OPT_ROM_REGION entry;
        std::memcpy(&entry, block.data() + 8 + 8 * static_cast<size_t>(i), sizeof entry);
        if (entry.Region == region) {
            size = entry.Size;
            return CNA_STATUS_SUCCESS;
        }
    }
    return CNA_STATUS_NOT_FOUND;
}

}  // namespace

CNA_STATUS read_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& out) {
    out.clear();
    CNA_UINT32 size = 0;
    if (CNA_STATUS s = region_size(device, region, size)) return s;
    if (size == 0) return CNA_STATUS_FLASH_READ_ERROR;
    try {
        out.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    WQ_UINT32 st = wqWQGetOptionRomEx(device, 0, out.data(), size, region);
    if (st != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error reading Flash: %d:%s", static_cast<int>(st), wqWQGetErrorString(st));
        out.clear();
        return CNA_STATUS_FLASH_READ_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS write_region(int device, CNA_UINT32 region, const CNA_UINT8* data, CNA_UINT32 length) {
    std::vector<CNA_UINT8> copy(data, data + length);
    WQ_UINT32 st = wqWQUpdateOptionRomEx(device, 0, copy.data(), length, region);
    if (st != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error writing Region %d changes to Flash: %d:%s", static_cast<int>(region),
                      static_cast<int>(st), wqWQGetErrorString(st));
        return CNA_STATUS_FLASH_WRITE_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

}  // namespace cna::wq
