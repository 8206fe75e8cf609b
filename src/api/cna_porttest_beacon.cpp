// The port beacon (identification LED).
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_porttest.h"
#include "cna/cna_status.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vn_sriov.h"

// Reads and switches a port's identification LED through the MK driver library. The public calls
// check that the library is loaded, then their arguments, then copy the data behind the port
// handle, and go on only for ports in MK access mode. The mk functions run one driver call inside
// mk::with_device, which hands the adapter handle to the lambda. A state that mk::beacon_status
// rejects is returned as OUT_OF_RANGE.
CNA_STATUS mkGetPortBeaconStatus(cna_port_data* pd, CNA_UINT32* beaconStatus) {
    VN_UINT32 state = 0;
    CNA_STATUS st = mk::with_device(pd, "mkGetPortBeaconStatus", "vn_get_beacon_state",
                                    [&](VN_ADAPTER_HANDLE h) { return vn_get_beacon_state(h, &state); });
    if (st != CNA_STATUS_SUCCESS) return st;
    if (!mk::beacon_status(state, *beaconStatus)) {
        // Neither on nor off: no state to report.
        CNA_LOG_ERROR("mkGetPortBeaconStatus: beacon state %u on %s", state, pd->netCfgGuid);
        return CNA_STATUS_OUT_OF_RANGE;
    }
    return CNA_STATUS_SUCCESS;
}

// Any value other than CNA_BEACON_ON switches the beacon off here; cnaSetPortBeaconStatus rejects
// unknown values beforehand.
CNA_STATUS mkSetPortBeaconStatus(cna_port_data* pd, CNA_UINT32 beaconStatus) {
    return mk::with_device(pd, "mkSetPortBeaconStatus", "vn_beacon_test", [&](VN_ADAPTER_HANDLE h) {
        return vn_beacon_test(h, beaconStatus == CNA_BEACON_ON ? 1 : 0);
    });
}

namespace {

// The identity behind a port handle; 10 logged for an unknown one.
CNA_STATUS port_of(CNA_HANDLE portHandle, cna_port_data& pd, const char* who) {
    CNA_STATUS st = cnaCopyPortHandleData(portHandle, &pd);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("%s: port handle %u not found (%u)", who, portHandle, st);
        // The look-up's own status goes to the log only; callers get INVALID_HANDLE for each kind
        // of failure.
        return CNA_STATUS_INVALID_HANDLE;
    }
    return CNA_STATUS_SUCCESS;
}

}  // namespace

CNA_STATUS cnaGetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32* beaconStatus) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!beaconStatus) return CNA_STATUS_INVALID_PARAM;
    cna_port_data pd;
    CNA_STATUS st = port_of(portHandle, pd, "cnaGetPortBeaconStatus");
    if (st != CNA_STATUS_SUCCESS) return st;
    if (pd.accessMode == CNA_ACCESS_MODE_MK) return mkGetPortBeaconStatus(&pd, beaconStatus);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaSetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32 beaconStatus) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    // Checked before the handle is looked up, so a bad value is reported even when the handle is
    // bad too.
    if (beaconStatus != CNA_BEACON_ON && beaconStatus != CNA_BEACON_OFF) return CNA_STATUS_INVALID_PARAM;
    cna_port_data pd;
    CNA_STATUS st = port_of(portHandle, pd, "cnaSetPortBeaconStatus");
    if (st != CNA_STATUS_SUCCESS) return st;
    if (pd.accessMode == CNA_ACCESS_MODE_MK) return mkSetPortBeaconStatus(&pd, beaconStatus);
    return CNA_STATUS_NOT_SUPPORTED;  // storage-library and demo ports
}

// Gives the same answer for each port, as the handle is not consulted. Both outputs are required,
// and neither is written on an error.
CNA_STATUS cnaGetPortBeaconCapabilities(CNA_HANDLE /*portHandle*/, CNA_BOOLEAN* allowGet, CNA_BOOLEAN* allowSet) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!allowGet || !allowSet) return CNA_STATUS_INVALID_PARAM;
    *allowGet = CNA_FALSE;
    *allowSet = CNA_TRUE;
    return CNA_STATUS_SUCCESS;
}
