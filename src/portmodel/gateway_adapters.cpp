// Wrappers of the adapter calls that load the API on demand or decide
// something themselves.
#include "gateway_internal.h"

#include "framework/tracen.h"

namespace {
bool loaded() { return pcna_interface->loaded == 1; }
}  // namespace

// The model's adapter loop starts here, so this is where a refresh reloads
// the API (with the masks of the configuration as it is now).
CNA_UINT32 cnainterface_getNumberOfAdapters() {
    GW_ENTER("cnainterface_getNumberOfAdapters");
    if (!loaded() && cnainterface_loadLibrary() != 0) return 0;
    CNA_UINT32 count = 0;
    const CNA_STATUS status = cnainterface_calls().getNumberOfAdapters(&count);
    if (status != 0) {
        GW_FAIL("cnainterface_getNumberOfAdapters", status);
        return 0;
    }
    return count;
}

int cnainterface_getAdapterHandler(CNA_UINT32 adapterIndex, PCNA_HANDLE adapterHandle) {
    GW_ENTER("cnainterface_getAdapterHandler");
    if (!loaded()) {
        const int rc = cnainterface_loadLibrary();
        if (rc != 0) return rc;
    }
    if (adapterHandle == nullptr) return CNA_STATUS_INVALID_PARAM;
    return GW_FINISH("cnainterface_getAdapterHandler", cnainterface_calls().getAdapterHandler(adapterIndex, adapterHandle));
}

int cnainterface_releaseAdapterHandler(CNA_HANDLE adapterHandle) {
    if (!loaded()) return CNA_STATUS_INVALID_PARAM;
    GW_ENTER("cnainterface_releaseAdapterHandler");
    return GW_FINISH("cnainterface_releaseAdapterHandler", cnainterface_calls().releaseAdapterHandler(adapterHandle));
}

// Ports that could not be read are worth a note, not a failure: the others
// are listed.
int cnainterface_getAdapterPorts(CNA_HANDLE adapterHandle, CNA_UINT32* portCount, CNA_PORT_PROPERTIES** ports,
                                 CNA_UINT32 adapterIndex) {
    GW_ENTER("cnainterface_getAdapterPorts");
    const CNA_STATUS status = cnainterface_calls().getAdapterPorts(adapterHandle, portCount, ports);
    if (status == CNA_STATUS_PARTIAL_PORTS) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Not all ports have been detected or enabled for adapter: %lld. CNA.\n",
                   static_cast<long long>(adapterIndex) + 1);
        return 0;
    }
    return GW_FINISH("cnainterface_getAdapterPorts", status);
}
