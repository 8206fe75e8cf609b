// The team list, team information and fail-safe preview switches.
#include "commands/commands.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/portmodel.h"
#include "teaming/teams.h"
#include "teaming/vtdriver.h"

namespace {

int adapters_missing() {
    if (nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No NIC CNAs detected\n");
    return CLI_ERR_CLI_NO_PORT;
}

int gated(int (*operation)()) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return operation();
}

}  // namespace

int cl2_teamlist_params(int count, char** list) {
    const int rc = adapters_missing();
    return rc != 0 ? rc : cl2_validate_port_args_when_no_args_needed(count, list);
}

// No word: every team; one word: the team selection; more: refused.
int cl2_validate_port_args_for_team_INFO_inst(int count, char** list) {
    if (count == 0) return CNA_set_TEAM_INST("ALL") != 0 ? CLI_ERR_CLI_INV : 0;
    if (count != 1 || list == nullptr || list[0] == nullptr) return CLI_ERR_CLI_INV;
    if (CNA_set_TEAM_INST(list[0]) != 0 || CNA_check_TEAM_INST() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

// Exactly one word: the team selection.
int cl2_validate_port_args_for_team_inst(int count, char** list) {
    if (count != 1 || list == nullptr || list[0] == nullptr) return CLI_ERR_CLI_INV;
    if (CNA_set_TEAM_INST(list[0]) != 0 || CNA_check_TEAM_INST() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_vt_c_params(int count, char** list) {
    const int rc = adapters_missing();
    return rc != 0 ? rc : cl2_validate_port_args_for_team_inst(count, list);
}

int cl2_teaminfo_params(int count, char** list) {
    const int rc = adapters_missing();
    return rc != 0 ? rc : cl2_validate_port_args_for_team_INFO_inst(count, list);
}

int cl2_teamprimarypreview_params(int count, char** list) {
    return cl2_validate_port_args_when_no_args_needed(count, list);
}

int cl2_teamlist() { return gated(&TEAMS_DisplayTeamsList); }
int cl2_teaminfo() { return gated(&TEAMS_DisplayTeamInformation); }
int cl2_vt_c() { return TEAMS_DisplayTeamConfiguredParameters(); }
int cl2_teamprimarypreview() {
    const int rc = adapters_missing();
    return rc != 0 ? rc : gated(&TEAMS_DisplayFailSafeTeamsList);
}
