// Wrappers that decide something themselves: a chip reset the configuration
// suppresses, and traces or console lines around the call.
#include "gateway_internal.h"
#include "portmodel/portmodel.h"

#include "framework/tracen.h"

#include <cna/cna_pref.h>
#include <platform/platform.h>

#include <cstddef>

namespace {
// The record's texts are printed within their fields.
template <size_t N>
int field_width(const char (&)[N]) {
    // N is the whole length of the array, so a char[32] field gives 32. Used as the precision of
    // "%.*s", which takes an int, it stops the print at the first NUL or after N characters,
    // whichever comes first, and a text that fills its field needs no terminator. The
    // reference-to-array parameter accepts real arrays only; a plain char* would not compile.
    return static_cast<int>(N);
}
}  // namespace

// Finds out by trying: the store is opened through cnaDemoOpen and closed again at once. The
// result is the path to name in a message, so null is the good case here.
const char* cnainterface_unusablePropertiesStore() {
    if (CNA_PROP_FILE* fp = cnaDemoOpen()) {
        cnaDemoClose(fp);
        return nullptr;
    }
    // Reached only when the open gave null. The choice follows gDemoEnabled, so the name returned
    // belongs to the mode the program runs in.
    return gDemoEnabled ? kAgentPropertiesName : kSharedPropertiesPath;
}

int cnainterface_chipReset(CNA_HANDLE adapterHandle) {
    GW_ENTER("cnainterface_chipReset");
    // Asked before the API is touched. A suppressed reset returns 0, the same code as a reset that
    // was done, so a caller can't tell the two apart by the result; only the trace shows it.
    if (CNA_is_chip_reset_suppressed()) {
        TRACEN_LOG(gw::kTrace, "%s\n", " *** Chip reset suppressed via lanvora.cfg file.");
        return 0;
    }
    // The API call stands as the argument and GW_FINISH hands it to a function, so it runs exactly
    // once.
    return GW_FINISH("cnainterface_chipReset", cnainterface_calls().chipReset(adapterHandle));
}

int cnainterface_isChipResetSupported(CNA_HANDLE adapterHandle, CNA_BOOLEAN* isSupported) {
    GW_ENTER("cnainterface_isChipResetSupported");
    // A null pointer is answered with 100 before the first write through it. After this check the
    // output is set to CNA_FALSE, so the caller has a defined value on each later path, also when
    // the API fails without writing one.
    if (isSupported == nullptr) return 100;
    *isSupported = CNA_FALSE;
    // Suppression counts as a successful answer: the result is 0 and *isSupported stays CNA_FALSE.
    // Callers must read the flag, not just the return code.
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
    // Printed ahead of the call, so the user sees the note while the API is still reading the
    // interfaces.
    if (forceNonCache) TRACEN_LOG(gw::kUser, "Refreshing interfaces ... Please wait ...\n");
    return GW_FINISH("cnainterface_getInterfaces",
                     cnainterface_calls().getInterfaces(interfaces, interfaceCount, forceNonCache));
}

int cnainterface_getIfDriver(const char* ifName, CNA_IF_DRIVER* driver) {
    GW_ENTER("cnainterface_getIfDriver");
    // The check guards only the trace, since "%s" must not get a null pointer. The API still
    // receives ifName as it came.
    if (ifName) TRACEN_LOG(gw::kTrace, "ifName=\"%s\"\n", ifName);
    // The status is kept aside so that the record can be traced first; GW_FINISH then maps it as
    // the last step.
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

int cnainterface_getNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats) {
    GW_ENTER("cnainterface_getNICStatistics");
    const CNA_STATUS status = cnainterface_calls().getNICStatistics(portHandle, stats);
    // The trace marks a successful read only. Status 29 goes to the user as a note in the line
    // below and is still returned.
    if (status == 0) TRACEN_LOG(gw::kTrace, "STATS: cnainterface_getNICStatistics != NULL\n");
    return GW_FINISH_NOTE29("cnainterface_getNICStatistics", status);
}

int cnainterface_getXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats) {
    GW_ENTER("cnainterface_getXGMACStatistics");
    const CNA_STATUS status = cnainterface_calls().getXGMACStatistics(portHandle, stats);
    // Both conditions are needed: the counters count as filled in only after status 0, and stats
    // is dereferenced below.
    if (status == 0 && stats) {
        // The casts give "%lld" the argument type it requires, whatever integer type the counters
        // have.
        TRACEN_LOG(gw::kTrace, "STATS: cnainterface_getXGMACStatistics got: txPkts=%lld \n",
                   static_cast<long long>(stats->txPkts));
        TRACEN_LOG(gw::kTrace, "STATS: cnainterface_getXGMACStatistics got: txOctets=%lld \n",
                   static_cast<long long>(stats->txOctets));
    }
    return GW_FINISH_NOTE29("cnainterface_getXGMACStatistics", status);
}

// A port without header-data split simply has it off.
int cnainterface_getHeaderDataSplitEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled) {
    GW_ENTER("cnainterface_getHeaderDataSplitEnabled");
    const CNA_STATUS status = cnainterface_calls().getHeaderDataSplitEnabled(portHandle, enabled);
    // Handled before GW_FINISH, so this case leaves no failure trace and the caller gets 0 with
    // the flag off. Other failures don't touch the flag here and are mapped as usual.
    if (status == CNA_STATUS_NOT_SUPPORTED) {
        if (enabled) *enabled = CNA_FALSE;
        return 0;
    }
    return GW_FINISH("cnainterface_getHeaderDataSplitEnabled", status);
}

int cnainterface_setFlowControl_V2(CNA_HANDLE portHandle, CNA_UINT32 setting, CNA_BOOLEAN needReset) {
    GW_ENTER("cnainterface_setFlowControl_V2");
    // Traced before the call, so the arguments are on record even if the API fails. Each one is
    // widened to long long to match "%lld".
    TRACEN_LOG(gw::kTrace, "User passed portHandle=%lld setting=%lld needReset=%lld\n",
               static_cast<long long>(portHandle), static_cast<long long>(setting), static_cast<long long>(needReset));
    return GW_FINISH("cnainterface_setFlowControl_V2", cnainterface_calls().setFlowControl_V2(portHandle, setting, needReset));
}

// Without a current DCBX configuration there is no operational bandwidth:
// the user is told so, and that is the answer.
int cnainterface_getOperBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig) {
    static constexpr CNA_STATUS kNoDcbxConfiguration = 34;
    GW_ENTER("cnainterface_getOperBandwidthConfig");
    const CNA_STATUS status = cnainterface_calls().getOperBandwidthConfig(portHandle, bandwidthConfig);
    // Returning here skips the failure trace and turns 34 into 0. The wrapper writes nothing into
    // bandwidthConfig in this case, so 0 alone does not prove that the record holds bandwidth
    // figures.
    if (status == kNoDcbxConfiguration) {
        TRACEN_LOG(gw::kUser, "%s\n", gw::status_text(status));
        return 0;
    }
    return GW_FINISH("cnainterface_getOperBandwidthConfig", status);
}

// After the defaults are back the model is read again, so the displays show
// them; a failure, also one that asks for a reboot, leaves the model as is.
// The reading back belongs to the change: its result depends on it.
int cnainterface_RestoreDefaultsForPort(CNA_HANDLE portHandle) {
    static constexpr const char* kName = "cnainterface_RestoreDefaultsForPort";
    static constexpr int kRebootRequired = 50;  // done, a reboot completes it
    // A named local, so it lives until the function returns and its scope covers both the API call
    // and the refresh of the model. As an unnamed temporary it would end with this statement.
    const plat::WriteSequence change;
    GW_ENTER(kName);
    const CNA_STATUS status = cnainterface_calls().RestoreDefaultsForPort(portHandle);
    int rc = 0;
    if (status != 0) {
        rc = GW_FAIL(kName, status);
        // The comparison is with the mapped code, not with status, so the note depends on GW_FAIL
        // passing 50 through unchanged. The function still returns 50 and the refresh is skipped.
        if (rc == kRebootRequired)
            TRACEN_LOG(gw::kUser, "\nReboot required to complete restore defaults operation.\n\n");
    } else {
        TRACEN_LOG(gw::kUser, "Restoring port default values...\n");
        // By now the API has accepted the defaults. A nonzero rc from here on means that reading
        // the model back failed, not that the restore was refused.
        rc = nicadapter_refreshAdapters();
        if (rc != 0)
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Unable to restore port default values.\n");
        else
            TRACEN_LOG(gw::kUser, "Successfully restored port default values.\n");
    }
    // Both branches meet here, so this trace shows the code the caller gets: 0, the mapped API
    // failure or the result of the refresh.
    TRACEN_LOG(gw::kTrace, "%s: rc=%d\n", kName, rc);
    return rc;
}
