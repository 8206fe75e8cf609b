// The new-team wizard and its dialogues: port selection, primary member,
// non-maker members, the 802.3ad-over-CNA permission and the ports preview.
#include "teaming/team_rules.h"

#include "display/dsp_ports.h"
#include "display/dsp_switch_services.h"
#include "display/dsp_words.h"
#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"
#include "teaming/conf_vt.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"
#include "teaming/vtdriver.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Bounds the writes to both the foreign candidate list and the member array of the team
// configuration.
constexpr int kMaxMembers = TEAM_MAX_MEMBERS;

bool interactive() { return cfi_in_interactive_mode() != 0; }
void pause_when_asked() { nicadapter_pause(); }

// Lets an ending path pause and return in one statement; rc passes through unchanged. A function
// that has already returned through here should be followed by a plain return in its caller, or
// the pause is called twice.
int ended(int rc) {
    pause_when_asked();
    return rc;
}

// The buffer has one byte more than the size given to the reader and starts zeroed, so the text is
// terminated even if size characters are written. No input gives an empty string.
std::string read_line(int size) {
    std::vector<char> line(static_cast<size_t>(size) + 1, '\0');
    cfi_ui_readUserInput(line.data(), size);
    return std::string(line.data());
}

// The text of a parameter row (at most 127 characters); false when unset.
bool row_text(const CFI_PARAM_ROW* table, int row, std::string& text) {
    const char* cell = params_cell(table, row);
    if (cell == nullptr) return false;
    // strnlen stops the search at 127 characters, so a longer cell is cut and the result still
    // fits a 128-byte name field with its terminator.
    text.assign(cell, strnlen(cell, 127));
    return true;
}

// Builds a list such as 1,2,3 and then cuts the text, not the numbers, at limit characters. With
// limit 4 the same values give "1,2,", so the result is for display and should not be parsed.
std::string joined(const int* values, int count, int limit) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += ",";
        s += std::to_string(values[i]);
    }
    return s.substr(0, static_cast<size_t>(limit));
}

// Refuses signs and blanks as well as letters, and refuses empty text, so what passes can be
// converted with std::stol without a format error.
bool only_digits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A port list as typed: at least one digit, nothing but digits, commas and
// blanks.
bool port_list_text(const std::string& s) {
    // Tracks whether a digit was seen, since text made of commas and blanks passes the character
    // test but names no port. A minus sign is refused, so no negative number gets through.
    bool digit = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != ',' && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return false;
        }
    }
    return digit;
}

// Splits the first 255 characters of text at the delimiters into numbers;
// empty items vanish. A number too large for an int keeps its size (so it is
// out of range for every list) rather than wrapping onto a real port.
std::vector<long long> tokens_of(const std::string& text, const char* delimiters) {
    const std::string kept = text.substr(0, 255);
    std::vector<long long> out;
    // Starting at the first character that is no delimiter skips leading separators; text made of
    // separators alone yields an empty list.
    size_t at = kept.find_first_not_of(delimiters);
    while (at != std::string::npos) {
        const size_t end = kept.find_first_of(delimiters, at);
        const std::string item = kept.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // strtoll skips leading blanks, so "1, 3" split at the comma gives 1 and 3. On overflow it
        // returns the largest long long, which the callers' range checks then refuse.
        out.push_back(std::strtoll(item.c_str(), nullptr, 10));
        // Jumps over a run of delimiters at once, which is why "4,,7" gives two numbers and not
        // three.
        at = end == std::string::npos ? end : kept.find_first_not_of(delimiters, end);
    }
    return out;
}

// The three words are padded to five characters so that the status lines up in the table.
const char* link_word(CNA_UINT32 status) { return status == 1 ? "Up   " : status == 2 ? "Down " : "ERROR"; }

}  // namespace

// ---- port selection ----------------------------------------------------------------------------

int TEAMS_getSelectPortInstance(int* numbers, int max, int* count, int teamType, int* shown) {
    // Fills numbers with one-based port indices, while the port model counts from zero. A return
    // of 0 does not prove a selection: an empty list or the answer "e" also returns 0 and leaves
    // *count as it was. The caller must set *count to 0 beforehand and look at it and *shown
    // afterwards.
    const int ports = nicadapter_get_number_of_active_ports();
    if (numbers == nullptr || count == nullptr || nicadapter_get_current_instance() < 0 || ports <= 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No CNAs Detected in system\n\n");
        return ended(CLI_ERR_CLI_NO_PORT);
    }
    // One slot for each active port, the most that the display call below can accept.
    std::vector<int> accepted;
    // Turns a failed allocation into a return code, so that no exception leaves this function from
    // here.
    try {
        accepted.assign(static_cast<size_t>(ports), 0);
    } catch (const std::bad_alloc&) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to allocate memory for size %lld.\n",
                   static_cast<long long>(ports) * static_cast<long long>(sizeof(int)));
        return ended(CLI_ERR_CLI_MEMFAIL);
    }
    int n = 0;
    // Prints the ports that pass the availability callback and collects their zero-based instances
    // in accepted, with their number in n.
    const int listed = dsp_display_all_active_ports(&TEAMS_is_port_available_for_a_new_team, interactive() ? 1 : 0, &n,
                                                    accepted.data(), 1, teamType);
    // Stored before the early returns, so choose_ports can tell "nothing to offer" from "nothing
    // chosen".
    if (shown != nullptr) *shown = n;
    if (listed != 0) return 0;
    if (n == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No ports available for selection.\n");
        return 0;
    }
    get_pmglob()->DefaultTeamType = static_cast<CNA_UINT32>(teamType);
    std::string answer;
    if (interactive()) {
        std::string offered;
        // Instances are shown one higher than stored: accepted 0 and 2 are offered as "1,3".
        for (int i = 0; i < n; ++i) offered += (i > 0 ? "," : "") + std::to_string(accepted[i] + 1);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Select one or more CNA Port Indices (%s or ALL) : ", offered.c_str());
        answer = read_line(128);
    } else {
        // Without a dialogue the answer comes from the parameter table, and a missing row is an
        // error, since there is nobody to ask. From here on both sources go through the same
        // checks.
        if (!row_text(nicAdapterTable, 2, answer)) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid Port selection.\n");
            return ended(CLI_ERR_CLI_INV);
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "User selected CNA Port Indices: %s\n", answer.c_str());
    }
    // Leaves with 0 and no ports. In the wizard the count is then still 0, and choose_ports ends
    // on its check for at least one port.
    if (answer == "e" || answer == "E") return 0;
    // Must be tested before port_list_text, which refuses letters. The comparison is
    // case-sensitive, so "all" is invalid input.
    if (answer == "ALL") {
        *count = 0;
        for (int i = 0; i < ports; ++i) {
            if (TEAMS_is_port_available_for_a_new_team(i) != 1) continue;
            // Checked before the write, so exactly max ports are accepted and the next available
            // one ends the selection with an error.
            if (*count == max) {
                TRACEN_LOG(TRACEN_LEVEL_ERROR, "Too many ports. Allowed number: %lld\n", static_cast<long long>(max));
                return ended(CLI_ERR_CLI_INV);
            }
            numbers[(*count)++] = i + 1;
        }
        return 0;
    }
    if (!port_list_text(answer)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "At least one Velnor Port needs to be selected.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    const std::vector<long long> typed = tokens_of(answer, ",");
    *count = static_cast<int>(typed.size());
    // The count is already stored at this point and may exceed the array, so a caller must not use
    // it after a nonzero return.
    if (*count > max) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Too many tokens. Max=%lld\n", static_cast<long long>(TEAMS_MAX_SELECTED_PORTS));
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    // Checks the whole list before anything is written to numbers. "2,5,2" fails at the third item
    // as a repeat, and 0 or a number above the port count fails the range test. Availability is
    // not tested here; choose_ports does that.
    for (size_t i = 0; i < typed.size(); ++i) {
        bool repeated = false;
        for (size_t j = 0; j < i; ++j) repeated = repeated || typed[j] == typed[i];
        if (repeated || typed[i] < 1 || typed[i] > ports) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "One or more values out of range.\n");
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
            return ended(CLI_ERR_CLI_INV);
        }
    }
    // Unused slots become 0, which is no valid one-based index. The casts that follow lose
    // nothing, because each value has been shown to lie between 1 and ports, itself an int.
    std::fill(numbers, numbers + max, 0);
    for (size_t i = 0; i < typed.size(); ++i) numbers[i] = static_cast<int>(typed[i]);
    return 0;
}

// ---- primary member ----------------------------------------------------------------------------

namespace {

// Takes a one-based number and copies the interface name, not the readable description, as the
// primary. The name is cut to size - 1 characters, so size must be at least 1; the caller checks
// that. confirm is set when there was no question to answer, so the user still learns which member
// was taken.
int take_primary(int number, char* primary, int size, bool confirm) {
    const CNA_INTERFACE_ATTR* rec = PORTS_get_interface_for_port(number - 1);
    if (rec == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unable to obtain interface name for port index %lld\n",
                   static_cast<long long>(number) - 1);
        return ended(CLI_ERR_CLI_INV);
    }
    const size_t n = strnlen(rec->Name, sizeof rec->Name);
    const size_t keep = n < static_cast<size_t>(size) - 1 ? n : static_cast<size_t>(size) - 1;
    std::memcpy(primary, rec->Name, keep);
    primary[keep] = '\0';
    if (confirm) TRACEN_LOG(TRACEN_LEVEL_USER, "Member selected as Primary: %s\n", rec->Description);
    return 0;
}

}  // namespace

// Asks which of the selected ports is to be primary. A single port is taken without asking. The
// buffer is emptied first, so a refused answer leaves an empty name. The answer is one of the
// listed port indices, not a position in the list: with ports 2 and 5, the answer 5 is valid and 1
// is not.
int TEAMS_get_primary_from_user(const int* numbers, int count, char* primary, int size) {
    if (numbers == nullptr || primary == nullptr || count <= 0 || size <= 0) return CLI_ERR_CLI_INV;
    primary[0] = '\0';
    if (count == 1) return take_primary(numbers[0], primary, size, true);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Out of the selected: %s\n", joined(numbers, count, 255).c_str());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Select primary : ");
    const std::string answer = read_line(256);
    if (answer.empty()) return CLI_ERR_CLI_INV;
    if (!only_digits(answer)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Entered value must be numeric.\n");
        return CLI_ERR_CLI_INV;
    }
    // Leading zeros are dropped so that the digit count below reflects the size of the number:
    // "0000012" becomes "12", and an answer of zeros alone becomes "0".
    const size_t first = answer.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : answer.substr(first);
    // More than five digits is already above 65535, so such text is mapped to 65536 without
    // conversion. This keeps std::stol from throwing on a very long number; "123456" simply ends
    // as out of range.
    const long value = digits.size() > 5 ? 65536 : std::stol(digits);
    if (value > 65535) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Entered value is out of range.\n");
        return CLI_ERR_CLI_INV;
    }
    for (int i = 0; i < count; ++i)
        if (numbers[i] == value) return take_primary(numbers[i], primary, size, false);
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Entered value is incorrect.\n");
    return CLI_ERR_CLI_INV;
}

// ---- non-maker members -------------------------------------------------------------------------

namespace {

// The blank before true makes both words five characters wide for the table columns.
const char* yes_no(CNA_UINT8 flag) { return flag ? " true" : "false"; }

// Writes the interface cache to the trace, not to the user. The loop also tests the pointer, so a
// cache that has not been loaded prints just the header.
void interface_table(const NICADAPTER_GLOB& g) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "Description                              IfIndex IfType MacAddr           Status PortNdx IsCNA IsVelnor "
               "IsTeam IsVLAN IsSlave Name \n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "---------------------------------------- ------- ------ ----------------- ------ ------- ----- -------- "
               "------ ------ -------\n");
    for (CNA_UINT32 i = 0; g.interfaces != nullptr && i < g.interface_count; ++i) {
        const CNA_INTERFACE_ATTR& r = g.interfaces[i];
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%-40.40s %7u %6u %17s %-6s %7u %5s %8s %6s %6s %7s %s\n", r.Description,
                   static_cast<unsigned>(r.IfIndex), static_cast<unsigned>(r.IfType),
                   get_CNA_MACADDR_string(&r.MacAddr), link_word(r.Status), static_cast<unsigned>(r.Port),
                   yes_no(r.IsCNA), yes_no(r.IsVelnor), yes_no(r.IsTeam), yes_no(r.IsVLAN), yes_no(r.IsSlave), r.Name);
    }
}

// Appends one interface to the choice. The caller must make sure that Count is below the capacity,
// since nothing is checked here. position is the index in the global interface list, not the
// number the user typed.
void take_foreign(TEAM_PORT_CANDIDATES& chosen, const CNA_INTERFACE_ATTR& r, CNA_UINT32 position) {
    TEAM_PORT_CANDIDATE& c = chosen.foreignPorts[chosen.Count];
    const size_t n = strnlen(r.Name, sizeof r.Name);
    const size_t keep = n < sizeof c.IfName - 1 ? n : sizeof c.IfName - 1;
    std::memcpy(c.IfName, r.Name, keep);
    c.IfName[keep] = '\0';
    c.MacAddr = r.MacAddr;
    c.ListPosition = position;
    ++chosen.Count;
}

}  // namespace

// Offers the foreign interfaces and collects the chosen ones. It returns 0 with Count 0 when there
// are none, when there is no dialogue or when the user declines, so the caller must read Count to
// know whether anything was added.
int fteam_display_all_foreign_ports(TEAM_PORT_CANDIDATES* chosen) {
    const NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (chosen == nullptr) return CLI_ERR_CLI_INV;
    *chosen = TEAM_PORT_CANDIDATES{};
    interface_table(*g);
    const int total = g->interfaces != nullptr ? static_cast<int>(g->interface_count) : 0;
    // Maps the displayed number to an interface index. If the foreign interfaces sit at indices 3
    // and 7, they are shown as 1 and 2, and the answer 2 leads to foreign[1], which is 7.
    std::vector<CNA_UINT32> foreign;
    for (int i = 0; i < total; ++i)
        if (dsp_is_foreign_port(g->interfaces, i)) foreign.push_back(static_cast<CNA_UINT32>(i));
    const int k = static_cast<int>(foreign.size());
    // The order matters: the question is asked only if there is something to offer and somebody to
    // answer. This helper reports agreement with 0, unlike nutils_ProceedQuestion, whose agreement
    // the wizard tests as 1.
    if (k == 0 || !interactive() || nutils_ProceedQuestion_NO_default("Add Non-Velnor Ports as members?") != 0)
        return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Non-Velnor Ports available as team members:\n");
    std::vector<int> offered;
    for (int r = 1; r <= k; ++r) {
        const CNA_INTERFACE_ATTR& rec = g->interfaces[foreign[static_cast<size_t>(r - 1)]];
        TRACEN_LOG(TRACEN_LEVEL_USER, "%2lld. Description: %s \n", static_cast<long long>(r), rec.Description);
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Mac: %s\n", get_CNA_MACADDR_string(&rec.MacAddr));
        TRACEN_LOG(TRACEN_LEVEL_USER, "    Link Status: %s\n", link_word(rec.Status));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "    GUID: %s \n", rec.Name);
        offered.push_back(r);
    }
    // The list is cut at 248 characters because " or ALL" takes 7 more, which keeps the whole text
    // within 255.
    const std::string numbers = joined(offered.data(), k, 255 - 7) + " or ALL";
    TRACEN_LOG(TRACEN_LEVEL_USER, "Select additional Port Indices (%s) : ", numbers.c_str());
    const std::string answer = read_line(256);
    // Having agreed to add ports, the user must name some: an empty line is an error here, whereas
    // in choose_team_type it keeps the default.
    if (answer.empty()) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invaild user input\n");
        return ended(CLI_ERR_WQM_TIMEOUT);
    }
    if (answer == "ALL") {
        // Takes the interfaces in list order and stops quietly at the member limit.
        for (int r = 0; r < k && r < kMaxMembers; ++r) take_foreign(*chosen, g->interfaces[foreign[r]], foreign[r]);
        return 0;
    }
    // Blanks and semicolons separate numbers here as well as commas, so "1 3;4" gives 1, 3 and 4.
    const std::vector<long long> typed = tokens_of(answer, "; ,\t\r\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "HERE token_info.tokens_count=%d\n", static_cast<int>(typed.size()));
    for (size_t t = 0; t < typed.size(); ++t)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "HERE got_idx=%lld  token idx = %d\n", typed[t], static_cast<int>(t));
    // The outer loop runs over the displayed numbers, so ports are taken in list order whatever
    // the typing order, and the break takes each one once. The answer "3,1,3" yields port 1 and
    // then port 3.
    for (int r = 1; r <= k; ++r) {
        for (const long long token : typed) {
            // Emptying the choice also drops ports taken in earlier rounds. With two ports offered
            // and the answer "1,9", port 1 is taken in the first round and dropped when 9 is met
            // in the second.
            if (token < 1 || token > k) {
                TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild Non-Velnor Port number selection %lld.\n",
                           static_cast<long long>(token));
                *chosen = TEAM_PORT_CANDIDATES{};
                return CLI_ERR_CLI_INV;
            }
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "HERE comparing got_idx=%lld with foreign_idx= %d\n", token, r);
            if (token != r) continue;
            // A full list ends the selection as a success with what has been taken so far;
            // take_foreign would otherwise write past the limit.
            if (chosen->Count >= static_cast<CNA_UINT32>(kMaxMembers)) return 0;
            const CNA_UINT32 at = foreign[static_cast<size_t>(r - 1)];
            take_foreign(*chosen, g->interfaces[at], at);
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "adding GUID foreignPorts->foreignPorts[%d].ifName=%s \n",
                       static_cast<int>(chosen->Count) - 1, chosen->foreignPorts[chosen->Count - 1].IfName);
            break;
        }
    }
    return 0;
}

// ---- 802.3ad permission and the preview ---------------------------------------------------------

int TEAMS_Allow802_3OnNewTeam() {
    // Lack of support also withdraws a permission given earlier, because choose_team_type looks at
    // this flag and not at the support itself.
    if (TEAMS_isSupported_b8023adOverCNA(1) == 0) {
        global_allowCNAsIn802_3Teams = 0;
        TRACEN_LOG(TRACEN_LEVEL_USER, "Feature not supported.");
        return ended(CLI_ERR_CLI_INV);
    }
    if (!interactive()) return CLI_ERR_CLI_INV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Allow 802.3ad Team over CNA (on,off) [%s]: ",
               global_allowCNAsIn802_3Teams == 1 ? "on" : "off");
    const std::string answer = read_line(128);
    // An empty line keeps the current setting, and nothing is written to the settings.
    if (answer.empty()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Unchanged value.");
        return 0;
    }
    // The comparison helper reports a match with 1, not with 0 as strcmp does.
    const bool on = nutils_cmp_ignore_case(answer.c_str(), "on") == 1;
    if (on || nutils_cmp_ignore_case(answer.c_str(), "off") == 1) {
        // The flag is set before the write because the write call is given no value of its own.
        global_allowCNAsIn802_3Teams = on ? 1 : 0;
        return ended(TEAMS_write_allow_flag_to_settings());
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid user input.");
    return ended(CLI_ERR_CLI_INV);
}

int TEAMS_new_team_ports_preview() {
    // The check reads the interface cache, which only a rebuild loads.
    if (TEAMS_reload_interfaces_when_needed(1) != 0)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
    const int rc = TEAMS_check_available_ports();
    if (rc != 0) return rc;
    // The two null pointers stand where the selection passes its counter and array: the preview
    // prints the ports and collects nothing.
    return dsp_display_all_active_ports(&TEAMS_is_port_available_for_a_new_team, 1, nullptr, nullptr, 1, 0);
}

// ---- the wizard --------------------------------------------------------------------------------

namespace {

// What the user has chosen during one run, handed from step to step. selected holds one-based port
// indices, of which the first count are valid. An empty primary or name means that none was given.
// chosen holds the foreign interfaces by name, since they have no port index.
struct Wizard {
    int selected[TEAMS_MAX_SELECTED_PORTS] = {};
    int count = 0;
    char primary[128] = {};
    TEAM_PORT_CANDIDATES chosen{};
    char name[128] = {};
    bool configure_after = false;
};

// Steps 4: the team type into DefaultTeamType; 0 or the ending code.
int choose_team_type() {
    // The result is kept in the global table, not returned, and later steps read it from there. An
    // existing value serves as the default offered to the user.
    TEAM_TABLE* t = get_pmglob();
    // Zero means that no type is set, so type 1 is offered. A refused answer below stores 0 again,
    // which makes the next run start from 1 and not from an earlier choice.
    if (t->DefaultTeamType == 0) t->DefaultTeamType = 1;
    const bool allow = global_allowCNAsIn802_3Teams == 1;
    std::string answer;
    if (interactive()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Available Team Types:\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "    1=Failsafe Team\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "    2=Switch Independent Load Balancing\n");
        // The 802.3ad types are listed only with the permission, and the range check below uses
        // the same flag, so the menu and the accepted numbers must be changed together.
        if (allow) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "    3=802.3ad Static Team\n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "    4=802.3ad Dynamic Team - Active  LACP\n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "    5=802.3ad Dynamic Team - Passive LACP\n");
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Select Team Type [%d]: ", static_cast<int>(t->DefaultTeamType));
        answer = read_line(256);
    } else if (!row_text(nicAdapterTable, 4, answer)) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid Team Type.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    // Keeps the default in force, both for a user who just presses Enter and for an empty
    // parameter row.
    if (answer.empty()) return 0;
    int type = 0;
    // The upper bound depends on the permission: the answer 4 is accepted with it and out of range
    // without it. Text that TEAMS_parse_number refuses ends the same way.
    if (!TEAMS_parse_number(answer.c_str(), &type) || type < 1 || type > (allow ? 5 : 2)) {
        t->DefaultTeamType = 0;
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Selected Team Type is out of range.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    t->DefaultTeamType = static_cast<CNA_UINT32>(type);
    return 0;
}

// Steps 5 to 8: ports, their availability, partitions and families.
int choose_ports(Wizard& w) {
    // Runs the checks in order, so that later ones work on ports already known to be available:
    // selection, availability, count, partitions, adapter family. Each failure ends the wizard
    // with its own message.
    const int type = static_cast<int>(get_pmglob()->DefaultTeamType);
    int shown = 0;
    // Whatever code the selection returned, the caller sees CLI_ERR_CLI_WQMFAIL; the specific
    // message has already been printed by then.
    if (TEAMS_getSelectPortInstance(w.selected, TEAMS_MAX_SELECTED_PORTS, &w.count, type, &shown) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to set a port.\n");
        return ended(CLI_ERR_CLI_WQMFAIL);
    }
    // Tells an empty offer from an empty choice. In both cases the selection returned 0 and the
    // count is 0, so this has to come before the check of the count.
    if (shown == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No ports available for selection.\n");
        if (type >= 3 && type <= 5)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Selected Port Type requires non-CNA Ports to be available.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    // A typed number has so far been checked only against the range of active ports, so a port
    // that was not offered can still be among them. This is where it is refused.
    for (int i = 0; i < w.count; ++i) {
        if (TEAMS_is_port_available_for_a_new_team(w.selected[i] - 1) != 1) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid Port Index.\n");
            return ended(CLI_ERR_CLI_INV);
        }
    }
    // Reached with a count of 0 when ports were offered but the user left with "e".
    if (w.count < 1) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "At least %lld port(s) have to be selected.\n", 1LL);
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    if (TEAMS_validate_if_can_be_teamed(w.count, w.selected) == TEAMS_SAME_PHYSICAL_PORT) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "NIC partitions from same physical port cannot be teamed.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    // One member from a supported family is enough for the whole team, so the results are added up
    // and only a sum of 0 is refused.
    int primaries = 0;
    for (int i = 0; i < w.count; ++i) primaries += is_member_from_primary_supported_adapter(w.selected[i] - 1);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "primary_combined_tazmirs_R4V_cnt=%d\n", primaries);
    if (primaries == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "This port combination cannot be teamed.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "At least one of the team members must belong to a VN61xx or VN62xx family adapter.\n");
        return ended(CLI_ERR_CLI_INV);
    }
    return 0;
}

// Prints the one-based indices, separated by commas.
void print_selected(const Wizard& w) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Selected ports :");
    for (int i = 0; i < w.count; ++i) {
        const bool last = i == w.count - 1;
        TRACEN_LOG(TRACEN_LEVEL_USER, " %lld", static_cast<long long>(w.selected[i]));
        if (!last) TRACEN_LOG(TRACEN_LEVEL_USER, ",");
        // Breaks the line after index 10, 20 and so on, and after the last port. With 12 ports,
        // the first line holds eleven numbers and the second holds one.
        if ((i > 9 && i % 10 == 0) || last) TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

// Step 15: 0 when the jumbo settings agree (or the mismatch is ignored by
// configuration), else 189.
int check_jumbo(const Wizard& w) {
    bool compatible = true;
    // Compares each port with its neighbour and stops at the first mismatch. Ports 1, 2 and 3 need
    // two comparisons, 1 with 2 and 2 with 3, which suffices as long as agreement carries over
    // from pair to pair. A single port passes without any comparison.
    for (int i = 0; w.count > 1 && i + 1 < w.count && compatible; ++i) {
        int flag = 0;
        // A comparison that fails counts as a mismatch, so an unreadable setting holds up the
        // creation.
        if (are_jambo_compatible(w.selected[i] - 1, w.selected[i + 1] - 1, &flag) != 0) flag = 0;
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Comparing port: %lld with port: %lld compatible=%lld\n",
                   static_cast<long long>(w.selected[i]), static_cast<long long>(w.selected[i + 1]),
                   static_cast<long long>(flag));
        compatible = flag != 0;
    }
    if (compatible) {
        // On agreement the values go to the trace; on a mismatch the same call below shows them to
        // the user.
        for (int i = 0; i < w.count; ++i) dsp_display_MTU_for_port_inst(w.selected[i] - 1, TRACEN_LEVEL_TRACE);
        return 0;
    }
    for (int i = 0; i < w.count; ++i) dsp_display_MTU_for_port_inst(w.selected[i] - 1, TRACEN_LEVEL_USER);
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Creation of the team has been cancelled because of inconsistent port MTU (jumbo "
                                   "frames) has been detected.\n");
    for (int i = 0; i < w.count; ++i) {
        const int instance = w.selected[i] - 1;
        const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
        const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
        // A port whose entries cannot be found is left out of the listing, which is for
        // information only; the result does not change.
        if (p == nullptr || a == nullptr || nicadapter_get_instance_adapter(instance) == nullptr) continue;
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "%2lld. CNA: %2lld Port: %2lld  Jumbo_Frames_MTU_Enable = %s\n",
                   static_cast<long long>(instance) + 1, static_cast<long long>(a->adapter_idx) + 1,
                   static_cast<long long>(a->port_idx) + 1, dsp_get_boolean_on_off_description(p->port.JumboFrames.txEnabled));
    }
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Please set all ports to a consistent MTU configuration in the port settings menu "
                                   "and then create the team..\n");
    const auto& key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_02;
    // The configured exception comes after the messages, so the user sees the mismatch even when
    // creation goes on. The key must be both active and nonzero.
    if (key.active && key.value) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Ignoring error (configuraton file setup).\n");
        return 0;
    }
    return ended(CLI_ERR_CLI_INCONSISTENT_MTU_CONFIGURATION);
}

// Copies at most size - 1 characters and always terminates. size must be at least 1, because size
// - 1 would wrap around for 0. src must be terminated or have at least size - 1 readable bytes.
void copy_name(char* dst, size_t size, const char* src) {
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Step 16: the members of the configuration; 0 or the ending code.
int fill_members(const Wizard& w, CNA_TEAM_CFG& cfg) {
    // Checks the sum of both kinds of members before anything is filled in. The loops below repeat
    // the limit in their conditions, so the array bound holds even if this check is changed.
    if (w.count + static_cast<int>(w.chosen.Count) > kMaxMembers) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Maximum number of allowed team members is: %lld\n",
                   static_cast<long long>(kMaxMembers));
        return ended(CLI_ERR_CLI_INV);
    }
    cfg.activeBackup.MemberCount = static_cast<CNA_UINT32>(w.count);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    int filled = 0;
    // Members are written through activeBackup whatever the mode is, with the selected ports
    // first, in the order chosen.
    for (int i = 0; i < w.count && filled < kMaxMembers; ++i) {
        const int instance = w.selected[i] - 1;
        const CNA_INTERFACE_ATTR* rec = PORTS_get_interface_for_port(instance);
        if (rec == nullptr) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to obtain interface name for port index %lld\n",
                       static_cast<long long>(w.selected[i]));
            return ended(CLI_ERR_CLI_WQMFAIL);
        }
        char* member = cfg.activeBackup.Members[filled++];
        copy_name(member, 128, rec->Name);
        // Looks the copied name up again and expects the port it came from. A name that was cut,
        // or that leads to another port, is caught here, before a request is sent with the wrong
        // member.
        const int found = TEAMS_Find_portIdx_for_member(member);
        if (found != instance) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspeced port index %lld (%lld)\n", static_cast<long long>(w.selected[i]),
                       static_cast<long long>(found));
            return ended(CLI_ERR_CLI_INV);
        }
        TEAMS_show_active_port(instance, nullptr);
        TRACEN_LOG(TRACEN_LEVEL_USER, "    %s\n", TEAMS_get_Interface_Description(member));
    }
    // Foreign ports continue at the next free slot. They are copied by name without the lookup
    // used above, as they have no port index to compare with.
    for (CNA_UINT32 f = 0; f < w.chosen.Count && filled < kMaxMembers; ++f) {
        copy_name(cfg.activeBackup.Members[filled], 128, w.chosen.foreignPorts[f].IfName);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "adding GUID &team_cfg.activeBackup.Members[%d][0]=%s \n", filled,
                   cfg.activeBackup.Members[filled]);
        ++filled;
    }
    // Relies on the configuration having been zeroed: an unused slot is an empty string and is
    // left out of the trace.
    for (int m = 0; m < kMaxMembers; ++m)
        if (cfg.activeBackup.Members[m][0] != '\0')
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "FINAL listing GUID &team_cfg.activeBackup.Members[%d][0]=%s \n", m,
                       cfg.activeBackup.Members[m]);
    if (filled != w.count) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Suspected selected ports count (%lld vs %lld)\n",
                   static_cast<long long>(filled), static_cast<long long>(w.count));
        return ended(CLI_ERR_CLI_INV);
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return 0;
}

// Step 17: the creation request and what follows a success.
int create(const Wizard& w, CNA_TEAM_CFG& cfg, CNA_UINT8 lacp, char (&ifName)[256]) {
    // cfg must already hold the mode and the members. This step adds the primary and the team
    // name, sends the request and passes the interface name back in ifName, which the wizard needs
    // for the configuration that may follow.
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to create the team. Please wait ...\n");
    OSS_SleepMilliseconds(1);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Content of the data sent to cnainterface_createTeam:\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "buffer=\"%s\"\n", ifName);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "team_cfg.Mode=%lld\n", static_cast<long long>(cfg.Mode));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "team_cfg.activeBackup.MemberCount=%lld\n",
               static_cast<long long>(cfg.activeBackup.MemberCount));
    for (CNA_UINT32 m = 0; m < cfg.activeBackup.MemberCount && m < static_cast<CNA_UINT32>(kMaxMembers); ++m) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "dbg_idx=%lld ", static_cast<long long>(m));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "member=\"%s\"\n", cfg.activeBackup.Members[m]);
    }
    // The mode decides which part of the configuration takes the primary and the name, so the
    // switch must come before the request. Only the two 802.3 modes also take the LACP flag. A new
    // mode needs a case here, or its name and primary are not filled in.
    switch (cfg.Mode) {
    case CNA_TEAM_DYNAMIC_802_3:
    case CNA_TEAM_STATIC_802_3:
        copy_name(cfg.aggregator.Primary, sizeof cfg.aggregator.Primary, w.primary);
        copy_name(cfg.aggregator.UName, sizeof cfg.aggregator.UName, w.name);
        cfg.aggregator.ActiveLACPDU = lacp;
        break;
    case CNA_TEAM_ACTIVE_BACKUP:
        copy_name(cfg.activeBackup.Primary, sizeof cfg.activeBackup.Primary, w.primary);
        copy_name(cfg.activeBackup.UName, sizeof cfg.activeBackup.UName, w.name);
        break;
    case CNA_TEAM_LOAD_BALANCE:
        copy_name(cfg.balanced.Primary, sizeof cfg.balanced.Primary, w.primary);
        copy_name(cfg.balanced.UName, sizeof cfg.balanced.UName, w.name);
        break;
    default:
        break;
    }
    const int rc = cnainterface_createTeam(&cfg, ifName, sizeof ifName);
    // The wait comes before the result is examined, so it applies to a failed request too.
    OSS_Sleep(30);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to create a team. (%s)\n", cnainterface_getNETWQMAPIErrorDescription(rc));
        return rc;
    }
    // Guarantees a terminator before the buffer is used as a string, however much the call has
    // written.
    ifName[sizeof ifName - 1] = '\0';
    // The description is copied into a string of its own. If it is empty or consists of blanks,
    // the shorter success message is used, so that the user does not see a sentence with nothing
    // at its end.
    const std::string d = TEAMS_get_Interface_Description(ifName);
    if (d.find_first_not_of(" \t\r\n") == std::string::npos) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully created new team.\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully created team with interface description: %s\n", d.c_str());
    }
    // The cached interfaces were read before the team existed. Both marks are set only after a
    // success, so a failed request does not ask for a reload.
    TEAMS_set_interface_reload_needed(1);
    set_refresh_needed_for_VLANS_Global_interfaces(1);
    // The creation is told; told to end by now, the dialogue that follows it
    // (with or without a reload) does not begin.
    cfi_signalNext();
    // A run without a dialogue returns 0 at once. In a dialogue the adapters are initialised
    // again, and a failure there becomes the result although the team has been created.
    return interactive() ? TEAMS_re_init_adapters() : 0;
}

}  // namespace

// Runs the whole wizard. Driver, interface cache and port availability are checked before any
// question is asked, and the request goes out only after the choices have been collected and
// checked. The team type is carried in the global table, the other choices in Wizard.
int TEAMS_ConfigureNewTeam() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return ended(CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED);
    int rc = TEAMS_reload_interfaces_when_needed(1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
        return ended(rc);
    }
    TEAM_re_init_teams(0);
    if ((rc = TEAMS_check_available_ports()) != 0) return ended(rc);
    // The step functions have already gone through ended on failure, so their codes are returned
    // as they are.
    if ((rc = choose_team_type()) != 0) return rc;
    Wizard w;
    if ((rc = choose_ports(w)) != 0) return rc;
    // The primary is optional: without a dialogue, or if the user declines, w.primary stays empty
    // and is sent that way. Agreeing and then giving an invalid answer ends the wizard.
    if (interactive() && nutils_ProceedQuestion("Do you want to set primary?") == 1 &&
        TEAMS_get_primary_from_user(w.selected, w.count, w.primary, sizeof w.primary) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Incorrect primary selection.");
        return ended(CLI_ERR_CLI_INV);
    }
    if (fteam_display_all_foreign_ports(&w.chosen) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Incorrect selection.");
        return CLI_ERR_CLI_INV;
    }
    CNA_TEAM_CFG cfg;
    // Zeroing makes the unused member names empty strings, which the final listing in fill_members
    // depends on.
    std::memset(&cfg, 0, sizeof cfg);
    char ifName[256] = {};
    // From here on a nonzero rc skips the remaining stages and falls through to the last return,
    // so the code reaches the caller after a single pause.
    rc = conf_vt_update_struct_implementation(nullptr, 2, nullptr, 0);
    if (rc == 0) {
        if (interactive()) {
            rc = conf_vt_configure_USER_DEFINED_NAME_only(2, w.name, sizeof w.name);
        } else {
            std::string name;
            // A missing name row is no error: w.name stays empty, and the request is sent with an
            // empty name.
            if (row_text(PortParam, PORTPARAM_VT_NAME, name)) copy_name(w.name, sizeof w.name, name.c_str());
        }
    }
    if (rc == 0) {
        // Asked before the creation but acted on after it. The short circuit leaves the flag false
        // without a dialogue, and 0 is the answer that agrees.
        w.configure_after = interactive() && nutils_ProceedQuestion_NO_default("Configure Team Parameters?") == 0;
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Attempting to create a new team:\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Team Description: %s\n",
                   TEAMS_get_Interface_Description(get_pmglob()->WorkingName));
        CNA_UINT32 mode = 0;
        CNA_UINT8 lacp = 0;
        const int type = static_cast<int>(get_pmglob()->DefaultTeamType);
        // Splits the menu number into the API's mode and a separate LACP flag. mode selects the
        // part of the configuration that create fills in, and lacp matters only for the 802.3
        // modes.
        if (TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(type, &mode, &lacp) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid team type.\n");
            return ended(CLI_ERR_CLI_INV);
        }
        TRACEN_LOG(TRACEN_LEVEL_USER, "Team Type: %s\n", TEAMS_team_type_description(mode, lacp));
        print_selected(w);
        // The jumbo check comes after the summary has been printed but before any member is filled
        // in, so a mismatch stops the run with no request sent.
        if ((rc = check_jumbo(w)) != 0) return rc;
        cfg.Mode = mode;
        if ((rc = fill_members(w, cfg)) != 0) return rc;
        rc = create(w, cfg, lacp, ifName);
    }
    // Entered only if the creation succeeded, since ifName then holds the name of the new
    // interface that the configuration works on.
    if (rc == 0 && w.configure_after) {
        // Empties the buffered output so that the messages so far appear before the next dialogue
        // starts.
        std::fflush(stdout);
        std::fflush(stderr);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Please configure newly created team:\n");
        rc = conf_vt_configure_team_implementation_CONFIGURE(ifName, 2, 0, w.name, 1, -1);
    }
    // Reads the teams again after a successful run in a dialogue, and its result becomes the
    // wizard's. After a failure the earlier code is kept.
    if (rc == 0 && interactive()) rc = TEAM_re_init_teams(1);
    return ended(rc);
}
