// The port list of `lanvora -i` and the port selection lists: one summary
// block per active port, with the filter and the 802.3ad team exclusion.
#include "display/dsp_ports.h"

#include "display/dsp_print.h"
#include "display/dsp_words.h"

#include "cna/cna_read_once.h"

#include "framework/cfgn.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <cstring>

namespace {

// The lines under a port's heading start with these blanks, so that they read as one block below
// the numbered line.
constexpr const char* kIndent = "   ";

int reload_team_interfaces(int reload) {
    // When isLnvON() is true the caller's wish is overridden and 0 is passed, whatever reload
    // holds.
    return nicadapter_upper().reloadTeamInterfaces(isLnvON() ? 0 : reload);
}

// Types 3, 4 and 5 count as 802.3ad, while 2 and 6 do not. A caller that has no team in mind can
// pass 0, which is outside the range.
bool is_team_type_802_3ad(int teamType) { return teamType >= 3 && teamType <= 5; }

// A slave interface gets a placeholder and a note in place of its addresses. A port without IP
// properties prints nothing at all, slave or not, so the summary is then shorter.
void print_ip_lines(const NICADAPTER_PORT_ENTRY* port) {
    const CNA_IF_IP_PROPERTIES* ip = port->if_ip_properties;
    if (port->interace_attr.IsSlave) {
        if (ip == nullptr) return;
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s IPv4   Address: %s", kIndent, " NA **");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s ** NOTE: VLAN(s) assigned or part of Team therefore Interface disabled.\n",
                   kIndent);
        return;
    }
    if (ip == nullptr) return;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s IPv4   Address: %s", kIndent, nicadapter_IPToStr(&ip->IPv4Address));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // This guards the access to entry 0 below. The IPv4 line has already been printed by now, so a
    // port without IPv6 addresses simply ends here.
    if (ip->IPv6AddressCount == 0 || ip->IPv6Addresses == nullptr) return;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s IPv6 Addresses: %s", kIndent, nicadapter_IPToStr(&ip->IPv6Addresses[0]));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    for (CNA_UINT32 i = 1; i < ip->IPv6AddressCount; ++i) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s                 %s", kIndent, nicadapter_IPToStr(&ip->IPv6Addresses[i]));
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
}

}  // namespace

// The status comes from the port model and the hardware is not asked, so it is as old as the
// model's link data.
const char* dsp_getLinkStatusDescription(const NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return "Not Available";
    return dsp_get_link_status_description(static_cast<int32_t>(port->port.Link.Status));
}

// The result is 1 only when the setting is both active and nonzero. A missing configuration counts
// as off, which keeps the extra family lines out of the output.
int dsp_display_tazmir_non_tazmir_info() {
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    if (cfg == nullptr) return 0;
    const auto& key = cfg->net_cli_trace_generic_params_10;
    return key.active && key.value ? 1 : 0;
}

// A failed query returns 0, the same as a setting that forbids these teams, so a port is not
// offered for an 802.3ad team on the strength of an unread setting.
unsigned char allow802_3adTeamOverCNA() {
    CNA_TEAMING_SETTINGS settings;
    std::memset(&settings, 0, sizeof settings);
    const int status = cnainterface_getTeamingSettings(&settings);
    if (status != 0) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cnaGetTeamingSettings: settings.b8023adOverCNA=%d return status=%u\n",
               static_cast<int>(settings.b8023adOverCNA), static_cast<unsigned>(status));
    return settings.b8023adOverCNA;
}

// The result is 1 only when every condition holds: an 802.3ad team type, a setting that does not
// allow CNAs in such teams, CNAs present, an instance that resolves, and an interface marked as a
// CNA. Type 4 with the setting at 0 suppresses a CNA port, while type 2 returns 0 before the
// setting is even queried.
int suppress_CNA_Port_for_802_3(int instance, int teamType) {
    if (!is_team_type_802_3ad(teamType)) return 0;
    if (allow802_3adTeamOverCNA() & 0xFF) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "suppress_CNA_Port_for_802_3: Dis-allow CNAs for 802.3 teams\n");
    if (!nicadapter_CNAS_detected()) return 0;
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) return 0;
    return at.port->interace_attr.IsCNA ? 1 : 0;
}

int dsp_display_port_heading(int instance) {
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", "No CNAs Detected in system");
        return CLI_ERR_CLI_NO_PORT;
    }
    const NICADAPTER_PORT_ENTRY* port = at.port;
    const CNA_PORT_PROPERTIES& p = port->port;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "pport->interace_attr.Name=%s\n", port->interace_attr.Name);
    // The adapter index and the physical port number count from 0 and are shown from 1: an
    // adapter_idx of 0 with a PhysPortNo of 1 reads as CNA 1, Physical Port 2. The two instance
    // numbers go through their own conversion helpers instead.
    TRACEN_LOG(TRACEN_LEVEL_USER, "%2lld. CNA: %lld CNA Port index: %lld (CNA Physical Port: %lld) CNA Model: %s\n",
               static_cast<long long>(fromIndex(instance)), static_cast<long long>(at.active->adapter_idx) + 1,
               static_cast<long long>(adjustPortIndexDisplay(instance)), static_cast<long long>(p.PhysPortNo) + 1,
               at.adapter->adapter.Model);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s Mac Phys. Address: %s", kIndent, get_CNA_MACADDR_string(&p.PhysicalAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, " Loc. Mac: %s", get_CNA_MACADDR_string(&p.LocalAdminAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s Description: %s\n", kIndent, port->interace_attr.Description);
    return 0;
}

// With show at 0 this succeeds without printing, which lets dsp_display_all_active_ports count and
// collect ports silently.
int dsp_display_active_port_summary(int instance, int show) {
    if (show == 0) return 0;
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    // The heading has to come first for more than the layout. It succeeds only if the active,
    // adapter and port entries all exist, and the lookups below rely on that when they use adapter
    // and port without a test of their own.
    if (const int rc = dsp_display_port_heading(instance); rc != 0) return rc;
    const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    const CNA_PORT_PROPERTIES& p = port->port;
    // The firmware label differs by family; the field shown is the same.
    const char* fwLabel = nicadapter_isTazmir(instance) ? "MPI FW Version" : "Active FW Ver. ";
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s CNA Serial Number: %s %s: %s Adapter Alias: %s\n", kIndent,
               adapter->adapter.SerialNumber, fwLabel,
               nutils_get_trimmed_fw_version(adapter->adapter.MPIFirmwareVersion), dsp_display_Alias(adapter->alias));
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s Port Alias: %s\n", kIndent, dsp_display_Alias(p.Alias));
    CNA_IF_RESOURCES resources;
    std::memset(&resources, 0, sizeof resources);
    const int rc = cnainterface_getIfResources(port->interace_attr.Name, &resources);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "dsp_display_active_port_summary - cnainterface_getIfResources  returned rc = %lld\n",
               static_cast<long long>(rc));
    // Function 0 is another port's: a function that was not read is not
    // shown as one. That it is unknown is said here; it fails no listing (a
    // port rebuilt from flash has no interface to read it from).
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s CNA NIC Function: %lld\n", kIndent, static_cast<long long>(resources.FunctionNo));
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s CNA NIC Function: %s\n", kIndent, "Not Available");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s Link Status: %s\n", kIndent, dsp_getLinkStatusDescription(port));
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s CNA Port: %s\n", kIndent, port->interace_attr.IsCNA ? "yes" : "no");
    print_ip_lines(port);
    if (dsp_display_tazmir_non_tazmir_info() == 1)
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s Tazmir=%lld R4Gen=%lld\n", kIndent,
                   static_cast<long long>(nicadapter_isTazmir(instance)),
                   static_cast<long long>(nicadapter_isR4VGeneration(instance)));
    return 0;
}

// The count and list pointers are optional. No size is passed for list, so the caller must provide
// room for as many entries as there are ports that can be shown.
int dsp_display_all_active_ports(int (*filter)(int instance), int show, int* count, int* list, int reload,
                                 int teamType) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    // Each port's lines ask the host (and a demo store) what the others'
    // asked, and the team table's rebuild asks it too: within the listing
    // each file is read once.
    cna::ReadOnce pass;
    // A failed rebuild of the team table is only traced. The listing goes on, and the returned
    // code speaks for the ports alone.
    if (reload_team_interfaces(reload) != 0)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Problem with reloading interfaces\n");
    if (count != nullptr) *count = 0;
    int shown = 0;
    int result = 0;
    nicadapter_each_port([&](int instance) {
        // Team suppression is decided before the filter is called, so a suppressed port is neither
        // filtered, printed nor counted.
        if (suppress_CNA_Port_for_802_3(instance, teamType) == 1) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Warning: CNA Port %lld is not allowed for Team Type: %lld\n",
                       static_cast<long long>(fromIndex(instance)), static_cast<long long>(teamType));
            return;
        }
        if (filter != nullptr && filter(instance) == 0) return;
        // The first failure is kept while the walk goes on. A port whose summary failed still
        // enters the list and the count below.
        result = dsp_all_ports_fold(DSP_ALL_FIRST_FAILURE, result, dsp_display_active_port_summary(instance, show));
        // The list is filled without gaps, by position and not by instance. If instances 0 and 2
        // pass and 1 is filtered out, it holds 0 and 2 and the count is 2.
        if (list != nullptr) list[shown] = instance;
        ++shown;
        if (count != nullptr) *count = shown;
    });
    // An empty selection is reported as an error of its own, so a caller can tell it from a
    // listing that worked.
    return shown == 0 ? CLI_ERR_CLI_NO_PORT : result;
}

// A family of 1 counts Tazmir ports and any other value counts R4V ports. The show and list
// arguments have no effect: nothing is listed, and list is not written to.
int dsp_get_Tazmir_R4V_count_impl(int (*filter)(int instance), int show, int* count, int* list, int family) {
    (void)show;
    (void)list;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        dsp_pause_by_rule();
        return 0;
    }
    if (count != nullptr) *count = 0;
    int n = 0;
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) {
        if (filter != nullptr && filter(i) == 0) continue;
        // The helper's return value is added directly, so the total is a number of ports as long
        // as the helper answers 0 or 1.
        n += family == 1 ? nicadapter_isTazmir(i) : nicadapter_isR4VGeneration(i);
    }
    // The caller's count gets the total, not the 0 it was cleared to.
    if (count != nullptr) *count = n;
    return n;
}

int dsp_get_Tazmir_count() {
    return dsp_get_Tazmir_R4V_count_impl(nicadapter_is_port_available, 1, nullptr, nullptr, 1);
}

int dsp_get_R4V_count() { return dsp_get_Tazmir_R4V_count_impl(nicadapter_is_port_available, 1, nullptr, nullptr, 0); }

// Team type 0 lies outside the 802.3ad range, so no port is suppressed and availability alone
// decides what is listed.
int dsp_list_selectable_ports(int reload) {
    return dsp_display_all_active_ports(&nicadapter_is_port_available, 1, nullptr, nullptr, reload, 0);
}

// The totals depend on the same setting as the Tazmir and R4Gen line of each port, so both appear
// or stay away together. Each total makes its own pass over the available ports.
void dsp_display_family_totals() {
    if (dsp_display_tazmir_non_tazmir_info() != 1) return;
    TRACEN_LOG(TRACEN_LEVEL_USER, "TOTAL TAZMIR PORTS = %d\n", dsp_get_Tazmir_count());
    TRACEN_LOG(TRACEN_LEVEL_USER, "TOTAL R4V      PORTS = %d\n", dsp_get_R4V_count());
}
