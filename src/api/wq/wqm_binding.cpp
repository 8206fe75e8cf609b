// The storage-management library: loaded once per process through the
// platform seam, its entry points resolved by name into one table.
#include "cna/wqm_binding.h"
#include "cna/wq_pass.h"
#include "cna/cna_features.h"
#include "cna/cna_log.h"
#include "cna/cna_util.h"

#include "driver/vn_read_once.h"
#include "platform/platform.h"

#include <cstring>
#include <iterator>
#include <type_traits>

// Moves from VNWQM_NOT_TRIED to VNWQM_OPEN or VNWQM_FAILED in wqOpenVNWQMLibrary. A close takes
// only the open state back to VNWQM_NOT_TRIED, so a failure lasts.
int VNWQMInitStatus = VNWQM_NOT_TRIED;
// The handle and the table below mean something only while the status is VNWQM_OPEN; entry() goes
// by the status and never looks at the handle.
void* VNWQMHandle = nullptr;
CNA_VNWQM_FP VNWQM_ptrs = {};

namespace {

// One row per resolved entry point, in the table's order. WQSetHBAModel is
// never resolved.
struct SymbolRow {
    const char* name;
    // The members have different function pointer types, so a row cannot hold one plain member
    // pointer for them. It holds a setter that knows its own member's type.
    void (*assign)(CNA_VNWQM_FP& table, void* symbol);
};

// Instantiated once per member. decltype of the member access is a reference type, so the
// reference is stripped to get the pointer type for the cast. A null symbol becomes a null member,
// which the wrappers test for.
template <auto Member>
void assign(CNA_VNWQM_FP& table, void* symbol) {
    table.*Member = reinterpret_cast<std::remove_reference_t<decltype(table.*Member)>>(symbol);
}

// The name and the member in a row must belong together: the cast accepts whatever address it is
// given, so a mixed-up pair would compile and then call a function with the wrong signature.
const SymbolRow kSymbols[] = {
    {"WQGetVersion", assign<&CNA_VNWQM_FP::fpWQGetVersion>},
    {"WQGetErrorString", assign<&CNA_VNWQM_FP::fpWQGetErrorString>},
    {"WQOpenDevice", assign<&CNA_VNWQM_FP::fpWQOpenDevice>},
    {"WQCloseDevice", assign<&CNA_VNWQM_FP::fpWQCloseDevice>},
    {"WQGetHbaDeviceNodeProperty", assign<&CNA_VNWQM_FP::fpWQGetHbaDeviceNodeProperty>},
    {"WQGetHbaDevicePortProperty", assign<&CNA_VNWQM_FP::fpWQGetHbaDevicePortProperty>},
    {"WQGetHbaDeviceChipProperty", assign<&CNA_VNWQM_FP::fpWQGetHbaDeviceChipProperty>},
    {"WQGetHbaDeviceDriverProperty", assign<&CNA_VNWQM_FP::fpWQGetHbaDeviceDriverProperty>},
    {"WQGetNVRam", assign<&CNA_VNWQM_FP::fpWQGetNVRam>},
    {"WQGetVariableValue", assign<&CNA_VNWQM_FP::fpWQGetVariableValue>},
    {"WQGetVpd", assign<&CNA_VNWQM_FP::fpWQGetVpd>},
    {"WQGetBeaconControl", assign<&CNA_VNWQM_FP::fpWQGetBeaconControl>},
    {"WQUpdateOptionRomEx", assign<&CNA_VNWQM_FP::fpWQUpdateOptionRomEx>},
    {"WQUpdateOptionRomEx2", assign<&CNA_VNWQM_FP::fpWQUpdateOptionRomEx2>},
    {"WQGetOptionRomEx", assign<&CNA_VNWQM_FP::fpWQGetOptionRomEx>},
    {"WQGetOptionRomLayout", assign<&CNA_VNWQM_FP::fpWQGetOptionRomLayout>},
    {"WQGetOptionRomOffset", assign<&CNA_VNWQM_FP::fpWQGetOptionRomOffset>},
    {"WQGetSFPData", assign<&CNA_VNWQM_FP::fpWQGetSFPData>},
    {"WQGetStatistics", assign<&CNA_VNWQM_FP::fpWQGetStatistics>},
    {"WQFindAllInstances", assign<&CNA_VNWQM_FP::fpWQFindAllInstances>},
    {"WQGetNumberOfAdapters", assign<&CNA_VNWQM_FP::fpWQGetNumberOfAdapters>},
};
// 21 rows against 22 pointers: the one left over is the entry that is never resolved. A new table
// member breaks the second assertion until both the rows and the counts are brought up to date.
static_assert(std::size(kSymbols) == 21);
static_assert(sizeof(CNA_VNWQM_FP) == 22 * sizeof(void*));

// The entry of a wrapper, or null when the library is not open.
template <typename T>
T entry(T CNA_VNWQM_FP::*member) {
    // A symbol that was not found is null in the table too, so callers see one answer for both
    // cases and need a single test.
    return VNWQMInitStatus == VNWQM_OPEN ? VNWQM_ptrs.*member : nullptr;
}

// Tazmir chips take their option-ROM requests on port 1.
WQ_UINT16 option_rom_port(int Device, WQ_UINT16 port) { return wqCanResetIt(Device) == 0 ? 1 : port; }

}  // namespace

WQ_UINT32 wqOpenVNWQMLibrary(void) {
    CNA_LOG_INFO("cnaOpenVNWQMLibrary() called");
    if (VNWQMInitStatus == VNWQM_OPEN) {
        CNA_LOG_INFO("cnaOpenVNWQMLibrary() already open");
        return 0;
    }
    if (VNWQMInitStatus == VNWQM_FAILED) {
        CNA_LOG_INFO("cnaOpenVNWQMLibrary() previously failed - no retry");
        return WQ_STATUS_LIBRARY_UNAVAILABLE;
    }
    CNA_API_FEATURES features{};
    // Loading is refused only when the features were read and lack the bit; if they cannot be
    // read, the load goes ahead. The refusal is stored as a failure, so turning the feature on
    // later in the same process has no effect.
    if (cnaGetAPIFeatures(&features) == 0 && !(features.bitmask1 & CNA_API_FEATURE_BM1_ALLOW_WQM)) {
        VNWQMInitStatus = VNWQM_FAILED;
        return WQ_STATUS_LIBRARY_UNAVAILABLE;
    }
    VNWQMHandle = nullptr;
    VNWQM_ptrs = CNA_VNWQM_FP{};
    // The names are tried in order and the first one that loads is used.
    for (const char* name : kWqmLibraryNames) {
        VNWQMHandle = plat::dl_open(name);
        if (VNWQMHandle) break;
    }
    if (!VNWQMHandle) {
        CNA_LOG_ERROR("cnaOpenVNWQMLibrary dlopen( \"libvnwqm.so\", RTLD_NOW ) failed");
        VNWQMInitStatus = VNWQM_FAILED;
        return WQ_STATUS_LIBRARY_UNAVAILABLE;
    }
    // The library counts as open from here on, whatever symbols turn out to be missing. Each
    // missing one disables just its own wrapper, and the function still returns 0.
    VNWQMInitStatus = VNWQM_OPEN;
    for (const SymbolRow& row : kSymbols) {
        void* fn = plat::dl_sym(VNWQMHandle, row.name);
        // Assigned before the test, so a missing symbol is written as null as well.
        row.assign(VNWQM_ptrs, fn);
        if (fn) continue;
        // Older libraries have no instance count; callers then scan.
        if (std::strcmp(row.name, "WQGetNumberOfAdapters") == 0)
            CNA_LOG_DEBUG("cnaOpenVNWQMLibrary dlsym( %s ) failed", row.name);
        else
            CNA_LOG_ERROR("cnaOpenVNWQMLibrary dlsym( %s ) failed", row.name);
    }
    CNA_LOG_INFO("cnaOpenVNWQMLibrary() - returns success");
    return 0;
}

WQ_UINT32 wqCloseVNWQMLibrary(void) {
    // Its handles go with it; a library loaded again numbers its own.
    cna::wq_pass::library_closed();
    // A failed state is left alone, so opening again after a close still gives the remembered
    // failure. After a real close the state is VNWQM_NOT_TRIED and the next open loads afresh.
    if (VNWQMInitStatus == VNWQM_OPEN) {
        if (VNWQMHandle) plat::dl_close(VNWQMHandle);
        VNWQMHandle = nullptr;
        // The pointers lead into the library just closed, so none may stay behind.
        VNWQM_ptrs = CNA_VNWQM_FP{};
        VNWQMInitStatus = VNWQM_NOT_TRIED;
    }
    return 0;
}

// Gives 0 for a Tazmir chip and 1 for others, and also 1 when the chip property cannot be read.
// option_rom_port relies on this: with an unknown chip the caller's port is used as given.
int wqCanResetIt(int Device) {
    CHIPPROPERTY chip{};
    if (wqWQGetHbaDeviceChipProperty(Device, &chip) != 0) return 1;
    return isTazmirDevice(chip.DeviceID) ? 0 : 1;
}

WQ_UINT32 wqWQGetVersion(WQ_PINT8 pVersion, WQ_UINT32 VersionSize) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetVersion);
    if (!fn) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    // What the entry returns, if anything, is not looked at; the 0 below says only that it was
    // called.
    fn(pVersion, VersionSize);
    return 0;
}

WQ_PINT8 wqWQGetErrorString(WQ_UINT32 ErrorCode) {
    // Static because the pointer is handed to the caller, and not const because the return type is
    // not. Callers must neither free nor change it.
    static char kUnresolved[] = "Unable to Resolve Error String";
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetErrorString);
    if (!fn) return kUnresolved;
    WQ_PINT8 text = fn(ErrorCode);
    // A null from the library is replaced too, so the result can be printed without a test.
    return text ? text : kUnresolved;
}

WQ_UINT32 wqWQOpenDevice(WQ_UINT32 Instance, int* pDeviceHandle) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQOpenDevice);
    if (!fn) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    WQ_UINT32 st = fn(Instance, pDeviceHandle);
    // The handle has a value to record only after a successful open, and the caller may have
    // passed no place for it.
    if (st == WQ_STATUS_SUCCESS && pDeviceHandle) cna::wq_pass::device_opened(*pDeviceHandle, Instance);
    return st;
}

WQ_UINT32 wqWQCloseDevice(int Device) {
    // Told before the library closes the handle, and also when the library is not open or its
    // close fails, so this step does not depend on the outcome.
    cna::wq_pass::device_closed(Device);
    auto fn = entry(&CNA_VNWQM_FP::fpWQCloseDevice);
    return fn ? fn(Device) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

// The pattern of the plain wrappers: arguments go through unchecked, the library's status comes
// back unchanged, and WQ_STATUS_LIBRARY_UNAVAILABLE covers both a closed library and a missing
// entry.
WQ_UINT32 wqWQGetHbaDeviceNodeProperty(int Device, DEVICENODEPROPERTY* pProp) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetHbaDeviceNodeProperty);
    return fn ? fn(Device, pProp) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetHbaDevicePortProperty(int Device, WQ_UINT16 HbaDevPortNum, DEVICEPORTPROPERTY* pProp) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetHbaDevicePortProperty);
    return fn ? fn(Device, HbaDevPortNum, pProp) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetHbaDeviceChipProperty(int Device, CHIPPROPERTY* pProp) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetHbaDeviceChipProperty);
    return fn ? fn(Device, pProp) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetHbaDeviceDriverProperty(int Device, DRIVERPROPERTY* pProp) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetHbaDeviceDriverProperty);
    return fn ? fn(Device, pProp) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

// BufferSize goes by value, so no length comes back, unlike in wqWQGetVpd.
WQ_UINT32 wqWQGetNVRam(int Device, WQ_UINT16 HbaDevPortNum, WQ_UINT32 Mode, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetNVRam);
    return fn ? fn(Device, HbaDevPortNum, Mode, pBuffer, BufferSize) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetVariableValue(int Device, WQ_PVOID pNVRam, EnumNVRAMVar parmNumber) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetVariableValue);
    return fn ? fn(Device, pNVRam, parmNumber) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

// pBufferSize is handed on as a pointer, so the library can change the caller's value; read_vpd
// relies on this to learn the length.
WQ_UINT32 wqWQGetVpd(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32* pBufferSize) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetVpd);
    return fn ? fn(Device, HbaDevPortNum, pBuffer, pBufferSize) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetBeaconControl(int Device, WQ_UINT32* pUpdateMode) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetBeaconControl);
    return fn ? fn(Device, pUpdateMode) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQUpdateOptionRomEx(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                WQ_UINT32 Region) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQUpdateOptionRomEx);
    if (!fn) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    // Asked only once the entry is known to exist and before anything is written; a false answer
    // stops the update.
    if (!vn::read_once::flash_changed()) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    // On a Tazmir chip a request for port 0 goes out as port 1; on other chips it stays 0. Finding
    // out costs a chip property call for each update.
    return fn(Device, option_rom_port(Device, HbaDevPortNum), pBuffer, BufferSize, Region);
}

// Goes through the same steps as wqWQUpdateOptionRomEx and differs only in the library entry, so a
// change to one belongs in both.
WQ_UINT32 wqWQUpdateOptionRomEx2(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                 WQ_UINT32 Region) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQUpdateOptionRomEx2);
    if (!fn) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    if (!vn::read_once::flash_changed()) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    return fn(Device, option_rom_port(Device, HbaDevPortNum), pBuffer, BufferSize, Region);
}

WQ_UINT32 wqWQGetOptionRomEx(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                             WQ_UINT32 Region) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetOptionRomEx);
    if (!fn) return WQ_STATUS_LIBRARY_UNAVAILABLE;
    // Nothing is written, so flash_changed() is not asked, but the port is mapped as for the
    // updates so that a read goes to the port an update would use.
    return fn(Device, option_rom_port(Device, HbaDevPortNum), pBuffer, BufferSize, Region);
}

// The port is passed as given here and in wqWQGetOptionRomOffset, without the Tazmir mapping.
WQ_UINT32 wqWQGetOptionRomLayout(int Device, WQ_UINT16 HbaDevPortNum, WQM_OPT_ROM_LAYOUT* pLayout) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetOptionRomLayout);
    return fn ? fn(Device, HbaDevPortNum, pLayout) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetOptionRomOffset(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                 WQ_UINT32 Offset) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetOptionRomOffset);
    return fn ? fn(Device, HbaDevPortNum, pBuffer, BufferSize, Offset) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetSFPData(int Device, WQ_UINT16 HbaDevPortNum, WQ_SFP_DATA* pData, WQ_UINT32 BufferSize) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetSFPData);
    return fn ? fn(Device, HbaDevPortNum, pData, BufferSize) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

WQ_UINT32 wqWQGetStatistics(int Device, WQ_UINT16 HbaDevPortNum, STATISTICS* pStats) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetStatistics);
    return fn ? fn(Device, HbaDevPortNum, pStats) : WQ_STATUS_LIBRARY_UNAVAILABLE;
}

// Instances are found by scanning; the library's own search is never asked.
WQ_UINT32 wqWQFindAllInstances(void) { return WQ_STATUS_LIBRARY_UNAVAILABLE; }

// Gives the same answer even while the library is open.
WQ_UINT32 wqWQSetHBAModel(int /*handle*/) { return WQ_STATUS_LIBRARY_UNAVAILABLE; }

WQ_UINT32 wqWQGetNumberOfAdapters(void) {
    auto fn = entry(&CNA_VNWQM_FP::fpWQGetNumberOfAdapters);
    // All bits set means that the count is unknown, which keeps it apart from a real count of 0.
    // Callers must test for it before using the value as a loop limit.
    return fn ? fn() : 0xFFFFFFFFu;
}
