// Team and VLAN state as start-up sees it. The adapter-management API gives
// no teaming settings and no VLAN/teaming driver information on this
// platform, so 802.3ad teams over the adapters stay disallowed.
#include "teaming/teaming.h"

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

// No VLAN/teaming driver package exists on this platform, so no package
// file has a version to give.
int vtdriver_get_driver_version_from_inf_file(const char* package, VT_VERSION* version) {
    (void)package;
    (void)version;
    return 1;
}
