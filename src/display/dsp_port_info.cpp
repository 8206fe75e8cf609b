// The port information report (`lanvora -pinfo`) and the PCI and interface
// lines of the OEM discovery mode.
#include "display/dsp_ports.h"

#include "display/dsp_print.h"
#include "display/dsp_words.h"
#include "dsp_report_internal.h"

#include "framework/cfgn.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cna/cna_host.h>

#include <cstring>

namespace {

// The blanks are as wide as the report's labels, so the colon of a continuation line falls under
// the colon of the labelled line above it.
constexpr const char* kContinuation = "                            : %s\n";  // 28 blanks

// One labelled address list: the first address on the labelled line, each
// further one on a continuation line.
void print_address_list(const char* labelled, const CNA_IF_IP_PROPERTIES* ip, const CNA_IPADDR* addresses,
                        CNA_UINT32 count) {
    // A missing property block, a zero count and a null array all end in one "Not Available" line,
    // so the label appears in the report in every case. The test also guards addresses[0] below,
    // which needs at least one entry.
    if (ip == nullptr || count == 0 || addresses == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_USER, labelled, "Not Available");
        return;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, labelled, nicadapter_IPToStr(&addresses[0]));
    // The loop starts at 1 because entry 0 is already on the labelled line. A count of 3 gives one
    // labelled line and two continuation lines.
    for (CNA_UINT32 i = 1; i < count; ++i) TRACEN_LOG(TRACEN_LEVEL_USER, kContinuation, nicadapter_IPToStr(&addresses[i]));
}

// The lookup goes by interface name. The struct comes back whether or not the read worked, so a
// caller has to look at rc to tell a failed read from a device that really sits at bus 0, device
// 0, function 0.
CNA_IF_RESOURCES read_resources(const NICADAPTER_PORT_ENTRY* port, int& rc) {
    CNA_IF_RESOURCES resources;
    std::memset(&resources, 0, sizeof resources);
    rc = cnainterface_getIfResources(port->interace_attr.Name, &resources);
    // Cleared a second time so that anything a failing call had already written is dropped. The
    // caller gets either a successful answer or all zeros, not a mixture.
    if (rc != 0) std::memset(&resources, 0, sizeof resources);
    return resources;
}

// The larger of the port's receive and transmit frame sizes.
CNA_UINT32 mtu_of(const NICADAPTER_PORT_ENTRY* port) {
    const CNA_JUMBOFRAMES_CFG& j = port->port.JumboFrames;
    // With a receive size of 1500 and a transmit size of 9000 the result is 9000. When the two are
    // equal it does not matter which is returned.
    return j.rxMaxSize > j.txMaxSize ? j.rxMaxSize : j.txMaxSize;
}

// Failures go to the trace level and not to the user's report. The code is written in decimal and
// in hex, and 29 (0x1d) is the one that gets the extra "NOT Supported" wording.
void trace_failure(const char* call, int rc) {
    if (rc == 29)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s returned %d (0x%x) - NOT Supported\n", call, rc, static_cast<unsigned>(rc));
    else
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s returned %d (0x%x)\n", call, rc, static_cast<unsigned>(rc));
}

}  // namespace

// A null port is accepted here. The result is always 0, so a missing router address cannot fail
// the report that includes this line.
int display_default_router_address(const NICADAPTER_PORT_ENTRY* port) {
    const CNA_IF_IP_PROPERTIES* ip = port != nullptr ? port->if_ip_properties : nullptr;
    // The empty string marks a missing property block. The next test can then treat it the same
    // way as a formatter result that is null or empty, and all of these cases print "Not
    // Available".
    const char* text = ip != nullptr ? nicadapter_IPToStr(&ip->IPv6GatewayAddr) : "";
    if (text == nullptr || *text == '\0') text = "Not Available";
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv6 Default Router         : %s\n", text);
    return 0;
}

// The link is queried again through the port handle instead of being taken from port->port.Link.
// The port report prints a "Link Status" line from each source, so the two can differ if the link
// has changed since the model was filled. A failed query returns before the first line, and then
// none of the four lines is printed.
int displayLinkProperties(const NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return CLI_ERR_CLI_INV;
    CNA_LINK_PROPERTIES link;
    std::memset(&link, 0, sizeof link);
    const int rc = cnainterface_getLinkProperties(dsp_report::port_handle(port), &link);
    if (rc != 0) return rc;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Duplex Settings             : %s\n",
               dsp_link_duplex_settings(static_cast<int32_t>(link.Duplex)));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Speed                  : %s\n", dsp_link_speed(link.Speed));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Status                 : %s\n",
               dsp_get_link_status_description(static_cast<int32_t>(link.Status)));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Connection Type             : %s\n", dsp_link_connection_type(link.ConnectionType));
    return 0;
}

// With a valid port one Location line is printed whether the read worked or not, and the read's
// code is returned so that a caller can still tell. A null port prints nothing.
int dsp_displayLoacation(const NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return CLI_ERR_CLI_INV;
    int rc = 0;
    const CNA_IF_RESOURCES r = read_resources(port, rc);
    // These traces come before rc is tested, so after a failed read they show the zeros that
    // read_resources left.
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Calling cnainterface_getIfResources  returned rc = %lld\n", static_cast<long long>(rc));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "resources.BusNo = %lld 0x%x\n", static_cast<long long>(r.BusNo), r.BusNo);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "resources.DeviceNo = %lld 0x%x\n", static_cast<long long>(r.DeviceNo), r.DeviceNo);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "resources.FunctionNo = %lld 0x%x\n", static_cast<long long>(r.FunctionNo),
               r.FunctionNo);
    // Zeros are a real location: one that was not read is not shown as one.
    if (rc != 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Location                    : %s\n", "Not Available");
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Location                    : PCI bus %x ,device %x ,function %x\n", r.BusNo,
                   r.DeviceNo, r.FunctionNo);
    return rc;
}

// The model's global block is tested before the port, so when both are missing the result is the
// memory failure code and not the invalid one.
int dsp_display_ConnactionName(const NICADAPTER_PORT_ENTRY* port) {
    if (get_pglob() == nullptr) return CLI_ERR_CLI_MEMFAIL;
    if (port == nullptr) return CLI_ERR_CLI_INV;
    CNA_INTERFACE_ATTR attr;
    std::memset(&attr, 0, sizeof attr);
    // The host is asked afresh by interface name, and the alias printed is the one from this
    // answer, not one held in the port entry. When the query fails the line is left out and the
    // status is returned.
    const CNA_STATUS status = cnaGetInterface(port->interace_attr.Name, &attr);
    if (status == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Connection Name             : \"%s\"\n", attr.Alias);
    return static_cast<int>(status);
}

// This takes an instance number, so it has to resolve the port itself, and an instance that cannot
// be resolved prints nothing. After a failed query the SR-IOV line is missing from the report and
// the reason is found only in the trace.
int dsp_display_SRIOV_status(int instance) {
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) return CLI_ERR_CLI_NO_PORT;
    const NICADAPTER_PORT_ENTRY* port = at.port;
    CNA_UINT32 status = 0;
    CNA_UINT32 reserved = 0;
    // The name is copied so that its last byte can be forced to zero without touching the model. A
    // name that fills the whole array would otherwise reach the call without a terminator.
    char ifName[sizeof port->port.IfName];
    std::memcpy(ifName, port->port.IfName, sizeof ifName);
    ifName[sizeof ifName - 1] = '\0';
    const int rc = cnainterface_GetSRIOVStatus(ifName, &status, &reserved);
    if (rc != 0) {
        trace_failure("cnainterface_GetSRIOVStatus", rc);
        return rc;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "SR-IOV Enabled              : %s\n", status != 0 ? "Yes" : "No");
    return 0;
}

// Unlike the SR-IOV line, the temperature line is printed even when the read fails, with NA as its
// value. The error code is traced and returned.
int dsp_display_Board_Temperature(int instance) {
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) return CLI_ERR_CLI_NO_PORT;
    CNA_UINT32 celsius = 0;
    CNA_UINT32 reserved = 0;
    const int rc = cnainterface_getBoardTemperature(dsp_report::port_handle(at.port), &celsius, &reserved);
    if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "HBA Temperature (C)         : NA\n");
        trace_failure("cnainterface_getBoardTemperature", rc);
        return rc;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "HBA Temperature (C)         : %d\n", static_cast<int>(celsius));
    return 0;
}

// The blank line and the host name are printed before the instance is checked, so a caller that
// gets the invalid port code has already seen these two lines.
int dsp_display_port_info_for_current_instance(int instance) {
    tracen_LogMessage0(__LINE__, __FILE__, TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Hostname                    : %s\n", nutils_get_host_name());
    NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (!nicadapter_valid_current_instance() || adapter == nullptr || port == nullptr) return CLI_ERR_CLI_PORTINV;
    const CNA_PORT_PROPERTIES& p = port->port;
    CNA_IF_IP_PROPERTIES* ip = port->if_ip_properties;

    // PhysPortNo counts from 0 and the report from 1, so a stored 0 is shown as port 1.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical Port               : %d\n", static_cast<int>(p.PhysPortNo) + 1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Adapter Model               : %s\n", adapter->adapter.Model);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Port Alias                  : %s\n", dsp_display_Alias(p.Alias));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical MAC Address        : %s\n", get_CNA_MACADDR_string(&p.PhysicalAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical MAC Address Alias  : %s\n",
               dsp_display_Alias(port->port_misc.alias_phys_mac));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Active/LAA MAC Address      : %s\n", get_CNA_MACADDR_string(&p.LocalAdminAddr));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Active/LAA MAC Address Alias: %s\n",
               dsp_display_Alias(port->port_misc.alias_laa_mac));

    // ip is null for a port without IP properties. Each address line makes its own test, so the
    // report keeps the same lines for such a port.
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Address                : %s\n",
               ip ? nicadapter_IPToStr(&ip->IPv4Address) : "Not Available");
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Subnet Mask            : %s\n",
               ip ? nicadapter_IPToStr(&ip->IPv4SubnetMask) : "Not Available");
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 Default Gateway        : %s\n",
               ip ? nicadapter_IPToStr(&ip->IPv4GatewayAddr) : "Not Available");
    // Only the value 1 counts as enabled. A port without IP properties shows "No" here, not "Not
    // Available" as on the address lines.
    TRACEN_LOG(TRACEN_LEVEL_USER, "IPv4 DHCP Enabled           : %s\n", ip && ip->IPv4DHCPEnabled == 1 ? "Yes" : "No");
    // The arguments are evaluated before print_address_list can test ip, so each one needs its own
    // guard against reading through a null pointer.
    print_address_list("DHCP Servers                : %s\n", ip, ip ? ip->DHCPServers : nullptr,
                       ip ? ip->DHCPServerCount : 0);
    print_address_list("DNS Servers                 : %s\n", ip, ip ? ip->DNSServers : nullptr,
                       ip ? ip->DNSServerCount : 0);
    print_address_list("IPv6 Addresses              : %s\n", ip, ip ? ip->IPv6Addresses : nullptr,
                       ip ? ip->IPv6AddressCount : 0);
    display_default_router_address(port);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Link Status                 : %s\n", dsp_getLinkStatusDescription(port));
    char mtu[32];
    // The largest 64-bit value has 20 digits, so the text and its terminator fit into the 32
    // bytes.
    std::snprintf(mtu, sizeof mtu, "%llu", static_cast<unsigned long long>(mtu_of(port)));
    TRACEN_LOG(TRACEN_LEVEL_USER, "MTU                         : %s\n", mtu);
    const char* scope = "Not Available";
    if (ip != nullptr) {
        // The scope ID is kept trimmed in the model's copy.
        ip->InterfaceScopeID[sizeof ip->InterfaceScopeID - 1] = '\0';
        cfgn_trim_left(ip->InterfaceScopeID);
        cfgn_trim_right(ip->InterfaceScopeID);
        // An ID with nothing left after trimming keeps the "Not Available" set above.
        if (ip->InterfaceScopeID[0] != '\0') scope = ip->InterfaceScopeID;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "Interface Scope ID          : %s\n", scope);
    // The division drops the fraction: 10000 gives 10, 2500 gives 2, and anything below 1000 gives
    // 0.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Interface Speed             : %llu Gbps\n",
               static_cast<unsigned long long>(p.Link.Speed / 1000));
    TRACEN_LOG(TRACEN_LEVEL_USER, "Interface Description       : %s\n", port->interace_attr.Description);
    // The results of this call and the four after it are dropped on purpose of the flow: a section
    // that cannot be read shortens the report or shows a placeholder, and the function still
    // returns 0.
    dsp_display_SRIOV_status(instance);
    dsp_display_Board_Temperature(instance);
    displayLinkProperties(port);
    dsp_displayLoacation(port);
    dsp_display_ConnactionName(port);
    TRACEN_LOG(TRACEN_LEVEL_USER, "HBA (NIC) Instance          : %d\n", fromIndex(instance));
    tracen_LogMessage0(__LINE__, __FILE__, TRACEN_LEVEL_USER, "\n");
    // The pause belongs to the single port's report, so the run over all ports can pause after
    // each of them.
    dsp_pause_by_rule();
    return 0;
}

// A port whose report fails does not stop the walk. The remaining ports are still shown, and the
// first failing code becomes the result.
int dsp_display_port_info_for_all_ports() {
    return dsp_for_all_ports("=== Port Information for %lld. CNA Port Index ===\n",
                             dsp_display_port_info_for_current_instance, DSP_ALL_FIRST_FAILURE);
}

// A system without CNAs leaves only a trace line here, without the warning and pause of
// dsp_no_cnas. The three PCI lines come before the global block is tested, so a memory failure can
// be returned after they have been printed. Otherwise the result is the status of the last host
// query.
int dsp_display_additional_port_info_for_current_instance(int instance) {
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (!nicadapter_valid_current_instance() || nicadapter_get_instance_adapter(instance) == nullptr ||
        port == nullptr)
        return CLI_ERR_CLI_PORTINV;
    int rc = 0;
    const CNA_IF_RESOURCES r = read_resources(port, rc);
    // These numbers are hexadecimal without a prefix, so bus 26 is shown as 1a.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Bus Number                  : %x\n", r.BusNo);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Device Number               : %x\n", r.DeviceNo);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Function Number             : %x\n", r.FunctionNo);
    const NICADAPTER_GLOB* glob = get_pglob();
    if (glob == nullptr) return CLI_ERR_CLI_MEMFAIL;
    // The search through the model's interface list feeds only the trace line. The Interface ID
    // below comes from a fresh query of the host, so a port missing from this list can still show
    // its ID.
    const CNA_INTERFACE_ATTR* host = findInterfaceForIfName(port->interace_attr.Name, glob->interfaces,
                                                            glob->interface_count);
    if (host != nullptr)
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "    Interface: MAC: %17s Description: \"%s\"\n",
                   get_CNA_MACADDR_string(&host->MacAddr), host->Description);
    CNA_INTERFACE_ATTR attr;
    std::memset(&attr, 0, sizeof attr);
    const CNA_STATUS status = cnaGetInterface(port->interace_attr.Name, &attr);
    if (status == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Interface ID                : \"%s\"\n", attr.Alias);
    return static_cast<int>(status);
}
