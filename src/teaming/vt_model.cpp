#include "teaming/vt_model.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "teaming/menu_items.h"
#include "teaming/vlans.h"
#include "vlan_internal.h"

#include <cstring>

namespace {

// The load's own lines are its progress: the interface refresh and the table
// builds of its closing steps announce themselves in the trace only, as they
// do before a port list. Errors still show. Their results are not the
// load's: a failure shows its own message and the model stays usable.
void ports_loaded() {
    const vlan::InfoToTrace quiet;
    TEAM_init_teams(TEAM_TABLE_CAPACITY);
    TEAMS_set_interface_reload_needed(0);
    VLANS_init_vlans();
}

void loaded() {
    const vlan::InfoToTrace quiet;
    // The first question after a load asks the API afresh; the team table
    // is built again over the interface list the VLAN step read.
    vtdriver_check_vtdriver_installation_set_active(1);
    TEAMS_set_interface_reload_needed(1);
    TEAMS_reload_interfaces_when_needed(0);
    vtdriver_isInstalled(1);
}

}  // namespace

void TEAMS_follow_model(NICADAPTER_MODEL_STEP step) {
    switch (step) {
    case NICADAPTER_STEP_LOAD_STARTING:
        VLANS_init_interfaces();
        break;
    case NICADAPTER_STEP_PORTS_LOADED:
        ports_loaded();
        break;
    case NICADAPTER_STEP_LOADED:
        loaded();
        break;
    case NICADAPTER_STEP_REFRESHING:
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        TEAMS_set_interface_reload_needed(1);
        break;
    case NICADAPTER_STEP_UNLOADING:
        TEAM_free_teams();
        VLANS_free_interfaces();
        break;
    default:
        break;
    }
}


int TEAMS_reload_interfaces_for_listing(int verbose) {
    // The rebuild refreshes the host interfaces, whose progress lines the
    // port list does not show: they go to the trace.
    const vlan::InfoToTrace quiet;
    return TEAMS_reload_interfaces_when_needed(verbose);
}

int TEAMS_display_vlan_team_report() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No Vlan Information available since the VT driver is not installed\n");
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    const char* stars = "*********************************************\n";
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s%s*** Displaying VLAN & Teaming Information ***\n%s%s\n", stars, stars, stars, stars);
    // Each display answers for itself; only the last one's code is the
    // report's.
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of Teams List ***\n");
    TEAMS_DisplayTeamsList();
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of VLANs List ***\n");
    VLANS_DisplayVLANsList();
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of VLAN Information ***\n");
    // Every team and port, as the command line's "ALL" selects them.
    CNA_set_TEAM_INST("ALL");
    return VLANS_DisplayVLANsInformation();
}
