// Port handles: the opens by MAC, adapter, port WWN and interface name, the
// close, the common handle check every per-port call runs first, the
// chip-family queries and the per-adapter port IDs.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

typedef struct stor_port_entry {
    CNA_UINT32 identifier;  // the port ID
    CNA_MACADDR physmacaddr;
    char serialNo[32];
} stor_port_entry;

CNA_STATUS cnaOpenPortByPhysMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* portHandle);
CNA_STATUS cnaOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle);
CNA_STATUS cnaOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle);
// 4 not the maker's interface, 5 no such interface, 8 a team or VLAN.
CNA_STATUS cnaOpenPortByIfName(const char* ifName, CNA_HANDLE* portHandle);
// Deletes the handle whatever the outcome of the back end's close.
CNA_STATUS cnaClosePort(CNA_HANDLE portHandle);
// 0 when the port can be served; *portData (when asked for) points at the
// handle's identity, also when the check then fails.
CNA_STATUS validatePortHandle(CNA_HANDLE portHandle, cna_port_data** portData);

CNA_STATUS cnaGetIsTazmirPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isTazmir);
CNA_STATUS cnaGetIsR4VGenerationPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isR4VGeneration);
CNA_STATUS cnaGetIsR4VPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isR4V);
CNA_STATUS cnaGetIsKestraPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isKestra);
CNA_STATUS cnaGetIsVintraPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isVintra);
CNA_BOOLEAN cnaIsTazmirPort(CNA_HANDLE portHandle);
CNA_BOOLEAN cnaIsR4VGenerationPort(CNA_HANDLE portHandle);
CNA_BOOLEAN cnaIsR4VPort(CNA_HANDLE portHandle);
CNA_BOOLEAN cnaIsKestraPort(CNA_HANDLE portHandle);
CNA_BOOLEAN cnaIsVintraPort(CNA_HANDLE portHandle);

// The port's number within its adapter: 0, 1, ... in the order first seen,
// kept for the life of the process; 0 when the process lock is not taken.
CNA_UINT32 getPortID(const char* serialNo, CNA_MACADDR physMacAddr);
// Seeds the port-ID list once per process.
CNA_STATUS initPortIdentifiers(void);
CNA_BOOLEAN isPortInMacList(const port_mac_addr_entry* macList, int maxEntries, CNA_MACADDR thisMac);

namespace cna {
// The host interface with exactly this name, read directly: 0, 1 NULL, 5
// none. The opens by name use it until the host interface list exists.
CNA_STATUS find_interface_by_name(const char* name, CNA_INTERFACE_ATTR* iface);
// Process-wide demo switch as the properties store decided it at load.
bool demo_mode();
// Forgets every port ID (the list is otherwise kept for the process).
void reset_port_ids();
}  // namespace cna
