// The sector-wise rewrite shared by the chip families: only sectors whose
// content changes are erased and programmed, each is read back, and a
// failure after an erase puts the saved content of every touched sector back.
#pragma once

#include "driver/vn_flash.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace vn::flash {

// Takes what a sector read delivers, in order: `n` bytes at offset `at` of
// the sector.
using SectorPiece = std::function<void(VN_UINT32 at, const VN_UINT8* data, VN_UINT32 n)>;

struct SectorIo {
    // Reads one whole sector (VN_FLASH_SECTOR_SIZE bytes), handing it over
    // piece by piece: a read-back needs no sector-sized buffer.
    std::function<VN_STATUS(VN_UINT32 addr, const SectorPiece& take)> read;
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

// What a write puts into the span: `size` bytes of `data`, `offset` bytes
// from the span's start.
struct SpanWrite {
    size_t offset = 0;
    const VN_UINT8* data = nullptr;
    size_t size = 0;
};

// Whether the write changes anything of the saved content.
bool changes(const std::vector<VN_UINT8>& saved, const SpanWrite& w);

// Writes `w` over `saved` (span.count sectors) sector by sector. Unchanged
// sectors are left alone. On failure every sector already erased gets its
// saved content back; the first failure's status is returned, or
// VN_STATUS_FLASH_RESTORE_FAILED when a sector could not be put back.
// `saved` is used as the sectors' new content where the write covers them
// only in part, and holds unspecified content afterwards.
VN_STATUS update_sectors(const SectorIo& io, const SectorSpan& span, std::vector<VN_UINT8>& saved,
                         const SpanWrite& w);

// Checks a caller's write request against the region: 0, or the status to
// return (1 bad argument, 28 data longer than the region).
VN_STATUS check_write_request(const s_flash_layout_entry& region, VN_SIZE size, const void* data);

}  // namespace vn::flash
