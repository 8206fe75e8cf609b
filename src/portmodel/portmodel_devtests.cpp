// Developer print-outs of the host interfaces and the instance numbering;
// no command or menu item runs them.
#include "pm_internal.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "platform/platform.h"

#include <cna/cna_host.h>
#include <cna/cna_library.h>
#include <cna/cna_team.h>

namespace {

// Prints interface lists, VLAN lists and port numbering for a developer to read. The interface
// table is shared with other code of the port model and takes a list the caller owns, while the
// VLAN test fetches its own lists and releases them. The numbering test reads the loaded model and
// changes nothing.
const char* bool_text(CNA_BOOLEAN b) { return b ? " true" : "false"; }
// Status 1 is up, 2 is down and anything else shows as ERROR. Each text is five characters wide,
// as the boolean texts are, to keep the columns aligned.
const char* status_text(CNA_UINT32 s) { return s == 1 ? "Up   " : s == 2 ? "Down " : "ERROR"; }

}  // namespace

void pm::print_interface_table(const CNA_INTERFACE_ATTR* list, int count, bool description_first) {
    if (description_first) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Description                    IfIndex IfType MacAddr           Status PortNdx IsCNA IsVelnor "
                   "IsTeam IsVLAN IsSlave Name\n");
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "------------------------------ ------- ------ ----------------- ------ ------- ----- -------- "
                   "------ ------ ------- ----\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "IfIndex IfType MacAddr           Status PortNdx IsCNA IsVelnor IsTeam IsVLAN IsSlave Name Description\n");
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "------- ------ ----------------- ------ ------- ----- -------- ------ ------ -------      "
                   "------------------------------\n");
    }
    // A null list or a count of 0 leaves just the heading.
    for (int i = 0; list != nullptr && i < count; ++i) {
        const CNA_INTERFACE_ATTR& f = list[i];
        const CNA_UINT8* m = f.MacAddr.Data;
        // The row layout must match the heading chosen above. Here the description is padded to 30
        // characters and cut at 256, so a text longer than 30 pushes the later columns to the
        // right.
        if (description_first)
            TRACEN_LOG(TRACEN_LEVEL_USER,
                       "%-30.256s %7u %6u %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x %5s  %7u %5s  %5s  %5s  %5s  %5s \"%s\"\n",
                       f.Description, f.IfIndex, f.IfType, m[0], m[1], m[2], m[3], m[4], m[5], status_text(f.Status),
                       f.Port, bool_text(f.IsCNA), bool_text(f.IsVelnor), bool_text(f.IsTeam), bool_text(f.IsVLAN),
                       bool_text(f.IsSlave), f.Name);
        else
            TRACEN_LOG(TRACEN_LEVEL_USER,
                       "%7d %6d %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x %5s  %7d %5s  %5s  %5s  %5s  %5s \"%10s\" \"%10s\" %s\n",
                       f.IfIndex, f.IfType, m[0], m[1], m[2], m[3], m[4], m[5], status_text(f.Status), f.Port,
                       bool_text(f.IsCNA), bool_text(f.IsVelnor), bool_text(f.IsTeam), bool_text(f.IsVLAN),
                       bool_text(f.IsSlave), f.Name, "", f.Description);
    }
}

int nicadapter_test_DispalyInterfaces(const CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
    // A null list is refused before anything is printed, although the shared printer would accept
    // it and show the heading alone.
    if (list == nullptr) return CLI_ERR_CLI_INV;
    pm::print_interface_table(list, static_cast<int>(count), true);
    return 0;
}

int testGetVLANIDList() {
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    const CNA_STATUS st = cnaGetInterfaces(&list, &count);
    // On success the list belongs to this function until the cnaFreeMem at the end. A failure is
    // printed and its status becomes the return value.
    if (st != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "cnaGetInterfaces returned %u\n", st);
        return static_cast<int>(st);
    }
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_INTERFACE_ATTR& f = list[i];
        TRACEN_LOG(TRACEN_LEVEL_USER, "%3u. %s flags=0x%x type=%u\n", i, f.Name, f.OSFlags, f.IfType);
        // Every interface has its line printed by now; only those with both flags set go on to the
        // VLAN query.
        if (!f.IsVelnor || !f.IsSlave) continue;
        char name[sizeof f.Name];
        // The copy is as large as the field and always terminated, so a name that filled the whole
        // field would lose its last character.
        pm::copy_text(name, sizeof name, f.Name);
        CNA_VLAN_SETTINGS* vlans = nullptr;
        CNA_UINT32 n = 0;
        const int rc = cnainterface_getVLANIDList(name, &vlans, &n);
        if (rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "     no VLAN list (rc=%d)\n", rc);
            // One interface without a VLAN list does not stop the test. The loop goes on, and the
            // final result is still 0.
            continue;
        }
        for (CNA_UINT32 v = 0; vlans != nullptr && v < n; ++v)
            TRACEN_LOG(TRACEN_LEVEL_USER, "     VLAN %u tagged=%s name=%.128s description=%.256s\n",
                       vlans[v].VLAN_ID, bool_text(vlans[v].Tagged == 1), vlans[v].Name, vlans[v].Description);
        // Released inside the loop, since the next interface starts with a fresh pointer. This
        // list goes back through the gateway that supplied it, whereas the interface list goes
        // straight to the library.
        cnainterface_cnaFreeMem(vlans);
    }
    cnaFreeMem(list);
    return 0;
}

int nicadapter_test() {
    return nicadapter_upper().vtDeveloperTest();
}

int nicadapter_get_instance_based_on_adater_TESTER() {
    const NICADAPTER_GLOB* g = get_pglob();
    if (g == nullptr) return CLI_ERR_CLI_MEMFAIL;
    // Visits inactive ports too, so the output shows what the lookup answers for ports that have
    // no row in the active table. The casts make each argument match %lld whatever the type of the
    // index.
    for (CNA_UINT32 a = 0; a < g->adapter_count; ++a)
        for (int p = 0; p < nicadapter_get_number_of_ports(a); ++p)
            plat::console_printf(1, "adapter_idx=%lld port_idx=%lld current_idx =%lld\n", static_cast<long long>(a),
                                 static_cast<long long>(p),
                                 static_cast<long long>(nicadapter_get_instance_based_on_adater(a, static_cast<CNA_UINT32>(p))));
    return 0;
}
