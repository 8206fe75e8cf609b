// mk back end: board temperature, SR-IOV and the firmware mini-dump, each
// handed to the tool library on a handle opened for the call.
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vn_sriov.h"

#include <cstring>

namespace {

// Opens the port's tool handle, runs `call` on it and maps its status.
template <typename Call>
CNA_STATUS on_port(CNA_HANDLE portHandle, const char* who, Call call) {
    // The tool handle belongs to `dev` and is meant for this one call, so a `call` must not store
    // it for later use.
    mk::Device dev;
    CNA_STATUS st = dev.open_port(portHandle);
    if (st != CNA_STATUS_SUCCESS) return st;
    // All calls share one generic description here, so `who` is what tells them apart.
    return mk::tool_result(call(dev.get()), who, "tool library call");
}

}  // namespace

CNA_STATUS mkGetBoardTemperature(CNA_HANDLE portHandle, CNA_UINT32* Temperature, CNA_UINT32* reserved) {
    if (!Temperature) return CNA_STATUS_INVALID_PARAM;
    // The library writes to a local, and the caller's value changes only on success. `reserved`
    // goes through as given, null included.
    VN_UINT32 t = 0;
    CNA_STATUS st = on_port(portHandle, "mkGetBoardTemperature",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_temperature(h, &t, reserved); });
    if (st == CNA_STATUS_SUCCESS) *Temperature = t;
    return st;
}

CNA_STATUS mkGetSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2,
                            CNA_UINT32* reserved) {
    if (!status || !vf1 || !vf2) return CNA_STATUS_INVALID_PARAM;
    // Four locals take the library's output, so a failure leaves the caller's values alone. The
    // fourth replaces the caller's `reserved`, which this function neither reads nor writes.
    VN_UINT32 s = 0, a = 0, b = 0, r = 0;
    CNA_STATUS st = on_port(portHandle, "mkGetSRIOVStatus",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_sriov_status(h, &s, &a, &b, &r); });
    (void)reserved;
    if (st != CNA_STATUS_SUCCESS) return st;
    *status = s;
    *vf1 = a;
    *vf2 = b;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkChangeSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2,
                               CNA_UINT32* reserved) {
    // Unlike in mkGetSRIOVStatus, the caller's own pointers go to the library, so whatever it
    // writes there stays even when the call fails.
    if (!status || !vf1 || !vf2) return CNA_STATUS_INVALID_PARAM;
    return on_port(portHandle, "mkChangeSRIOVStatus",
                   [&](VN_ADAPTER_HANDLE h) { return vn_change_sriov_status(h, status, vf1, vf2, reserved); });
}

CNA_STATUS mkSRIOVGetPfInfo(CNA_HANDLE portHandle, CNA_SRIOV_PF_INFO* info, CNA_UINT64* reserved) {
    if (!info) return CNA_STATUS_INVALID_PARAM;
    // Value-initialised, so members the library leaves alone reach the caller as 0. The whole
    // record is replaced on success and untouched on failure.
    VN_SRIOV_PF_INFO local{};
    CNA_STATUS st = on_port(portHandle, "mkSRIOVGetPfInfo",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_sriov_pf_info(h, &local, reserved); });
    if (st == CNA_STATUS_SUCCESS) *info = local;
    return st;
}

// vf_num is not range-checked in any of the calls that take it; the status from the tool library
// is the only answer to a bad number.
CNA_STATUS mkSRIOVGetVfInfo(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_SRIOV_VF_INFO* info, CNA_UINT64* reserved) {
    if (!info) return CNA_STATUS_INVALID_PARAM;
    VN_SRIOV_VF_INFO local{};
    CNA_STATUS st = on_port(portHandle, "mkSRIOVGetVfInfo",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_sriov_vf_info(h, vf_num, &local, reserved); });
    if (st == CNA_STATUS_SUCCESS) *info = local;
    return st;
}

CNA_STATUS mkSRIOVGetVPortInfo(CNA_HANDLE portHandle, CNA_SRIOV_GET_VPORT_INFO* vport, CNA_UINT64* reserved) {
    if (!vport) return CNA_STATUS_INVALID_PARAM;
    VN_SRIOV_GET_VPORT_INFO local{};
    // The caller's record is both input and output: vf_id selects what to query and is the only
    // member passed on. With vf_id 3 the library sees 3 and zeros elsewhere, and on success its
    // answer overwrites the caller's whole record.
    local.vf_id = vport->vf_id;
    CNA_STATUS st = on_port(portHandle, "mkSRIOVGetVPortInfo",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_sriov_vport_info(h, &local, reserved); });
    if (st == CNA_STATUS_SUCCESS) *vport = local;
    return st;
}

// vf_count is passed on unchecked, 0 included.
CNA_STATUS mkSRIOVCreateVfs(CNA_HANDLE portHandle, CNA_UINT32 vf_count, CNA_UINT64* reserved) {
    return on_port(portHandle, "mkSRIOVCreateVfs",
                   [&](VN_ADAPTER_HANDLE h) { return vn_sriov_create_vfs(h, vf_count, reserved); });
}

CNA_STATUS mkSRIOVSetVfMacAddress(CNA_HANDLE portHandle, CNA_UINT32 vf_num, cna_mac_t mac, CNA_UINT64* reserved) {
    vn_mac_t m{};
    // The API and the tool library have separate MAC types, so the bytes are copied across; the
    // length is that of the tool library's array.
    std::memcpy(m.mac_address, mac.mac_address, sizeof m.mac_address);
    return on_port(portHandle, "mkSRIOVSetVfMacAddress",
                   [&](VN_ADAPTER_HANDLE h) { return vn_set_sriov_vf_mac_address(h, vf_num, m, reserved); });
}

CNA_STATUS mkSRIOVSetVfPortVlanId(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 vlanId, CNA_UINT64* reserved) {
    return on_port(portHandle, "mkSRIOVSetVfPortVlanId",
                   [&](VN_ADAPTER_HANDLE h) { return vn_set_sriov_vf_port_vlan_id(h, vf_num, vlanId, reserved); });
}

CNA_STATUS mkSRIOVSetVfAntiMacSpoofChk(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 mac_spoof_status,
                                       CNA_UINT64* reserved) {
    return on_port(portHandle, "mkSRIOVSetVfAntiMacSpoofChk", [&](VN_ADAPTER_HANDLE h) {
        return vn_set_sriov_vf_anti_mac_spoof_chk(h, vf_num, mac_spoof_status, reserved);
    });
}

// The two limits are neither compared with each other nor converted, so the caller must supply
// them in the tool library's units.
CNA_STATUS mkSRIOVSetVfBandwidth(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 min_bw, CNA_UINT32 max_bw,
                                 CNA_UINT64* reserved) {
    return on_port(portHandle, "mkSRIOVSetVfBandwidth",
                   [&](VN_ADAPTER_HANDLE h) { return vn_set_sriov_vf_bw(h, vf_num, min_bw, max_bw, reserved); });
}

CNA_STATUS mkGetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32* state) {
    if (!state) return CNA_STATUS_INVALID_PARAM;
    // The library writes straight into the caller's variable here, with no local in between.
    return on_port(portHandle, "mkGetFwMiniDumpState",
                   [&](VN_ADAPTER_HANDLE h) { return vn_get_fw_mini_dump_state(h, state); });
}

CNA_STATUS mkSetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32 state) {
    return on_port(portHandle, "mkSetFwMiniDumpState",
                   [&](VN_ADAPTER_HANDLE h) { return vn_set_fw_mini_dump_state(h, state); });
}

CNA_STATUS mkGetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32* mask) {
    if (!mask) return CNA_STATUS_INVALID_PARAM;
    VN_INT32 m = 0;
    CNA_STATUS st = on_port(portHandle, "mkGetFwMiniDumpCaptureMask",
                            [&](VN_ADAPTER_HANDLE h) { return vn_get_fw_mini_dump_capture_mask(h, &m); });
    // This return has to come before the substitution below, or a failed read would be passed off
    // as a real mask.
    if (st != CNA_STATUS_SUCCESS) return st;
    // Any mask but the named levels (the Kestra driver answers 0 while capture
    // is off) stands for "all".
    *mask = mk::capture_mask_valid(m) ? m : mk::kCaptureMaskAll;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkSetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32 mask) {
    // The setter rejects an unnamed mask where the getter replaces it. The check comes before the
    // port is opened, so a bad mask gives CNA_STATUS_OUT_OF_RANGE even with an invalid port
    // handle.
    if (!mk::capture_mask_valid(mask)) return CNA_STATUS_OUT_OF_RANGE;
    return on_port(portHandle, "mkSetFwMiniDumpCaptureMask",
                   [&](VN_ADAPTER_HANDLE h) { return vn_set_fw_mini_dump_capture_mask(h, mask); });
}

// Both VMQ calls ignore their arguments and open nothing, so even an invalid handle gets
// CNA_STATUS_NOT_SUPPORTED.
CNA_STATUS mkGetVMQStatus(CNA_HANDLE, void*, CNA_UINT64*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS mkGetVMQInfo(CNA_HANDLE, void*, CNA_UINT64*) { return CNA_STATUS_NOT_SUPPORTED; }

namespace {

// What each chip family offers of the SR-IOV and mini-dump calls.
struct Phase2Row {
    // Nonzero means that the 16-bit device ID belongs to the family.
    int (*is_family)(CNA_UINT16);
    bool sriov;     // the eight SR-IOV calls (never the VMQ ones)
    bool minidump;  // the four mini-dump calls
};
// The first matching row wins, so order would matter if a device ID ever satisfied two predicates.
// The table only feeds the two capability queries below; the calls themselves do not consult it.
constexpr Phase2Row kPhase2[] = {
    {isR4VDevice, false, false},
    {isKestraDevice, true, false},
    {isVintraDevice, true, true},
};

// Null is returned both for a null `pd` and for a device ID outside the listed families, and each
// caller chooses its own default for that.
const Phase2Row* phase2_row(const cna_port_data* pd) {
    for (const Phase2Row& r : kPhase2)
        if (pd && r.is_family(pd->deviceID)) return &r;
    return nullptr;
}

}  // namespace

CNA_STATUS mkGetSriovPhase2Caps(cna_port_data* pd, CNA_SRIOV_PHASE2_CAPS* caps) {
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    std::memset(caps, 0, sizeof *caps);
    // A listed family follows its row. Without a row the default is yes: an unlisted device ID
    // gets all eight flags unless isR4VDevice accepts it, and a null `pd` is judged as device ID
    // 0.
    const Phase2Row* r = phase2_row(pd);
    // Every mk port but R4V offers SR-IOV.
    if (r ? r->sriov : !isR4VDevice(pd ? pd->deviceID : 0)) {
        caps->GetPfInfo = caps->GetVfInfo = caps->GetVportInfo = caps->SetVfBandwidth = 1;
        caps->SetVFMacaddr = caps->SetVfAntiMacSpoof = caps->SetVfPortVlanId = caps->SetVfCount = 1;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetMiniDumpPhase2Caps(cna_port_data* pd, CNA_MINIDUMP_PHASE2_CAPS* caps) {
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    std::memset(caps, 0, sizeof *caps);
    // The default is the reverse of the SR-IOV one: with no row, all four flags stay 0 and the
    // result is still success. Of the listed families only the isVintraDevice row sets them.
    const Phase2Row* r = phase2_row(pd);
    if (r && r->minidump)
        caps->get_dump_capture_mask = caps->set_dump_capture_mask = caps->get_dump_state = caps->set_dump_state = 1;
    return CNA_STATUS_SUCCESS;
}
