// The host's network interfaces as the API sees them, and per-interface
// extras: resources, firmware version, wake-on-LAN support, driver.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_status.h"
#include "cna/cna_types.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Lists are allocated by the API and released with cnaFreeMem.
CNA_STATUS cnaGetInterfaces(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount);
CNA_STATUS cnaGetInterfacesLinux(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount);
// A copy of the cached list, rebuilt first when forced, outside cache mode or
// when none is cached.
CNA_STATUS cnaGetInterfacesV2(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount,
                              CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaGetInterface(const char* ifName, CNA_INTERFACE_ATTR* attributes);
CNA_STATUS cnaGetInterfaceV2(const char* ifName, CNA_INTERFACE_ATTR* attributes, CNA_BOOLEAN forceNonCache);
CNA_STATUS findInterfaceFromIfIndex(CNA_UINT32 ifIndex, CNA_INTERFACE_ATTR* iface);
CNA_STATUS findInterfaceFromIfName(const char* name, CNA_INTERFACE_ATTR* iface);
CNA_STATUS findInterfaceFromMACAddr(CNA_MACADDR macAddr, CNA_INTERFACE_ATTR* iface);
CNA_STATUS getPortInterface(CNA_HANDLE portHandle, CNA_INTERFACE_ATTR* iface, CNA_BOOLEAN forceNonCache);

CNA_STATUS cnaGetIfResources(const char* ifName, CNA_IF_RESOURCES* resources);
CNA_STATUS cnaGetIfFWVersion(const char* ifName, char* fwversion, CNA_UINT32 fwversionsize);
CNA_STATUS cnaGetIfSupportsWOL(const char* ifName, CNA_UINT32* supported);
CNA_STATUS cnaGetIfDriver(const char* ifName, CNA_IF_DRIVER* driver);
CNA_STATUS cnaSetInterfaceIPSettings(const char* ifName, void* settings);
CNA_STATUS cnaGetHyperVStatus(CNA_BOOLEAN* pisInstalled);

// 1 when the text names bus, device and function ("0000:05:00.1",
// "05:00.1"); else 0 with the three numbers 0.
int cnaParseBusInfoStr(const char* busInfo, CNA_UINT32* bus, CNA_UINT32* device, CNA_UINT32* function);

namespace cna {
// Interface names of the kernel's interface table text, in order: two
// heading lines, then one "name: counters" line each; names cut to 15
// characters, lines to 255.
std::vector<std::string> proc_net_dev_names(const std::string& text);
}  // namespace cna

// ---- IP, DHCP and DNS properties of an interface ----------------------------
// A new self-contained block (freed with cnaFreeMem): from the demo store,
// the port cache's block (copied) or the host.
CNA_STATUS cnaGetIPPropertiesV2(const char* rawIFName, CNA_IF_IP_PROPERTIES** properties, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaGetIPProperties(const char* ifName, CNA_IF_IP_PROPERTIES** properties);
// 0; 1 NULL text (zero record). A text that is no address gives type 0.
CNA_STATUS strToCNA_IPADDR(const char* str, CNA_IPADDR* addr);

namespace cna {
// Parsers of the host's files, each bounded by its input.
// Default gateways by interface from the routing table text: each one's
// first route to anywhere through a gateway.
using GatewayTable = std::map<std::string, CNA_IPADDR, std::less<>>;
GatewayTable parse_default_gateways(const std::string& route);
// IPv6 addresses by interface from the address table text, in its order.
using Inet6Table = std::map<std::string, std::vector<CNA_IPADDR>, std::less<>>;
Inet6Table parse_if_inet6(const std::string& text);
// The server of the last lease; false when none is named.
bool parse_dhclient_leases(const std::string& text, CNA_IPADDR& server);
// 0 (server filled when one is named), 14 a malformed DHCPSID line.
CNA_STATUS parse_dhcpcd_info(const std::string& text, CNA_IPADDR& server, bool& found);
std::vector<CNA_IPADDR> parse_resolv_conf(const std::string& text);
// 0 with `dhcp` set from the first BOOTPROTO line; 5 when there is none.
CNA_STATUS parse_ifcfg_bootproto(const std::string& text, bool& dhcp);
// Assembles a block; NULL when it cannot be allocated.
struct IpLists {
    std::vector<CNA_IPADDR> ipv6, dhcp, dns, ipv4;
};
CNA_IF_IP_PROPERTIES* assemble_ip_block(const CNA_IF_IP_PROPERTIES& head, const IpLists& lists);
// A copy of a block with its list pointers aimed into the copy; NULL when it
// cannot be allocated or the block is not whole.
CNA_IF_IP_PROPERTIES* copy_ip_block(const CNA_IF_IP_PROPERTIES* block);
}  // namespace cna
