// The viewers of the VLAN/teaming state file, the -vtcfgview command and
// the developer test that reads a fixed state file.
#include "teaming/teams.h"
#include "teaming/vtcfg.h"
#include "teaming/vtdriver.h"

#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "vt_lines.h"

#include <string>

namespace {

// The name of the team mode a local team type stands for (types 4 and 5
// are both the dynamic mode, told apart only by their LACP flag).
const char* team_type_text(int32_t local_type) {
    // The description is looked up through a team record in which the type is set and the other
    // fields are zeroed.
    TEAM_RECORD r{};
    r.LocalType = local_type;
    return TEAMS_record_type_description(r);
}

// The file may state more records than it holds. With a count of 5 and 3 allocated slots the loops
// run to 3, and a negative count gives no rows.
int32_t slots(int32_t count, int32_t allocated) { return count < allocated ? count : allocated; }

// The format must have one %lld, matching the cast. A null list prints nothing, whatever its count
// says.
void show_ids(const int32_t* ids, int32_t count, const char* format) {
    for (int32_t i = 0; ids != nullptr && i < count; ++i) TRACEN_LOG(TRACEN_LEVEL_USER, format, static_cast<long long>(ids[i]));
}

// The format must take a %lld for the index and then a %s for the address, in that order.
void show_list(const char* format, const CNA_IPADDR* list, uint32_t count) {
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
        TRACEN_LOG(TRACEN_LEVEL_USER, format, static_cast<long long>(i), nicadapter_IPToStr(&list[i]));
}

}  // namespace

// Prints the shared state as it stands and changes nothing in it. It is also used after a failed
// read, so arrays may be missing or slots partly filled, hence the null tests and the limits on
// the loops.
int vtcfg_show_cfg_content_modified() {
    const VTCFG_STATE* s = vtcfg_get_pstate();
    if (s == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // This is the number stated in the file, which can be higher than the number of teams listed
    // below it.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of Teams: %lld\n", static_cast<long long>(s->team_count));
    TRACEN_LOG(TRACEN_LEVEL_USER, "----------------\n");
    if (s->teams != nullptr) {
        for (int32_t i = 0; i < slots(s->team_count, s->teams_allocated); ++i) {
            const VTCFG_TEAM_INFO& t = s->teams[i];
            // The line is put together from several log calls, and the newline comes with the last
            // one, after the VLAN ids.
            TRACEN_LOG(TRACEN_LEVEL_USER, "type=%s MAC:", team_type_text(t.team_type));
            for (int32_t m = 0; t.member_macs != nullptr && m < t.member_count; ++m)
                TRACEN_LOG(TRACEN_LEVEL_USER, " %s", get_CNA_MACADDR_string(&t.member_macs[m]));
            TRACEN_LOG(TRACEN_LEVEL_USER, " (VLAN IDs:");
            show_ids(t.vlan_ids, t.vlan_count, " %lld");
            TRACEN_LOG(TRACEN_LEVEL_USER, ")");
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of Ports: %lld\n", static_cast<long long>(s->port_count));
    TRACEN_LOG(TRACEN_LEVEL_USER, "----------------\n");
    if (s->ports != nullptr) {
        // A slot that was allocated but not filled by a valid record is listed as well, with the
        // contents it has.
        for (int32_t i = 0; i < slots(s->port_count, s->ports_allocated); ++i) {
            const VTCFG_PORT_INFO& p = s->ports[i];
            TRACEN_LOG(TRACEN_LEVEL_USER, "MAC :%s", get_CNA_MACADDR_string(&p.mac));
            TRACEN_LOG(TRACEN_LEVEL_USER, " (VLAN IDs:");
            show_ids(p.vlan_ids, p.vlan_count, " %lld");
            TRACEN_LOG(TRACEN_LEVEL_USER, ")");
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of VLANS: %lld\n", static_cast<long long>(s->ifce_count));
    TRACEN_LOG(TRACEN_LEVEL_USER, "----------------\n");
    if (s->ifces != nullptr) {
        for (int32_t i = 0; i < slots(s->ifce_count, s->ifces_allocated); ++i) {
            const VTCFG_IFACE_INFO& r = s->ifces[i];
            TRACEN_LOG(TRACEN_LEVEL_USER, "............................\n");
            // The id is stored unsigned after a cast from a signed number, so an id of -1 in the
            // file appears as 4294967295.
            TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN ID             : %lld\n", static_cast<long long>(r.vlan_id));
            TRACEN_LOG(TRACEN_LEVEL_USER, "............................\n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4Address         : %s\n", nicadapter_IPToStr(&r.IPv4Address));
            TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4SubnetMask      : %s\n", nicadapter_IPToStr(&r.IPv4SubnetMask));
            TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4GatewayAddr     : %s\n", nicadapter_IPToStr(&r.IPv4GatewayAddr));
            TRACEN_LOG(TRACEN_LEVEL_USER, "DHCPServerCount     : %lld\n", static_cast<long long>(r.DHCPServerCount));
            // The rows follow the count line, and an empty list adds none.
            show_list("pDHCPServers[%5lld] : %s\n", r.DHCPServers, r.DHCPServerCount);
            TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6GatewayAddr     : %s\n", nicadapter_IPToStr(&r.IPv6GatewayAddr));
            TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6AddressCount    : %lld\n", static_cast<long long>(r.IPv6AddressCount));
            show_list("pDHCPServers[%5lld] : %s\n", r.IPv6Addresses, r.IPv6AddressCount);
            TRACEN_LOG(TRACEN_LEVEL_USER, "DNSServerCount      : %lld\n", static_cast<long long>(r.DNSServerCount));
            show_list("pDNSServers[%5lld]  : %s\n", r.DNSServers, r.DNSServerCount);
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    return 0;
}

// The plainer listing that vtcfg_collect_info prints when asked to show a file it has read. It
// covers teams and ports, puts one value on a line and gives the team type as its number.
int vtcfg_show_cfg_content() {
    const VTCFG_STATE* s = vtcfg_get_pstate();
    if (s == nullptr) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, " *** Teams:\n");
    if (s->teams != nullptr) {
        // Limited by the allocated slots as well as the stated count, since the array may be
        // shorter than the count.
        for (int32_t i = 0; i < slots(s->team_count, s->teams_allocated); ++i) {
            const VTCFG_TEAM_INFO& t = s->teams[i];
            TRACEN_LOG(TRACEN_LEVEL_USER, "type=%lld\n", static_cast<long long>(t.team_type));
            TRACEN_LOG(TRACEN_LEVEL_USER, "MACs:\n");
            for (int32_t m = 0; t.member_macs != nullptr && m < t.member_count; ++m)
                TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", get_CNA_MACADDR_string(&t.member_macs[m]));
            TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN IDs:\n");
            show_ids(t.vlan_ids, t.vlan_count, "%lld \n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, " *** Ports:\n");
    if (s->ports != nullptr) {
        for (int32_t i = 0; i < slots(s->port_count, s->ports_allocated); ++i) {
            const VTCFG_PORT_INFO& p = s->ports[i];
            TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", get_CNA_MACADDR_string(&p.mac));
            TRACEN_LOG(TRACEN_LEVEL_USER, "VLAN IDs:\n");
            show_ids(p.vlan_ids, p.vlan_count, "%lld \n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
    }
    return 0;
}

// Reads a state file and prints it for the user, with a null path meaning the file in the install
// directory. It uses the shared state, so whatever that held before the call is gone afterwards.
int vtdriver_show_cfg_content(const char* path) {
    // Declared outside the block because path points into it for the rest of the function.
    std::string fallback;
    if (path == nullptr) {
        fallback = std::string(nutils_get_install_dir()) + "/vtstate.cfg";
        path = fallback.c_str();
    }
    // A trial opening, done before the shared state is touched: a missing file gives its own
    // message and error code and leaves the state as it was.
    if (!vt::TextLines(path, 0).is_open()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to find or read file: %s\n", path);
        return CLI_ERR_CLI_FILE_NOT_FOUND;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Accessing file: %s\n", path);
    // Needed before the read: it sets teams_read and ports_read back to 0. With positions left
    // from an earlier read, the first record could be refused for lack of a slot.
    vtcfg_init_vtinfo_storage();
    const int rc = vtcfg_collect_info(path, 0);
    // Printed whatever the read returned, so the user also sees what a damaged file did yield. It
    // must come before the release, which frees the arrays being printed.
    vtcfg_show_cfg_content_modified();
    vtcfg_free_vtinfo_storage();
    return rc;
}

int tester1_write() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

// Reads from a fixed path and prints the content if the read succeeds. The arrays stay in the
// shared state afterwards, and the state is not reset beforehand.
int tester1_read() { return vtcfg_collect_info("c:\\tmp\\temp.txt", 1); }

int vtcfg_tester1() {
    tester1_write();
    return tester1_read();
}
