// Team and VLAN state as start-up sees it. The adapter-management API gives
// no teaming settings and no VLAN/teaming driver information on this
// platform, so 802.3ad teams over the adapters stay disallowed.
#include "teaming/teaming.h"

#include "framework/cfi_bind.h"
#include "framework/tracen.h"


namespace {
bool g_8023adChecked = false;
int g_8023adAnswer = 0;
}  // namespace

int TEAMS_isSupported_b8023adOverCNA(int force) {
    if (g_8023adChecked && force == 0) return g_8023adAnswer;
    // The teaming settings cannot be read: the answer keeps its value.
    g_8023adChecked = true;
    return g_8023adAnswer;
}

int vtcfg_free_vtinfo_storage() { return 0; }

int vtdriver_testGetVTDriverInfo(int verbose) {
    TRACEN_ENTER();
    // The API gives no VLAN/teaming driver information on this platform.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "vtdriver_testGetVTDriverInfo(%d): no VLAN/Teaming driver information\n",
               verbose);
    return 0;
}

void teaming_register() {
    CFI_UPPER_SERVICES s;
    s.nicsriov_display_help = nicsriov_display_help;
    s.TEAMS_isSupported_b8023adOverCNA = TEAMS_isSupported_b8023adOverCNA;
    s.vtcfg_free_vtinfo_storage = vtcfg_free_vtinfo_storage;
    s.vtdriver_testGetVTDriverInfo = vtdriver_testGetVTDriverInfo;
    cfi_bind_services(s);
}
