// The team list, team information, new team and fail-safe preview switches,
// and the permission for 802.3ad teams over converged ports.
#include "commands/commands.h"
#include "commands/cl2_pattern.h"
#include "commands/cl2_team_changes.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/portmodel.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"
#include "teaming/vtdriver.h"

namespace {

// Shows teams and port previews, creates teams and sets whether CNAs may join 802.3ad teams.
// Argument functions store the words through setters, and the actions then start operations that
// take no arguments, so parsing has to come first. Where adapters are needed, the test is made in
// the argument step by with_adapters, except for cl2_teamprimarypreview, which makes it in the
// action. Most operations run through gated, which refuses them when the driver gate returns 0;
// cl2_vt_c and the 802.3ad permission go without it.
int adapters_missing() {
    if (nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No NIC CNAs detected\n");
    return CLI_ERR_CLI_NO_PORT;
}

// The word checks of a switch that needs the adapters' ports.
int with_adapters(int (*validate)(int, char**), int count, char** list) {
    // Missing adapters are reported before any word is checked or stored.
    const int rc = adapters_missing();
    return rc != 0 ? rc : validate(count, list);
}

int gated(int (*operation)()) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return operation();
}

}  // namespace

int cl2_teamlist_params(int count, char** list) {
    return with_adapters(&cl2_validate_port_args_when_no_args_needed, count, list);
}

// No word: every team; one word: the team selection; more: refused.
int cl2_validate_port_args_for_team_INFO_inst(int count, char** list) {
    // With no words the list is not touched, so it may be null here. The fixed word "ALL" is
    // stored without the check that a typed word gets below.
    if (count == 0) return CNA_set_TEAM_INST("ALL") != 0 ? CLI_ERR_CLI_INV : 0;
    if (count != 1 || list == nullptr || list[0] == nullptr) return CLI_ERR_CLI_INV;
    if (CNA_set_TEAM_INST(list[0]) != 0 || CNA_check_TEAM_INST() != 0) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_vt_c_params(int count, char** list) {
    return with_adapters(&cl2_validate_port_args_for_team_inst, count, list);
}

int cl2_teaminfo_params(int count, char** list) {
    return with_adapters(&cl2_validate_port_args_for_team_INFO_inst, count, list);
}

int cl2_teamprimarypreview_params(int count, char** list) {
    return cl2_validate_port_args_when_no_args_needed(count, list);
}

int cl2_teamlist() { return gated(&TEAMS_DisplayTeamsList); }
int cl2_teaminfo() { return gated(&TEAMS_DisplayTeamInformation); }
int cl2_vt_c() { return TEAMS_DisplayTeamConfiguredParameters(); }
int cl2_teamprimarypreview() {
    // The argument function of this switch only checks that no words were given, so the adapter
    // test is made here, ahead of the driver gate.
    const int rc = adapters_missing();
    return rc != 0 ? rc : gated(&TEAMS_DisplayFailSafeTeamsList);
}

// Team type, port list and, with three words, the team name.
int cl2_validate_port_args_for_new_team(int count, char** list) {
    if ((count != 2 && count != 3) || list == nullptr) return CLI_ERR_CLI_INV;
    // Every word is tested before the first setter runs, so a null word leaves no part of the new
    // team stored.
    for (int i = 0; i < count; ++i)
        if (list[i] == nullptr) return CLI_ERR_CLI_INV;
    if (CNA_set_TEAM_TYPE(list[0]) != 0) return CLI_ERR_CLI_INV;
    // The check reads the type just stored, hence the order. Only a type that was stored but fails
    // the check gets the range message; a failed setter is refused without one.
    if (CNA_check_TEAM_TYPE() != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Selected Team Type: %s is out of range.\n", list[0]);
        return CLI_ERR_CLI_INV;
    }
    if (CNA_set_TEAMVLAN_PORTS(list[1]) != 0 || CNA_check_TEAMVLAN_PORTS() != 0) return CLI_ERR_CLI_INV;
    // With two words the name setter is not called at all.
    if (count == 3 && (set_VT_NAME(list[2]) != 0 || check_VT_NAME() != 0)) return CLI_ERR_CLI_INV;
    return 0;
}

int cl2_teamnew_params(int count, char** list) {
    return with_adapters(&cl2_validate_port_args_for_new_team, count, list);
}

int cl2_teamnew_portspreview_params(int count, char** list) {
    return with_adapters(&cl2_validate_port_args_when_no_args_needed, count, list);
}

int cl2_validate_port_args_for_allowCNAsIn802_3Teams(int count, char** list) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_allowCNAsIn802_3Teams: receives argc=%d\n", count);
    if (count != 1 || list == nullptr || list[0] == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Missing parameter.\n");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_allowCNAsIn802_3Teams: argv[0] = %s\n", list[0]);
    // This comparison returns 1 for equal words, unlike strcmp with its 0, so "ON" and "On" count
    // as "on".
    if (nutils_cmp_ignore_case(list[0], "on") == 1) {
        cl2_setAllowCNAsIn802_3Teams(1);
    } else if (nutils_cmp_ignore_case(list[0], "off") == 1) {
        cl2_setAllowCNAsIn802_3Teams(0);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Parameter %s is invalid.\n", list[0]);
        return CLI_ERR_CLI_INV;
    }
    return 0;
}

int cl2_allowCNAsIn802_3Teams_params(int count, char** list) {
    return cl2_validate_port_args_for_allowCNAsIn802_3Teams(count, list);
}

int cl2_teamnew() { return gated(&TEAMS_ConfigureNewTeam); }
int cl2_teamnew_portspreview() { return gated(&TEAMS_new_team_ports_preview); }
// The argument function has already set the flag; this step only starts the write.
int cl2_allowCNAsIn802_3Teams() { return TEAMS_write_allow_flag_to_settings(); }
