// mk back end: settings the tool library keeps through dedicated calls or in
// the adapter's flash: wake-on-LAN, PXE, addresses, parity, the bandwidth
// split derived from the DCBX regions (mk_dcbx.cpp), and the NIC-partitioning
// check.
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_npar.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vn_flash.h"
#include "driver/vn_npar.h"
#include "driver/vn_read_once.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves port settings by running tool library calls on the port's device and converting the
// answers to the API's structures. Hardware requests hand a lambda to mk::with_device or open an
// mk::Device themselves, passing along the names of the API function and the library call. The
// partitioning check goes through the cnaNpar calls instead: feature mask first, then the list of
// management functions, then one serial number after another until one matches. The bandwidth
// split has no library call of its own; it rearranges what mkGetDCBXConfig returns.
constexpr unsigned kMgmtSlots = 256;
// cnaNparGetSerialID is not told a buffer size, so this array has to be large enough for whatever
// the library writes.
constexpr size_t kSerialSize = 64;

// The check runs for every port and walks every management function: within
// a pass over the adapters each function's serial number is asked for once.
CNA_STATUS serial_of(char* function, char (&serial)[kSerialSize]) {
    const std::string key = std::string("npar-serial/") + function;
    if (vn::read_once::kept(key, serial, sizeof serial)) return CNA_STATUS_SUCCESS;
    CNA_STATUS st = cnaNparGetSerialID(function, serial);
    // Only a successful read is kept, so a function whose read failed is asked again on the next
    // call.
    if (st == CNA_STATUS_SUCCESS) vn::read_once::keep(key, serial, sizeof serial);
    return st;
}

}  // namespace

// Sets the flag when serialNo equals the serial number of one of the listed management functions.
// The feature mask comes from ifName alone and does not influence the flag. A null serialNo
// matches nothing, so the flag stays CNA_FALSE.
CNA_STATUS mkCheckNparCapbility(char* ifName, char* serialNo, CNA_BOOLEAN* nparCapability, CNA_UINT32* featureMask) {
    if (!nparCapability || !featureMask) return CNA_STATUS_INVALID_PARAM;
    *nparCapability = CNA_FALSE;
    CNA_STATUS st = cnaNparGetFeatureMask(ifName, featureMask);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("mkCheckNparCapbility: feature mask of %s failed with error %u", ifName, st);
        return st;
    }
    std::vector<char> slots(kMgmtSlots * VN_NPAR_SLOT, '\0');
    CNA_UINT32 port = 0, count = 0;
    st = cnaNparGetMgmtFunc(slots.data(), &port, &count);
    if (st != CNA_STATUS_SUCCESS) return st;
    // count comes from the library, so the second bound keeps the walk inside slots: with a count
    // of 300 it would stop after 256.
    for (CNA_UINT32 i = 0; i < count && i < kMgmtSlots; ++i) {
        // The extra zero byte terminates a name that fills its whole slot.
        char name[VN_NPAR_SLOT + 1] = {};
        std::memcpy(name, &slots[i * VN_NPAR_SLOT], VN_NPAR_SLOT);
        char serial[kSerialSize] = {};
        st = serial_of(name, serial);
        if (st != CNA_STATUS_SUCCESS) {
            CNA_LOG_ERROR("mkCheckNparCapbility: serial number of %s failed with error %u", name, st);
            // One function that cannot be read does not end the search; a later one may still
            // carry the wanted serial number.
            continue;
        }
        if (serialNo && std::strcmp(serial, serialNo) == 0) {
            *nparCapability = CNA_TRUE;
            break;
        }
    }
    return st;
}

// ---- wake-on-LAN, PXE, addresses ---------------------------------------------------

CNA_STATUS mkGetWOLConfig(cna_port_data* pd, CNA_WAKEONLAN_CFG* cfg) {
    // Cleared before the device is opened, so the caller finds zeros rather than old content after
    // a failure.
    std::memset(cfg, 0, sizeof *cfg);
    VN_UINT32 on = 0;
    CNA_STATUS st = mk::with_device(pd, "mkGetWOLConfig", "vn_check_wol_status",
                                    [&](VN_ADAPTER_HANDLE h) { return vn_check_wol_status(h, &on); });
    // Only the state 1 counts as enabled here, whereas mkGetPXEEnabled takes any nonzero state.
    if (st == CNA_STATUS_SUCCESS) cfg->Enabled = on == 1;
    return st;
}

CNA_STATUS mkSetWOLConfig(cna_port_data* pd, CNA_WAKEONLAN_CFG cfg) {
    return mk::with_device(pd, "mkSetWOLConfig", "vn_change_wol_status",
                           [&](VN_ADAPTER_HANDLE h) { return vn_change_wol_status(h, cfg.Enabled ? 1 : 0); });
}

CNA_STATUS mkGetPXEEnabled(cna_port_data* pd, CNA_BOOLEAN* enabled) {
    VN_UINT32 on = 0;
    CNA_STATUS st = mk::with_device(pd, "mkGetPXEEnabled", "vn_check_pxe_status",
                                    [&](VN_ADAPTER_HANDLE h) { return vn_check_pxe_status(h, &on); });
    // Written on success only: after a failure the caller's variable keeps its earlier value.
    if (st == CNA_STATUS_SUCCESS) *enabled = on ? CNA_TRUE : CNA_FALSE;
    return st;
}

CNA_STATUS mkSetPXEEnabled(cna_port_data* pd, CNA_BOOLEAN enabled) {
    CNA_STATUS st = mk::with_device(pd, "mkSetPXEEnabled", "vn_change_pxe_status",
                                    [&](VN_ADAPTER_HANDLE h) { return vn_change_pxe_status(h, enabled ? 1 : 0); });
    if (st == CNA_STATUS_SUCCESS) CNA_LOG_INFO("mkSetPXEEnabled: PXE %s on %s", enabled ? "enabled" : "disabled", pd->netCfgGuid);
    return st;
}

CNA_STATUS mkGetCurrentAddress(cna_port_data* pd, CNA_MACADDR* addr) {
    std::memset(addr, 0, sizeof *addr);
    return mk::with_device(pd, "mkGetCurrentAddress", "cna_get_current_mac",
                           [&](VN_ADAPTER_HANDLE h) { return cna_get_current_mac(h, addr->Data, 6); });
}

// Answers from the port record without opening the device. The buffer is zeroed over its full size
// first, which is why a size of 0 is refused.
CNA_STATUS mkGetIfName(cna_port_data* pd, char* ifName, CNA_UINT32 ifNameSize) {
    if (!ifName || ifNameSize < 1) return CNA_STATUS_INVALID_PARAM;
    std::memset(ifName, 0, ifNameSize);
    safeStrCpy(ifName, pd->netCfgGuid, ifNameSize);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetRawDCBXTLVParams(cna_port_data* pd, CNA_UINT8* buffer, CNA_UINT32* size, CNA_UINT64* /*reserved*/) {
    return mk::with_device(pd, "mkGetRawDCBXTLVParams", "vn_get_dcbx_tlv_v2",
                           [&](VN_ADAPTER_HANDLE h) { return vn_get_dcbx_tlv_v2(h, buffer, size); });
}

CNA_STATUS mkGetDCBXTLVParams(cna_port_data*, CNA_DCBX_TLV*) { return CNA_STATUS_NOT_SUPPORTED; }

// ---- parity ------------------------------------------------------------------

CNA_STATUS mkGetParityInfo(cna_port_data* pd, CNA_PORT_PARITY* parity) {
    std::memset(parity, 0, sizeof *parity);
    VN_UINT32 setting = 0, errors = 0;
    CNA_STATUS st = mk::with_device(pd, "mkGetParityInfo", "vn_check_parity_control_field", [&](VN_ADAPTER_HANDLE h) {
        return vn_check_parity_control_field(h, &setting, &errors);
    });
    if (st != CNA_STATUS_SUCCESS) return st;
    parity->ErrorCount = errors;
    // A setting above 3 is logged and still returns success: a setting of 7 leaves ControlSetting
    // at 0 from the memset, while ErrorCount is already filled in.
    if (setting <= 3) parity->ControlSetting = setting;
    else CNA_LOG_WARNING("mkGetParityInfo: unknown parity setting %u", setting);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkSetParityControl(cna_port_data* pd, CNA_UINT32 setting) {
    mk::Device dev;
    CNA_STATUS st = dev.open_data(pd, "mkSetParityControl");
    if (st != CNA_STATUS_SUCCESS) return st;
    // The range is tested after the open, so a port that cannot be opened reports that error even
    // for a setting such as 9.
    if (setting > 3) return CNA_STATUS_OUT_OF_RANGE;
    return mk::tool_result(vn_change_parity_control_field(dev.get(), setting), "mkSetParityControl",
                           "vn_change_parity_control_field");
}

// ---- bandwidth split and DCBX capabilities ---------------------------------------

CNA_STATUS mkGetBandwidthConfig(cna_port_data* pd, CNA_BANDWIDTH_CONFIG* bw) {
    if (!pd || !bw) return CNA_STATUS_INVALID_PARAM;
    std::memset(bw, 0, sizeof *bw);
    CNA_DCBX_PORT_CONFIG c{};
    CNA_STATUS st = mkGetDCBXConfig(pd, &c);
    if (st != CNA_STATUS_SUCCESS) return st;
    // Any nonzero transmit mode is reported as strict priority.
    bw->StrictPriority = c.PriorityTXMode != 0;
    bw->FCoEBandwidthPercent = static_cast<CNA_UINT8>(c.SAN_Bandwidth_Percentage);
    // The two refresh flags cross over: LAN_BW_to_SAN feeds the FCoE side and, below,
    // SAN_BW_to_LAN feeds the NIC side.
    bw->FCoEBandwidthRefresh = c.LAN_BW_to_SAN;
    bw->FCoEPFCEnabled = CNA_FALSE;
    // Only the first list entry is filled; the others stay 0 from the memset. Kestra chips carry
    // the priority in a different field from the other families.
    bw->FCoEPriorityList[0] =
        static_cast<CNA_UINT8>(isKestraDevice(pd->deviceID) ? c.FCoE_Priority_CoS : c.SAN_Priority_CoS);
    bw->NICBandwidthPercent = static_cast<CNA_UINT8>(c.LAN_Bandwidth_Percentage);
    bw->NICBandwidthRefresh = c.SAN_BW_to_LAN;
    return CNA_STATUS_SUCCESS;
}

// A null pd is not an error: it gives success with the capability flags off. Only a null caps is
// refused.
CNA_STATUS mkGetDCBXCapabilities(cna_port_data* pd, CNA_DCBX_CAPABILITIES* caps) {
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    bool known = pd && (isR4VDevice(pd->deviceID) || isKestraDevice(pd->deviceID) || isVintraDevice(pd->deviceID));
    // The caller's reserved1 bytes have to survive the clearing, so they are set aside and copied
    // back after the memset.
    CNA_UINT8 reserved[sizeof caps->reserved1];
    std::memcpy(reserved, caps->reserved1, sizeof reserved);
    std::memset(caps, 0, sizeof *caps);
    std::memcpy(caps->reserved1, reserved, sizeof reserved);
    caps->GetDCBXEnabled = caps->GetDCBXConfig = known;
    // pd is tested again because this line runs for a null pd as well.
    caps->DCBXConfigIeeeExt = pd && isVintraDevice(pd->deviceID);
    return CNA_STATUS_SUCCESS;
}
