// Diagnostic print-outs of the model: adapters, port entries, the
// active-ports table, a port's interface IP properties and FCoE linkage.
#include "pm_internal.h"
#include "portmodel/nicadapter.h"

#include "framework/nutils.h"
#include "framework/tracen.h"

#include <cstdio>

namespace {

// Prints the in-memory model to the trace log at user level without changing it.
// nicadapter_show_adapters walks the adapter table and calls the adapter and port printers by
// index; each of those looks its entry up again and returns 1 when there is none, so the walker
// can add the results together. The port property printer passes the port's interface record on to
// nicadapter_show_if_properties, which builds its lines with the two helpers here. The active-port
// table and the FCoE linkage have entry points of their own, which the walker does not call.
void line(const char* text) { TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", text); }

// One value line, then a continuation line per further address.
void address_list(const char* first, const CNA_IPADDR* list, CNA_UINT32 count, const char* none) {
    // A null list counts as empty even when count is not zero, so the loop never reads through it.
    // The none text is logged as a whole line, without the heading held in first.
    if (list == nullptr || count == 0) {
        line(none);
        return;
    }
    for (CNA_UINT32 i = 0; i < count; ++i) {
        char text[256];
        // Only the first address uses the caller's format, which must hold exactly one %s after
        // its heading. Later ones get 15 blanks, the width of a heading such as " DHCP Servers: ",
        // so the addresses stay in one column.
        std::snprintf(text, sizeof text, i == 0 ? first : "               %s", nicadapter_IPToStr(&list[i]));
        line(text);
    }
}

}  // namespace

int nicadapter_show_adapter_prop(CNA_UINT32 adapter) {
    // The count and the table pointer are separate fields of the model record, so both are tested
    // before indexing. A failure returns 1 and prints nothing.
    if (adapter >= nicadapter_get_number_of_adapters() || nicadapter_get_adapters() == nullptr) return 1;
    const NICADAPTER_ADAPTER_ENTRY& a = nicadapter_get_adapters()[adapter];
    const CNA_ADAPTER_PROPERTIES& p = a.adapter;
    // Widened once to match the %02lld in the formats below; a 32-bit argument would not fit that
    // conversion in a variadic call.
    const long long n = adapter;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Manufacturer         : %s\n", n, p.Manufacturer);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Model                : %s\n", n, p.Model);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Serial Number        : %s\n", n, p.SerialNumber);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Driver Version       : %s\n", n, p.DriverVersion);
    // Both branches print the same MPIFirmwareVersion field, trimmed the same way. Only the label
    // depends on the adapter family.
    if (nicadapter_isTazmirHBA(&a))
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: MPI Firmware Version : %s\n", n,
                   nutils_get_trimmed_fw_version(p.MPIFirmwareVersion));
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Running Firmware Version : %s\n", n,
                   nutils_get_trimmed_fw_version(p.MPIFirmwareVersion));
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Option ROM Version   : %s\n", n, p.OptionRomVersion);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld   adpr: Number of ports      : %d\n", n, a.port_count);
    return 0;
}

int nicadapter_show_port_info(CNA_UINT32 adapter, CNA_UINT32 port) {
    const long long a = adapter, p = port;
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    // The lookup also fails for an adapter whose port_count is set but whose pportentry array is
    // null, so the walker can arrive here with an index below the count. This printer alone logs a
    // warning for that; the two other port printers return 1 silently.
    if (e == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: %s\n", a, p, "WARNING: Unable to display info");
        return 1;
    }
    const NICADAPTER_PORT_INFO& i = e->info;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: adapter_idx      = %d\n", a, p, i.adapter_idx);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: port_idx         = %d\n", a, p, i.port_idx);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: is_active        = %d\n", a, p, i.is_active);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: adapter_is_open  = %d\n", a, p, i.adapter_is_open);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: adapter_handle   = %d\n", a, p, i.adapter_handle);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: port_is_open     = %d\n", a, p, i.port_is_open);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld info: port_handle      = %d\n", a, p, i.port_handle);
    return 0;
}

int nicadapter_show_port_prop(CNA_UINT32 adapter, CNA_UINT32 port) {
    const long long a = adapter, p = port;
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    if (e == nullptr) return 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld prpr: alias=%s\n", a, p, e->port.Alias);
    // LocalAdminAddr is the address nicadapter_is_port_available tests for zero, while
    // PhysicalAddr is the one nicadapter_get_instance_with_mac_address compares. A port can
    // therefore show two different values here.
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld prpr: current mac=%s\n", a, p,
               get_CNA_MACADDR_string(&e->port.LocalAdminAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld prpr: physical mac=%s\n", a, p,
               get_CNA_MACADDR_string(&e->port.PhysicalAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld prpr: link status=%u\n", a, p, e->port.Link.Status);
    TRACEN_LOG(TRACEN_LEVEL_USER, "--- interface properties --- start ---\n");
    // The result is dropped on purpose of the output: a port without an interface record passes
    // null, nothing appears between the start and end marks, and the function still returns 0.
    nicadapter_show_if_properties(e->if_ip_properties);
    TRACEN_LOG(TRACEN_LEVEL_USER, "--- interface properties --- end ---\n");
    return 0;
}

int nicadapter_show_port_misc_prop(CNA_UINT32 adapter, CNA_UINT32 port) {
    const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(adapter, port);
    if (e == nullptr) return 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, "--- misc properties --- start ---\n");
    // The casts match the %lld conversions. The line shows the bare value of dcbx_enabled, with no
    // field name.
    TRACEN_LOG(TRACEN_LEVEL_USER, "%02lld-%02lld misc: %lld\n", static_cast<long long>(adapter),
               static_cast<long long>(port), static_cast<long long>(e->port_misc.dcbx_enabled));
    TRACEN_LOG(TRACEN_LEVEL_USER, "--- misc properties --- end ---\n");
    return 0;
}

// Returns the sum of the printers' codes, so 0 means every entry was found. An empty table logs
// its own message and returns 1.
int nicadapter_show_adapters() {
    int rc = 0;
    bool any = false;
    for (CNA_UINT32 a = 0; a < nicadapter_get_number_of_adapters(); ++a) {
        any = true;
        rc += nicadapter_show_adapter_prop(a);
        // The port count is a signed int, so a zero or negative count simply prints no ports for
        // this adapter.
        for (int p = 0; p < nicadapter_get_number_of_ports(a); ++p) {
            const auto port = static_cast<CNA_UINT32>(p);
            // All three printers depend on the same lookup and so fail together. An adapter with
            // port_count 2 and no pportentry array adds 3 per port, 6 in all.
            rc += nicadapter_show_port_info(a, port) + nicadapter_show_port_prop(a, port) +
                  nicadapter_show_port_misc_prop(a, port);
        }
    }
    if (!any) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "*** Nothing to display\n");
        return 1;
    }
    return rc;
}

// Prints one row per active port. The orig pair holds the indices that pm::entries_of follows into
// the adapter table, so use that pair to match a row with the adapter print-out. An empty table
// still returns 0.
int nicadapter_show_active_ports() {
    const int count = nicadapter_get_number_of_active_ports();
    TRACEN_LOG(TRACEN_LEVEL_USER, "Number of active adapters: %d\n", count);
    for (int i = 0; i < count; ++i) {
        const NICADAPTER_ACTIVE_PORT* s = nicadapter_get_instance_struct(i);
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "active_idx=%02d adapter_idx=%02d port_idx=%02d (orig:adapter_idx=%02d port_idx=%02d) aID=%d "
                   "pID=%d\n",
                   i, s->adapter_idx, s->port_idx, s->orig_adapter_idx, s->orig_port_idx, s->aID, s->pID);
    }
    return 0;
}

int nicadapter_show_adapter_misc_prop() { return 0; }

int nicadapter_show_if_properties(const CNA_IF_IP_PROPERTIES* props) {
    // Null stands for a port that has no interface record; the caller gets 1 and nothing is
    // printed.
    if (props == nullptr) return 1;
    char text[256];
    line("IPv4");
    std::snprintf(text, sizeof text, "      Address: %s", nicadapter_IPToStr(&props->IPv4Address));
    line(text);
    std::snprintf(text, sizeof text, "   SubnetMask: %s", nicadapter_IPToStr(&props->IPv4SubnetMask));
    line(text);
    std::snprintf(text, sizeof text, "      Gateway: %s", nicadapter_IPToStr(&props->IPv4GatewayAddr));
    line(text);
    line("IPv6");
    address_list("    Addresses: %s", props->IPv6Addresses, props->IPv6AddressCount, "No IPv6 found");
    // Unlike the IPv4 gateway, which is printed unconditionally, this one depends on the address
    // count. With a count of 0 the section ends after "No IPv6 found".
    if (props->IPv6AddressCount != 0) {
        std::snprintf(text, sizeof text, "      Gateway: %s", nicadapter_IPToStr(&props->IPv6GatewayAddr));
        line(text);
    }
    address_list(" DHCP Servers: %s", props->DHCPServers, props->DHCPServerCount, "No DHCP Servers found");
    address_list("  DNS Servers: %s", props->DNSServers, props->DNSServerCount, "No DNS Servers found");
    return 0;
}

int dsp_show_FCOE_LINKAGE(const NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "pport NULL while attempting to display in dsp_show_FCOE_LINKAGE\n");
        return 1;
    }
    // The count is the only bound on this loop, so it must not exceed the entries held in
    // fcoe_linkage. A count of 0 prints nothing and returns 0.
    for (CNA_UINT32 i = 0; i < port->port_misc.fcoe_linkage_count; ++i) {
        const CNA_FCOE_LINKAGE& l = port->port_misc.fcoe_linkage[i];
        TRACEN_LOG(TRACEN_LEVEL_USER, "LinkageRecord  i: %d\n", static_cast<int>(i));
        TRACEN_LOG(TRACEN_LEVEL_USER, "       FCPortWWN: %s\n", pm::cnaWWNToStr(l.FCPortWWN));
        // The precision stops reading after 32 characters, so an alias that fills 32 bytes without
        // a terminator can still be printed.
        TRACEN_LOG(TRACEN_LEVEL_USER, "           Alias: %.32s\n", l.Alias);
        TRACEN_LOG(TRACEN_LEVEL_USER, "          FCAddr: %s\n", pm::cnaFCADDRToStr(l.FCAddr));
        TRACEN_LOG(TRACEN_LEVEL_USER, "         MACAddr: %s\n", pm::cnaMACAddrToStr(l.MACAddr));
        TRACEN_LOG(TRACEN_LEVEL_USER, "         VLAN_ID: %u\n", static_cast<unsigned>(l.VLAN_ID));
        // The leading blank makes " true" as wide as "false", which keeps the column even.
        TRACEN_LOG(TRACEN_LEVEL_USER, "        IsTagged: %s\n", l.IsTagged ? " true" : "false");
        TRACEN_LOG(TRACEN_LEVEL_USER, "             COS: %u\n", static_cast<unsigned>(l.COS));
        TRACEN_LOG(TRACEN_LEVEL_USER, " IsVirtualFCPort: %s\n", l.IsVirtualFCPort ? " true" : "false");
    }
    return 0;
}
