// Board-configuration descriptions: the parser, and the update and replace
// of a 64-byte region on an in-memory device.
#include "fuzz_support.h"

#include "flash/vnfu_boardcfg.h"
#include "flash/vnfu_ilt.h"

#include <cstring>
#include <vector>

namespace {

// Stands in for the device's flash: the callbacks below read and replace these bytes, and each
// edit starts by refilling them.
std::vector<VN_UINT8> g_region;
bool g_written = false;

// The address is ignored because the device has one region; a request larger than the region
// copies only the region's bytes and leaves the rest of buf unchanged.
VNFU_STATUS read_region(void*, VN_UINT32, VN_UINT32 size, VN_UINT8* buf) {
    std::memcpy(buf, g_region.data(), std::min<size_t>(size, g_region.size()));
    return 0;
}
// A partial write would fail the check, so assign replaces the contents without changing their
// length.
VNFU_STATUS write_region(void*, VN_UINT32, VN_UINT32 size, VN_UINT8* buf) {
    lanvora_fuzz::check(size == g_region.size(), "the whole region is written");
    g_region.assign(buf, buf + size);
    g_written = true;
    return 0;
}
VNFU_STATUS get_flt(void*, VNFU_FLASH_LAYOUT_TABLE* t, VN_UINT32* size) {
    *t = {};
    // The size here has to match the 64 bytes g_region is filled with, or write_region's check
    // would fail on a full-region write.
    t->Region.push_back({0x71, 64});
    t->NoOfRegions = 1;
    t->Size = 16;
    *size = 16;
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes, no terminator behind them.
    std::vector<char> text(data, data + size);
    std::vector<DATFILE_ENTRY_T> items;
    if (parseBoardConfigBuffer(static_cast<VN_UINT32>(size), text.data(), &items) == 0)
        for (const auto& e : items) lanvora_fuzz::check(e.bitOffset < 8, "bit offsets stay within a byte");

    static char port[] = "fuzz0";
    // Inputs share one process, so the previous input's registration is dropped first.
    flash::clear_devices();
    flash::register_device({0x8020, read_region, write_region, get_flt, nullptr, nullptr});
    for (int replace = 0; replace < 2; ++replace) {
        // Refilled each time so that the replace doesn't start from the update's result.
        g_region.assign(64, 0x5A);
        g_written = false;
        const VNFU_STATUS st =
            replace ? vnfuReplaceBoardConfigData(port, 0x8020, static_cast<VN_UINT32>(size), text.data())
                    : vnfuUpdateBoardConfigData(port, 0x8020, 0x0001, 0x1590, static_cast<VN_UINT32>(size), text.data());
        // Checks both directions: a failed edit must not have written, and a successful one must
        // have.
        lanvora_fuzz::check(g_written == (st == 0), "written exactly when the edit succeeds");
        if (g_written) lanvora_fuzz::check(vnfuHLPR_Sum32(g_region) == 0, "a written region sums to 0");
    }
    return 0;
}
