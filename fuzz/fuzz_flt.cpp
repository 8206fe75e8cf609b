// The flash layout table: the header's length decides how much is read, the
// entries after the header are searched for a region.
#include "fuzz_support.h"

#include "driver/vn_flash.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void search(const std::vector<VN_UINT8>& table, VN_UINT32 flt_size) {
    const auto* flt = reinterpret_cast<const FLASH_LAYOUT_TABLE*>(table.data());
    s_flash_layout_entry e;
    VN_UINT32 count = 0;
    while (vn_flt_entry(flt, flt_size, count, &e)) ++count;
    lanvora_fuzz::check(count == vn_flt_entry_count(flt_size), "entry count matches the walk");
    lanvora_fuzz::check(8 + 16 * size_t{count} <= std::max<size_t>(flt_size, 8), "entries lie inside the table");
    static const VN_UINT32 kRegions[] = {VN_REGION_BOARD_DATA, VN_REGION_VPD, VN_REGION_FW_PRIMARY,
                                         VN_REGION_NPAR_ACTIVE, 0x00, 0xFF, 0x100};
    for (VN_UINT32 region : kRegions) {
        if (VNR4VGetFlashLayoutEntry(nullptr, const_cast<FLASH_LAYOUT_TABLE*>(flt), flt_size, region, &e) ==
            VN_STATUS_SUCCESS)
            lanvora_fuzz::check(e.region == region, "the entry found is the region asked for");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // As the adapter code reads it: the length from the header, never less
    // than the header, the flash's bytes (zero past the input) in a buffer of
    // that size.
    VN_UINT32 len = size >= 4 ? VN_UINT32{data[2]} | VN_UINT32{data[3]} << 8 : 0;
    std::vector<VN_UINT8> table(std::max<VN_UINT32>(len, 8), 0);
    std::memcpy(table.data(), data, std::min(size, table.size()));
    search(table, len);

    // The input alone, its own size as the table's.
    if (size >= 8) search(std::vector<VN_UINT8>(data, data + size), static_cast<VN_UINT32>(size));
    return 0;
}
