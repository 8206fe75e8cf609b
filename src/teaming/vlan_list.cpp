// The numbered VLAN list of ports and teams, its previews and look-ups.
#include "teaming/vlans.h"
#include "vlan_internal.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "teaming/vt_model.h"
#include "teaming/vtdriver.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

// Builds the numbered VLAN listing of ports and teams on which the previews, look-ups, counts and
// configuration dump rest. VLANS_DisplayVLANsList_IMPLEMENTATION refreshes the interface cache if
// it is flagged stale, runs port_pass and, when displaying, team_pass; both advance one running
// count, so numbering continues from ports into teams. Mode 4 gives a row per VLAN, modes 1 to 3 a
// row per port or team. The count can pass the capacity of the row table, so code that indexes the
// rows clamps it first.
void vlan::pause() { nicadapter_pause(); }
int vlan::interactive() { return cfi_in_interactive_mode(); }

namespace {

// A null source gives an empty string, and longer text is cut to size - 1 characters, so the
// result is terminated as long as size is not 0.
void copy_text(char* dst, size_t size, const char* src) {
    std::snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// rows is the count before the current row is added: 0 prints as 1. The look-ups below return the
// zero-based index, one less than the number shown here.
void list_index_prefix(int show, int rows) {
    if (show) TRACEN_LOG(TRACEN_LEVEL_USER, "ListIndex: %2lld ", static_cast<long long>(rows) + 1);
}

// The instance must have an active-port record, because it is used here without a test; port_pass
// checks that before calling.
void port_line(int instance, const char* vlan_text, const CNA_MACADDR& mac, const char* description) {
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "CNA: %2lld CNA Port: %2lld  VLAN ID: %5s MAC: %17s Description: %s%s",
               static_cast<long long>(a->adapter_idx) + 1, static_cast<long long>(instance) + 1, vlan_text,
               get_CNA_MACADDR_string(&mac), description, "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

void team_line(int number, const TEAM_RECORD& t, const char* vlan_text, const char* description) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Team: %2lld Team Description: %-20s  VLAN ID: %5s MAC: %17s Description: %s",
               static_cast<long long>(number), t.Description, vlan_text, get_CNA_MACADDR_string(&t.MACAddress),
               description);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

// A port's record in the port section of the state file.
void write_port_record(std::string* file, int instance, const CNA_MACADDR& mac, const char* vlan_text) {
    const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(instance);
    // The VLAN text comes from a 1024-byte buffer, which leaves room here for the heading, index
    // and MAC. Longer input would be cut, not overrun the array.
    char line[1400];
    std::snprintf(line, sizeof line, "#tag | port index + 1 | mac |  comma separated vlans | description \n%s|%lld|%s|%s|\n",
                  "port-inifo", static_cast<long long>(a->port_idx), get_CNA_MACADDR_string(&mac), vlan_text);
    *file += line;
}

// Port rows pass -1 as team and team rows pass -1 as port. The VLAN id and VLAN interface name are
// left alone; the mode 4 branches set them afterwards. name_size must not exceed the row's name
// field, since the copy relies on it.
void fill_row(VLAN_LIST_ROW& r, const char* name, size_t name_size, int is_team, const CNA_MACADDR& mac, int port,
              int team) {
    copy_text(r.name, name_size, name);
    r.is_team = is_team;
    r.mac = mac;
    r.port_instance = port;
    r.team_index = team;
}

// Gives null when there is no table or it is full, and the passes still raise their count. With
// capacity 2 and three matches, the third is printed but not stored, and the count ends at 3.
VLAN_LIST_ROW* room(VLAN_LIST_ROW* rows, int capacity, int count) {
    return rows != nullptr && count < capacity ? &rows[count] : nullptr;
}

// Walks the ports that are free for VLAN use and adds its rows to count, which the caller shares
// with team_pass. A return inside the lambda only moves on to the next port.
void port_pass(int showListIndex, int mode, int display, VLAN_LIST_ROW* rows, int capacity, std::string* file,
               int& count) {
    nicadapter_each_port([&](int i) {
        const NICADAPTER_ACTIVE_PORT* a = nicadapter_get_instance_struct(i);
        const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(i);
        if (a == nullptr || nicadapter_get_instance_adapter(i) == nullptr || p == nullptr ||
            TEAMS_is_port_available_for_a_new_team_for_VLAN(i) == 0)
            return;
        const char* name = TEAMS_Find_ifNmae_for_portIdx(i);
        const int v = VLANS_get_num_vlans_on_port(name);
        const CNA_MACADDR& mac = p->port.PhysicalAddr;
        if (mode != 4) {
            // A v of -1 stands for no VLANs. Mode 1 takes ports with VLANs, mode 2 takes each
            // eligible port and mode 3 those without; a v of 0 passes in mode 2 alone.
            if (!((mode == 1 && v > 0) || mode == 2 || (mode == 3 && v == -1))) return;
            if (display) {
                list_index_prefix(showListIndex, count);
                std::vector<char> text(1024);
                VLANS_get_vlan_id_list(p->port.IfName, text.data(), 1024);
                port_line(i, v == -1 ? "None" : text.data(), mac, p->interace_attr.Description);
                if (file != nullptr && mode == 1) write_port_record(file, i, mac, v == -1 ? "None" : text.data());
            }
            // Stands outside the display test, so a silent call with a table still gets its rows
            // filled.
            if (VLAN_LIST_ROW* r = room(rows, capacity, count)) {
                fill_row(*r, name, sizeof r->name, 0, mac, i, -1);
            }
            ++count;
            return;
        }
        if (name == nullptr) return;
        // The silent count adds the cached number per port without reading the API list. The test
        // for v > 0 keeps the -1 of a port without VLANs from lowering the total.
        if (!display) {
            if (v > 0) count += v;
            return;
        }
        vlan::VlanList l;
        // A failed read is traced and costs only this port's rows; the listing goes on and its
        // return code does not show it.
        const int rc = vlan::read_list(name, l);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnaGetVLANIDList( %s ) return error %u (%s)\n", name,
                       static_cast<unsigned>(rc), cnainterface_getNETWQMAPIErrorDescription(rc));
            return;
        }
        if (l.count == 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnaGetVLANIDList( %s ) HAS No VLANs\n", name);
            return;
        }
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "testGetVLANIDList - Name:%s, VLAN_ID: %d, VLAN_ID_COUNT:%d", name,
                   l.list[0].VLAN_ID, static_cast<int>(l.count));
        for (CNA_UINT32 k = 0; k < l.count; ++k) {
            const CNA_VLAN_SETTINGS& e = l.list[k];
            char entry_name[sizeof e.Name + 1];
            copy_text(entry_name, sizeof entry_name, e.Name);
            list_index_prefix(showListIndex, count);
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "  VLAN_ID: %u\n", static_cast<unsigned>(e.VLAN_ID));
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "  Tagged: %s\n", e.Tagged ? " true" : "false");
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "  Name: %s\n", entry_name);
            const CNA_INTERFACE_ATTR* cached = VLANS_find_interface(entry_name);
            if (cached != nullptr) TRACEN_LOG(TRACEN_LEVEL_TRACE, "     Desc: %s\n", cached->Description);
            port_line(i, VLAN_display_VLAN(e.VLAN_ID), mac, cached != nullptr ? cached->Description : "");
            if (VLAN_LIST_ROW* r = room(rows, capacity, count)) {
                fill_row(*r, name, 128, 0, mac, i, -1);
                r->vlan_id = e.VLAN_ID;
                // The name is taken from the cache, so a VLAN interface missing there leaves an
                // empty name in the row while its VLAN id is still set.
                copy_text(r->vlan_ifname, sizeof r->vlan_ifname, cached != nullptr ? cached->Name : "");
            }
            ++count;
        }
    });
}

// Continues numbering where port_pass stopped: after three port rows the first team prints as
// ListIndex 4 and goes to rows[3]. It prints unconditionally, so it is called for displaying runs
// only.
void team_pass(int showListIndex, int mode, VLAN_LIST_ROW* rows, int capacity, int& count) {
    TEAM_RECORD* teams = TEAMS_get_teams();
    const int n_teams = TEAMS_get_teams_count();
    int listed = 0;
    for (int t = 0; teams != nullptr && t < n_teams; ++t) {
        const TEAM_RECORD& rec = teams[t];
        if (rec.InUse == 0) continue;
        cfi_signalNext();
        if (mode == 4) {
            vlan::VlanList l;
            if (vlan::read_list(rec.Name, l) != 0) continue;
            for (CNA_UINT32 k = 0; k < l.count; ++k) {
                const CNA_VLAN_SETTINGS& e = l.list[k];
                char entry_name[sizeof e.Name + 1];
                copy_text(entry_name, sizeof entry_name, e.Name);
                list_index_prefix(showListIndex, count);
                // In this mode the team number and team_index come from the table slot t, so free
                // slots leave gaps.
                team_line(t + 1, rec, VLAN_display_VLAN(e.VLAN_ID), VLANS_get_Interface_Description(entry_name));
                if (VLAN_LIST_ROW* r = room(rows, capacity, count)) {
                    fill_row(*r, rec.Name, sizeof r->name, 1, rec.MACAddress, -1, t);
                    r->vlan_id = e.VLAN_ID;
                    copy_text(r->vlan_ifname, sizeof r->vlan_ifname, entry_name);
                }
                ++count;
            }
            continue;
        }
        std::vector<char> text(1024);
        const int f = VLANS_get_vlan_id_list(rec.Name, text.data(), 1024);
        // Skipped before listed is raised, so teams without VLANs take no number in mode 1.
        if (mode == 1 && f == -1) continue;
        list_index_prefix(showListIndex, count);
        // Here the number and team_index follow the position among listed teams, not the table
        // slot. With slots 0 and 2 in use, mode 2 shows the second team as 2 and stores index 1,
        // where mode 4 shows 3 and stores 2.
        team_line(listed + 1, rec, f == -1 ? "None" : text.data(), rec.Description);
        if (VLAN_LIST_ROW* r = room(rows, capacity, count)) {
            fill_row(*r, rec.Name, sizeof r->name, 1, rec.MACAddress, -1, listed);
        }
        ++listed;
        ++count;
    }
}

// Prints the listing with index numbers and also collects it. If the cache refresh fails, count
// stays at the 0 set here and the rows stay blank.
int list_rows(int mode, std::vector<VLAN_LIST_ROW>& rows, int& count, std::string* file = nullptr) {
    rows.assign(VLAN_LIST_MAX_ROWS, VLAN_LIST_ROW{});
    count = 0;
    return VLANS_DisplayVLANsList_IMPLEMENTATION(1, mode, &count, 1, rows.data(), VLAN_LIST_MAX_ROWS, file);
}

// The pause happens on failure only, so that a dialogue user can read the message; callers that
// are not dialogues pass false.
int reload_interfaces(bool with_pause) {
    const int rc = TEAMS_reload_interfaces_when_needed(1);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
        if (with_pause) vlan::pause();
    }
    return rc;
}

}  // namespace

int vlan_reload_interfaces_for_dialogue() { return reload_interfaces(true); }

// Returns 1 for a supported port whose cached interface has a name and IsVelnor set, and whose MAC
// matches no member of a team in use.
int TEAMS_is_port_available_for_a_new_team_for_VLAN(int instance) {
    if (!nicadapter_valid_instance(instance)) return 0;
    const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(instance);
    if (p == nullptr || TEAMS_is_vt_supported_adapter(instance) == 0) return 0;
    const CNA_INTERFACE_ATTR* rec = VLANS_find_interface(p->port.IfName);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "TEAMS_is_port_available_for_a_new_team() Interface Name=%s; IsVelnor=%d; IsSlave=%d; Description: %s\n",
               rec != nullptr ? rec->Name : "", rec != nullptr ? rec->IsVelnor : 0, rec != nullptr ? rec->IsSlave : 0,
               rec != nullptr ? rec->Description : "");
    if (rec == nullptr || rec->Name[0] == '\0' || !rec->IsVelnor || p->port.IfName[0] == '\0') return 0;
    const TEAM_RECORD* teams = TEAMS_get_teams();
    const int n_teams = TEAMS_get_teams_count();
    for (int t = 0; teams != nullptr && t < n_teams; ++t) {
        if (teams[t].InUse == 0) continue;
        // Bounds the stored count to the Members array: a negative value gives no passes, a too
        // large one stops at TEAM_MAX_MEMBERS.
        const int members = teams[t].MemberCount < 0 ? 0 : std::min(teams[t].MemberCount, TEAM_MAX_MEMBERS);
        for (int m = 0; m < members; ++m) {
            char member[sizeof teams[t].Members[m] + 1];
            copy_text(member, sizeof member, teams[t].Members[m]);
            const CNA_INTERFACE_ATTR* cached = VLANS_find_interface(member);
            // Membership is decided by MAC, not by name. A member that is not in the cache cannot
            // be compared and does not block the port.
            if (cached != nullptr && VLANS_equal_MACs(cached->PhysicalMacAddr.Data, p->port.PhysicalAddr.Data)) return 0;
        }
    }
    return 1;
}

int VLANS_DisplayVLANsList_IMPLEMENTATION(int showListIndex, int mode, int* count, int display, VLAN_LIST_ROW* rows,
                                          int capacity, std::string* file) {
    if (is_refresh_needed_for_VLANS_Global_interfaces()) {
        if (VLANS_refresh_interfaces() != 0) return 1;
        // Cleared only after a successful refresh, so a failed one is tried again on the next
        // call. On that failure the caller's count is not written.
        set_refresh_needed_for_VLANS_Global_interfaces(0);
    }
    int n = 0;
    port_pass(showListIndex, mode, display, rows, capacity, file, n);
    // Without display the teams are left out, so the resulting count covers ports alone.
    if (display) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        team_pass(showListIndex, mode, rows, capacity, n);
    }
    if (count != nullptr) *count = n;
    return 0;
}

int VLANS_BeforeAddVLAN_Preview(std::string* file) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    std::vector<VLAN_LIST_ROW> rows;
    int count = 0;
    const int rc = list_rows(2, rows, count, file);
    if (count == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Nothing to display.\n");
    return rc;
}

// Uses mode 1, the one mode in which port_pass appends port records to file; the port-count line
// follows them.
int VLANS_BeforeDeleteVLAN_Preview(std::string* file) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    std::vector<VLAN_LIST_ROW> rows;
    int count = 0;
    const int rc = list_rows(1, rows, count, file);
    if (count == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "No VLANS to display.\n");
    if (file != nullptr) {
        char line[64];
        // Counts port rows, and mode 1 has one row per port: a port with VLANs 10 and 20 adds 1,
        // and team rows add nothing. The clamp keeps the count within the stored rows.
        std::snprintf(line, sizeof line, "%s|%lld|\n", "port-count",
                      static_cast<long long>(VLANS_get_vlans_count_on_ports(rows.data(), std::min(count, VLAN_LIST_MAX_ROWS))));
        *file += line;
    }
    return rc;
}

// The dialogue form: each way out pauses once, the reload failure doing so inside
// reload_interfaces.
int VLANS_DisplayVLANsList() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        vlan::pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    if (const int rc = reload_interfaces(true); rc != 0) return rc;
    TEAM_re_init_teams(0);
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    int count = 0;
    const int rc = VLANS_DisplayVLANsList_IMPLEMENTATION(0, 4, &count, 1, nullptr, 0, nullptr);
    if (rc == 0 && count == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Nothing to display.\n");
    vlan::pause();
    return rc;
}

// The form for callers that want the rows: it does not pause itself. Early failures leave count as
// it was, so callers start it at 0, and afterwards clamp it to capacity before indexing.
int VLANS_DisplayVLANsList_AndGetVlanList(VLAN_LIST_ROW* rows, int capacity, int* count) {
    if (rows == nullptr || count == nullptr) return CLI_ERR_CLI_INV;
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    if (const int rc = reload_interfaces(false); rc != 0) return rc;
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN List:\n");
    const int rc = VLANS_DisplayVLANsList_IMPLEMENTATION(0, 4, count, 1, rows, capacity, nullptr);
    if (*count == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Nothing to display.\n");
    return rc;
}

int VLANS_getVLANSCount(int* count) {
    if (count == nullptr) return CLI_ERR_CLI_MEMORY_UNEXPECTED_INTERNAL;
    // User output of the listing goes to the trace only.
    const vlan::InfoToTrace quiet;
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    if (const int rc = reload_interfaces(false); rc != 0) return rc;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "VLAN List:\n");
    // Display stays on although nobody reads the output, because a silent run would skip the
    // teams. One is counted per VLAN entry: a port with VLANs 10 and 20 plus a team with VLAN 10
    // gives 3.
    const int rc = VLANS_DisplayVLANsList_IMPLEMENTATION(0, 4, count, 1, nullptr, 0, nullptr);
    if (*count == 0) TRACEN_LOG(TRACEN_LEVEL_TRACE, "Nothing to display.\n");
    return rc;
}

// n must cover filled rows only, since a blank row whose is_team is 0 would count as a port.
int VLANS_get_vlans_count_on_ports(const VLAN_LIST_ROW* rows, int n) {
    int found = 0;
    for (int i = 0; rows != nullptr && i < n; ++i) found += rows[i].is_team == 0 ? 1 : 0;
    return found;
}

int VLANS_get_vlans_count_on_teams(const VLAN_LIST_ROW* rows, int n) {
    int found = 0;
    for (int i = 0; rows != nullptr && i < n; ++i) found += rows[i].is_team == 1 ? 1 : 0;
    return found;
}

// Lists in mode 2, so the index matches the numbering of the preview before adding a VLAN: index 0
// is the row shown as 1. The listing is printed as a side effect. The index stays -1 when nothing
// matches, so a return of 0 alone does not mean the port was found.
int VLANS_get_list_index_for_port_with_mac(int* index, const void* mac) {
    if (index == nullptr || mac == nullptr) return 1;
    *index = -1;
    if (const int rc = reload_interfaces(true); rc != 0) return rc;
    std::vector<VLAN_LIST_ROW> rows;
    int count = 0;
    const int rc = list_rows(2, rows, count);
    // Matches beyond the table were counted but not stored; reading up to count would run past the
    // vector.
    const int kept = std::min(count, VLAN_LIST_MAX_ROWS);
    for (int i = 0; i < kept; ++i) {
        if (rows[i].is_team == 0 && VLANS_equal_MACs(rows[i].mac.Data, mac)) {
            *index = i;
            break;
        }
    }
    return rc;
}

// The name is compared exactly, case included, and the first team row wins. Unlike the MAC
// look-up, no reload is requested first, so it works on the team table as it stands.
int VLANS_get_list_index_for_TEAM_with_ifName(int* index, const char* name) {
    if (index == nullptr || name == nullptr) return 1;
    *index = -1;
    std::vector<VLAN_LIST_ROW> rows;
    int count = 0;
    const int rc = list_rows(2, rows, count);
    const int kept = std::min(count, VLAN_LIST_MAX_ROWS);
    for (int i = 0; i < kept; ++i) {
        if (rows[i].is_team == 1 && std::strcmp(rows[i].name, name) == 0) {
            *index = i;
            break;
        }
    }
    return rc;
}

int vtcfg_dump_cfg_with_vlanid_info(std::string* file) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", __func__);
    if (file == nullptr) return CLI_ERR_CLI_INV;
    std::vector<VLAN_LIST_ROW> rows(VLAN_LIST_MAX_ROWS);
    int count = 0;
    const int rc = VLANS_DisplayVLANsList_AndGetVlanList(rows.data(), VLAN_LIST_MAX_ROWS, &count);
    // Returning here keeps a failed listing from adding anything to file.
    if (rc != 0) return rc;
    const int kept = std::min(count, VLAN_LIST_MAX_ROWS);
    std::vector<VTCFG_VLAN_IFCE_ROW> ifces;
    // Keeps the listing's order, ports before teams. With no VLANs the vector is empty and its
    // data pointer may be null, so kept, then 0, is what tells the printer how much to read.
    for (int i = 0; i < kept; ++i) ifces.push_back({rows[i].vlan_ifname, rows[i].vlan_id});
    return vtcfg_print_all_ip_props_info(file, kept, ifces.data());
}
