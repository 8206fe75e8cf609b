// The port beacon (identification LED).
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_port.h"
#include "cna/cna_porttest.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vn_sriov.h"

#include <cstdio>

// Reads and switches a port's identification LED and tells callers which of the two is offered.
// The public calls check their arguments, resolve the port handle and pass ports with MK access on
// to the mk functions, which reach the tool library through mk::with_device. Reading has a second
// path: in demo mode the state comes from the demo data and no device is opened.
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

CNA_STATUS mkSetPortBeaconStatus(cna_port_data* pd, CNA_UINT32 beaconStatus) {
    // with_device supplies the adapter handle for the lambda and gives the outcome back as a
    // CNA_STATUS, so tool return codes do not leave this function.
    return mk::with_device(pd, "mkSetPortBeaconStatus", "vn_beacon_test", [&](VN_ADAPTER_HANDLE h) {
        // Any value other than CNA_BEACON_ON switches the LED off, so callers must reject unknown
        // values first, as cnaSetPortBeaconStatus does.
        return vn_beacon_test(h, beaconStatus == CNA_BEACON_ON ? 1 : 0);
    });
}

namespace {

// The demo adapter index of a port's demo keys.
CNA_STATUS demo_adapter(CNA_HANDLE portHandle, CNA_UINT32& adapter) {
    CNA_UINT32 port = 0;
    return demoGetPortIndex(portHandle, &adapter, &port);
}

// The identity behind a checked port handle; failures logged.
CNA_STATUS checked_port(CNA_HANDLE portHandle, cna_port_data*& pd, const char* who) {
    pd = nullptr;
    CNA_STATUS st = validatePortHandle(portHandle, &pd);
    // Success with a null pointer is turned into INVALID_HANDLE, so callers may use pd without a
    // check of their own once this returns success.
    if (st != CNA_STATUS_SUCCESS || !pd) {
        CNA_LOG_ERROR("%s: validatePortHandle(%u) failed with error %u", who, portHandle, st);
        return st != CNA_STATUS_SUCCESS ? st : CNA_STATUS_INVALID_HANDLE;
    }
    return CNA_STATUS_SUCCESS;
}

}  // namespace

CNA_STATUS cnaGetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32* beaconStatus) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!beaconStatus) return CNA_STATUS_INVALID_PARAM;
    if (gDemoEnabled) {
        CNA_UINT32 adapter = 0, on = 0;
        CNA_STATUS st = demo_adapter(portHandle, adapter);
        if (st != CNA_STATUS_SUCCESS) return st;
        char key[96];
        // Adapter 2 gives host.cna.ethernet.hba.2.port.0.beacon. With a ten-digit adapter number
        // the key has 46 characters, so it fits the buffer.
        std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.0.beacon", adapter);
        st = cnaDemoGetUINT32(nullptr, key, &on);
        if (st != CNA_STATUS_SUCCESS) return st;
        *beaconStatus = on ? CNA_BEACON_ON : CNA_BEACON_OFF;
        return CNA_STATUS_SUCCESS;
    }
    cna_port_data* pd = nullptr;
    CNA_STATUS st = checked_port(portHandle, pd, "cnaGetPortBeaconStatus");
    if (st != CNA_STATUS_SUCCESS) return st;
    if (pd->accessMode == CNA_ACCESS_MODE_MK) return mkGetPortBeaconStatus(pd, beaconStatus);
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaSetPortBeaconStatus(CNA_HANDLE portHandle, CNA_UINT32 beaconStatus) {
    // Declared before the first check so that it lives through the whole call, early returns
    // included.
    const cna::ChangeCall change;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (beaconStatus != CNA_BEACON_ON && beaconStatus != CNA_BEACON_OFF) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    CNA_STATUS st = checked_port(portHandle, pd, "cnaSetPortBeaconStatus");
    if (st != CNA_STATUS_SUCCESS) return st;
    if (pd->accessMode == CNA_ACCESS_MODE_MK) return mkSetPortBeaconStatus(pd, beaconStatus);
    return CNA_STATUS_NOT_SUPPORTED;  // storage-library and demo ports
}

CNA_STATUS cnaGetPortBeaconCapabilities(CNA_HANDLE portHandle, CNA_BOOLEAN* allowGet, CNA_BOOLEAN* allowSet) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!allowGet || !allowSet) return CNA_STATUS_INVALID_PARAM;
    if (gDemoEnabled) {
        CNA_UINT32 adapter = 0;
        CNA_STATUS st = demo_adapter(portHandle, adapter);
        // When the lookup fails, neither output is written, so callers must look at the status
        // before reading them.
        if (st == CNA_STATUS_SUCCESS) *allowGet = *allowSet = CNA_TRUE;
        return st;
    }
    *allowGet = CNA_FALSE;
    *allowSet = CNA_TRUE;
    return CNA_STATUS_SUCCESS;
}
