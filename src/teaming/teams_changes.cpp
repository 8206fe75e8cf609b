// Team deletion, the team name change, the team parameter dialogue and the
// two general test items of the team and VLAN menus.
#include "teaming/team_members.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"
#include "teaming/menu_items.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "teaming/conf_vt.h"
#include "teaming/team_rules.h"
#include "teaming/vtdriver.h"
#include "teams_dialogue.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Deletes teams, renames a team and applies parameters to one team, each as a menu or command
// action. Each of these refreshes the interfaces first, takes the team table from get_pmglob and
// turns the user's 1-based choice into a table index. Team names are copied out of the table
// before work that may change it. Where several steps or teams are handled, the first nonzero
// result is kept and returned.
constexpr const char* kNoTeams = "*** No Teams available ***";
// This wait follows each attempted deletion, while the shorter one below is added only after a
// success. Deleting three teams successfully therefore waits 3 * (2 + 30) = 96 seconds.
constexpr unsigned kAfterDeletionSeconds = 30;
constexpr unsigned kAfterDeletionSettleSeconds = 2;
constexpr uint64_t kInterfaceRows = 0x80;
constexpr uint64_t kTeamRows = 0x100;

// The 1-based team number of a text within 1..count, else 0.
int team_number(const std::string& text, int count) {
    int n = 0;
    if (!TEAMS_parse_number(text.c_str(), &n) || n < 1 || n > count) return 0;
    return n;
}

// The step passed as rc has already run when this is called, so an earlier failure does not skip
// it. For example (0, 5) gives 5, and (5, 7) and (5, 0) both give 5.
int first_failure(int kept, int rc) { return kept != 0 ? kept : rc; }

}  // namespace

// ---- deletion --------------------------------------------------------------------------------

int do_delete_team(const char* name, int index) {
    if (name == nullptr) return CLI_ERR_CLI_INV;
    char team[256] = {};
    // At most 255 characters are copied into a zeroed buffer, which keeps the name terminated.
    std::memcpy(team, name, strnlen(name, sizeof team - 1));
    // Read before the deletion because the messages after it still need the text.
    const std::string description = TEAMS_get_Interface_Description(team);
    const long long number = static_cast<long long>(index) + 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to delete Team %lld Team Description: %s. Please wait ...\n", number,
               description.c_str());
    const int rc = cnainterface_deleteTeam(team);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to delete Team %lld Team Description: %s. (%s)\n", number,
                   description.c_str(), cnainterface_getNETWQMAPIErrorDescription(rc));
    } else {
        OSS_Sleep(kAfterDeletionSettleSeconds);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully deleted Team: %lld, Team Description: %s.\n", number,
                   description.c_str());
    }
    // Both marks are set after a failure as well, so the next use does not rely on the state from
    // before the attempt.
    TEAMS_set_interface_reload_needed(1);
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    return rc;
}

// Refreshes, asks for a team number or ALL, deletes, and rebuilds the adapter and team state in
// interactive mode. An empty table is no error: rc stays 0 and the team state is still rebuilt.
int TEAMS_DeleteTeam_implementation() {
    int rc = TEAMS_reload_interfaces_when_needed(1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
        nicadapter_pause();
        return rc;
    }
    const bool interactive = cfi_in_interactive_mode() != 0;
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
    } else {
        std::string answer;
        // Any nonzero result from the question ends the action with 1, before anything is deleted.
        if (TEAMS_team_answer("Select Team Index (or ALL) : ", answer) != 0) return 1;
        if (answer.empty()) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
            nicadapter_pause();
            return CLI_ERR_CLI_INV;
        }
        // Names first: a deletion marks the table for a rebuild.
        std::vector<std::pair<std::string, int>> chosen;
        // The comparison is exact, so "all" in lower case is treated as a team number and
        // rejected.
        if (answer == "ALL") {
            for (int i = 0; i < t->count; ++i)
                if (t->items[i].InUse) chosen.emplace_back(t->items[i].Name, i);
        } else {
            const int n = team_number(answer, t->count);
            if (n == 0) {
                TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild Team Name/Index selection.\n");
                return CLI_ERR_CLI_INV;
            }
            // The entry "3" takes items[2] and stores index 2, which do_delete_team prints as 3
            // again.
            chosen.emplace_back(t->items[n - 1].Name, n - 1);
        }
        // Every chosen team is tried; the first failure is the answer. None
        // starts once the run is told to end. The pause after a deletion is
        // no part of it: it ends then too.
        for (const auto& [name, index] : chosen) {
            cfi_signalNext();
            rc = first_failure(rc, do_delete_team(name.c_str(), index));
            cfi_signalNext();
            OSS_Sleep(kAfterDeletionSeconds);
        }
        // Runs only if every deletion succeeded; its own failure then also prevents the team
        // rebuild below.
        if (rc == 0 && interactive) rc = TEAMS_re_init_adapters();
    }
    if (rc == 0 && interactive) rc = TEAM_re_init_teams(1);
    nicadapter_pause();
    return rc;
}

// Tests for the driver before anything is loaded or asked.
int TEAMS_DeleteTeam() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return TEAMS_DeleteTeam_implementation();
}

// ---- team name -------------------------------------------------------------------------------

int TEAMS_ConfigureTeamName() {
    const char* name = params_cell(PortParam, PORTPARAM_VT_NAME);
    std::string text;
    if (name == nullptr || !TEAMS_team_row_text(text)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "UserDefinedName=NULL or buffer=NULL\n");
        return CLI_ERR_CLI_INV;
    }
    // The switch runs on a fresh table: nothing built it before.
    if (TEAMS_reload_interfaces_when_needed(1) != 0) return 1;
    const TEAM_TABLE* t = get_pmglob();
    const int n = team_number(text, t->count);
    if (n == 0 || t->items == nullptr) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "TeamInstance = %d\n", n - 1);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "value in PortParam[PORTPARAM_VT_NAME].value = %s\n", name);
    char team[256] = {};
    // The current name is kept as the key: it selects the configuration to read and is passed
    // again to the save, while the new name goes through cfg.
    std::memcpy(team, t->items[n - 1].Name, strnlen(t->items[n - 1].Name, sizeof team - 1));
    CNA_TEAM_CFG cfg{};
    // The whole configuration is read first, and the same record then goes to the name change and
    // the save. Each step runs only if the one before it returned 0, so a rejected name is never
    // saved.
    int rc = cnainterface_getTeamConfig(team, &cfg);
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Trying to change the Team Name\n");
        rc = conf_vt_SetTeamName(name, &cfg);
    }
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Trying to save Team Name\n");
        rc = conf_vt_teams_SAVE(team, &cfg);
    }
    return rc;
}

// ---- team parameters -------------------------------------------------------------------------

int TEAMS_configure_team_params() {
    auto* record = conf_get_configurable_params();
    if (record == nullptr) return CLI_ERR_CLI_INV;
    if (TEAMS_reload_interfaces_when_needed(1) != 0) return 1;
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
        return 0;
    }
    const bool interactive = cfi_in_interactive_mode() != 0;
    std::string answer;
    const int asked = TEAMS_team_answer("Select Team Index : ", answer);
    if (asked == 1) return 1;
    // Result 2 is treated as a choice of ALL, which returns 0 below without changing a team. Only
    // result 1 ends the action here as a failure.
    if (asked == 2) answer = "ALL";
    if (answer.empty()) return CLI_ERR_CLI_INV;
    // "ALL" walks no team: which rows every team should get is not settled.
    if (answer == "ALL") return 0;
    const int n = team_number(answer, t->count);
    if (n == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild Team Index selection.\n");
        return CLI_ERR_CLI_INV;
    }
    const TEAM_RECORD& team = t->items[n - 1];
    char name[256] = {};
    // The later steps use this copy of the name and not the table entry.
    std::memcpy(name, team.Name, strnlen(team.Name, sizeof name - 1));
    // The dialogue takes over completely, and its result is returned as it is. The index it
    // receives counts from 0.
    if (interactive) return conf_vt_configure_team_implementation_CONFIGURE(name, 2, 1, nullptr, 0, n - 1);
    // Show the team, load its properties, apply the interface and team rows,
    // save; every step runs, and the first failure is the answer.
    int rc = TEAM_disp_props(&team);
    // With a name given, this step answers CLI_ERR_WQM_NOT_SUPPORTED on this platform. The result
    // is therefore nonzero even when the steps after it succeed.
    rc = first_failure(rc, conf_vt_update_struct_implementation(name, 2, nullptr, 0));
    rc = first_failure(rc, conf_vt_configure_vt_params(record, PortParam, kInterfaceRows));
    rc = first_failure(rc, conf_vt_configure_vt_params(record, PortParam, kTeamRows));
    rc = first_failure(rc, conf_vt_temp_SAVE(2, 0));
    return rc;
}

// The work is passed as a function and not called here, so TEAMS_gated_dialogue gets control
// before it starts. TEAMS_DeleteTeam makes its driver check itself instead.
int TEAMS_ConfigureTeamParameters() { return TEAMS_gated_dialogue(&TEAMS_configure_team_params); }
int TEAMS_ParametersDisplayGeneralTest() { return TEAMS_gated_dialogue(&conf_vt_testIfPropertyList); }
int TEAMS_DisplayAllInterfacesGeneralTest() { return TEAMS_gated_dialogue(&nicadapter_temp_test); }
