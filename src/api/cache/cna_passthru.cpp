// Pass-through port calls: checked here, served by the mk back end.
#include "cna/cna_passthru.h"

#include "cna_portcalls.h"

#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"

namespace {

// What a wq port and a demo port get from a call.
struct Answers {
    // Returned as it stands when the port's access mode is WQ; pass calls no wq function for it.
    CNA_STATUS wq;
    CNA_STATUS demo;
};
// For calls that have an answer on mk ports alone: wq and demo ports both get
// CNA_STATUS_NOT_SUPPORTED.
constexpr Answers kNotServed{CNA_STATUS_NOT_SUPPORTED, CNA_STATUS_NOT_SUPPORTED};
// A demo port gets success although no back end function runs for it, so the caller's out-value
// stays as it was. A wq port is still refused.
constexpr Answers kDemoQuiet{CNA_STATUS_NOT_SUPPORTED, CNA_STATUS_SUCCESS};

// The checks every call shares (library, handle with its log line, the
// debug line of the temperature and SR-IOV calls), then the answer by
// access mode; `mk` serves mk ports.
template <class Mk>
CNA_STATUS pass(const char* name, CNA_HANDLE portHandle, bool debugLine, Answers other, Mk&& mk,
                CNA_UINT32* zeroFirst = nullptr) {
    // Filled by check_port and read only after that has succeeded.
    cna_port_data* pd = nullptr;
    // Check::V runs validatePortHandle, which for wq and mk ports asks the back end for the
    // device; a failure is logged under `name`. The return comes before zeroFirst is written, so a
    // bad handle leaves the caller's value alone.
    if (CNA_STATUS st = cna::portcalls::check_port(cna::portcalls::Check::V, name, portHandle, &pd)) return st;
    // Cleared before the dispatch: a wq port asked for its temperature hands back 0 along with
    // CNA_STATUS_NOT_SUPPORTED.
    if (zeroFirst) *zeroFirst = 0;
    // Logged before the mode is looked at, so a call that ends as not supported leaves its line
    // too.
    if (debugLine) CNA_LOG_DEBUG("%s() %d", name, pd->accessMode);
    switch (pd->accessMode) {
    // The lambdas capture their caller's parameters by reference. That holds because they run
    // here, before the entry point returns; one kept for later would refer to dead variables.
    case CNA_ACCESS_MODE_MK: return mk(pd);
    case CNA_ACCESS_MODE_WQ: return other.wq;
    case CNA_ACCESS_MODE_DEMO: return other.demo;
    // validatePortHandle already refuses other modes with this same status, so they are normally
    // turned away by check_port above.
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

}  // namespace

// Apart from the handle check this is answered from the access mode alone: support is 1 on a wq
// port and 0 on an mk or demo port, with success in each case. The struct is reset after the
// handle check, so a failing call leaves it untouched.
CNA_STATUS cnaGetDMIDiagTestCaps(CNA_HANDLE portHandle, CNA_DIAG_TEST_CAPS* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st =
            cna::portcalls::check_port(cna::portcalls::Check::V, "cnaGetDMIDiagTestCaps", portHandle, &pd))
        return st;
    *caps = CNA_DIAG_TEST_CAPS{};
    caps->support = pd->accessMode == CNA_ACCESS_MODE_WQ ? 1 : 0;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetBoardTemperature(CNA_HANDLE portHandle, CNA_UINT32* Temperature, CNA_UINT32* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // Tested ahead of the handle, so NULL together with a bad handle gives
    // CNA_STATUS_INVALID_PARAM and no log line.
    if (!Temperature) return CNA_STATUS_INVALID_PARAM;
    // Temperature goes in twice: the lambda hands it to mk, and as zeroFirst it is cleared for
    // ports that never reach the lambda.
    return pass("cnaGetBoardTemperature", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkGetBoardTemperature(portHandle, Temperature, reserved); },
                Temperature);
}

// Derives the capabilities from whether the SR-IOV status can be read. Both structs are blanked
// once the handle is good, so "no SR-IOV" is reported as success with blank structs, and a read
// error returns with blank structs as well.
CNA_STATUS cnaGetSRIOVCapabilities(CNA_HANDLE portHandle, CNA_SRIOV_CAPS* caps1, CNA_SRIOV_CAPS* caps2) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps1 || !caps2) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st =
            cna::portcalls::check_port(cna::portcalls::Check::V, "cnaGetSRIOVCapabilities", portHandle, &pd))
        return st;
    *caps1 = CNA_SRIOV_CAPS{};
    *caps2 = CNA_SRIOV_CAPS{};
    // A wq or demo port stops here with blank structs; asking for the status would turn this
    // success into CNA_STATUS_NOT_SUPPORTED.
    if (pd->accessMode != CNA_ACCESS_MODE_MK) return CNA_STATUS_SUCCESS;
    // Needed as targets for the call; the values read are not used, only its return status counts.
    CNA_UINT32 status = 0, vf1 = 0, vf2 = 0;
    // Goes through the public entry point, so the library and handle checks run a second time and
    // the debug line appears under that call's name.
    const CNA_STATUS st = cnaGetSRIOVStatus_v2(portHandle, &status, &vf1, &vf2, nullptr);
    // "Not supported" is an answer and not a failure here: it is logged, then turned into success
    // with the blank structs.
    if (st == CNA_STATUS_NOT_SUPPORTED) {
        CNA_LOG_ERROR("cnaGetSRIOVCapabilities() cnaGetSRIOVStatus_v2() returns CNA_STATUS_NOT_SUPPORTED");
        return CNA_STATUS_SUCCESS;
    }
    // A port whose SR-IOV status cannot be read is not known to support it.
    if (st != CNA_STATUS_SUCCESS) return st;
    // Both structs get the same contents; nothing tells caps1 and caps2 apart.
    for (CNA_SRIOV_CAPS* c : {caps1, caps2}) {
        c->GetSRIOVStatus = CNA_TRUE;
        c->SetSRIOVStatus = CNA_TRUE;
        // A fixed number, not taken from the vf1 and vf2 just read.
        c->MaxVF = 64;
    }
    return CNA_STATUS_SUCCESS;
}

// The out-pointers are not tested here and reach mk as given, NULL included. The caller
// cnaGetSRIOVCapabilities passes NULL for reserved.
CNA_STATUS cnaGetSRIOVStatus_v2(CNA_HANDLE portHandle, CNA_UINT32* s, CNA_UINT32* vf1, CNA_UINT32* vf2,
                                CNA_UINT32* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaGetSRIOVStatus_v2", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkGetSRIOVStatus(portHandle, s, vf1, vf2, reserved); });
}

CNA_STATUS cnaSetSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* s, CNA_UINT32* vf1, CNA_UINT32* vf2,
                             CNA_UINT32* reserved) {
    // Declared before the first check and destroyed after the return value is made, so it spans
    // the whole call, refused calls included. It needs its name: an unnamed temporary would end on
    // this line.
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSetSRIOVStatus", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkChangeSRIOVStatus(portHandle, s, vf1, vf2, reserved); });
}

CNA_STATUS cnaSRIOVGetPfInfo(CNA_HANDLE portHandle, CNA_SRIOV_PF_INFO* info, CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!info) return CNA_STATUS_INVALID_PARAM;
    return pass("cnaSRIOVGetPfInfo", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVGetPfInfo(portHandle, info, reserved); });
}

// vf_num is handed to mk without a range test; only the info pointer is checked here.
CNA_STATUS cnaSRIOVGetVfInfo(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_SRIOV_VF_INFO* info,
                             CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!info) return CNA_STATUS_INVALID_PARAM;
    return pass("cnaSRIOVGetVfInfo", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVGetVfInfo(portHandle, vf_num, info, reserved); });
}

CNA_STATUS cnaSRIOVCreateVfs(CNA_HANDLE portHandle, CNA_UINT32 vf_count, CNA_UINT64* reserved) {
    // Spans the call as in cnaSetSRIOVStatus; the calls that read hold no such object.
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSRIOVCreateVfs", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVCreateVfs(portHandle, vf_count, reserved); });
}

CNA_STATUS cnaSRIOVSetVfMacAddress(CNA_HANDLE portHandle, CNA_UINT32 vf_num, cna_mac_t mac, CNA_UINT64* reserved) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSRIOVSetVfMacAddress", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVSetVfMacAddress(portHandle, vf_num, mac, reserved); });
}

// Neither vf_num nor vlanId is tested for range on this level.
CNA_STATUS cnaSRIOVSetVfPortVlanId(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 vlanId,
                                   CNA_UINT64* reserved) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSRIOVSetVfPortVlanId", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVSetVfPortVlanId(portHandle, vf_num, vlanId, reserved); });
}

CNA_STATUS cnaSRIOVSetVfAntiMacSpoofChk(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 spoof,
                                        CNA_UINT64* reserved) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSRIOVSetVfAntiMacSpoofChk", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVSetVfAntiMacSpoofChk(portHandle, vf_num, spoof, reserved); });
}

// min_bw and max_bw are passed on as given; their order is not compared here.
CNA_STATUS cnaSRIOVSetVfBandwidth(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 min_bw, CNA_UINT32 max_bw,
                                  CNA_UINT64* reserved) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSRIOVSetVfBandwidth", portHandle, true, kNotServed, [&](cna_port_data*) {
        return mkSRIOVSetVfBandwidth(portHandle, vf_num, min_bw, max_bw, reserved);
    });
}

CNA_STATUS cnaSRIOVGetVPortInfo(CNA_HANDLE portHandle, CNA_SRIOV_GET_VPORT_INFO* vport, CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!vport) return CNA_STATUS_INVALID_PARAM;
    return pass("cnaSRIOVGetVPortInfo", portHandle, true, kNotServed,
                [&](cna_port_data*) { return mkSRIOVGetVPortInfo(portHandle, vport, reserved); });
}

// This lambda uses the port data that pass found, since the mk function takes it in place of the
// handle. caps is not tested for NULL here, and on a demo port it is not written.
CNA_STATUS cnaGetSriovPhase2Caps(CNA_HANDLE portHandle, CNA_SRIOV_PHASE2_CAPS* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaGetSriovPhase2Caps", portHandle, false, kDemoQuiet,
                [&](cna_port_data* pd) { return mkGetSriovPhase2Caps(pd, caps); });
}

CNA_STATUS cnaGetMiniDumpPhase2Caps(CNA_HANDLE portHandle, CNA_MINIDUMP_PHASE2_CAPS* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaGetMiniDumpPhase2Caps", portHandle, false, kDemoQuiet,
                [&](cna_port_data* pd) { return mkGetMiniDumpPhase2Caps(pd, caps); });
}

CNA_STATUS cnaSetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32 state) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // With kDemoQuiet a demo port reports success though no state is stored.
    return pass("cnaSetFwMiniDumpState", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkSetFwMiniDumpState(portHandle, state); });
}

CNA_STATUS cnaSetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32 mask) {
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaSetFwMiniDumpCaptureMask", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkSetFwMiniDumpCaptureMask(portHandle, mask); });
}

// A demo port returns success without a write to mask, so a caller that may meet one should set
// mask beforehand.
CNA_STATUS cnaGetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32* mask) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!mask) return CNA_STATUS_INVALID_PARAM;
    return pass("cnaGetFwMiniDumpCaptureMask", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkGetFwMiniDumpCaptureMask(portHandle, mask); });
}

CNA_STATUS cnaGetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32* state) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!state) return CNA_STATUS_INVALID_PARAM;
    return pass("cnaGetFwMiniDumpState", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkGetFwMiniDumpState(portHandle, state); });
}

// vmqStatus is not tested here, unlike the out-pointers of the two mini dump getters above.
CNA_STATUS cnaGetVMQStatus(CNA_HANDLE portHandle, PCNA_VMQ_STATUS vmqStatus, CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaGetVMQStatus", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkGetVMQStatus(portHandle, vmqStatus, reserved); });
}

CNA_STATUS cnaGetVMQInfo(CNA_HANDLE portHandle, CNA_GET_VMQ_INFO* vmqInfo, CNA_UINT64* reserved) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    return pass("cnaGetVMQInfo", portHandle, false, kDemoQuiet,
                [&](cna_port_data*) { return mkGetVMQInfo(portHandle, vmqInfo, reserved); });
}
