// DCBX, FCoE, bandwidth and parity calls of a port. DCBX and bandwidth data
// live in the adapter's flash; the port cache is never read here.
#include "cna/cna_port_api.h"

#include "cna_portcalls.h"

#include "cna/cna_demo.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_mk.h"
#include "cna/cna_wq.h"

#include <cstring>

using cna::portcalls::Check;
using cna::portcalls::check_port;

namespace {

// The library test every call starts with, the handle check and the
// access mode of the port (0 when the check failed).
struct Port {
    // A Port that was never looked up counts as failed, since the callers take any nonzero status
    // as an error; look_up overwrites it with the answer of check_port.
    CNA_STATUS status = CNA_STATUS_LIBRARY_NOT_LOADED;
    // Filled in by check_port. The mk back end is called with this record, while the wq and demo
    // back ends get the caller's handle.
    cna_port_data* pd = nullptr;
    CNA_UINT8 mode() const { return pd ? pd->accessMode : 0; }
};

// Turns a handle into a status and a port record in one step. Callers test `status` before they go
// by `mode()`, because without a record the mode reads 0 and a bad handle would look like an
// unsupported port. A log name selects the other kind of check and is passed on to check_port;
// without one the name passed is NULL.
Port look_up(CNA_HANDLE portHandle, const char* logName = nullptr) {
    Port p;
    p.status = check_port(logName ? Check::V : Check::P, logName, portHandle, &p.pd);
    return p;
}

// What every port whose back end does not answer itself can do: the DCBX
// switch and the bandwidth split, never the DCBX configuration.
void default_caps(CNA_DCBX_CAPABILITIES* c) {
    c->GetDCBXEnabled = c->SetDCBXEnabled = c->GetBandwidthConfig = c->SetBandwidthConfig = c->GetOperBandwidthConfig =
        CNA_TRUE;
    c->GetRawDCBXTLVParams = c->GetDCBXTLVParams = c->GetDCBXConfig = c->SetDCBXConfig = c->DCBXConfigIeeeExt =
        CNA_FALSE;
}

// The first field of the record outside its range, or NULL. Only the two
// shares and the strict class are written as numbers; the flags are
// booleans and the group IDs name one of the eight priority groups.
const char* out_of_range(const CNA_BANDWIDTH_CONFIG& c, unsigned& value, unsigned& top) {
    // The rows are tested from the top and the first bad one is reported: a record with
    // FCoEBandwidthPercent 101 and NICGroupID 9 gives "FCoEBandwidthPercent" with value 101 and
    // top 100. Each field is judged alone, so the sum of the two shares is not looked at here. The
    // values are unsigned, which makes an upper limit enough.
    struct Row {
        const char* name;
        CNA_UINT8 value;
        unsigned top;
    } rows[] = {
        {"FCoEBandwidthPercent", c.FCoEBandwidthPercent, 100},
        {"FCoEStrictCOS", c.FCoEStrictCOS, 7},
        {"NICBandwidthPercent", c.NICBandwidthPercent, 100},
        {"FCoEGroupID", c.FCoEGroupID, 7},
        {"NICGroupID", c.NICGroupID, 7},
        {"StrictPriority", c.StrictPriority, 1},
        {"FCoEBandwidthRefresh", c.FCoEBandwidthRefresh, 1},
        {"FCoEPFCEnabled", c.FCoEPFCEnabled, 1},
        {"NICBandwidthRefresh", c.NICBandwidthRefresh, 1},
    };
    for (const Row& r : rows)
        if (r.value > r.top) {
            // Written only on a hit; when NULL is returned both outputs keep what the caller put
            // there.
            value = r.value;
            top = r.top;
            return r.name;
        }
    return nullptr;
}

}  // namespace

// Answered for wq ports only. The record is cleared before the handle is checked, so a bad handle
// or an unsupported port leaves zeros in it and not the caller's old data.
CNA_STATUS cnaGetDCBXFlashParams(CNA_HANDLE portHandle, mpi_dcbx_flash_config* pDcbxFlash) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!pDcbxFlash) return CNA_STATUS_INVALID_PARAM;
    *pDcbxFlash = mpi_dcbx_flash_config{};
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqGetDCBXFlashParams(portHandle, pDcbxFlash) : CNA_STATUS_NOT_SUPPORTED;
}

// Answered for wq and mk ports. The wq back end has a call for the switch itself; for mk the
// switch is taken out of the whole DCBX configuration.
CNA_STATUS cnaGetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!enabled) return CNA_STATUS_INVALID_PARAM;
    *enabled = CNA_FALSE;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    if (p.mode() == CNA_ACCESS_MODE_WQ) return wqGetDCBXEnabled(portHandle, enabled);
    if (p.mode() != CNA_ACCESS_MODE_MK) return CNA_STATUS_NOT_SUPPORTED;
    CNA_DCBX_PORT_CONFIG cfg{};
    CNA_STATUS st = mkGetDCBXConfig(p.pd, &cfg);
    // Copied on success only, so a failed mk read leaves the CNA_FALSE set above instead of a
    // half-read value.
    if (st == CNA_STATUS_SUCCESS) *enabled = cfg.IsDCBXEnabled;
    return st;
}

// Answered for mk ports only. Just `size` is tested here; the buffer and `reserved` go to the back
// end as the caller gave them.
CNA_STATUS cnaGetRawDCBXTLVParams(CNA_HANDLE portHandle, CNA_UINT8* dcbtlv_buffer, CNA_UINT32* size,
                                  CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!size) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_MK ? mkGetRawDCBXTLVParams(p.pd, dcbtlv_buffer, size, reserved)
                                          : CNA_STATUS_NOT_SUPPORTED;
}

// Nothing is cleared on this path: when the handle is bad or the port is not an mk one, the
// caller's record stays as it was.
CNA_STATUS cnaGetDCBXTLVParams(CNA_HANDLE portHandle, CNA_DCBX_TLV* pDCBXTLVParams) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!pDCBXTLVParams) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_MK ? mkGetDCBXTLVParams(p.pd, pDCBXTLVParams) : CNA_STATUS_NOT_SUPPORTED;
}

// Here the record is cleared only once the handle has passed, so a bad handle leaves it untouched,
// while an unsupported port gets an empty one.
CNA_STATUS cnaGetDCBXConfig(CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!dcbxConfig) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    *dcbxConfig = CNA_DCBX_PORT_CONFIG{};
    return p.mode() == CNA_ACCESS_MODE_MK ? mkGetDCBXConfig(p.pd, dcbxConfig) : CNA_STATUS_NOT_SUPPORTED;
}

// No back end is reached. The arguments and the handle are still checked first, so a caller with a
// bad handle learns of that and not of the missing support; default_caps likewise reports
// SetDCBXConfig as CNA_FALSE.
CNA_STATUS cnaSetDCBXConfig(CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!dcbxConfig) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    return p.status ? p.status : CNA_STATUS_NOT_SUPPORTED;
}

// Unlike the other getters this one succeeds for each port that passes the check: one that is not
// mk gets the defaults.
CNA_STATUS cnaGetDCBXCapabilities(CNA_HANDLE portHandle, CNA_DCBX_CAPABILITIES* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    // Must come before the mk call, which then has the last word; in the other order the defaults
    // would wipe out its answer.
    default_caps(caps);
    return p.mode() == CNA_ACCESS_MODE_MK ? mkGetDCBXCapabilities(p.pd, caps) : CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaSetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled) {
    // Declared before the first test so that it lives until the call returns, on the early exits
    // too. The other setters of this file do the same.
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqSetDCBXEnabled(portHandle, enabled) : CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetOperDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!enabled) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle, "cnaGetOperDCBXEnabled");
    if (p.status) return p.status;
    *enabled = CNA_FALSE;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqGetOperDCBXEnabled(portHandle, enabled) : CNA_STATUS_NOT_SUPPORTED;
}

// Answered for wq and demo ports. `portNo` is not preset, so a bad handle or an mk port leaves the
// caller's number unchanged.
CNA_STATUS cnaGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!portNo) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle, "cnaGetPortNo");
    if (p.status) return p.status;
    if (p.mode() == CNA_ACCESS_MODE_WQ) return wqGetPortNo(portHandle, portNo);
    if (p.mode() == CNA_ACCESS_MODE_DEMO) return demoGetPortNo(portHandle, portNo);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetParityInfo(CNA_HANDLE portHandle, CNA_PORT_PARITY* info) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!info) return CNA_STATUS_INVALID_PARAM;
    *info = CNA_PORT_PARITY{};
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_MK ? mkGetParityInfo(p.pd, info) : CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaSetParityControl(CNA_HANDLE portHandle, CNA_UINT32 setting) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // Both flags together give the highest setting taken, and 0 passes as neither flag. The test
    // comes before the handle check, so a setting that is too large is reported as out of range
    // even with a bad handle.
    if (setting > (CNA_PARITY_INSTRUCTION | CNA_PARITY_DATA)) return CNA_STATUS_OUT_OF_RANGE;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_MK ? mkSetParityControl(p.pd, setting) : CNA_STATUS_NOT_SUPPORTED;
}

// The two outputs are reset before the handle check, so a caller that ignores the status of a bad
// handle or an unsupported port sees a null list with a count of 0.
CNA_STATUS cnaGetFCoELinkage(CNA_HANDLE portHandle, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!linkageRecords || !recordCount) return CNA_STATUS_INVALID_PARAM;
    *linkageRecords = nullptr;
    *recordCount = 0;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqGetFCoELinkage(portHandle, linkageRecords, recordCount)
                                          : CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8* COS) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!COS) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    *COS = 0;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqGetFCTrafficCOS(portHandle, COS) : CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaSetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8 COS) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqSetFCTrafficCOS(portHandle, COS) : CNA_STATUS_NOT_SUPPORTED;
}

// Answered for both back ends, whereas the operating values of cnaGetOperBandwidthConfig come from
// wq ports only.
CNA_STATUS cnaGetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!bandwidthConfig) return CNA_STATUS_INVALID_PARAM;
    *bandwidthConfig = CNA_BANDWIDTH_CONFIG{};
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    if (p.mode() == CNA_ACCESS_MODE_WQ) return wqGetBandwidthConfig(portHandle, bandwidthConfig);
    if (p.mode() == CNA_ACCESS_MODE_MK) return mkGetBandwidthConfig(p.pd, bandwidthConfig);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetOperBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!bandwidthConfig) return CNA_STATUS_INVALID_PARAM;
    Port p = look_up(portHandle, "cnaGetOperBandwidthConfig");
    if (p.status) return p.status;
    *bandwidthConfig = CNA_BANDWIDTH_CONFIG{};
    // Five bytes are the four letters and the terminating zero. The lists are preset after the
    // clearing, which would erase them, and before the back end, so a list it does not fill in
    // reads "None" instead of being empty.
    std::memcpy(bandwidthConfig->FCoEPriorityList, "None", 5);
    std::memcpy(bandwidthConfig->NICPriorityList, "None", 5);
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqGetOperBandwidthConfig(portHandle, bandwidthConfig)
                                          : CNA_STATUS_NOT_SUPPORTED;
}

// The record arrives by value and is checked as a whole before the port is looked up, so nothing
// of it reaches the port when one field is out of range.
CNA_STATUS cnaSetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG bandwidthConfig) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    unsigned value = 0, top = 0;
    // `value` and `top` are meaningful only inside this branch, where out_of_range has set them
    // for the message.
    if (const char* field = out_of_range(bandwidthConfig, value, top)) {
        CNA_LOG_ERROR("%s (%u) is out of range (0..%u)", field, value, top);
        return CNA_STATUS_OUT_OF_RANGE;
    }
    Port p = look_up(portHandle);
    if (p.status) return p.status;
    return p.mode() == CNA_ACCESS_MODE_WQ ? wqSetBandwidthConfig(portHandle, bandwidthConfig)
                                          : CNA_STATUS_NOT_SUPPORTED;
}
