// The team change switches: deletion, name, primary member and team
// parameters, and the interface parameter switches that only check words.
#include "commands/cl2_team_changes.h"

#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/portmodel.h"
#include "teaming/menu_items.h"
#include "teaming/team_members.h"
#include "teaming/teams.h"
#include "teaming/vtdriver.h"

#include <string>

namespace {

// Turns the words of the team change switches into stored settings, then runs the matching team
// operation. The argument functions check the words, store them through setters such as
// CNA_set_TEAM_INST or as parameter pairs, and return 0 or an error code. The actions take no
// words, so the argument step has to come first. Some switches test for adapters while reading
// their words, others in the action through adapters_and_gate, which also asks the VT driver gate.
// The last four actions answer "not implemented" even when their words were accepted.
int adapters_missing() {
    if (nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No NIC CNAs detected\n");
    return CLI_ERR_CLI_NO_PORT;
}

// The action's own adapter test, then the gate: 0 to go on, else the code.
int adapters_and_gate() {
    // Unlike adapters_missing, this leaves the refusal code to nicadapter_noCNAs.
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return 0;
}

// The adapter test, then the word check.
int with_adapters(int (*check)(int, char**), int count, char** list) {
    // Adapters are tested first, so without them the answer is CLI_ERR_CLI_NO_PORT even for wrong
    // words.
    const int rc = adapters_missing();
    return rc != 0 ? rc : check(count, list);
}

// The check takes no argument and looks at what was stored, so it has to follow the setter; it is
// skipped when the setter fails. Either failure becomes CLI_ERR_CLI_INV, and a word that fails
// only the check has already been handed to the setter.
int stored(int (*set)(const char*), int (*check)(), const char* word) {
    return set(word) != 0 || check() != 0 ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
}

// The traced flag changes only the trace lines, not the result. The team is stored before the
// description, so a refused description does not take the team back.
int team_and_description(int argc, char** argv, bool traced) {
    if (traced) TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_team_prim_set: argc=%d\n", argc);
    if (argc != 2 || argv == nullptr) return CLI_ERR_CLI_INV;
    if (stored(&CNA_set_TEAM_INST, &CNA_check_TEAM_INST, argv[0]) != 0) return CLI_ERR_CLI_INV;
    if (traced) TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_team_prim_set: team=%s\n", argv[0]);
    if (stored(&CNA_set_TEAM_MEMBER_DESC, &CNA_check_TEAM_MEMBER_DESC, argv[1]) != 0) return CLI_ERR_CLI_INV;
    if (traced) TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_validate_port_args_for_team_prim_set: description=%s\n", argv[1]);
    return 0;
}

// Name and value pairs from `first` on, each stored into its port parameter
// row; every pair is tried. 0, or 100 when any failed.
int store_pairs(int argc, char** argv, int first, int check) {
    // A failed pair neither stops the loop nor undoes the pairs stored before it. With argc 5 and
    // first 1 the pairs are words 1 and 2, then 3 and 4. A last word without a partner would be
    // skipped, so callers choose first to leave an even number of words.
    bool failed = false;
    for (int i = first; i + 1 < argc; i += 2) {
        if (cl2_setSPortParam(argv[i], argv[i + 1], check) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Parameter %s is invalid.\n", argv[i]);
            failed = true;
        }
    }
    return failed ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
}

// With an even count the pairs begin at the first word, which is taken as a
// name even when it looks like a number.
void warn_even_number(int argc, char** argv) {
    // Reads argv[0] without a test, so callers must have made sure of at least two words. It only
    // warns; parsing goes on.
    if (argc % 2 == 0 && nutils_only_digits(argv[0]))
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected %s parameter when even number of parameters.\n", argv[0]);
}

}  // namespace

int cl2_validate_port_args_for_team_inst(int argc, char** argv) {
    if (argc != 1 || argv == nullptr) return CLI_ERR_CLI_INV;
    return stored(&CNA_set_TEAM_INST, &CNA_check_TEAM_INST, argv[0]);
}

int cl2_validate_port_args_for_set_team_name(int argc, char** argv) {
    if (argc != 2 || argv == nullptr) return CLI_ERR_CLI_INV;
    if (stored(&CNA_set_TEAM_INST, &CNA_check_TEAM_INST, argv[0]) != 0) return CLI_ERR_CLI_INV;
    return stored(&set_VT_NAME, &check_VT_NAME, argv[1]);
}

int cl2_validate_port_args_for_team_prim_set(int argc, char** argv) { return team_and_description(argc, argv, true); }
int cl2_validate_port_args_for_vt_prim_set(int argc, char** argv) { return team_and_description(argc, argv, false); }

// The parity of the count tells whether a team number leads. Three words are a team number and one
// pair, so first becomes 1; four words are two pairs from index 0, and no team is stored here.
int cl2_validate_port_args_for_non_int_configure_vt_switch(int argc, char** argv) {
    if (get_pmglob() == nullptr) return CLI_ERR_CLI_INV;
    if (argc < 2 || argv == nullptr) return CLI_ERR_CLI_INV;
    int first = 0;
    if (argc % 2 == 1) {
        if (!nutils_only_digits(argv[0])) return CLI_ERR_CLI_PORTINV;
        // The team numbers are those of the team list: the table as the
        // host holds it now.
        TEAM_re_init_teams(0);
        // Valid numbers run from 1 to the refreshed team count: with 3 teams, 3 passes and 4 gives
        // CLI_ERR_CLI_NO_PORT.
        int n = 0;
        if (!TEAMS_parse_number(argv[0], &n) || n < 1 || n > TEAMS_get_teams_count()) return CLI_ERR_CLI_NO_PORT;
        if (CNA_set_TEAM_INST(argv[0]) != 0) return CLI_ERR_CLI_INV;
        first = 1;
    }
    warn_even_number(argc, argv);
    return store_pairs(argc, argv, first, 0);
}

int cl2_validate_port_args_for_vtparconfig_switch(int argc, char** argv) {
    if (argv == nullptr || argc < 1) return CLI_ERR_CLI_INV;
    for (int i = 0; i < argc; ++i) TRACEN_LOG(TRACEN_LEVEL_TRACE, "argv[%d]=%s\n", i, argv[i]);
    // The adapter test precedes the test for two words, so a single word without adapters is
    // answered with the missing port code.
    const int missing = adapters_missing();
    if (missing != 0) return missing;
    if (argc < 2) return CLI_ERR_CLI_INV;
    int first = 0;
    if (argc % 2 == 1) {
        int instance = -1;
        const int rc = cl2_port_word_instance(argv[0], instance);
        if (rc != 0) return rc;
        // cfi_setInstParam takes text, so the resolved instance is turned back into a word; this
        // stores the instance rather than the port word as typed.
        if (cfi_setInstParam(std::to_string(instance).c_str()) != 0) return CLI_ERR_CLI_INV;
        first = 1;
    }
    warn_even_number(argc, argv);
    return store_pairs(argc, argv, first, 1);
}

// Argument functions.
int cl2_teamdel_params(int count, char** list) { return with_adapters(&cl2_validate_port_args_for_team_inst, count, list); }
// The three switches from here make no adapter test while reading words; their actions do so
// through adapters_and_gate.
int cl2_teamsetname_params(int count, char** list) { return cl2_validate_port_args_for_set_team_name(count, list); }
int cl2_teamsetprimary_params(int count, char** list) { return cl2_validate_port_args_for_team_prim_set(count, list); }
int cl2_teamunsetprimary_params(int count, char** list) { return cl2_validate_port_args_for_team_inst(count, list); }
int cl2_vt_n_params(int count, char** list) { return with_adapters(&cl2_validate_port_args_for_non_int_configure_vt_switch, count, list); }
int cl2_vt_prim_set_params(int count, char** list) { return with_adapters(&cl2_validate_port_args_for_vt_prim_set, count, list); }
int cl2_vt_prim_clear_params(int count, char** list) { return with_adapters(&cl2_validate_port_args_for_team_inst, count, list); }
int cl2_vtparview_params(int count, char** list) { return with_adapters(&cl2_validate_port_args, count, list); }
// The validator makes the adapter test itself, so with_adapters is not needed.
int cl2_vtparconfig_params(int count, char** list) { return cl2_validate_port_args_for_vtparconfig_switch(count, list); }

// Actions.
int cl2_teamdel() { return TEAMS_DeleteTeam(); }

// A refusal returns before the operation, so neither the success nor the failure message appears
// for it.
int cl2_teamsetname() {
    const int refused = adapters_and_gate();
    if (refused != 0) return refused;
    const int rc = TEAMS_ConfigureTeamName();
    TRACEN_LOG(TRACEN_LEVEL_USER, rc == 0 ? "Successfully changed the Team Name...\n" : "Failed to change Team Name...\n");
    return rc;
}

int cl2_teamsetprimary() {
    const int refused = adapters_and_gate();
    if (refused != 0) return refused;
    const int rc = cl2_TEAMS_SetPrimaryTeamMember();
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set Primary Team Member...\n");
    return rc;
}

int cl2_teamunsetprimary() {
    const int refused = adapters_and_gate();
    if (refused != 0) return refused;
    const int rc = cl2_TEAMS_UnSetPrimaryTeamMember();
    TRACEN_LOG(TRACEN_LEVEL_USER,
               rc == 0 ? "Successfully Cleared Primary Team Member...\n" : "Failed to clear Primary Team Member...\n");
    return rc;
}

// The adapter test was made by the argument function, so only the driver gate is left. In
// interactive mode the pause comes before the return.
int cl2_vt_n() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        if (cfi_in_interactive_mode()) nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    return TEAMS_configure_team_params();
}

// These switches check their words; no operation stands behind them.
int cl2_vt_prim_set() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int cl2_vt_prim_clear() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int cl2_vtparview() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int cl2_vtparconfig() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
