// The team displays: the team list, the fail-safe preview, the team index
// list, the team information and configured parameters, and member lines.
#include "teaming/teams.h"

#include "teaming/conf_vt.h"

#include "display/dsp_words.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/vlans.h"
#include "teaming/vtdriver.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Prints the teams of the shared table from get_pmglob(), as lists or in detail for one chosen
// team or for ALL. The menu wrappers ask the driver gate first, and the show functions then walk
// the table, passing over slots not in use. Interfaces are reloaded before the walk, since a
// member is found by matching its name against the port and interface model. A member with a port
// instance gets the full port line, the others a foreign line. The detail displays work on copies
// of the records and keep the first non-zero result.
constexpr const char* kNoTeams = "*** No Teams available ***";

const char* team_description(const TEAM_RECORD& r) { return TEAMS_get_Interface_Description(r.Name); }

void pause_when_asked() { nicadapter_pause(); }

// Finds an interface record by name. Null stands for no model, no interface list, a null name or a
// name the list does not hold. The result points into the shared array, so it must not be kept
// across a reload of the interfaces.
const CNA_INTERFACE_ATTR* model_interface(const char* ifName) {
    NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr || g->interfaces == nullptr || ifName == nullptr) return nullptr;
    const int i = TEAMS_get_if_index(ifName, g->interfaces, static_cast<int>(g->interface_count));
    if (i < 0 || i >= static_cast<int>(g->interface_count)) return nullptr;
    return &g->interfaces[i];
}

}  // namespace

void TEAMS_show_member_lines(const TEAM_RECORD& r, FILE* file) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team Members:\n");
    for (int m = 0; m < r.MemberCount && m < TEAM_MAX_MEMBERS; ++m) {
        const int instance = TEAMS_Find_portIdx_for_member(r.Members[m]);
        // A negative instance must not reach TEAMS_show_active_port, which reads -1 as the current
        // instance and would print an unrelated port. The foreign line goes to the user alone, so
        // the file row gets a MAC field just for members with an instance.
        if (instance >= 0) {
            TEAMS_show_active_port(instance, file);
        } else {
            TEAMS_show_foreign_port(r.Members[m]);
        }
    }
}

namespace {

// The team number the user or the switch chose: 0 for "ALL" (or empty),
// else 1..count; -1 after the out-of-range message.
int chosen_team(const char* text, int count) {
    // The match is case-sensitive, so "all" goes on to the number parser. The 0 returned here is
    // what teams_to_show() reads as every team in use.
    if (text[0] == '\0' || std::strcmp(text, "ALL") == 0) return 0;
    int n = 0;
    // With a count of 3, "2" gives 2 while "0" and "4" are refused. The count covers slots not in
    // use too, so the number of such a slot passes here and teams_to_show() then yields no rows
    // for it.
    if (!TEAMS_parse_number(text, &n) || n < 1 || n > count) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild Team Index selection.\n");
        return -1;
    }
    return n;
}

// The answer to "Select Team Index (or ALL) : " or the TEAM_INST row; false
// when the row is missing.
bool team_answer(std::string& answer) {
    if (cfi_in_interactive_mode()) {
        TEAMS_show_index_and_team();
        TRACEN_LOG(TRACEN_LEVEL_USER, "Select Team Index (or ALL) : ");
        char line[257] = {};
        cfi_ui_readUserInput(line, sizeof line);
        answer = line;
        return true;
    }
    const char* cell = params_cell(nicAdapterTable, 1);
    if (cell == nullptr) return false;
    answer.assign(cell, strnlen(cell, 256));
    return true;
}

// The first non-zero of two results.
int first_failure(int kept, int rc) { return kept != 0 ? kept : rc; }

}  // namespace

const char* TESM_Get_MAC_Info_if_MAC_not_Zeros(const char* macText) {
    // One buffer serves all calls, so a caller that keeps the text must copy it, as
    // TEAM_show_teams does. "MAC: ", 17 characters and a blank make 23, which fits the 31 here.
    static char text[31];
    if (macText == nullptr || macText[0] == '\0' || std::strcmp(macText, "None") == 0) return "";
    std::snprintf(text, sizeof text, "MAC: %17s ", macText);
    return text;
}

int TEAM_show_teams(FILE* file) {
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        if (file != nullptr) std::fprintf(file, "%s|%lld|\n", "team-count", 0LL);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
        return 0;
    }
    if (file != nullptr) {
        std::fprintf(file, "# tag | team index | comma separated vlans | team type | number of ports (member count) "
                           "| 0 port's mac | 1 port's mac | ... | description \n");
        std::fprintf(file, "%s|%lld|", "team-count", static_cast<long long>(TEAMS_get_teams_count()));
        std::fprintf(file, "\n");
        std::fflush(file);
    }
    // The user sees a running number of the teams in use, while the file row carries the
    // zero-based slot. With slots 0 and 2 in use the screen says 1 and 2 and the file says 0 and
    // 2. The selection prompts take slot plus one, here 1 and 3.
    long long shown = 0;
    for (int i = 0; i < t->count; ++i) {
        const TEAM_RECORD& r = t->items[i];
        // A slot not in use still ends a line in the file. After the heading and the count line,
        // slot i therefore stays on line i + 3, whatever slots before it are empty.
        if (!r.InUse) {
            if (file != nullptr) {
                std::fprintf(file, "\n");
                std::fflush(file);
            }
            continue;
        }
        if (file != nullptr) {
            std::fprintf(file, "%s|%lld|%s|", "team-inifo", static_cast<long long>(i), r.VLANText);
            std::fprintf(file, "%lld|", static_cast<long long>(r.LocalType));
            std::fprintf(file, "%lld|", static_cast<long long>(r.MemberCount));
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        const std::string description = team_description(r);
        const std::string mac = TESM_Get_MAC_Info_if_MAC_not_Zeros(get_CNA_MACADDR_string(&r.MACAddress));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Team: %2lld Team Description: %-20s VLAN ID: %s %sTeam Type: %s\n", ++shown,
                   description.c_str(), r.VLANText, mac.c_str(), TEAMS_record_type_description(r));
        // The member lines append their MAC fields to the file row begun above, so they must run
        // before the newline that closes it.
        if (r.MemberCount > 0) TEAMS_show_member_lines(r, file);
        if (file != nullptr) {
            std::fprintf(file, "\n");
            std::fflush(file);
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return 0;
}

int TEAM_ShowFailSafeTeams() {
    const TEAM_TABLE* t = get_pmglob();
    if (t == nullptr) return CLI_ERR_CLI_INV;
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
        return 0;
    }
    int rc = 0;
    int shown = 0;
    long long number = 0;
    for (int i = 0; i < t->count; ++i) {
        const TEAM_RECORD& r = t->items[i];
        if (!r.InUse) continue;
        cfi_signalNext();  // no further team once the run is told to end
        // Counted before the mode filter, so a team keeps the number it has in the full list.
        // Three teams in use with modes 1, 4 and 8 are shown here as 1 and 3.
        ++number;
        CNA_UINT32 mode = 0;
        rc = TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(r.LocalType, &mode, nullptr);
        if (rc != 0 || (mode != 1 && mode != 8)) continue;
        ++shown;
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        const std::string description = team_description(r);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Team: %2lld Team Description: %-20s VLAN ID: %s Team Type: %s\n", number,
                   description.c_str(), r.VLANText, TEAMS_team_type_description(mode, r.ActiveLACP));
        if (r.MemberCount <= 0) continue;
        TRACEN_LOG(TRACEN_LEVEL_USER, "Team Members:\n");
        for (int m = 0; m < r.MemberCount && m < TEAM_MAX_MEMBERS; ++m) {
            const int instance = TEAMS_Find_portIdx_for_member(r.Members[m]);
            if (instance >= 0) {
                // The preview takes the number as shown to the user and subtracts one again, hence
                // instance + 1. The team name goes along because the preview reads that team's
                // configuration to mark the primary.
                TEAMS_show_port_preview_with_index(r.Members[m], instance + 1, r.Name);
            } else {
                TEAMS_show_foreign_port(r.Members[m]);
            }
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    if (shown == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", "*** No Teams available for this option ***");
    return rc;
}

int TEAMS_show_index_and_team() {
    // Numbers are slot plus one with gaps left in, because the selection code turns the answer
    // back into a slot by subtracting one. With no teams nothing is printed and the result is
    // still 0.
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) return 0;
    std::printf("\n");
    for (int i = 0; i < t->count; ++i) {
        if (!t->items[i].InUse) continue;
        std::printf("Team Index: %2lld Team Description: %s", static_cast<long long>(i) + 1,
                    team_description(t->items[i]));
        std::printf("\n");
    }
    std::printf("\n");
    // The list goes through stdio while the prompt after it goes through TRACEN_LOG, so it is
    // flushed here to come out before the prompt.
    std::fflush(stdout);
    return 0;
}

namespace {

// Gate, then the two rebuilds; the first non-zero result.
int gate_and_rebuild(bool pause_on_refusal) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        if (pause_on_refusal) pause_when_asked();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    // Interfaces come first and the teams are rebuilt after them; a failed interface reload leaves
    // the team table as it was and its code is returned.
    int rc = TEAMS_reload_interfaces_when_needed(1);
    if (rc == 0) rc = TEAM_re_init_teams(0);
    return rc;
}

// Pauses once on every path: a refusal pauses and returns, and everything else runs down to the
// pause at the end. That is why gate_and_rebuild() is called with false, as a refusal inside it
// would otherwise pause twice.
int list_wrapper(int (*show)()) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        pause_when_asked();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    int rc = gate_and_rebuild(false);
    if (rc == 0) rc = show();
    pause_when_asked();
    return rc;
}

int show_list() { return TEAM_show_teams(nullptr); }

}  // namespace

int TEAMS_DisplayTeamsList() { return list_wrapper(&show_list); }
int TEAMS_DisplayFailSafeTeamsList() { return list_wrapper(&TEAM_ShowFailSafeTeams); }
// Rebuilds without showing anything, for a caller that displays the teams itself; it pauses on a
// refusal and not after a success.
int TEAMS_BeforeDisplayTeamsList() { return gate_and_rebuild(true); }

int TEAM_disp_props(const TEAM_RECORD* record) {
    if (record == nullptr) return 1;
    const TEAM_RECORD& r = *record;
    const std::string description = team_description(r);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "***** Team: %s ******\n", description.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team Description: %s\n", description.c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team Type       : %s\n", TEAMS_record_type_description(r));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Name     : %s\n", r.DriverName);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Version  : %s\n", r.DriverVersion);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Date     : %s\n", r.DriverDate);
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN Enabled    : %s\n", TEAMS_get_boolean_Enabled_Disabled_description(r.HasVLAN));
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN ID         : %s\n", r.VLANText);
    TRACEN_LOG(TRACEN_LEVEL_USER, "MAC Address     : %-19s\n", get_CNA_MACADDR_string(&r.MACAddress));
    TRACEN_LOG(TRACEN_LEVEL_USER, "MTU             : %u\n", static_cast<unsigned>(r.MTU));
    // The address lines are replaced rather than left out, so the layout stays the same. The "***"
    // in them points to the note printed after the link status.
    if (r.IsSlave) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Address    : %-19s\n", "NA ***");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Subnet Mask     : %-19s\n", "NA ***");
        TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6 Address    : %-19s\n", "NA ***");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Address    : %-19s\n", nicadapter_IPToStr(&r.IPv4Address));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Subnet Mask     : %-19s\n", nicadapter_IPToStr(&r.IPv4SubnetMask));
        TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6 Address    : %-19s\n", nicadapter_IPToStr(&r.IPv6Address));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Status     : %s\n",
               dsp_get_link_status_description(static_cast<int32_t>(r.Status)));
    if (r.IsSlave) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "*** NOTE: VLAN(s) assigned therefore Interface disabled.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    char name[sizeof r.Name];
    std::memcpy(name, r.Name, sizeof name);
    CNA_TEAM_CFG cfg{};
    const int rc = cnainterface_getTeamConfig(name, &cfg);
    if (rc != 0) return rc;
    char primary[128] = {};
    // The result can be non-zero although all lines above are out: a mode other than 1, 4, 7 or 8
    // has no primary field, and conf_vt_GetPrimary answers CLI_ERR_CLI_INV for it.
    const int p = conf_vt_GetPrimary(&cfg, primary, sizeof primary);
    if (p == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Primary Member  : %s\n", TEAMS_get_Interface_Description(primary));
    return p;
}

namespace {
// The teams a display shows with their indexes (every team in use, or the
// n-th), taken before the walk: the display of one rebuilds the team table.
std::vector<std::pair<int, TEAM_RECORD>> teams_to_show(const TEAM_TABLE& t, int n) {
    // The rows hold copies, so they stay valid when the table is rebuilt during the walk. With
    // slots 0 and 2 in use, n = 0 gives both, n = 3 gives slot 2 and n = 2 gives none.
    std::vector<std::pair<int, TEAM_RECORD>> rows;
    for (int i = 0; i < t.count; ++i)
        if (t.items[i].InUse && (n == 0 || i == n - 1)) rows.emplace_back(i, t.items[i]);
    return rows;
}
}  // namespace

int TEAMS_display_team_info() {
    if (TEAMS_reload_interfaces_when_needed(1) != 0) return 1;
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
        return 0;
    }
    std::string answer;
    if (!team_answer(answer)) return 1;
    const int n = chosen_team(answer.c_str(), t->count);
    if (n < 0) return CLI_ERR_CLI_INV;
    int rc = 0;
    // The vector lives until the loop ends, so r refers to a copy made before the first display.
    // The table behind t must not be read again in the body, since displaying a team may have
    // rebuilt it.
    for (const auto& [i, r] : teams_to_show(*t, n)) {
        cfi_signalNext();
        rc = first_failure(rc, TEAM_disp_props(&r));
        rc = first_failure(rc, conf_vt_temp_implementation_DISPLAY(r.Name, 2));
    }
    return rc;
}

int TEAMS_DisplayTeamInformation() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        pause_when_asked();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    const int rc = TEAMS_display_team_info();
    pause_when_asked();
    return rc;
}

int TEAMS_DisplayTeamConfiguredParameters_implementation() {
    int rc = TEAMS_reload_interfaces_when_needed(1);
    // Here the reload's own code goes back to the caller and a missing row gives CLI_ERR_CLI_INV,
    // while TEAMS_display_team_info answers 1 in both cases.
    if (rc != 0) return rc;
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", kNoTeams);
        return 0;
    }
    std::string answer;
    if (!team_answer(answer)) return CLI_ERR_CLI_INV;
    const int n = chosen_team(answer.c_str(), t->count);
    if (n < 0) return CLI_ERR_CLI_INV;
    for (const auto& [i, r] : teams_to_show(*t, n)) {
        cfi_signalNext();
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "***** Team: %lld Description: %s ******\n", static_cast<long long>(i) + 1,
                   team_description(r));
        rc = first_failure(rc, conf_vt_temp_implementation_DISPLAY(r.Name, 2));
        rc = first_failure(rc, conf_vt_display_etc_params(2));
    }
    return rc;
}

int TEAMS_DisplayTeamConfiguredParameters() {
    // Neither a refusal nor the end of the display pauses here, unlike in the other gated displays
    // above.
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return TEAMS_DisplayTeamConfiguredParameters_implementation();
}

// ---- member lines -------------------------------------------------------------------------

int TEAMS_show_active_port(int instance, FILE* file) {
    // -1 selects the current instance. Instances and adapter indexes count from 0 and are shown
    // from 1, so instance 0 appears as CNA Port 1.
    if (instance == -1) instance = nicadapter_get_current_instance();
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    if (port == nullptr || a == nullptr) return CLI_ERR_CLI_NO_PORT;
    const std::string mac = get_CNA_MACADDR_string(&port->port.PhysicalAddr);
    TRACEN_LOG(TRACEN_LEVEL_USER, "CNA: %lld CNA Port: %lld  MAC: %17s Description: \"%s\"%s\n",
               static_cast<long long>(a->adapter_idx) + 1, static_cast<long long>(instance) + 1, mac.c_str(),
               port->interace_attr.Description, "");
    // Writes one field and no line end, because TEAM_show_teams owns the row and closes it.
    if (file != nullptr) std::fprintf(file, "%s|", mac.c_str());
    return 0;
}

int TEAMS_show_foreign_port(const char* ifName) {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const CNA_INTERFACE_ATTR* rec = model_interface(ifName);
    // A member name the model does not know is passed over without a line and counts as success.
    if (rec == nullptr) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Non-Velnor Port     MAC: %17s Description: \"%s\"%s\n",
               get_CNA_MACADDR_string(&rec->PhysicalMacAddr), rec->Description, "");
    return 0;
}

int TEAMS_show_port_preview_with_index(const char* ifName, int shownNumber, const char* teamName) {
    const int instance = shownNumber - 1;
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    if (nicadapter_get_instance_port(instance) == nullptr || a == nullptr) return CLI_ERR_CLI_NO_PORT;
    NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (g->interfaces == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No interfaces available\n");
        return 0;
    }
    const CNA_INTERFACE_ATTR* rec = model_interface(ifName);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "interface name  : %s\n", ifName != nullptr ? ifName : "");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "display name  : %s\n", teamName != nullptr ? teamName : "");
    char team[256] = {};
    std::snprintf(team, sizeof team, "%s", teamName != nullptr ? teamName : "");
    CNA_TEAM_CFG cfg{};
    char primary[128] = {};
    int rc = cnainterface_getTeamConfig(team, &cfg);
    if (rc == 0) rc = conf_vt_GetPrimary(&cfg, primary, sizeof primary);
    // The primary is recognised by its description, not by its interface name. When the
    // configuration or the primary cannot be read, the port line is still printed with the empty
    // mark, and the failure code is returned after it.
    const std::string primary_description = rc == 0 ? TEAMS_get_Interface_Description(primary) : "";
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Primary Member  : %s\n", primary_description.c_str());
    if (rec != nullptr) {
        const bool is_primary = rc == 0 && primary_description == rec->Description;
        TRACEN_LOG(TRACEN_LEVEL_USER, "CNA: %lld CNA Port: %lld   %s  MAC: %17s DescriptionID: \"%s\"%s\n",
                   static_cast<long long>(a->adapter_idx) + 1, static_cast<long long>(instance) + 1,
                   is_primary ? "[Primary]" : "[       ]", get_CNA_MACADDR_string(&rec->MacAddr), rec->Description, "");
    }
    return rc;
}

int TEAMS_show_any_port_with_index(const char* ifName, int shownNumber) {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    const CNA_INTERFACE_ATTR* rec = model_interface(ifName);
    // The number is printed as given, so it must be the one the caller will accept as an answer;
    // the primary dialogue passes instance + 1 here and keeps the same value among its choices.
    if (rec != nullptr)
        TRACEN_LOG(TRACEN_LEVEL_USER, "%2lld. Description: %s%s\n", static_cast<long long>(shownNumber),
                   rec->Description, "");
    return 0;
}

