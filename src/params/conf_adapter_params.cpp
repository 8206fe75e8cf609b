// The adapter-level parameter table: the adapter alias, and hidden cells
// that hold the arguments of the team and VLAN switches.
#include "params/port_params.h"

#include "params/conf_alias.h"

#include "param_row.h"

#include "display/dsp_words.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "portmodel/nicadapter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shared refusal code of the checks below; each of them returns either this or 0.
constexpr int kInvalid = CLI_ERR_CLI_INV;

// Null until params_bind_allow_cnas_in_802_3 supplies a reader. CNA_check_TEAM_TYPE treats null
// the same as an answer other than 1, so team types 3 to 5 stay refused until then.
unsigned char (*g_allow_cnas_in_802_3)() = nullptr;

const char* cell(int row) { return params_cell(nicAdapterTable, row); }

// The row number is a template argument because the read and set callbacks stored in the table
// have no row parameter. Each row therefore needs its own small function that fixes the number.
template <int Row>
int read_row() {
    return params_read_row<nicAdapterTable, Row>();
}
template <int Row>
int set_row(const char* text) {
    return params_set_row<nicAdapterTable, Row>(text);
}
// "ALL" exactly, or digits and commas.
int check_list(int row) {
    const char* v = cell(row);
    if (v == nullptr) return kInvalid;
    // The comparison is case-sensitive: "ALL" and "1,3" pass, while "all" is refused because it
    // contains letters.
    return std::strcmp(v, "ALL") == 0 || nutils_only_digits_or_comma(v) ? 0 : kInvalid;
}

int put_nothing(void*, void*) { return 0; }
int get_nothing(void*, char*) { return 0; }
int act_nothing(int*) { return 0; }

// Has to stay constexpr: the table is constinit, so its rows must be computed at compile time.
constexpr CFI_PARAM_ROW row(int32_t id, const char* name, CFI_READ_FN read, CFI_SET_FN set, CFI_CHECK_FN check,
                            CFI_PUT_FN put, CFI_GET_FN get, CFI_PARAM_ACTION_FN action, uint64_t group) {
    return params_row(id, name, name, nullptr, 1, group, read, set, check, put, get, action);
}
constexpr CFI_PARAM_ROW end_row(const char* name) {
    // Value-initialised, so the members not assigned below, the callbacks among them, keep their
    // defaults.
    CFI_PARAM_ROW r{};
    r.id = CFI_END_ROW_ID;
    r.name = name;
    r.keyword = name;
    r.groupMask = CFI_GROUP_HIDDEN;
    return r;
}

}  // namespace

int CNA_read_CNA_Alias() { return read_row<0>(); }
int CNA_set_CNA_Alias(const char* text) { return set_row<0>(text); }
// Only a missing cell is refused. An empty alias passes, unlike an empty TEAM_MEMBER_DESC.
int CNA_check_CNA_Alias() { return cell(0) != nullptr ? 0 : kInvalid; }
int CNA_put_CNA_Alias(void* record, void*) {
    auto* adapter = static_cast<NICADAPTER_ADAPTER_ENTRY*>(record);
    if (adapter == nullptr || cell(0) == nullptr) return 1;
    // Clearing first and copying one byte less than the size keeps the alias terminated. The field
    // holds 32 bytes, so a 40-character value is cut to its first 31.
    std::memset(adapter->alias, 0, sizeof adapter->alias);
    std::strncpy(adapter->alias, cell(0), sizeof adapter->alias - 1);
    return 0;
}
int CNA_get_CNA_Alias(void* record, char* text) {
    const auto* adapter = static_cast<const NICADAPTER_ADAPTER_ENTRY*>(record);
    if (adapter == nullptr || text == nullptr) return 1;
    // The caller's buffer must hold 31 bytes, enough for 30 characters and the terminator.
    std::snprintf(text, 31, "%s", dsp_display_Alias(adapter->alias));
    return 0;
}
int CNA_act_CNA_Alias(int* instance) {
    if (instance == nullptr) return 1;
    // The new alias is not passed along: conf_change_CNA_Alias takes it from the cell of row 0, so
    // that cell must be set beforehand unless the user is prompted for it. An instance of -1
    // selects the current one.
    const int rc = conf_change_CNA_Alias(*instance);
    // The pause happens whether or not the change succeeded, and the result of the change is what
    // gets returned.
    nicadapter_pause();
    return rc;
}

int CNA_read_TEAM_INST() { return read_row<1>(); }
int CNA_set_TEAM_INST(const char* text) { return set_row<1>(text); }
int CNA_check_TEAM_INST() { return check_list(1); }
int CNA_read_TEAMVLAN_PORTS() { return read_row<2>(); }
int CNA_set_TEAMVLAN_PORTS(const char* text) { return set_row<2>(text); }
int CNA_check_TEAMVLAN_PORTS() { return check_list(2); }
int CNA_read_VLAN_NUM() { return read_row<3>(); }
int CNA_set_VLAN_NUM(const char* text) { return set_row<3>(text); }
int CNA_check_VLAN_NUM() {
    const char* v = cell(3);
    if (v == nullptr) return kInvalid;
    if (std::strcmp(v, "ALL") == 0) return 0;
    // Text that does not start with a number parses as 0, and one too large for the type
    // saturates, so the range test below refuses both. "4094" passes and "4095" does not.
    const long long n = std::strtoll(v, nullptr, 10);
    return n >= 1 && n <= 4094 ? 0 : kInvalid;
}
int CNA_read_TEAM_TYPE() { return read_row<4>(); }
int CNA_set_TEAM_TYPE(const char* text) { return set_row<4>(text); }
int CNA_check_TEAM_TYPE() {
    const char* v = cell(4);
    if (v == nullptr) return kInvalid;
    const long long n = std::strtoll(v, nullptr, 10);
    if (n < 1 || n > 5) return kInvalid;
    // The null test must come first, since the reader is called through this pointer.
    const bool allowed = g_allow_cnas_in_802_3 != nullptr && g_allow_cnas_in_802_3() == 1;
    // Types 1 and 2 pass regardless of the reader. With no reader bound, "2" gives 0 and "4" gives
    // kInvalid.
    return n >= 3 && !allowed ? kInvalid : 0;
}
// Addresses row 5 by number, so sharing the name TEAM_INST with row 1 does not mix up the two
// cells.
int CNA_read_VLAN_INST() { return read_row<5>(); }
int CNA_set_VLAN_INST(const char* text) { return set_row<5>(text); }
int CNA_check_VLAN_INST() { return check_list(5); }
int CNA_read_TEAM_MEMBER_DESC() { return read_row<6>(); }
int CNA_set_TEAM_MEMBER_DESC(const char* text) { return set_row<6>(text); }
int CNA_check_TEAM_MEMBER_DESC() { return cell(6) != nullptr && *cell(6) != '\0' ? 0 : kInvalid; }

// Passing null puts back the refusal of team types 3 to 5.
void params_bind_allow_cnas_in_802_3(unsigned char (*reader)()) { g_allow_cnas_in_802_3 = reader; }

// The position of a row is its identity: the functions above and conf_change_CNA_Alias reach cells
// by index. Moving or inserting a row means changing the template arguments and the numbers given
// to cell and check_list as well. The two end rows stay last.
constinit CFI_PARAM_ROW nicAdapterTable[NICADAPTER_TABLE_ROWS] = {
    row(0, "CNA_Alias", &CNA_read_CNA_Alias, &CNA_set_CNA_Alias, &CNA_check_CNA_Alias, &CNA_put_CNA_Alias, &CNA_get_CNA_Alias, &CNA_act_CNA_Alias, NICADAPTER_GROUP_ALIAS),
    row(1, "TEAM_INST", &CNA_read_TEAM_INST, &CNA_set_TEAM_INST, &CNA_check_TEAM_INST, &put_nothing, &get_nothing, &act_nothing, CFI_GROUP_HIDDEN),
    row(2, "TEAMVLAN_PORTS", &CNA_read_TEAMVLAN_PORTS, &CNA_set_TEAMVLAN_PORTS, &CNA_check_TEAMVLAN_PORTS, nullptr, nullptr, nullptr, CFI_GROUP_HIDDEN),
    row(3, "VLAN_NUM", &CNA_read_VLAN_NUM, &CNA_set_VLAN_NUM, &CNA_check_VLAN_NUM, nullptr, nullptr, nullptr, CFI_GROUP_HIDDEN),
    row(4, "TEAM_TYPE", &CNA_read_TEAM_TYPE, &CNA_set_TEAM_TYPE, &CNA_check_TEAM_TYPE, nullptr, nullptr, nullptr, CFI_GROUP_HIDDEN),
    // Holds the VLAN instance list; a look-up by name finds row 1 first.
    row(5, "TEAM_INST", &CNA_read_VLAN_INST, &CNA_set_VLAN_INST, &CNA_check_VLAN_INST, &put_nothing, &get_nothing, &act_nothing, CFI_GROUP_HIDDEN),
    row(6, "TEAM_MEMBER_DESC", &CNA_read_TEAM_MEMBER_DESC, &CNA_set_TEAM_MEMBER_DESC, &CNA_check_TEAM_MEMBER_DESC, &put_nothing, &get_nothing, &act_nothing, CFI_GROUP_HIDDEN),
    end_row("-y"),
    end_row("-z"),
};
