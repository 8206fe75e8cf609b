// Adding VLAN ids to ports or teams and removing them.
#include "teaming/vlans.h"
#include "vlan_internal.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "platform/platform.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/vt_model.h"
#include "teaming/vtdriver.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kDelimiters = ";, \t\n\r";
// Upper limit on the interfaces handled in one dialogue; selections beyond it are not processed.
constexpr int kMaxSelected = 127;
// The driver is given a moment after each removal.
constexpr uint64_t kAfterRemovalUs = 30;

// Owns an array from VLAN_createDynamic_vlan_mem, which uses new[]; lists read from the interface
// library belong in vlan::VlanList, whose release call differs.
struct VlanArray {
    CNA_VLAN_SETTINGS* list = nullptr;
    ~VlanArray() { delete[] list; }
};

// Builds the entry for a VLAN to be added. Id 0 stands for untagged traffic, so it is the one id
// that clears Tagged. The id is narrowed to 16 bits, which relies on the dialogue having limited
// it to VLAN_ID_MAX.
void fill_entry(CNA_VLAN_SETTINGS& e, int id) {
    std::snprintf(e.Name, sizeof e.Name, "IGNORE");
    e.VLAN_ID = static_cast<CNA_UINT16>(id);
    e.Priority = 0;
    e.Tagged = id != 0 ? 1 : 0;
    VLAN_populateUName(e.UName, id);
}

// The numbers of a text split at the delimiters. A number too long for an
// int becomes LLONG_MAX, so it fails every range check instead of wrapping.
std::vector<long long> split_numbers(const std::string& text) {
    std::vector<long long> out;
    size_t i = 0;
    while (i < text.size()) {
        if (std::strchr(kDelimiters, text[i]) != nullptr) {
            ++i;
            continue;
        }
        const size_t end = text.find_first_of(kDelimiters, i);
        const std::string part = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        long long value = 0;
        size_t k = 0;
        for (; k < part.size() && part[k] >= '0' && part[k] <= '9'; ++k) {
            // The limit leaves room for one more digit without overflow. Once the value is
            // LLONG_MAX it is above the limit, so further digits leave it there.
            value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (part[k] - '0');
        }
        // The result is later copied into int arrays: 2147483647 passes unchanged, while
        // 2147483648 becomes LLONG_MAX and is refused by the range check.
        out.push_back(value > INT_MAX ? LLONG_MAX : value);
        i = end == std::string::npos ? text.size() : end;
    }
    return out;
}

// 0 when the values are distinct and within min..max.
int validate_numbers(const std::vector<long long>& v, long long min, long long max) {
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] < min || v[i] > max) return 1;
        for (size_t j = 0; j < i; ++j)
            if (v[i] == v[j]) return 1;
    }
    return 0;
}

// Logs the messages, pauses and hands the code back, so that a caller can report an error and
// leave in a single return statement.
int fail(int code, std::initializer_list<const char*> errors) {
    for (const char* e : errors) TRACEN_LOG(TRACEN_LEVEL_ERROR, "%s", e);
    vlan::pause();
    return code;
}

// The selection text, typed or from the command line's cell; 0, or the code
// to end the dialogue with.
int read_answer(const char* prompt, int size, int row, const char* echo, std::string& answer, int& result) {
    if (vlan::interactive()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", prompt);
        // Zero-filled and one byte longer than the size passed on, so the text stays terminated
        // even when the input fills that size.
        std::vector<char> line(static_cast<size_t>(size) + 1);
        result = cfi_ui_readUserInput(line.data(), size);
        answer = line.data();
        return 0;
    }
    const char* value = params_cell(nicAdapterTable, row);
    // Without a terminal there is nobody to ask again, so a missing cell ends the dialogue with an
    // error.
    if (value == nullptr) return fail(CLI_ERR_CLI_INV, {"Invalid ListIndices.\n"});
    answer.assign(value, strnlen(value, 255));
    TRACEN_LOG(TRACEN_LEVEL_USER, echo, answer.c_str());
    return 0;
}

// Three rows with all set give "(1,2,3 or ALL): ". ALL is offered for removal but not for adding.
std::string index_prompt(int rows, bool all) {
    if (rows == 1) return all ? "Select ListIndex from the list (1 or ALL): " : "Select ListIndex from the list (1): ";
    std::string p = "Select one or more ListIndices from the list (";
    for (int i = 1; i <= rows; ++i) p += (i > 1 ? "," : "") + std::to_string(i);
    return p + (all ? " or ALL): " : "): ");
}

// Tested before the digit check, which would otherwise reject the letter as invalid input.
bool ends_dialogue(const std::string& a) { return a == "e" || a == "E"; }

// The VLAN ids answered: 0 and the ids, else the code to end with.
int parse_vlan_ids(const std::string& answer, std::vector<long long>& ids) {
    // Must come before the split: split_numbers would cut "10x" to 10 and so accept an id the user
    // did not type.
    if (!nutils_gen_contains_allowed_chars(answer.c_str(), "0123456789 ,;\t\n\t"))
        return fail(CLI_ERR_CLI_INV,
                    {"Invalid input. Only \",\" or \";\" or space can be used to separate IDs. Please reenter values.\n"});
    ids = split_numbers(answer);
    // Input made of separators alone passes the character check but yields no numbers.
    if (ids.empty()) return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    // A repeated id, such as "10,10", is refused here as well as one out of range. Later code
    // relies on the ids being distinct when it compares matches with the number asked for.
    if (validate_numbers(ids, 0, VLAN_ID_MAX) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Invalid input.\n");
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "VLAN Id must be in the (%d..%d) range.\n", 0, VLAN_ID_MAX);
        vlan::pause();
        return CLI_ERR_CLI_INV;
    }
    return 0;
}

int index_range_fail() { return fail(CLI_ERR_CLI_INV, {"One or more values out of range.\n", "Invalid input.\n"}); }

int end_dialogue(int result) {
    // Teams are set up again only after success at a terminal, and that status then becomes the
    // result of the dialogue. An earlier failure passes through unchanged.
    if (result == 0 && vlan::interactive()) result = TEAM_re_init_teams(1);
    vlan::pause();
    return result;
}

// Teams and the host-interface cache keep separate flags; setting just one would leave the other
// side showing interfaces from before the change.
void mark_reload() {
    TEAMS_set_interface_reload_needed(1);
    set_refresh_needed_for_VLANS_Global_interfaces(1);
}

}  // namespace

// The interface library takes the complete list, so new ids are added by reading the present
// entries, appending and writing everything back. With 2 present and 3 new ids the total is 5 and
// the new ones go to positions 2 to 4. The result is the library's status, or a nonzero code when
// nothing was written.
int VLAN_get_set_vlan_ids_MULTI(const char* name, const int* ids, int count) {
    if (ids == nullptr || count < 1) return 1;
    vlan::VlanList old;
    if (vlan::read_list(name, old) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Error while getting VLAN ID list.\n");
        return CLI_ERR_CLI_WQMFAIL;
    }
    // Widened before the addition, so the sum of an unsigned count and an int cannot wrap and slip
    // under the limit.
    const long long existing = old.count;
    if (existing + count > VLAN_MAX_PER_INTERFACE) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to set VLAN ID for number exceeding %lld.\n",
                   static_cast<long long>(VLAN_MAX_PER_INTERFACE));
        return CLI_ERR_CLI_WQMFAIL;
    }
    const unsigned total = static_cast<unsigned>(existing + count);
    VlanArray arr;
    // The present entries are copied into an array of our own because the list that was read has
    // no room to grow.
    if (VLAN_createDynamic_vlan_mem(&arr.list, total) < 0) return -1;
    for (unsigned i = 0; i < old.count; ++i) arr.list[i] = old.list[i];
    for (int k = 0; k < count; ++k) {
        fill_entry(arr.list[existing + k], ids[k]);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "========= id_idx = %d setCnt = %d\n", k, static_cast<int>(existing) + k);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "         VLAN_ID = %d\n", ids[k]);
    }
    CNA_UINT32 error_index = 0;
    return cnainterface_setVLANIDList(const_cast<char*>(name), arr.list, total, &error_index);
}

// Removes by writing back the entries that stay. With VLAN_DELETE_ALL as count, ids may be null.
// VLAN_NOTHING_TO_REMOVE is a separate result because callers treat it differently from a failure:
// removing ALL from an interface without VLANs counts as success.
int VLAN_get_delete_vlan_ids_MULTI(const VLAN_LIST_ROW* row, const int* ids, int count, char* removed, int size) {
    const bool all = count == VLAN_DELETE_ALL;
    if (!all && (ids == nullptr || count < 1)) return CLI_ERR_CLI_INV;
    if (row == nullptr) return CLI_ERR_CLI_INV;
    // Emptied before the first read, so the caller can print the text even when a later step
    // fails.
    if (removed != nullptr && size > 0) removed[0] = '\0';
    // The count is -1 for an interface without VLANs as well as for one the cache does not know or
    // that is neither team nor slave, so these cases all end here.
    if (VLANS_get_num_vlans_on_port(row->name) <= 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Attempt to remove VLAN ID(s) from an interface that does not have any VLAN IDs.\n");
        return VLAN_NOTHING_TO_REMOVE;
    }
    vlan::VlanList l;
    if (vlan::read_list(row->name, l) != 0 || l.list == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Error while getting VLAN ID list.\n");
        return CLI_ERR_CLI_WQMFAIL;
    }
    if (l.count == 0) return VLAN_NOTHING_TO_REMOVE;

    // Stays empty when everything is to be removed, which leads straight into the placeholder
    // branch below.
    std::vector<CNA_VLAN_SETTINGS> keep;
    std::string removed_text;
    if (!all) {
        // Writing back a part of a list longer than an interface can carry
        // would drop VLANs the user never named.
        if (l.count > static_cast<CNA_UINT32>(VLAN_MAX_PER_INTERFACE)) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to set VLAN ID for number exceeding %lld.\n",
                       static_cast<long long>(VLAN_MAX_PER_INTERFACE));
            return CLI_ERR_CLI_WQMFAIL;
        }
        int matches = 0;
        for (CNA_UINT32 i = 0; i < l.count; ++i) {
            // Matches are counted per list entry and not per requested id, and entries that stay
            // keep their order and settings.
            const bool match = std::find(ids, ids + count, static_cast<int>(l.list[i].VLAN_ID)) != ids + count;
            if (match) {
                ++matches;
                removed_text += std::to_string(l.list[i].VLAN_ID) + ",";
            } else {
                keep.push_back(l.list[i]);
            }
        }
        // Returns before anything is written, so an interface without a match is left untouched.
        if (matches == 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Interface does not contain specified VLAN ID %lld.\n",
                       static_cast<long long>(ids[count - 1]));
            return VLAN_NOTHING_TO_REMOVE;
        }
        // A partial match still goes ahead. Asking for 10, 20, 30 on a list of 10, 20, 40 gives
        // two matches: a warning is shown, 10 and 20 go, and 40 stays.
        if (matches < count) TRACEN_LOG(TRACEN_LEVEL_WARNING, "Not all VLAN IDs specified by the user are found.\n");
        // Drops the comma after the last id; at least one match was added, so the text is not
        // empty here.
        removed_text.pop_back();
    }
    // Naming each id of the interface ends here too, just like ALL.
    const bool empty = keep.empty();
    if (empty) {
        // An empty list still carries one placeholder entry.
        CNA_VLAN_SETTINGS placeholder{};
        std::snprintf(placeholder.Name, sizeof placeholder.Name, "IGNORE");
        placeholder.Tagged = 1;
        if (!all) VLAN_populateUName(placeholder.UName, 0);
        keep.push_back(placeholder);
        // Rebuilt from the list that was read, because the matching loop did not run for ALL and
        // left no text.
        removed_text.clear();
        for (CNA_UINT32 i = 0; i < l.count; ++i)
            removed_text += (i ? "," : "") + std::to_string(l.list[i].VLAN_ID);
    }
    if (removed != nullptr && size > 0) std::snprintf(removed, static_cast<size_t>(size), "%s", removed_text.c_str());
    CNA_UINT32 error_index = 0;
    // A count of 0 tells the library that no VLAN remains, while the pointer still refers to the
    // placeholder.
    return cnainterface_setVLANIDList(const_cast<char*>(row->name), keep.data(),
                                      empty ? 0 : static_cast<CNA_UINT32>(keep.size()), &error_index);
}

// Runs the dialogue in order: driver check, interface reload, list display, row selection, id
// entry, then one write per selected row. Input is fully checked before the first write, so a
// typing error changes nothing.
int VLANS_AddVLANtoPortorTeam() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        vlan::pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    if (const int rc = vlan_reload_interfaces_for_dialogue(); rc != 0) return rc;
    std::vector<VLAN_LIST_ROW> rows(VLAN_LIST_MAX_ROWS);
    int count = 0;
    int result = VLANS_DisplayVLANsList_IMPLEMENTATION(1, 2, &count, 1, rows.data(), VLAN_LIST_MAX_ROWS, nullptr);
    if (result == 0 && count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No physical ports not Teams are available to assign VLAN IDs.\n");
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "NOTE: if ports are assigned to a team they are currently not available to assign a VLAN ID.\n");
    }
    if (result != 0 || count == 0) return end_dialogue(result);
    // The display may count more rows than the vector can hold. Selections are checked against
    // this smaller number because they are used as positions in rows.
    const int kept = std::min(count, VLAN_LIST_MAX_ROWS);

    std::string answer;
    if (const int rc = read_answer(index_prompt(count, false).c_str(), 128, 2, "Selected ListIndices: %s\n", answer, result);
        rc != 0)
        return rc;
    if (ends_dialogue(answer)) return 0;
    if (!nutils_only_digits_or_comma(answer.c_str())) return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    const std::vector<long long> indices = split_numbers(answer);
    if (indices.empty()) return fail(CLI_ERR_CLI_INV, {"Unexpected tokesn = NULL.\n"});
    // Distinct valid indices cannot outnumber the rows, so a longer answer is refused with its own
    // message.
    if (static_cast<long long>(indices.size()) > count) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Too many tokens. Max=%lld\n", static_cast<long long>(count));
        return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    }
    if (validate_numbers(indices, 1, kept) != 0) return index_range_fail();

    if (const int rc = read_answer("Enter one or more VLAN ID(s) (0..4094) : ", 256, 3, "Selected VLAN ID: %s\n", answer,
                                   result);
        rc != 0)
        return rc;
    std::vector<long long> ids;
    if (answer.empty()) return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    if (const int rc = parse_vlan_ids(answer, ids); rc != 0) return rc;
    // The values were limited to 0..VLAN_ID_MAX above, so the conversion to int loses nothing.
    const std::vector<int> id_values(ids.begin(), ids.end());

    const size_t selected = std::min(indices.size(), static_cast<size_t>(kMaxSelected));
    for (size_t s = 0; s < selected; ++s) {
        cfi_signalNext();  // no further interface once the run is told to end
        TRACEN_LOG(TRACEN_LEVEL_USER, "About to set VLAN ID(s) for ListIndex: %lld\n", indices[s]);
        // List indices shown to the user start at 1, so ListIndex 1 is rows[0].
        const int r = VLAN_get_set_vlan_ids_MULTI(rows[static_cast<size_t>(indices[s] - 1)].name, id_values.data(),
                                                  static_cast<int>(id_values.size()));
        OSS_Sleep(30);
        // The first failure ends the run; interfaces handled before it keep their new ids.
        if (r != 0) return fail(CLI_ERR_CLI_WQMFAIL, {"Error while setting VLAN ID.\n"});
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully set VLAN ID(s).\n");
        // Set inside the loop, so that a failure on a later interface still leaves the caches
        // marked for the changes already made.
        mark_reload();
    }
    if (vlan::interactive()) result = TEAMS_re_init_adapters();
    return end_dialogue(result);
}

// Follows the same steps as adding, but the driver check is left to
// VLANS_RemoveVLANfromPortorTeam_Interactive, so a direct caller skips it.
int VLANS_RemoveVLANfromPortorTeam() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    if (const int rc = vlan_reload_interfaces_for_dialogue(); rc != 0) return rc;
    std::vector<VLAN_LIST_ROW> rows(VLAN_LIST_MAX_ROWS);
    int count = 0;
    int result = VLANS_DisplayVLANsList_IMPLEMENTATION(1, 1, &count, 1, rows.data(), VLAN_LIST_MAX_ROWS, nullptr);
    if (result == 0 && count == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Nothing to display.\n");
    if (result != 0 || count == 0) return end_dialogue(result);
    const int kept = std::min(count, VLAN_LIST_MAX_ROWS);

    std::string answer;
    if (const int rc = read_answer(index_prompt(count, true).c_str(), 128, 2, "Selected ListIndices: %s\n", answer, result);
        rc != 0)
        return rc;
    if (ends_dialogue(answer)) return 0;
    // ALL is turned into index text such as "1,2,3" so that it passes through the same split and
    // range checks as typed indices.
    if (answer == "ALL") {
        std::string all;
        for (int i = 1; i <= count; ++i) {
            const std::string part = std::to_string(i) + (i < count ? "," : "");
            if (all.size() + part.size() > 255) break;
            all += part;
        }
        answer = all;
    } else if (!nutils_only_digits_or_comma(answer.c_str())) {
        return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    }
    const std::vector<long long> indices = split_numbers(answer);
    if (indices.empty()) return fail(CLI_ERR_CLI_INV, {"Unexpected tokens is NULL\n"});
    if (static_cast<long long>(indices.size()) > count) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Too many tokens. Max=%lld\n", static_cast<long long>(count));
        return fail(CLI_ERR_CLI_INV, {"Invalid input.\n"});
    }
    if (validate_numbers(indices, 1, nicadapter_get_number_of_active_ports()) != 0) return index_range_fail();
    if (validate_numbers(indices, 1, kept) != 0) return index_range_fail();

    if (const int rc = read_answer("Enter one or more VLAN ID(s) or ALL (0..4094) : ", 256, 3, "Selected VLAN ID: %s\n",
                                   answer, result);
        rc != 0)
        return rc;
    // Only the exact upper-case word is taken as ALL; "all" goes on to the character check and is
    // refused there.
    const bool remove_all = answer == "ALL";
    std::vector<long long> ids;
    if (!remove_all && !answer.empty()) {
        if (const int rc = parse_vlan_ids(answer, ids); rc != 0) return rc;
    }
    const std::vector<int> id_values(ids.begin(), ids.end());

    const size_t selected = std::min(indices.size(), static_cast<size_t>(kMaxSelected));
    for (size_t s = 0; s < selected; ++s) {
        cfi_signalNext();
        // Refers to the dialogue's own copy of the displayed rows, so it stays valid while the
        // loop marks the caches for reload.
        const VLAN_LIST_ROW& row = rows[static_cast<size_t>(indices[s] - 1)];
        TRACEN_LOG(TRACEN_LEVEL_USER, "About to remove VLAN ID(s) from ListIndex: %lld. (%s) Please wait ...\n",
                   indices[s], TEAMS_get_Interface_Description(row.name));
        char removed[1024];
        if (remove_all) {
            const int r = VLAN_get_delete_vlan_ids_MULTI(&row, nullptr, VLAN_DELETE_ALL, removed, sizeof removed);
            plat::sleep_us(kAfterRemovalUs);
            // Nothing to remove is no error when everything was asked for; the walk goes on to the
            // next interface.
            if (r == VLAN_NOTHING_TO_REMOVE) {
                result = 0;
                continue;
            }
            // Any other failure ends the ALL removal at once, whereas the removal of named ids
            // below records the failure and carries on.
            if (r != 0) {
                TRACEN_LOG(TRACEN_LEVEL_ERROR, "Error while removing VLAN ID() %s.\n", removed);
                vlan::pause();
                return CLI_ERR_CLI_WQMFAIL;
            }
            // Team, adapter and port numbers are stored from 0 and shown from 1, hence the
            // additions in these messages.
            TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully removed VLAN ID(s) %s, Team: %lld Team Description: %s.\n",
                       removed, static_cast<long long>(row.team_index) + 1, TEAMS_get_Interface_Description(row.name));
            mark_reload();
            continue;
        }
        const int r = VLAN_get_delete_vlan_ids_MULTI(&row, id_values.data(), static_cast<int>(id_values.size()),
                                                     removed, sizeof removed);
        plat::sleep_us(kAfterRemovalUs);
        if (r == 0) {
            if (row.is_team)
                TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully removed VLAN ID %s, Team: %lld Team Description: %s\n",
                           removed, static_cast<long long>(row.team_index) + 1,
                           TEAMS_get_Interface_Description(row.name));
            else
                TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully removed VLAN ID %s, CNA: %lld CNA Port: %lld\n", removed,
                           static_cast<long long>(loc_getCNAIdx(row.port_instance)) + 1,
                           static_cast<long long>(loc_getCNAPortIdx(row.port_instance)) + 1);
            mark_reload();
            continue;
        }
        // A row without any of the named ids is a bad selection; any other
        // failure keeps its own code. The first failure decides.
        if (result == 0) result = r == VLAN_NOTHING_TO_REMOVE ? static_cast<int>(CLI_ERR_CLI_INV) : r;
        if (selected == 1 || s + 1 == selected)
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Attempt to remove one or more non-existent VLan ID(s).\n");
    }
    // Adapters are set up again only if no row failed; rows that did succeed have already set the
    // reload flags.
    if (result == 0 && vlan::interactive()) result = TEAMS_re_init_adapters();
    return end_dialogue(result);
}

int VLANS_RemoveVLANfromPortorTeam_Interactive() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return VLANS_RemoveVLANfromPortorTeam();
}
