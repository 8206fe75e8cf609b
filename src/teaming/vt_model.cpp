#include "teaming/vt_model.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "teaming/vlans.h"

#include <cstring>

void TEAMS_follow_model(NICADAPTER_MODEL_STEP step) {
    switch (step) {
    case NICADAPTER_STEP_LOAD_STARTING:
        VLANS_init_interfaces();
        break;
    case NICADAPTER_STEP_REFRESHING:
        set_refresh_needed_for_VLANS_Global_interfaces(1);
        break;
    case NICADAPTER_STEP_UNLOADING:
        VLANS_free_interfaces();
        break;
    default:
        break;
    }
}

int TEAMS_reload_interfaces_when_needed(int) { return 0; }

int TEAMS_is_vt_supported_adapter(int) { return 1; }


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

TEAM_RECORD* TEAMS_get_teams() { return vt_stand_in_team_table()->items; }
int TEAMS_get_teams_count() { return vt_stand_in_teams_count(); }
const char* TEAMS_Find_ifNmae_for_portIdx(int instance) {
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (port == nullptr || port->port.IfName[0] == '\0') return nullptr;
    return port->port.IfName;
}
const char* TEAMS_get_Interface_Description(const char* name) { return VLANS_get_Interface_Description(name); }
void TEAMS_set_interface_reload_needed(int flag) { vt_stand_in_reload_needed(flag); }
int TEAMS_re_init_adapters() { return 0; }
int TEAM_re_init_teams(int) { return 0; }
