/*
 * Plays an adapter in memory for the flash library's operations table. The callbacks ignore their
 * context argument and work on the one state behind fake(), so all registered devices share
 * regions, log and injected failures. install() resets that state and registers the rows, and has
 * to run before a test sets up regions or failures.
 */
#include "fake_device.h"

#include "testsupport.h"

#include <algorithm>
#include <cstring>

namespace flashtest {

namespace {

// The code is recorded before the failure check, so refused reads are listed too. A region shorter
// than size is filled up with zeros, a longer one is cut.
VNFU_STATUS read_region(void*, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer) {
    fake().reads.push_back(region);
    auto it = fake().regions.find(region);
    if (region == fake().fail_read_region || it == fake().regions.end()) return 1;
    std::memset(buffer, 0, size);
    std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
    return 0;
}

// An injected status leaves the region as it was. A successful write replaces the region whole, so
// its length becomes size.
VNFU_STATUS write_region(void*, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer) {
    fake().writes.push_back(region);
    if (fake().write_status != 0) return fake().write_status;
    fake().regions[region].assign(buffer, buffer + size);
    return 0;
}

VNFU_STATUS get_flt(void*, VNFU_FLASH_LAYOUT_TABLE* table, VN_UINT32* size) {
    if (fake().flt_status != 0) return fake().flt_status;
    *table = {};
    // Size counts 8 bytes of header and 8 per region: three regions give 32.
    for (const auto& [code, bytes] : fake().regions)
        table->Region.push_back({code, static_cast<VN_UINT32>(bytes.size())});
    table->NoOfRegions = static_cast<VN_UINT32>(table->Region.size());
    table->Size = 8 + 8 * table->NoOfRegions;
    *size = table->Size;
    return 0;
}

void log_line(int level, const char* text) { fake().log.emplace_back(level, text); }

VNFU_STATUS fw_version(void*, VN_UINT32* a, VN_UINT32* b, VN_UINT32* c) {
    *a = fake().fw_version[0];
    *b = fake().fw_version[1];
    *c = fake().fw_version[2];
    return 0;
}

}  // namespace

FakeFlash& fake() {
    static FakeFlash f;
    return f;
}

DEVICE_UPDATE_FUNCTIONS fake_row(uint32_t device) {
    return {device, read_region, write_region, get_flt, log_line, fw_version};
}

void install(const std::vector<uint32_t>& devices) {
    fake() = FakeFlash{};
    flash::clear_devices();
    for (uint32_t d : devices) flash::register_device(fake_row(d));
    // Lines logged by calls that take no device ID land here too.
    g_vnfuLogMsg = log_line;
    // The API registers its own rows only where no row of that device is.
    testsupport::undo_at_test_end(flash::clear_devices);
}

bool logged(const std::string& text) {
    return std::any_of(fake().log.begin(), fake().log.end(),
                       [&](const auto& l) { return l.second.find(text) != std::string::npos; });
}

}  // namespace flashtest
