// Which storage-library devices may be flashed, and how their messages
// name them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "wqm_internal.h"

namespace {

using wqmflash::log;

struct SsidRange {
    // Both ends belong to the range; a single ID is written as a range with equal ends.
    WQ_UINT32 first, last;
};

constexpr WQ_UINT32 kOwnVendor = 0x1077;

constexpr SsidRange kLoxSsids[] = {
    {0x106, 0x108}, {0x10A, 0x10B}, {0x11C, 0x11C}, {0x132, 0x132}, {0x140, 0x141}, {0x143, 0x143},
    {0x149, 0x149}, {0x14B, 0x14B}, {0x14E, 0x14E}, {0x170, 0x171}, {0x181, 0x184}, {0x189, 0x18C},
};
// 0x189 to 0x18C also appear in the table above, so an adapter can match both.
constexpr SsidRange kEdcSsids[] = {{0x17B, 0x17E}, {0x189, 0x18C}};

// The array length is deduced from the argument, so rows can be added to a table without keeping a
// count.
template <size_t N>
bool in_ranges(const SsidRange (&ranges)[N], WQ_UINT32 id) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [id](const SsidRange& r) { return id >= r.first && id <= r.last; });
}

// Stands in a row's vendor column to accept whatever subsystem vendor the adapter reports.
constexpr WQ_UINT32 kAnyVendor = 0xFFFFFFFF;
struct MezzRow {
    WQ_UINT32 vendor, device;
    int card;
};
// Tested in order; the first row that fits gives the card number.
constexpr MezzRow kMezzCards[] = {
    {kAnyVendor, 0x165, 1}, {kOwnVendor, 0x166, 2}, {kOwnVendor, 0x168, 3}, {kOwnVendor, 0x176, 4},
    {kOwnVendor, 0x17F, 5}, {0x1014, 0x3AF, 6},     {kOwnVendor, 0x175, 7},
};

constexpr int kFirstConvergedChx = 8;  // CHX types above 7 are converged chips
constexpr int kLastChxOfTwoFunctionRule = 17;

}  // namespace

// Returns 5 for a null device or a chip type below 8, and 1 for a single port. Otherwise the port
// index decides: 1 gives 1 and other odd ones 3. Even ones depend on the chip type: up to 17,
// index 2 gives 2 and the rest 4; above that they give 1 and 3.
int CheckPortUpdateOption(WQMDevice* pDevice) {
    if (!pDevice) return 5;
    const WQ_UINT8* w = pDevice->DevicePortProperty.WWN;
    // One byte longer than the field and zeroed, so the copied model ends in a 0 byte for the log.
    char model[sizeof pDevice->DeviceNodeProperty.Model + 1] = {};
    std::memcpy(model, pDevice->DeviceNodeProperty.Model, sizeof pDevice->DeviceNodeProperty.Model);
    log(WQM_LOG_DEBUG, "CheckPortUpdateOption: Instance %u (%s) PortIndex=%u WWN=%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X",
        pDevice->DeviceNumber, model, pDevice->PortIndex, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    int chx = wqmflash::chx_type(pDevice);
    if (chx < kFirstConvergedChx) return 5;
    if (pDevice->PortCount == 1) return 1;
    WQ_UINT32 index = pDevice->PortIndex;
    if (index % 2 == 1) {
        log(WQM_LOG_DEBUG, "CheckPortUpdateOption: PortIndex %u: Enable", index);
        return index == 1 ? 1 : 3;
    }
    log(WQM_LOG_DEBUG, "CheckPortUpdateOption: PortIndex %u: Disable", index);
    bool twoFunctionRule = chx <= kLastChxOfTwoFunctionRule;
    if (index == 2) return twoFunctionRule ? 2 : 1;
    return twoFunctionRule ? 4 : 3;
}

// Code 7 for interface type 4 on a converged chip takes precedence over the port rule; on older
// chips that interface type falls through to CheckPortUpdateOption, which gives 5.
int CheckAdapterFlashUpdateStatus(WQMDevice* pDevice) {
    int result;
    if (!pDevice)
        result = 5;
    else if (wqmflash::chx_type(pDevice) >= kFirstConvergedChx && pDevice->DeviceNodeProperty.InterfaceType == 4)
        result = 7;
    else
        result = CheckPortUpdateOption(pDevice);
    log(WQM_LOG_DEBUG, "CheckAdapterFlashUpdateStatus: return=%d", result);
    return result;
}

int QueryHBAType(WQMDevice* pDevice) { return pDevice && pDevice->PortCount > 1 ? 1 : 0; }

int isVirtualPortHBA(WQMDevice* pDevice) { return pDevice && pDevice->DeviceNodeProperty.InterfaceType == 3 ? 1 : 0; }

int isLOXHBA(WQMDevice* pDevice) {
    if (!pDevice) return 0;
    WQ_UINT32 ssdid = wqmflash::subsystem_device_id(pDevice);
    WQ_UINT32 ssvid = wqmflash::subsystem_vendor_id(pDevice);
    // The ranges mean something only together with the vendor, so a matching device ID under
    // another vendor is refused.
    if (ssvid != kOwnVendor || !in_ranges(kLoxSsids, ssdid)) return 0;
    log(WQM_LOG_DEBUG, "LOX adapter detected (SSVID/SSDID = 0x%04x/0x%04x)", ssvid, ssdid);
    return 1;
}

// Returns the card number of the matching row or 0. Device 0x176 counts as card 4 only under
// vendor 0x1077, while 0x165 is card 1 under any vendor.
int isKRZ8GMezzHBA(WQMDevice* pDevice) {
    if (!pDevice) return 0;
    WQ_UINT32 ssdid = wqmflash::subsystem_device_id(pDevice);
    WQ_UINT32 ssvid = wqmflash::subsystem_vendor_id(pDevice);
    for (const MezzRow& row : kMezzCards)
        if (row.device == ssdid && (row.vendor == kAnyVendor || row.vendor == ssvid)) return row.card;
    return 0;
}

int isEDCUpdateSupported(WQMDevice* pDevice) {
    if (!pDevice) return 0;
    WQ_UINT32 ssdid = wqmflash::subsystem_device_id(pDevice);
    WQ_UINT32 ssvid = wqmflash::subsystem_vendor_id(pDevice);
    int chx = wqmflash::chx_type(pDevice);
    log(WQM_LOG_DEBUG, "isEDCUpdateSupported: SSVID=0x%04x SSDID=0x%04x", ssvid, ssdid);
    // All three conditions must hold: 0x17C on chip type 14 gives 1, but 0x17C on type 16 or 0x17F
    // on type 14 gives 0.
    int supported = ssvid == kOwnVendor && in_ranges(kEdcSsids, ssdid) && (chx == 14 || chx == 15) ? 1 : 0;
    log(WQM_LOG_DEBUG, "isEDCUpdateSupported: returns %d (CHX type %d)", supported, chx);
    return supported;
}

// Returns 1 for all input, even null. The chip type is written only if both pointers are set, so
// the caller should give its variable a value beforehand.
int isAdapterSupported(WQMDevice* pDevice, WQ_UINT16* pCHXType) {
    if (pDevice && pCHXType) *pCHXType = pDevice->DeviceChipProperty.ChipType;
    return 1;
}
