// The sector-wise rewrite shared by the chip families: only sectors whose
// content changes are erased and programmed, each is read back, and a
// failure after an erase puts the saved content of every touched sector back.
#pragma once

#include "driver/vn_flash.h"

#include <functional>
#include <vector>

namespace vn::flash {

struct SectorIo {
    // Reads one whole sector into `out` (VN_FLASH_SECTOR_SIZE bytes).
    std::function<VN_STATUS(VN_UINT32 addr, VN_UINT8* out)> read;
    // Erases one sector and programs `data` into it.
    std::function<VN_STATUS(VN_UINT32 addr, const VN_UINT8* data)> write;
    // Status for a sector whose read-back differs from what was programmed.
    VN_STATUS mismatch_status = VN_STATUS_FLASH_WRITE_ERROR;
};

// The sectors that hold a region: from the one holding its start to the one
// holding its last byte.
struct SectorSpan {
    VN_UINT32 base = 0;   // address of the first sector
    VN_UINT32 count = 0;  // number of sectors
};
SectorSpan region_span(const s_flash_layout_entry& region);

// Reads every sector of the span into `saved`.
VN_STATUS save_sectors(const SectorIo& io, const SectorSpan& span, std::vector<VN_UINT8>& saved);

// Writes `image` over `saved` (both span.count sectors long) sector by
// sector. Unchanged sectors are left alone. On failure every sector already
// erased gets its saved content back; the first failure's status is returned,
// or VN_STATUS_FLASH_RESTORE_FAILED when a sector could not be put back.
VN_STATUS update_sectors(const SectorIo& io, const SectorSpan& span, const std::vector<VN_UINT8>& saved,
                         const std::vector<VN_UINT8>& image);

// Checks a caller's write request against the region: 0, or the status to
// return (1 bad argument, 28 data longer than the region).
VN_STATUS check_write_request(const s_flash_layout_entry& region, VN_SIZE size, const void* data);

}  // namespace vn::flash
