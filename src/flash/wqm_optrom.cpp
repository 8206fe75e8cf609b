// The thin layer every write and read of the older update path passes:
// the storage library's entry points, the region writers with their wait
// for a resetting adapter, the per-function write gates and the region
// reader.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/platform.h"
#include "wqm_internal.h"

namespace {

// Shared by all functions here and, through wqmFlashOps, by other code. Every entry is null until
// wqmFlashSetOps is called, so each use tests its entry first and falls back to a fixed answer.
WQM_FLASH_OPS gOps{};

constexpr WQ_UINT32 kLibraryUnavailable = WQ_STATUS_LIBRARY_UNAVAILABLE;
// With a one-second sleep after each resetting answer, a write waits about ten seconds at most,
// plus the time of the calls themselves.
constexpr int kWriteAttempts = 10;

// Which library entry a region writer calls and how it names itself.
struct RegionWriter {
    // Names a slot in the operations table, not a function. The slot is read from gOps at each
    // write, so these constants can exist before any operations are installed.
    WQ_UINT32 (*WQM_FLASH_OPS::*entry)(int, WQ_UINT16, WQ_PUINT8, WQ_UINT32, WQ_UINT32);
    const char* name;
    // Both texts are used as format strings and must take the status and then its error text, in
    // that order.
    const char* waiting;
    const char* failed;
};
constexpr RegionWriter kWriterEx = {&WQM_FLASH_OPS::UpdateOptionRomEx, "AppUpdateOptionRomEx",
                                    "AppUpdateOptionRomEx: Waiting for CHX reset (0x%x - %s)\n",
                                    "AppUpdateOptionRomEx: wqWQUpdateOptionRomEx returns (0x%x - %s).\n"};
constexpr RegionWriter kWriterEx2 = {&WQM_FLASH_OPS::UpdateOptionRomEx2, "AppUpdateOptionRomEx2",
                                     "AppUpdateOptionRomEx2: Waiting for mpi reset (0x%x - %s)\n",
                                     "AppUpdateOptionRomEx2: wqWQUpdateOptionRomEx2 returns (0x%x - %s).\n"};

// Repeats the write only while the library answers that the adapter is resetting. Success gives 0
// and any other status is returned at once, so the result is either 8 for a null device or a
// library status.
int32_t write_region(const RegionWriter& w, WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region,
                     WQ_UINT32 RegionSize) {
    if (!pDevice) return 8;
    wqmflash::log(WQM_LOG_DEBUG, "%s: DeviceHandle=%u, Region=0x%x RegionSize=%u 0x%x", w.name,
                  static_cast<unsigned>(pDevice->DeviceHandle), Region, RegionSize, RegionSize);
    auto fn = gOps.*w.entry;
    WQ_UINT32 status = kLibraryUnavailable;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        // The library takes the size before the region, the reverse of this function's own
        // parameters. Both have the same type, so the compiler would not notice a swap.
        status = fn ? fn(pDevice->DeviceHandle, 0, pBuffer, RegionSize, Region) : kLibraryUnavailable;
        if (status == WQ_STATUS_SUCCESS) return 0;
        if (status != WQ_STATUS_ADAPTER_RESETTING) {
            wqmflash::log(WQM_LOG_DEBUG, w.failed, status, wqmflash::error_text(status));
            return static_cast<int32_t>(status);
        }
        wqmflash::log(WQM_LOG_DEBUG, w.waiting, status, wqmflash::error_text(status));
        OSSSleep(1);
    }
    // Reached when all ten attempts met a resetting adapter; the caller gets that status.
    return static_cast<int32_t>(status);
}

struct Gate {
    const char* name;
    WQ_UINT32 regions[4];
    int32_t (*writer)(WQMDevice*, WQ_UINT8*, WQ_UINT32, WQ_UINT32);
};
constexpr Gate kEthernetGate = {"EthernetUpdateOptionRom", {0x2E, 0x40, 0x45, 0x41}, AppUpdateOptionRomEx2};
// The two codes are repeated to fill the four slots. Slots left out would be zero, and the gate
// would then accept region 0.
constexpr Gate kFCGate = {"FCUpdateOptionRom", {0x07, 0x01, 0x07, 0x01}, AppUpdateOptionRomEx};

// Result 8 stands for a missing device or buffer, a request for anything but all regions, or a
// region outside this gate's list. In these cases the library is not called.
int32_t gated_write(const Gate& g, WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize,
                    WQ_UINT32 RequestRegion) {
    if (!pDevice || !pBuffer) return 8;
    if (RequestRegion != WQM_REQUEST_ALL_REGIONS) return 8;
    bool accepted = false;
    for (WQ_UINT32 r : g.regions) accepted = accepted || r == Region;
    if (!accepted) return 8;
    wqmflash::log(WQM_LOG_DEBUG, "%s: Updating Region=0x%x Size=0x%x on HBA Instance %u (%s)...", g.name, Region,
                  RegionSize, pDevice->DeviceNumber, wqmflash::model_text(pDevice).c_str());
    return g.writer(pDevice, pBuffer, Region, RegionSize);
}

}  // namespace

// Replaces the whole table. wqmFlashOps returns a reference to it, so a reference obtained earlier
// shows the new entries too.
void wqmFlashSetOps(const WQM_FLASH_OPS& ops) { gOps = ops; }
const WQM_FLASH_OPS& wqmFlashOps() { return gOps; }

namespace wqmflash {

// Formats twice: the first pass only measures, the second fills a string of that length. The first
// pass uses up its argument list, hence the copy. A result of 2 characters gets a limit of 3, the
// extra one being the terminator. An empty or failed measurement gives an empty string.
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, ap);
    va_end(ap);
    return text;
}

void log(WQ_INT32 type, const char* fmt, ...) {
    if (!gOps.LogMessage) return;
    va_list ap;
    va_start(ap, fmt);
    char line[1024];
    // Longer lines are cut to 1023 characters.
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    gOps.LogMessage(type, line);
}

// Returns an empty text instead of null, so the result can go straight into "%s".
const char* error_text(WQ_UINT32 status) {
    const char* text = gOps.GetErrorString ? gOps.GetErrorString(status) : nullptr;
    return text ? text : "";
}

// Returns the first match as a pointer into regions; it becomes invalid once the vector is
// refilled or destroyed.
const WQM_OPT_ROM_REGION* Layout::find(WQ_UINT32 code) const {
    for (const WQM_OPT_ROM_REGION& r : regions)
        if (r.Region == code) return &r;
    return nullptr;
}

// Clears the output first, so a failure leaves no regions from an earlier read. A count of 0 is no
// error here: the list stays empty and callers turn that into 37.
int32_t read_layout(const WQMDevice& device, Layout& out, WQ_UINT32* libStatus) {
    out.regions.clear();
    if (libStatus) *libStatus = kLibraryUnavailable;
    if (!gOps.GetOptionRomLayout) return 38;
    // The first call only learns the count; its status tells nothing more.
    WQ_UINT8 first[16] = {};
    auto* probe = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(first);
    probe->NoOfRegions = 1;
    gOps.GetOptionRomLayout(device.DeviceHandle, 0, probe);
    WQ_UINT32 count = probe->NoOfRegions;
    std::vector<WQ_UINT8> block;
    try {
        // The count comes from the library, so an excessive value can fail in two ways: too little
        // memory or a length beyond what a vector allows. Both give 115.
        block.assign(wqm_layout_size(count), 0);
    } catch (const std::bad_alloc&) {
        return 115;
    } catch (const std::length_error&) {
        return 115;
    }
    auto* full = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(block.data());
    full->NoOfRegions = count;
    WQ_UINT32 status = gOps.GetOptionRomLayout(device.DeviceHandle, 0, full);
    if (libStatus) *libStatus = status;
    if (status != WQ_STATUS_SUCCESS) return 38;
    // The library may answer fewer regions than it has room for, never more.
    WQ_UINT32 filled = std::min(full->NoOfRegions, count);
    out.regions.resize(filled);
    // Entries are 8 bytes each behind an 8-byte header, so entry 2 starts at byte 24.
    for (WQ_UINT32 i = 0; i < filled; ++i) std::memcpy(&out.regions[i], block.data() + 8 + 8 * i, 8);
    return 0;
}

// Without the library entry the result is the unavailable status, not an ID. The device must not
// be null.
WQ_UINT32 subsystem_device_id(WQMDevice* pDevice) {
    if (!gOps.GetVariableValue) return kLibraryUnavailable;
    return gOps.GetVariableValue(pDevice->DeviceHandle, pDevice->DeviceCurrentNVRAM, NVRAMVarSubSystemDeviceID1);
}

WQ_UINT32 subsystem_vendor_id(WQMDevice* pDevice) {
    if (!gOps.GetVariableValue) return kLibraryUnavailable;
    return gOps.GetVariableValue(pDevice->DeviceHandle, pDevice->DeviceCurrentNVRAM, NVRAMVarSubSystemVendorID1);
}

// Without the library entry the type is 0, which doCHXCheckForOptionROM maps to 6, and the update
// is then refused with 20.
int chx_type(const WQMDevice* pDevice) { return gOps.GetCHXType ? gOps.GetCHXType(pDevice) : 0; }

// The length is limited to the array because the model may fill it without a terminator. Trailing
// blanks go first, so "ABC  " on a LOX adapter becomes "ABC-S"; a model already containing "-S" is
// left as it is.
std::string model_text(WQMDevice* pDevice) {
    const char* m = pDevice->DeviceNodeProperty.Model;
    std::string text(m, strnlen(m, sizeof pDevice->DeviceNodeProperty.Model));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (isLOXHBA(pDevice) && text.find("-S") == std::string::npos) text += "-S";
    return text;
}

}  // namespace wqmflash

int32_t AppUpdateOptionRomEx(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize) {
    return write_region(kWriterEx, pDevice, pBuffer, Region, RegionSize);
}

int32_t AppUpdateOptionRomEx2(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize) {
    return write_region(kWriterEx2, pDevice, pBuffer, Region, RegionSize);
}

int32_t EthernetUpdateOptionRom(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize,
                                WQ_UINT32 RequestRegion) {
    return gated_write(kEthernetGate, pDevice, pBuffer, Region, RegionSize, RequestRegion);
}

int32_t FCUpdateOptionRom(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize,
                          WQ_UINT32 RequestRegion) {
    return gated_write(kFCGate, pDevice, pBuffer, Region, RegionSize, RequestRegion);
}

// Reads the region into the caller's buffer as a whole or not at all. Layout failures pass through
// as 38 or 115; an empty layout, a region that does not fit and a failed read all give 37.
int32_t getHBAOptionROMInfos(WQMDevice* pDevice, WQ_UINT8* OptionROMBuffer, WQ_UINT32 RegionNo,
                             WQ_UINT32 bufferSize) {
    if (!pDevice) {
        wqmflash::log(WQM_LOG_DEBUG, "getHBAOptionROMInfos: Adapter not found.\n");
        return 8;
    }
    wqmflash::Layout layout;
    int32_t status = wqmflash::read_layout(*pDevice, layout);
    if (status == 38) wqmflash::log(WQM_LOG_DEBUG, "getHBAOptionROMInfos: Unable to get OptionROM region layout!");
    if (status != 0) return status;
    if (layout.regions.empty()) {
        wqmflash::log(WQM_LOG_DEBUG, "getHBAOptionROMInfos: No OptionROM Regions!");
        return 37;
    }
    for (const WQM_OPT_ROM_REGION& r : layout.regions) {
        if (r.Region != RegionNo) continue;
        // A region of 0x2000 bytes with a buffer of 0x1000 is not read in part; the library is not
        // called.
        bool fits = OptionROMBuffer && r.Size <= bufferSize;
        WQ_UINT32 read = fits && gOps.GetOptionRomEx
                             ? gOps.GetOptionRomEx(pDevice->DeviceHandle, 0, OptionROMBuffer, r.Size, r.Region)
                             : kLibraryUnavailable;
        if (!fits || read != WQ_STATUS_SUCCESS) {
            wqmflash::log(WQM_LOG_DEBUG, "getHBAOptionROMInfos: Unable to get Region Data!");
            return 37;
        }
    }
    // Also reached when no layout entry has RegionNo; the buffer is then as the caller left it.
    return 0;
}

WQ_UINT32 OSSSleep(WQ_UINT32 sleepLengthInSeconds) {
    // Widened before the multiplication, since 5000000 seconds make 5000000000 ms, more than 32
    // bits hold.
    plat::sleep_ms(static_cast<uint64_t>(sleepLengthInSeconds) * 1000);
    return 0;
}

// Only type 15 gives 9, the one value updateOptionROMSingleHBA accepts. A null device gives 7, the
// same as type 14.
int32_t doCHXCheckForOptionROM(WQMDevice* pDevice) {
    if (!pDevice) return 7;
    WQ_UINT16 chip = 0;
    isAdapterSupported(pDevice, &chip);
    switch (wqmflash::chx_type(pDevice)) {
    case 15: return 9;
    case 14: return 7;
    default: return 6;
    }
}
