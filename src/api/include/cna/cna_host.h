// The host's network interfaces as the API sees them, and per-interface
// extras: resources, firmware version, wake-on-LAN support, driver.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_status.h"
#include "cna/cna_types.h"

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
