// Wrappers that decide something themselves: a chip reset the configuration
// suppresses, and traces or console lines around the call.
#include "gateway_internal.h"
#include "portmodel/portmodel.h"

#include "framework/tracen.h"

#include <cstddef>

namespace {
// The record's texts are printed within their fields.
template <size_t N>
int field_width(const char (&)[N]) {
    return static_cast<int>(N);
}
}  // namespace

int cnainterface_chipReset(CNA_HANDLE adapterHandle) {
    GW_ENTER("cnainterface_chipReset");
    if (CNA_is_chip_reset_suppressed()) {
        TRACEN_LOG(gw::kTrace, "%s\n", " *** Chip reset suppressed via lanvora.cfg file.");
        return 0;
    }
    return GW_FINISH("cnainterface_chipReset", cnainterface_calls().chipReset(adapterHandle));
}

int cnainterface_isChipResetSupported(CNA_HANDLE adapterHandle, CNA_BOOLEAN* isSupported) {
    GW_ENTER("cnainterface_isChipResetSupported");
    if (isSupported == nullptr) return 100;
    *isSupported = CNA_FALSE;
    if (CNA_is_chip_reset_suppressed()) {
        TRACEN_LOG(gw::kTrace, "%s\n", "Chip reset Suppressed via lanvora.cfg file.");
        return 0;
    }
    TRACEN_LOG(gw::kTrace, "%s\n", "Chip reset Not-Suppressed via lanvora.cfg file.");
    return GW_FINISH("cnainterface_isChipResetSupported",
                     cnainterface_calls().isChipResetSupported(adapterHandle, isSupported));
}

int cnainterface_getInterfaces(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount,
                               CNA_BOOLEAN forceNonCache) {
    GW_ENTER("cnainterface_getInterfaces");
    if (forceNonCache) TRACEN_LOG(gw::kUser, "Refreshing interfaces ... Please wait ...\n");
    return GW_FINISH("cnainterface_getInterfaces",
                     cnainterface_calls().getInterfaces(interfaces, interfaceCount, forceNonCache));
}

int cnainterface_getIfDriver(const char* ifName, CNA_IF_DRIVER* driver) {
    GW_ENTER("cnainterface_getIfDriver");
    if (ifName) TRACEN_LOG(gw::kTrace, "ifName=\"%s\"\n", ifName);
    const CNA_STATUS status = cnainterface_calls().getIfDriver(ifName, driver);
    if (driver) {
        TRACEN_LOG(gw::kTrace, "Got Date=\"%.*s\"\n", field_width(driver->Date), driver->Date);
        TRACEN_LOG(gw::kTrace, "Got Version=\"%.*s\"\n", field_width(driver->Version), driver->Version);
        TRACEN_LOG(gw::kTrace, "Got FileName=\"%.*s\"\n", field_width(driver->FileName), driver->FileName);
        TRACEN_LOG(gw::kTrace, "Got Name=\"%.*s\"\n", field_width(driver->Name), driver->Name);
        TRACEN_LOG(gw::kTrace, "Got Provider=\"%.*s\"\n", field_width(driver->Provider), driver->Provider);
    }
    return GW_FINISH("cnainterface_getIfDriver", status);
}
