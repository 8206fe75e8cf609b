// The operations table, its device look-up, the library log and the region
// buffer built on the table.
#include "flash/vnfu_ops.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

DEVICE_UPDATE_FUNCTIONS gDeviceUpdateFunctions[VNFU_MAX_DEVICES];
VN_UINT32 gDeviceUpdateFunctionCount = 0;
VNFU_LOG_MSG g_vnfuLogMsg = nullptr;

namespace flash {

// Refuses a second row for the same device ID and any row once the table is full; the rows already
// there stay as they are.
bool register_device(const DEVICE_UPDATE_FUNCTIONS& row) {
    for (VN_UINT32 i = 0; i < gDeviceUpdateFunctionCount; ++i)
        if (gDeviceUpdateFunctions[i].deviceID == row.deviceID) return false;
    if (gDeviceUpdateFunctionCount >= VNFU_MAX_DEVICES) return false;
    gDeviceUpdateFunctions[gDeviceUpdateFunctionCount++] = row;
    return true;
}

// The log pointer is dropped as well, since it was taken from a row that is being erased.
void clear_devices() {
    for (auto& row : gDeviceUpdateFunctions) row = DEVICE_UPDATE_FUNCTIONS{};
    gDeviceUpdateFunctionCount = 0;
    g_vnfuLogMsg = nullptr;
}

// A hit also makes this device's log function the current one, so later messages go there; a miss
// leaves the log unchanged. The pointer refers to the global table, and clear_devices blanks the
// row behind it.
const DEVICE_UPDATE_FUNCTIONS* find_device(VN_UINT32 deviceID) {
    for (VN_UINT32 i = 0; i < gDeviceUpdateFunctionCount; ++i) {
        if (gDeviceUpdateFunctions[i].deviceID == deviceID) {
            g_vnfuLogMsg = gDeviceUpdateFunctions[i].vnfuLogMsg;
            return &gDeviceUpdateFunctions[i];
        }
    }
    return nullptr;
}

// Does not replace a log that is already set; otherwise the row registered last supplies it.
void use_default_log() {
    if (!g_vnfuLogMsg && gDeviceUpdateFunctionCount > 0)
        g_vnfuLogMsg = gDeviceUpdateFunctions[gDeviceUpdateFunctionCount - 1].vnfuLogMsg;
}

}  // namespace flash

void vnfuLogMessage(int level, const char* format, ...) {
    if (level == VNFU_LOG_NONE || !g_vnfuLogMsg) return;
    // Longer messages are cut to 255 characters plus the terminator.
    char line[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    g_vnfuLogMsg(level, line);
}

// Sizes a zero-filled buffer for one region from the device's layout table; no flash content is
// read into it. The first entry with a matching region number wins, and pBufLen is written only on
// success.
VNFU_STATUS vnfuMakeFlashRegionBuffer(void* device, VN_UINT32 deviceID, VN_UINT32 region, VN_UINT32* pBufLen,
                                      std::vector<VN_UINT8>* ppBuf) {
    if (!pBufLen || !ppBuf) return VNFU_STATUS_MISSING_OUTPUT;
    // Also selects the log that the messages below go to.
    const DEVICE_UPDATE_FUNCTIONS* row = flash::find_device(deviceID);
    if (!row) return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    if (!row->vnfuGetFlashLayoutTable) return VNFU_STATUS_FLT_READ;
    VNFU_FLASH_LAYOUT_TABLE flt;
    VN_UINT32 flt_size = 0;
    VNFU_STATUS st = row->vnfuGetFlashLayoutTable(device, &flt, &flt_size);
    if (st != VNFU_STATUS_SUCCESS) return st;
    for (const VNFU_FLT_REGION& r : flt.Region) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuMakeFlashRegionBuffer (pFLT->Region[x].Region=%x region=%x", r.Region,
                       region);
        if (r.Region != region) continue;
        try {
            ppBuf->assign(r.Size, 0);
        } catch (const std::bad_alloc&) {
            return VNFU_STATUS_MEMORY_ALLOC;
        }
        *pBufLen = r.Size;
        return VNFU_STATUS_SUCCESS;
    }
    return VNFU_STATUS_REGION_NOT_IN_FLT;
}

int vnfuOSSSleep(VN_UINT32 seconds) {
    // Widened before multiplying: from 4294968 seconds on, the milliseconds no longer fit in 32
    // bits.
    plat::sleep_ms(uint64_t{seconds} * 1000);
    return 0;
}

void* vnfuZMalloc(size_t size) {
    // No object can be larger than the address difference type; refusing
    // such a size here keeps the sanitizers' allocators from aborting.
    if (size > static_cast<size_t>(PTRDIFF_MAX)) return nullptr;
    // A request for zero bytes still gets one, so null means failure. The memory is zeroed and
    // belongs to the caller, who releases it with free.
    return std::calloc(size == 0 ? 1 : size, 1);
}

// Returns a new string with the last length characters: abcdef with 2 gives ef. A shorter text is
// copied whole, and a null or empty one gives null. The caller frees the result.
char* vnfuRightTrim(const char* text, size_t length) {
    if (!text || !*text) return nullptr;
    const size_t len = std::strlen(text);
    const size_t keep = std::min(length, len);
    // The extra zeroed byte is the terminator, as the copy below does not bring one.
    char* out = static_cast<char*>(vnfuZMalloc(keep + 1));
    if (!out) return nullptr;
    std::memcpy(out, text + (len - keep), keep);
    return out;
}
