// The table of the VLAN interfaces on the ports and teams, the VLAN
// information display and the VLAN parameter dialogue.
#include "teaming/vlans.h"
#include "vlan_internal.h"

#include "display/dsp_words.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/conf_vt.h"
#include "teaming/menu_items.h"
#include "teaming/teams.h"
#include "teaming/vtdriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The precision limits how much of src is read, so a fixed-size field without a terminator can be
// copied, and size limits what is written. A null source gives an empty string.
void copy_text(char* dst, size_t size, const char* src, size_t most) {
    std::snprintf(dst, size, "%.*s", static_cast<int>(most), src != nullptr ? src : "");
}

VLANS_GLOBS& table() { return *VLANS_get_globs(); }

// Fills the next entry from the VLAN interface's record; the result is the
// status of its own VLAN-list read (0 when it is no VLAN interface). The
// driver and address reads only leave their fields empty when they fail.
int fill_entry(VLAN_INTERFACE_INFO& e, const CNA_INTERFACE_ATTR& rec, bool enabledByFlag) {
    // One byte longer than the field, so a name that fills it completely still gets its terminator
    // for the calls below.
    char name[sizeof rec.Name + 1];
    copy_text(name, sizeof name, rec.Name, sizeof rec.Name);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "     Desc: %s\n", rec.Description);
    copy_text(e.Description, sizeof e.Description, rec.Description, 256);
    CNA_IF_DRIVER drv{};
    if (cnainterface_getIfDriver(name, &drv) == 0) {
        copy_text(e.DriverName, sizeof e.DriverName, drv.Name, 254);
        copy_text(e.DriverVersion, sizeof e.DriverVersion, drv.Version, 254);
        copy_text(e.DriverDate, sizeof e.DriverDate, drv.Date, 254);
    }
    CNA_IF_IP_PROPERTIES* ip = nullptr;
    if (cnainterface_getIPPropertiesV2(name, &ip, 0) == 0 && ip != nullptr) {
        e.IPv4Address = ip->IPv4Address;
        e.IPv4SubnetMask = ip->IPv4SubnetMask;
        // The table has room for one IPv6 address, so the first is taken and the others are left
        // out.
        if (ip->IPv6AddressCount > 0 && ip->IPv6Addresses != nullptr) e.IPv6Address = ip->IPv6Addresses[0];
        // The properties were allocated by the library, and the addresses are copied out before
        // this releases them.
        cnainterface_freeMem(ip);
    }
    e.MTU = rec.MTU;
    copy_text(e.Description2, sizeof e.Description2, rec.Description, 255);
    e.IsVLAN = rec.IsVLAN;
    e.LinkStatus = rec.Status;
    e.MacAddr = rec.MacAddr;
    // A first value: a VLAN interface found through a team counts as enabled at once, one found
    // through a port only when its own list below has an entry.
    e.VLANEnabled = enabledByFlag && rec.IsVLAN ? 1 : 0;
    if (!rec.IsVLAN) return 0;
    vlan::VlanList own;
    const int rc = vlan::read_list(name, own);
    if (rc == 0 && own.count > 0) {
        const CNA_VLAN_SETTINGS& first = own.list[0];
        e.VLANEnabled = 1;
        // The display and the parameter dialogue later use this name to reach the interface, so it
        // stays empty when the interface's own list cannot be read or has no entry.
        copy_text(e.VLANIfName, sizeof e.VLANIfName, first.Name, sizeof first.Name);
        e.Tagged = first.Tagged;
        e.VLAN_ID = first.VLAN_ID;
    }
    return rc;
}

// Adds the VLAN interfaces of one port or team; `fromApi` reads their
// records through the API instead of the cache.
void add_interfaces_of(const char* ifName, bool fromApi, int& j, int& result) {
    vlan::VlanList l;
    // An interface whose list cannot be read adds no rows and does not stop the others.
    if (vlan::read_list(ifName, l) != 0) return;
    for (CNA_UINT32 k = 0; k < l.count; ++k) {
        char name[sizeof l.list[k].Name + 1];
        copy_text(name, sizeof name, l.list[k].Name, sizeof l.list[k].Name);
        CNA_INTERFACE_ATTR rec{};
        // Both sources return 0 on success. The cached lookup needs the host interfaces to be
        // loaded already.
        const int found = fromApi ? cnainterface_getInterface(name, &rec) : VLANS_getLocalGlobalInterface(name, &rec);
        if (found != 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to get interface for info for: %s \n", name);
            continue;
        }
        // With the table full, the remaining interfaces are still walked so that each one left out
        // is traced, but j stays at the limit and bounds the stored count.
        if (j >= VLAN_LIST_MAX_ROWS) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "VLAN interface %s left out: the table holds %d interfaces\n", name,
                       VLAN_LIST_MAX_ROWS);
            continue;
        }
        result = fill_entry(table().vlan_interfaces[j], rec, fromApi);
        ++j;
    }
}

}  // namespace

// Rebuilds the VLAN interface table from scratch, ports first and teams after them, so row
// positions can change with each call and should not be kept.
int VLANS_update_vlans_info() {
    VLANS_GLOBS& g = table();
    // Must come before the new count is stored, because clearing relies on the old count to know
    // which rows were in use.
    vlan::clear_rows(g);
    int j = 0;
    int result = 0;
    const int ports = nicadapter_get_number_of_active_ports();
    for (int i = 0; i < ports; ++i) {
        const NICADAPTER_PORT_ENTRY* p = nicadapter_get_instance_port(i);
        if (p == nullptr) continue;
        char name[sizeof p->interace_attr.Name + 1];
        copy_text(name, sizeof name, p->interace_attr.Name, sizeof p->interace_attr.Name);
        add_interfaces_of(name, false, j, result);
    }
    const TEAM_RECORD* teams = TEAMS_get_teams();
    const int n = TEAMS_get_teams_count();
    // The count is ignored when there is no team array.
    for (int t = 0; teams != nullptr && t < n; ++t) {
        char name[sizeof teams[t].Name + 1];
        copy_text(name, sizeof name, teams[t].Name, sizeof teams[t].Name);
        add_interfaces_of(name, true, j, result);
    }
    // Stored after the fill, so it matches the rows really written and the next clearing reaches
    // each of them.
    g.vlan_interface_count = j;
    return result;
}

// Refreshes the interface cache first when it is marked, because the rows for ports are looked up
// in it. Any failure is reduced to 1.
int VLANS_init_vlans() {
    TRACEN_ENTER();
    if (is_refresh_needed_for_VLANS_Global_interfaces()) {
        const int rc = VLANS_refresh_interfaces();
        set_refresh_needed_for_VLANS_Global_interfaces(0);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to refresh interfaces.\n");
            return 1;
        }
    }
    return VLANS_update_vlans_info() != 0 ? 1 : 0;
}

int VLANS_re_init_vlans() { return VLANS_init_vlans(); }

const char* VLANS_get_boolean_Enabled_Disabled_description(unsigned char value) {
    return value == 0 ? "Disabled" : "Enabled";
}

// Works on the entry handed in and not on the table, so it can print a copy after the table has
// been rebuilt.
int VLANS_disp_props(const VLAN_INTERFACE_INFO* e) {
    if (e == nullptr) return 1;
    auto address = [](const CNA_IPADDR& a) { return nicadapter_IPToStr(&a); };
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "***** VLAN: %lld (%s) ******\n", static_cast<long long>(e->VLAN_ID), e->Description);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Name     : %s\n", e->DriverName);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Version  : %s\n", e->DriverVersion);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Driver Date     : %s\n", e->DriverDate);
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN Enabled    : %s\n", VLANS_get_boolean_Enabled_Disabled_description(e->VLANEnabled));
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN ID         : %u\n", static_cast<unsigned>(e->VLAN_ID));
    TRACEN_LOG(TRACEN_LEVEL_USER, "MAC Address     : %-19s\n", get_CNA_MACADDR_string(&e->MacAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "MTU             : %u\n", static_cast<unsigned>(e->MTU));
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Address    : %-19s\n", address(e->IPv4Address));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Subnet Mask     : %-19s\n", address(e->IPv4SubnetMask));
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6 Address    : %-19s\n", address(e->IPv6Address));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Status     : %s\n",
               dsp_get_link_status_description(static_cast<int32_t>(e->LinkStatus)));
    return 0;
}

int amongVLANIDs(int id) {
    const VLANS_GLOBS& g = table();
    for (int i = 0; i < g.vlan_interface_count && i < VLAN_LIST_MAX_ROWS; ++i)
        if (g.vlan_interfaces[i].VLAN_ID == id) return 1;
    return 0;
}

// Tells whether an earlier row has the same id, since one VLAN can exist on several ports or
// teams. For the ids 10, 20, 10 row 2 gives 1, while rows 0 and 1 give 0. A position outside the
// table gives 0.
int loc_already_displayed_ID(int i) {
    const VLANS_GLOBS& g = table();
    if (i < 0 || i >= g.vlan_interface_count || i >= VLAN_LIST_MAX_ROWS) return 0;
    for (int k = 0; k < i; ++k)
        if (g.vlan_interfaces[k].VLAN_ID == g.vlan_interfaces[i].VLAN_ID) return 1;
    return 0;
}

namespace {

// Negative values cannot clash with a VLAN id, which choice() limits to 0..0xFFFF.
constexpr int kAll = -1;
constexpr int kNoChoice = -2;

// Steps shared by the display and the dialogue up to the list of ids; -1
// to go on, else the code to return.
int rebuild_and_list() {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        vlan::pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    // Comes before the table is rebuilt, so that the rows are made from interfaces already
    // reloaded where that was due.
    if (const int rc = TEAMS_reload_interfaces_when_needed(1); rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
        vlan::pause();
        return rc;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN(s) Information:\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Updating VLANs info ...\n");
    const int r = VLANS_update_vlans_info();
    TRACEN_LOG(TRACEN_LEVEL_USER, "Done ...\n");
    if (r != 0) {
        vlan::pause();
        return r;
    }
    const VLANS_GLOBS& g = table();
    // An empty table is no error: the caller returns this 0 at once and does not ask for an id.
    if (g.vlan_interface_count == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No VLANS to display.\n");
        vlan::pause();
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Available VLAN ID(s): \n");
    // Finds the last row that will be printed, so that no comma follows it. For the ids 10, 20, 10
    // it is row 1 and the output is "10, 20".
    int last = -1;
    for (int i = 0; i < g.vlan_interface_count; ++i)
        if (!loc_already_displayed_ID(i)) last = i;
    for (int i = 0; i < g.vlan_interface_count; ++i) {
        if (loc_already_displayed_ID(i)) continue;
        TRACEN_LOG(TRACEN_LEVEL_USER, i == last ? "%lld" : "%lld, ", static_cast<long long>(g.vlan_interfaces[i].VLAN_ID));
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return -1;
}

// The user's or the command line's choice: kAll, a VLAN id carried by some
// entry, kNoChoice without a command-line value (1 returned silently), or
// -100 after the invalid-choice message.
int choice(const char* prompt) {
    std::string answer;
    if (vlan::interactive()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s", prompt);
        // Zero-filled, so the answer reads as empty when no input arrives, and an empty answer
        // means ALL below.
        char line[257] = {};
        cfi_ui_readUserInput(line, 257);
        answer = line;
    } else {
        const char* cell = params_cell(nicAdapterTable, 1);
        if (cell == nullptr) return kNoChoice;
        answer.assign(cell, strnlen(cell, 255));
    }
    if (answer.empty() || answer == "ALL") return kAll;
    // Digits only: a word of letters is no VLAN id 0.
    long long id = -1;
    if (nutils_only_digits(answer.c_str())) id = std::strtoll(answer.c_str(), nullptr, 10);
    // The range is tested before the cast: strtoll turns an overlong number into LLONG_MAX, which
    // is refused here instead of being cut to some valid id.
    if (id < 0 || id > 0xFFFF || !amongVLANIDs(static_cast<int>(id))) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Invaild VLANID selection.\n");
        vlan::pause();
        return -100;
    }
    return static_cast<int>(id);
}

// The rows carrying the id (every row for kAll), taken before the walk: the
// display or dialogue of one interface may rebuild the table under it.
std::vector<VLAN_INTERFACE_INFO> rows_with_id(int id) {
    // Returns copies, and in the loops below the returned vector lives until the walk is over.
    const VLANS_GLOBS& g = table();
    std::vector<VLAN_INTERFACE_INFO> rows;
    for (int i = 0; i < g.vlan_interface_count && i < VLAN_LIST_MAX_ROWS; ++i)
        if (id == kAll || g.vlan_interfaces[i].VLAN_ID == id) rows.push_back(g.vlan_interfaces[i]);
    return rows;
}

}  // namespace

int VLANS_DisplayVLANsInformation() {
    if (const int rc = rebuild_and_list(); rc != -1) return rc;
    const int id = choice("Select VLAN ID: (or ALL) : ");
    if (id == kNoChoice) return 1;
    if (id == -100) return CLI_ERR_CLI_INV;
    int rc = 0;
    // An id found on several interfaces is shown once for each of them, and the result is that of
    // the last one.
    for (const VLAN_INTERFACE_INFO& e : rows_with_id(id)) {
        cfi_signalNext();
        VLANS_disp_props(&e);
        rc = conf_vt_temp_implementation_DISPLAY(e.VLANIfName, 3);
    }
    vlan::pause();
    return rc;
}

int VLANS_ConfigureVLANParameters() {
    if (const int rc = rebuild_and_list(); rc != -1) return rc;
    const int id = choice("Select VLAN ID : ");
    if (id == kNoChoice) return 1;
    // Parameters are set for one VLAN id at a time, so ALL is refused, and an empty answer with
    // it, because choice() reads that as ALL.
    if (id == -100 || id == kAll) return CLI_ERR_CLI_INV;
    int rc = 0;
    // The same id can sit on several ports or teams, so one answer may open several dialogues in
    // turn; the last one decides the result.
    for (const VLAN_INTERFACE_INFO& e : rows_with_id(id)) {
        // The interface before it was saved and told: told to end by now,
        // this one's dialogue does not begin.
        cfi_signalNext();
        rc = conf_vt_configure_team_implementation_CONFIGURE(e.VLANIfName, 3, vlan::interactive() ? 1 : 0, nullptr, 1,
                                                              -1);
    }
    vlan::pause();
    return rc;
}
