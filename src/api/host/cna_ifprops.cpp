// Interface-property calls, which this platform does not serve, and the MTU
// capabilities of a port.
#include "cna/cna_defaults.h"

#include "cna_portcalls.h"

#include "cna/cna_library.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

// Answers the interface-property calls with fixed "Not Supported" texts or statuses, ignoring
// their arguments, and passes MTU capability requests to the routine for the port's access mode.
const char* cnaGetIfPropertyDescription(CNA_UINT32, CNA_UINT32) { return "Not Supported"; }
const char* cnaGetIfPropertyOptionDescription(CNA_UINT32, CNA_UINT32, CNA_UINT8) { return "Not Supported"; }
CNA_STATUS cnaGetIfPropertyList(char*, CNA_IF_PROPERTY_LIST*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaGetDefaultIfPropertyList(CNA_UINT32, CNA_IF_PROPERTY_LIST*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS cnaSetIfPropertyList(char*, CNA_IF_PROPERTY_LIST*) { return CNA_STATUS_NOT_SUPPORTED; }

// check_port must succeed before `pd` is used, since it supplies the port data that selects the
// branch.
CNA_STATUS cnaGetMTUCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = cna::portcalls::check_port(cna::portcalls::Check::V, "cnaGetMTUCaps", portHandle, &pd))
        return st;
    *caps = CNA_PROPERTY_CAPS{};
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ: return wqGetMTUCaps(portHandle, caps);
    case CNA_ACCESS_MODE_MK: return mkGetMTUCaps(pd, caps);
    // A port with any other access mode gets success with zeroed capabilities, so callers cannot
    // take success alone as a sign that limits were reported.
    default: return CNA_STATUS_SUCCESS;
    }
}
