// Member additions and removals, the primary member of a team and its two
// accessors, and the team selection the dialogues share.
#include "teaming/team_members.h"

#include "display/dsp_ports.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/menu_items.h"
#include "teaming/teams.h"
#include "teams_dialogue.h"
#include "teaming/vlans.h"
#include "teaming/conf_vt.h"
#include "teaming/team_rules.h"
#include "teaming/vt_model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Changes the members and the primary of a team, by dialogue or from the parameter rows. A
// dialogue picks the team with TEAMS_select_team, shows its ports, checks the answer and then
// sends one request per member or saves the edited configuration. MemberChanges carries the state
// of a run of requests, so that being told to end midway still leaves a summary of what was
// changed. Team records are references into the shared table, which must not be rebuilt while a
// dialogue holds one; member changes therefore just mark the reload for later. The menu wrappers
// at the end add the driver gate and the pause.
constexpr int kMaxMembers = 8;
constexpr int kMemberDescriptionRow = 6;  // TEAM_MEMBER_DESC of the adapter table

// The Primary field of the configuration's form, or null for a mode
// without a primary.
char* primary_field(CNA_TEAM_CFG* cfg) {
    // The mode is read through activeBackup even when the field belongs to aggregator or balanced.
    // The result points into cfg, so writing through it edits the configuration in memory; nothing
    // is stored until conf_vt_teams_SAVE.
    switch (cfg->activeBackup.Mode) {
    case 1: return cfg->activeBackup.Primary;
    case 4:
    case 7: return cfg->aggregator.Primary;
    case 8: return cfg->balanced.Primary;
    default: return nullptr;
    }
}

const char* link_text(CNA_UINT32 status) {
    // The texts share a width of five characters. Any status other than 1 or 2 reads as ERROR.
    if (status == 1) return "Up   ";
    if (status == 2) return "Down ";
    return "ERROR";
}

// The number is the one the user types back: the place in the offered list for an addition, the
// place among the team's members for a removal.
void port_lines(long long number, const CNA_INTERFACE_ATTR& r) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "%2lld. Description: %s \n", number, r.Description);
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Mac: %s\n", get_CNA_MACADDR_string(&r.MacAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "    Link Status: %s\n", link_text(r.Status));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "    GUID: %s \n", r.Name);
}

std::string name_of(const CNA_INTERFACE_ATTR& r) { return std::string(r.Name, strnlen(r.Name, sizeof r.Name)); }

bool same_name(const CNA_INTERFACE_ATTR& r, const char* name) {
    // The comparison stops at the size of Name, so a name that fills its array without a
    // terminator still compares correctly.
    return std::strncmp(r.Name, name, sizeof r.Name) == 0;
}

// "1,2,...,n" cut to `keep` characters.
std::string numbers_text(int n, size_t keep) {
    std::string text;
    // n = 3 gives "1,2,3" and n = 0 gives an empty text. The cut counts characters, so it may fall
    // inside a number.
    for (int i = 1; i <= n; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
    if (text.size() > keep) text.resize(keep);
    return text;
}

// Sets both flags and reloads nothing yet, which keeps the table references of the running
// dialogue valid. TEAMS_reload_interfaces_when_needed gets its turn when the next dialogue selects
// a team.
void mark_reloads() {
    TEAMS_set_interface_reload_needed(1);
    set_refresh_needed_for_VLANS_Global_interfaces(1);
}

// The members of one addition or removal, one change each, told together in
// the summary after them. Told to end once some were changed, no further
// member begins and the summary tells those; told before any was, nothing
// is left to tell and the run ends at once.
class MemberChanges {
public:
    // The check before the next member: false when the dialogue stops.
    bool next() {
        // With two members to add and the order to end arriving during the first, changed_ is 1
        // here, the loop stops and the summary tells of that one member. With changed_ at 0 the
        // call below takes the order instead.
        if (changed_ > 0 && cfi_signalPending() != 0) return false;
        cfi_signalNext();
        return true;
    }
    // After a member's request, its result as the summary takes it: a
    // success changed it, and so may a request whose change began. One that
    // never began because the run was told to end (its first write refused)
    // is no failure: the summary is of the members changed before it.
    int asked(int rc) {
        // A request that failed after its change began is counted and still returns its code, so
        // the caller's loop stops and reports a failure, yet the summary and the reload marks are
        // not skipped.
        if (rc == 0 || plat::change_to_tell()) {
            ++changed_;
            return rc;
        }
        if (!plat::told_to_end()) return rc;
        // Returning 0 keeps the caller's loop condition true, so it goes on to next() if members
        // remain. That either stops the loop, when something was changed before, or lets the run
        // end.
        refused_ = true;
        return 0;
    }
    // Before the summary: with no member changed there is none to tell;
    // after a member not begun, the change before it is still to tell.
    void summary_due() const {
        if (changed_ == 0) cfi_signalNext();
        if (refused_) plat::changes_still_to_tell();
    }
    // After the summary, the run ends when told to.
    static void told() { cfi_signalNext(); }

private:
    // Counts requests that changed a member or may have begun to, failures included. Non-zero
    // means there is something to tell.
    int changed_ = 0;
    bool refused_ = false;
};

std::string team_description(const TEAM_RECORD& r) { return TEAMS_get_Interface_Description(r.Name); }

// The team's configuration and its primary: 0, or 100 after a failed read.
int read_config_and_primary(const TEAM_RECORD& r, CNA_TEAM_CFG& cfg, char (&primary)[128]) {
    char name[sizeof r.Name];
    std::memcpy(name, r.Name, sizeof name);
    const int rc = cnainterface_getTeamConfig(name, &cfg);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Failed while calling cnainterface_getTeamConfig  rc=%lld ",
                   static_cast<long long>(rc));
        return CLI_ERR_CLI_INV;
    }
    // A mode without a primary field fails here too, so the primary dialogues end for such a team
    // before the current selection is shown.
    return conf_vt_GetPrimary(&cfg, primary, sizeof primary) != 0 ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
}

void show_current_selection(const TEAM_RECORD& r, const char* primary) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Current selection:\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team    : %s\n", team_description(r).c_str());
    if (primary[0] != '\0')
        TRACEN_LOG(TRACEN_LEVEL_USER, "Primary : %s\n", TEAMS_get_Interface_Description(primary));
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Primary is  : %s\n", "Not set.");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

int save_primary(const TEAM_RECORD& r, CNA_TEAM_CFG& cfg, const char* primary) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Saving team: %s\n", team_description(r).c_str());
    // Edits the caller's copy first and stores it only when that worked. An empty name clears the
    // primary.
    const int rc = conf_vt_SetPrimary(&cfg, primary);
    return rc != 0 ? rc : conf_vt_teams_SAVE(r.Name, &cfg);
}

}  // namespace

// ---- primary accessors ----------------------------------------------------------------------

int conf_vt_GetPrimary(const CNA_TEAM_CFG* cfg, char* out, int size) {
    // The size test must come first: the length below is computed from size - 1 as an unsigned
    // value, which would wrap for 0.
    if (cfg == nullptr || out == nullptr || size <= 0) return CLI_ERR_CLI_INV;
    const char* field = primary_field(const_cast<CNA_TEAM_CFG*>(cfg));
    if (field == nullptr) return CLI_ERR_CLI_INV;
    // Leaves room for the terminator: a size of 10 copies at most 9 characters, a size of 128 at
    // most 127. A longer name is cut without an error.
    const size_t n = strnlen(field, std::min<size_t>(static_cast<size_t>(size) - 1, 127));
    std::memcpy(out, field, n);
    out[n] = '\0';
    return 0;
}

int conf_vt_SetPrimary(CNA_TEAM_CFG* cfg, const char* name) {
    if (cfg == nullptr || name == nullptr) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "conf_vt_SetPrimary: Value in primary is  %s\n", name);
    char* field = primary_field(cfg);
    if (field == nullptr) return CLI_ERR_CLI_INV;
    const CNA_UINT32 mode = cfg->activeBackup.Mode;
    if (mode == 1 || mode == 8)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Changing FROM: %.127s TO: %s\n", field, name);
    // The whole field is cleared first, so a shorter name leaves no tail of the old one and the
    // last byte stays zero as terminator. The name must not point into this same field, because it
    // would be erased before it is copied.
    std::memset(field, 0, 128);
    std::memcpy(field, name, strnlen(name, 127));
    return 0;
}

// ---- team selection -------------------------------------------------------------------------

int TEAMS_select_team(bool removal, int& index) {
    // Set before the first return, so a caller never sees an index left from earlier after a
    // failure.
    index = -1;
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (TEAMS_reload_interfaces_when_needed(1) != 0) return 1;
    const TEAM_TABLE* t = get_pmglob();
    if (t->count <= 0 || t->items == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", "*** No Teams available ***");
        return CLI_ERR_CLI_INV;
    }
    std::string answer;
    // Both failures of the answer, a list that cannot be shown and a row without text, become 1
    // here.
    if (TEAMS_team_answer("Select Team Index : ", answer) != 0) return 1;
    int n = 0;
    // One team is needed, so "ALL" and an empty answer are refused, unlike in the displays. With a
    // count of 4, "3" gives index 2, while "0" and "5" are refused.
    if (answer.empty() || answer == "ALL" || !TEAMS_parse_number(answer.c_str(), &n) || n < 1 || n > t->count) {
        if (removal)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid Team Index selection.\n");
        else
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invaild Team Index selection.\n");
        return CLI_ERR_CLI_INV;
    }
    index = n - 1;
    return 0;
}

bool TEAMS_team_row_text(std::string& text) {
    const char* cell = params_cell(nicAdapterTable, 1);
    if (cell == nullptr) return false;
    text.assign(cell, strnlen(cell, 256));
    return true;
}

int TEAMS_team_answer(const char* prompt, std::string& answer) {
    // Outside a dialogue nothing is shown or asked; the text comes from the row, and 2 tells the
    // caller that the row held none.
    if (!cfi_in_interactive_mode()) return TEAMS_team_row_text(answer) ? 0 : 2;
    if (TEAMS_show_index_and_team() != 0) return 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", prompt);
    char line[257] = {};
    cfi_ui_readUserInput(line, sizeof line);
    answer = line;
    return 0;
}

std::vector<int> TEAMS_split_numbers(const std::string& text) {
    std::vector<int> numbers;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of(";, \t\r\n", at);
        const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        int n = 0;
        // "1, 3;x 5" gives 1, 3 and 5: the comma and the blank after it enclose an empty word,
        // which is skipped. Order and duplicates are kept and no range is checked, so the callers
        // must deal with both.
        if (!word.empty() && TEAMS_parse_number(word.c_str(), &n)) numbers.push_back(n);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return numbers;
}

// ---- member addition ------------------------------------------------------------------------

int TEAMS_AddMemberToTeam_IMPLEMENTATION() {
    int index = -1;
    int rc = TEAMS_select_team(false, index);
    if (rc != 0) return rc;
    // This refers into the shared team table, so nothing up to the end of the dialogue may rebuild
    // it. Up to the request loop nothing is changed, and the checks can return without undoing
    // anything.
    const TEAM_RECORD& team = get_pmglob()->items[index];
    const NICADAPTER_GLOB* g = get_pglob();
    const int n = g->interfaces != nullptr ? static_cast<int>(g->interface_count) : 0;
    const CNA_INTERFACE_ATTR* list = g->interfaces;
    const bool interactive = cfi_in_interactive_mode() != 0;

    int foreign = 0;
    for (int i = 0; i < n; ++i) foreign += dsp_is_foreign_port(list, i);
    // The order of the tests keeps the question from being asked when there are no such ports or
    // nobody to answer. An answer of 0 means yes here, whereas nutils_ProceedQuestion in the unset
    // dialogue means yes with 1.
    const bool with_foreign =
        foreign > 0 && interactive && nutils_ProceedQuestion_NO_default("Consider Non-Velnor Ports as members?") == 0;

    // Listed ports in list order, numbered from 1: the eligible maker's
    // ports first, then (when considered) the other makers' ports.
    std::vector<int> listed;
    for (int i = 0; i < n; ++i) {
        if (!dsp_is_Velnor_port(list, i)) continue;
        // Keeps a CNA port out of teams of LocalType 3 to 5 unless allow802_3adTeamOverCNA()
        // permits it. With that at 0, such a port is passed over for type 4 and still offered for
        // type 2.
        const bool converged_ok =
            !list[i].IsCNA || team.LocalType < 3 || team.LocalType > 5 || allow802_3adTeamOverCNA() != 0;
        if (!converged_ok || !TEAMS_is_vt_supported_adapter(TEAMS_Find_portIdx_for_member(name_of(list[i]).c_str())))
            continue;
        if (listed.empty()) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Velnor Ports:\n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "-------------\n");
        }
        // Stored before it is printed, so the size is already the number of this port, counting
        // from 1.
        listed.push_back(i);
        port_lines(static_cast<long long>(listed.size()), list[i]);
    }
    if (listed.empty()) TRACEN_LOG(TRACEN_LEVEL_USER, "Velnor Ports are not available.\n");
    // Marks the border between the two kinds in `listed`. With 3 own and 2 other ports it is 3,
    // and positions 3 and 4, typed as 4 and 5, are the other makers' ports.
    const size_t makers = listed.size();
    if (with_foreign) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Non-Velnor Ports:\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "-----------------\n");
        for (int i = 0; i < n; ++i) {
            if (!dsp_is_foreign_port(list, i)) continue;
            listed.push_back(i);
            port_lines(static_cast<long long>(listed.size()), list[i]);
        }
        if (listed.empty()) TRACEN_LOG(TRACEN_LEVEL_USER, "Non-Velnor Ports are not available.\n");
    }

    std::string answer;
    // Outside a dialogue the answer stays empty, so no port is taken and the function ends with
    // "No members to be added." and 0.
    if (interactive) {
        const std::string prompt = numbers_text(static_cast<int>(listed.size()), 255) + " or ALL";
        TRACEN_LOG(TRACEN_LEVEL_USER, "Select additional Port Indices (%s) : ", prompt.substr(0, 255).c_str());
        char line[257] = {};
        cfi_ui_readUserInput(line, sizeof line);
        answer = line;
        if (answer.empty()) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild user input\n");
            nicadapter_pause();
            return CLI_ERR_WQM_TIMEOUT;  // the empty answer's code
        }
    }

    std::vector<size_t> taken;  // positions in `listed`
    if (answer == "ALL") {
        // List order over both kinds, as the interface list holds them.
        std::vector<size_t> order(listed.size());
        for (size_t p = 0; p < order.size(); ++p) order[p] = p;
        // Positions are sorted by the interface index behind them. If `listed` holds 0, 3 and then
        // 1 for a foreign port, the order becomes positions 0, 2, 1. This matters when the limit
        // cuts the list, as it decides which ports are taken.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return listed[a] < listed[b]; });
        for (size_t p : order) {
            if (taken.size() == kMaxMembers) break;
            taken.push_back(p);
        }
    } else {
        const std::vector<int> numbers = TEAMS_split_numbers(answer);
        bool full = false;
        // Walking the list and not the answer gives list order and takes a port once however often
        // it is typed: "3,1,3" yields positions 0 and 2. Numbers beyond the list match no position
        // and are ignored.
        for (size_t p = 0; p < listed.size() && !full; ++p) {
            for (int number : numbers) {
                if (number != static_cast<int>(p) + 1) continue;
                // Reached for a ninth match; the break leaves the inner loop and `full` ends the
                // outer one.
                if (taken.size() == kMaxMembers) {
                    full = true;
                    break;
                }
                taken.push_back(p);
                break;
            }
        }
    }
    // Zeroed, so the copies below, which stop one short of the target, stay terminated. Despite
    // its name, foreignPorts receives the chosen ports of both kinds, and entry c belongs to
    // taken[c], which the check further down relies on.
    TEAM_PORT_CANDIDATES chosen{};
    for (size_t p : taken) {
        const CNA_INTERFACE_ATTR& r = list[listed[p]];
        TEAM_PORT_CANDIDATE& c = chosen.foreignPorts[chosen.Count++];
        std::memcpy(c.IfName, r.Name, strnlen(r.Name, std::min(sizeof r.Name, sizeof c.IfName - 1)));
        c.MacAddr = r.MacAddr;
        c.ListPosition = static_cast<CNA_UINT32>(listed[p]);
        std::memcpy(c.Description, r.Description, strnlen(r.Description, std::min(sizeof r.Description, sizeof c.Description - 1)));
    }

    // Counts the members the team already has: 5 plus 3 chosen passes, 6 plus 3 is refused. The
    // whole choice is refused then, not just the surplus.
    if (team.MemberCount + static_cast<int>(chosen.Count) > kMaxMembers) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Max. number of team numbers must not exceed %lld\n",
                   static_cast<long long>(kMaxMembers));
        return CLI_ERR_CLI_INV;
    }
    std::vector<int> instances;
    for (size_t c = 0; c < taken.size(); ++c) {
        // Ports of other makers have no instance to check and are left out. Those left are passed
        // as port numbers from 1, hence the + 1.
        if (taken[c] >= makers) continue;
        const int instance = TEAMS_Find_portIdx_for_member(chosen.foreignPorts[c].IfName);
        if (instance >= 0) instances.push_back(instance + 1);
    }
    if (!instances.empty()) {
        const int count = static_cast<int>(instances.size());
        // The value -1000 is the refusal; other results let the addition go on. The new ports are
        // checked among themselves first and against the present members after that.
        if (TEAMS_validate_if_can_be_teamed(count, instances.data()) == -1000 ||
            TEAMS_validate_if_can_be_teamed_with_existing_members(count, instances.data(), index) == -1000)
            return CLI_ERR_CLI_INV;
    }
    if (chosen.Count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No members to be added.\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to add member(s)..\n");
    char team_name[sizeof team.Name];
    std::memcpy(team_name, team.Name, sizeof team_name);
    MemberChanges changes;
    // Stops at the first failure. Members added before it stay in the team, as nothing is rolled
    // back. The signal check comes last in the condition, so it is not reached after a failure.
    for (CNA_UINT32 c = 0; c < chosen.Count && rc == 0 && changes.next(); ++c) {
        TEAM_PORT_CANDIDATE& port = chosen.foreignPorts[c];
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Adding (%s) %s\n", team_name, port.IfName);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Adding (%s) %s\n", team.Description, port.Description);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Adding %s\n", port.Description);
        rc = changes.asked(cnainterface_addTeamMember(team_name, port.IfName));
    }
    changes.summary_due();
    // Done after a failure as well, since earlier members may have been added. It can follow
    // summary_due() because that checks for the end of the run just when nothing was changed, and
    // then there is nothing to reload.
    mark_reloads();
    const std::string description = TEAMS_get_Interface_Description(team_name);
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully added member(s) to Team: %s\n", description.c_str());
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to add members to Team: %s\n", description.c_str());
    MemberChanges::told();
    return rc;
}

// ---- member removal -------------------------------------------------------------------------

int TEAMS_DeleteMemberFromTeam_IMPLEMENTATION() {
    int index = -1;
    int rc = TEAMS_select_team(true, index);
    if (rc != 0) return rc;
    const TEAM_RECORD& team = get_pmglob()->items[index];
    const int members = std::min(team.MemberCount, kMaxMembers);
    if (members <= 0) return CLI_ERR_CLI_INV;
    TEAMS_show_member_lines(team, nullptr);

    const NICADAPTER_GLOB* g = get_pglob();
    const int n = g->interfaces != nullptr ? static_cast<int>(g->interface_count) : 0;
    const CNA_INTERFACE_ATTR* list = g->interfaces;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team Members:\n");
    int shown = 0;
    for (int i = 0; i < n && shown < kMaxMembers; ++i) {
        for (int j = 0; j < members && shown < kMaxMembers; ++j) {
            if (!same_name(list[i], team.Members[j])) continue;
            // Lines come in interface order but carry the member's place in the team. If the
            // interfaces hold B before A and the team holds A, B, the list shows 2 and then 1, and
            // the answer is still read by that place.
            port_lines(static_cast<long long>(j) + 1, list[i]);
            ++shown;
        }
    }
    // Without a dialogue this function shows the members, changes nothing and reports success.
    if (!cfi_in_interactive_mode()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Select Port Indices to be removed from the team (%s) : ",
               numbers_text(shown, 255).c_str());
    char line[257] = {};
    cfi_ui_readUserInput(line, sizeof line);
    // An empty answer is an error, while an answer that holds no number, tested below, ends with 0
    // and removes nothing.
    if (line[0] == '\0') return CLI_ERR_CLI_INV;
    std::vector<int> numbers = TEAMS_split_numbers(line);
    if (numbers.empty()) return 0;

    // A member typed twice is removed once, and counts once against the
    // members that must stay.
    std::vector<bool> removing(static_cast<size_t>(members), false);
    for (int number : numbers)
        if (number >= 1 && number <= members) removing[static_cast<size_t>(number - 1)] = true;
    // For a team of 4 and the answer "2,2,3,9" this is 2: the repeated 2 sets the same flag again
    // and 9 is out of range.
    const int distinct = static_cast<int>(std::count(removing.begin(), removing.end(), true));
    bool maker_kept = false;
    bool family_kept = false;
    for (int j = 0; j < members; ++j) {
        // Judges the members that would stay. One that is missing from the interface list or is
        // not marked IsVelnor cannot satisfy either rule, and the adapter family is tested just
        // for those that pass.
        if (removing[static_cast<size_t>(j)]) continue;
        const int at = TEAMS_get_if_index(team.Members[j], list, n);
        if (at < 0 || at >= n || !list[at].IsVelnor) continue;
        maker_kept = true;
        const int instance = TEAMS_Find_portIdx_for_member(team.Members[j]);
        if (instance >= 0 && is_member_from_primary_supported_adapter(instance)) family_kept = true;
    }
    // In a team of three whose first member is the sole Velnor port, removing 1 is refused here
    // and removing 2 gets past this test. Both refusals come before the first request, so the team
    // is left untouched.
    if (distinct >= members || !maker_kept) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "At least one Velnor port must be left as a team member.\n");
        return CLI_ERR_CLI_INV;
    }
    if (!family_kept) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Cannot delete. At least one of the team members must belong to a VN61xx or VN62xx family adapter.\n");
        return CLI_ERR_CLI_INV;
    }
    char team_name[sizeof team.Name];
    std::memcpy(team_name, team.Name, sizeof team_name);
    std::vector<bool> removed(static_cast<size_t>(members), false);
    MemberChanges changes;
    bool stopped = false;
    // The outer loop follows the interface list, so members are removed in that order and not as
    // typed. A chosen member the list does not hold gets no request.
    for (int i = 0; i < n && rc == 0 && !stopped; ++i) {
        for (int number : numbers) {
            if (number < 1 || number > members || removed[static_cast<size_t>(number - 1)]) continue;
            char member[128] = {};
            std::memcpy(member, team.Members[number - 1], strnlen(team.Members[number - 1], 127));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "->     Compering: %s\n", list[i].Description);
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "  with Compering: %s\n", TEAMS_get_Interface_Description(member));
            if (!same_name(list[i], member)) continue;
            // Asked after the name matched, so the check stands directly before a request. The
            // break leaves just the inner loop, which is why `stopped` is also in the outer
            // condition.
            if (!changes.next()) {
                stopped = true;
                break;
            }
            TRACEN_LOG(TRACEN_LEVEL_USER, "About to delete member: %s\n", list[i].Description);
            // Set before the request, so a number typed twice, or one whose request was not begun,
            // is not tried again when the remaining numbers are compared.
            removed[static_cast<size_t>(number - 1)] = true;
            rc = changes.asked(cnainterface_removeTeamMember(team_name, member));
            if (rc != 0) break;
        }
    }
    changes.summary_due();
    mark_reloads();
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully deleted members from Team: %s\n", team.Description);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to delete members from Team: %s\n", team.Description);
    MemberChanges::told();
    return rc;
}

// ---- primary member -------------------------------------------------------------------------

namespace {

// The steps both primary dialogues begin with: the team, its members, its
// configuration and current primary. 0 and the team, else the code.
int primary_dialogue_start(const TEAM_RECORD*& chosen, CNA_TEAM_CFG& cfg, char (&primary)[128]) {
    int index = -1;
    int rc = TEAMS_select_team(false, index);
    if (rc != 0) return rc;
    // The pointer handed out refers into the shared table and is set on success alone; callers
    // must test the result before using it. cfg and primary are filled as well, ready to be edited
    // and saved.
    const TEAM_RECORD& team = get_pmglob()->items[index];
    if (team.MemberCount <= 0) return CLI_ERR_CLI_INV;
    TEAMS_show_member_lines(team, nullptr);
    rc = read_config_and_primary(team, cfg, primary);
    if (rc != 0) return rc;
    show_current_selection(team, primary);
    chosen = &team;
    return 0;
}

}  // namespace

int TEAMS_SetPrimaryTeamMember_IMPLEMENTATION() {
    const TEAM_RECORD* selected = nullptr;
    CNA_TEAM_CFG cfg{};
    char primary[128] = {};
    int rc = primary_dialogue_start(selected, cfg, primary);
    if (rc != 0) return rc;
    const TEAM_RECORD& team = *selected;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team Members available for selection:\n");
    std::vector<int> choices;
    for (int m = 0; m < team.MemberCount && m < kMaxMembers; ++m) {
        const int instance = TEAMS_Find_portIdx_for_member(team.Members[m]);
        // Members without a port instance cannot be offered. The choices are port numbers,
        // instance + 1, and not places in the team, so they need not run from 1 without gaps.
        if (instance < 0) continue;
        TEAMS_show_any_port_with_index(team.Members[m], instance + 1);
        choices.push_back(instance + 1);
    }
    // Outside a dialogue the call ends after the listing with 0 and leaves the primary as it is.
    if (!cfi_in_interactive_mode() || choices.empty()) return 0;
    char chosen[128] = {};
    rc = TEAMS_get_primary_from_user(choices.data(), static_cast<int>(choices.size()), chosen, sizeof chosen);
    if (rc != 0) return rc;
    return save_primary(team, cfg, chosen);
}

int TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION() {
    const TEAM_RECORD* team = nullptr;
    CNA_TEAM_CFG cfg{};
    char primary[128] = {};
    const int rc = primary_dialogue_start(team, cfg, primary);
    if (rc != 0) return rc;
    // With no primary set there is nothing to clear, so neither the question nor a save takes
    // place.
    if (primary[0] == '\0') return 0;
    if (cfi_in_interactive_mode() && nutils_ProceedQuestion("Clear primary?") == 1) return save_primary(*team, cfg, "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Skipping unset.\n");
    return 0;
}

int TEAMS_IsMemberAvailable(int instance, const char* description) {
    // -1 stands for the current instance, so a caller whose lookup failed must not pass the result
    // on. The answer is 1 for a matching description and 0 for anything else, a missing port or a
    // null description included.
    if (instance == -1) instance = nicadapter_get_current_instance();
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    if (port == nullptr || a == nullptr || description == nullptr) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "CNA: %lld CNA Port: %lld  MAC: %17s Description: \"%s\"%s\n",
               static_cast<long long>(a->adapter_idx) + 1, static_cast<long long>(instance) + 1,
               get_CNA_MACADDR_string(&port->port.PhysicalAddr), port->interace_attr.Description, "");
    if (std::strncmp(port->interace_attr.Description, description, sizeof port->interace_attr.Description) != 0)
        return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "FOUND THE MATCHING PORT for Setting Primary Team Member\n");
    return 1;
}

namespace {

// The team the TEAM_INST row names: its index, or -1.
int team_from_row() {
    // Needs a current team table, as the number is checked against its count; both callers reload
    // first. With a count of 2, "2" gives 1 and "3" gives -1. No message is printed, so the
    // callers return the error code.
    const char* cell = params_cell(nicAdapterTable, 1);
    int n = 0;
    if (cell == nullptr || !TEAMS_parse_number(cell, &n)) return -1;
    const TEAM_TABLE* t = get_pmglob();
    if (n < 1 || n > t->count || t->items == nullptr) return -1;
    return n - 1;
}

}  // namespace

int cl2_TEAMS_SetPrimaryTeamMember() {
    const char* description = params_cell(nicAdapterTable, kMemberDescriptionRow);
    // Both cells are checked before the reload, so an incomplete request ends without that work.
    if (params_cell(nicAdapterTable, 1) == nullptr || description == nullptr) return CLI_ERR_CLI_INV;
    TEAMS_reload_interfaces_when_needed(1);
    const int index = team_from_row();
    if (index < 0) return CLI_ERR_CLI_INV;
    const TEAM_RECORD& team = get_pmglob()->items[index];
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "pdescription= %s\n", description);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n");
    char team_name[sizeof team.Name];
    std::memcpy(team_name, team.Name, sizeof team_name);
    CNA_TEAM_CFG cfg{};
    int rc = cnainterface_getTeamConfig(team_name, &cfg);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Issues while calling cnainterface_getTeamConfig;  rc = %d\n", rc);
        return CLI_ERR_CLI_INV;
    }
    const std::string shown = team_description(team);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Disname = %s and rc = %d\n", shown.c_str(), rc);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Team: %2lld Team Description: %-20s VLAN ID: %s Team Type: %s\n",
               static_cast<long long>(index) + 1, shown.c_str(), team.VLANText, TEAMS_record_type_description(team));
    if (team.MemberCount > 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Team Members:\n");
    int found = -1;
    // Ends at the first match, so the earliest member wins when several share a description.
    for (int m = 0; m < team.MemberCount && m < kMaxMembers && found < 0; ++m) {
        const int instance = TEAMS_Find_portIdx_for_member(team.Members[m]);
        // The test for a negative instance is needed: TEAMS_IsMemberAvailable takes -1 as the
        // current instance and could match a port that is not this member.
        if (instance >= 0 && TEAMS_IsMemberAvailable(instance, description) == 1) found = m;
    }
    if (found >= 0) {
        // The description served to find the member; what is stored is its interface name.
        rc = conf_vt_SetPrimary(&cfg, team.Members[found]);
        if (rc == 0) rc = conf_vt_teams_SAVE(team_name, &cfg);
        if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully Set Primary Team Member...\n");
    } else {
        // Nothing matched: nothing was set, which the caller must hear.
        rc = CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "\n");
    return rc;
}

int cl2_TEAMS_UnSetPrimaryTeamMember() {
    if (params_cell(nicAdapterTable, 1) == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "buffer = NULL\n");
        return CLI_ERR_CLI_INV;
    }
    TEAMS_reload_interfaces_when_needed(1);
    const int index = team_from_row();
    if (index < 0) return CLI_ERR_CLI_INV;
    const TEAM_RECORD& team = get_pmglob()->items[index];
    char team_name[sizeof team.Name];
    std::memcpy(team_name, team.Name, sizeof team_name);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "TeamInstance = %d\n", index);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "TeamName = %s\n", team_name);
    CNA_TEAM_CFG cfg{};
    int rc = cnainterface_getTeamConfig(team_name, &cfg);
    if (rc == 0) {
        // Clears the field without looking at its present value, so a team without a primary is
        // saved as well. A mode with no primary field fails here and the save below is skipped.
        rc = conf_vt_SetPrimary(&cfg, "");
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc = %d Primary =%s", rc, "");
    }
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc = %d Updating Team Configuration = %s", rc, team_name);
        rc = conf_vt_teams_SAVE(team_name, &cfg);
    }
    return rc;
}

// ---- menu wrappers --------------------------------------------------------------------------

int TEAMS_gated_dialogue(int (*dialogue)()) {
    // Each path pauses once, after the refusal or after the dialogue, and the dialogue's code is
    // returned whether it succeeded or not.
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    const int rc = dialogue();
    nicadapter_pause();
    return rc;
}

// The gate and the final pause are in this wrapper and not in the implementations, so code that
// calls an implementation directly has to provide both itself. The two cl2_ functions above run
// without either.
int TEAMS_AddMemberToTeam() { return TEAMS_gated_dialogue(&TEAMS_AddMemberToTeam_IMPLEMENTATION); }
int TEAMS_DeleteMemberFromTeam() { return TEAMS_gated_dialogue(&TEAMS_DeleteMemberFromTeam_IMPLEMENTATION); }
int TEAMS_SetPrimaryTeamMember() { return TEAMS_gated_dialogue(&TEAMS_SetPrimaryTeamMember_IMPLEMENTATION); }
int TEAMS_UNSetPrimaryTeamMember() { return TEAMS_gated_dialogue(&TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION); }
