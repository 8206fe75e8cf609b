#include "teaming/vt_model.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"

void TEAMS_follow_model(NICADAPTER_MODEL_STEP) {}

int TEAMS_reload_interfaces_when_needed(int) { return 0; }

int vtdriver_CAN_vt_actions_be_performed(int) {
    if (CNA_disabled_vlans()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Functionality related to Vlan/Teaming is not available.\n");
        nicadapter_pause();
        return 0;
    }
    return 1;
}

int TEAMS_is_vt_supported_adapter(int) { return 1; }

const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count) {
    if (count != nullptr) *count = 0;
    return nullptr;
}

int vtcfg_tester1() { return CLI_ERR_CLI_NOT_SUPPORTED; }

int TEAMS_display_vlan_team_report() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "No Vlan Information available since the VT driver is not installed\n");
    return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
}
