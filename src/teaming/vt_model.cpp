#include "teaming/vt_model.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

void TEAMS_follow_model(NICADAPTER_MODEL_STEP) {}

int TEAMS_reload_interfaces_when_needed(int) { return 0; }

int TEAMS_is_vt_supported_adapter(int) { return 1; }

const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count) {
    if (count != nullptr) *count = 0;
    return nullptr;
}

int TEAMS_display_vlan_team_report() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No Vlan Information available since the VT driver is not installed\n");
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    const char* stars = "*********************************************\n";
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s%s*** Displaying VLAN & Teaming Information ***\n%s%s\n", stars, stars, stars, stars);
    // The team and VLAN lists have nothing to show until the team and VLAN
    // tables are built.
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of Teams List ***\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of VLANs List ***\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "***  Display Of VLAN Information ***\n");
    return 0;
}

int vt_stand_in_teams_count() { return 0; }
int vt_stand_in_show_teams(FILE*) { return 0; }
TEAM_TABLE* vt_stand_in_team_table() {
    static TEAM_TABLE none{};
    return &none;
}
int vt_stand_in_find_member(const char*) { return -1; }
int vt_stand_in_before_teams_list() { return 0; }
void vt_stand_in_reload_needed(int) {}
