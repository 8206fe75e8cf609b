// Demo ports: ports served from the demo file instead of hardware, and the
// index look-up that maps any port (demo or real) to the adapter and port
// numbers its keys carry in the properties store.
//
// Keys of a port begin with "host.cna.ethernet.hba.<a>.port.<p>." (a and p
// 0-based decimal). Every property function starts with demoGetPortIndex
// and returns its failure unchanged; 25 means a key is missing.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

#include <string>
#include <vector>

// Adapters and ports per adapter the store describes at most.
inline constexpr CNA_UINT32 kDemoMaxAdapters = 32;
inline constexpr CNA_UINT32 kDemoMaxPorts = 32;
// The PCI device ID a demo port reports.
inline constexpr CNA_UINT16 kDemoDeviceID = 0x8000;

// ---- indexes and identity ----
// The store's adapter and port index of the port; registers a port the store
// does not know yet (real ports outside demo mode). 10 unknown handle, 12 no
// store.
CNA_STATUS demoGetPortIndex(CNA_HANDLE portHandle, CNA_UINT32* pAdapterIndex, CNA_UINT32* pPortIndex);
// The adapter's index in the store (the place of a port with its serial
// number), adding an entry for an adapter the store does not know yet.
CNA_STATUS getAdapterDemoIndex(CNA_HANDLE adapterHandle, CNA_UINT32* pIndex);
// Hands out port IDs in file order (getPortID of every port).
CNA_STATUS demoInitPortIdentifiers(void);
CNA_STATUS demoOpenPortByPhysMACAddr(CNA_MACADDR macAddr, PCNA_HANDLE portHandle);
CNA_STATUS demoOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle);
CNA_STATUS demoOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle);
// The port count of a demo adapter ("port.count", at most kDemoMaxPorts).
// A demo adapter has as many physical ports as Ethernet ports, so the
// adapter properties take both PhysicalPortIDCount and EthernetPortCount
// from here.
CNA_STATUS demoGetAdapterPortCount(CNA_UINT32 adapterIndex, CNA_UINT32* portCount);

// ---- the whole port ----
// Fills the port's record from the store: addresses, alias, interface name,
// link, settings and its port ID; keys that are missing leave their fields
// as the caller had them. Status of the index look-up.
CNA_STATUS demoGetPortProperties(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties);

// ---- single properties ----
CNA_STATUS demoGetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS demoGetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG* config);
CNA_STATUS demoSetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config);
CNA_STATUS demoGetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32* mask);
CNA_STATUS demoSetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 mask);
CNA_STATUS demoGetChecksumOffloadCapabilities(CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* caps);
CNA_STATUS demoGetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG* config, CNA_TOE_CFG* operCfg);
CNA_STATUS demoSetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG config);
CNA_STATUS demoGetFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS demoSetFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
CNA_STATUS demoGetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS demoSetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
CNA_STATUS demoGetRateControlEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetRateControlEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS demoGetPromiscuousModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetPromiscuousModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS demoGetRSSModeEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetRSSModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
// Both the configured locally administered and the current address.
CNA_STATUS demoGetLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR* addr);
CNA_STATUS demoSetLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR addr);
CNA_STATUS demoGetPhysicalMACAddress(CNA_HANDLE portHandle, CNA_MACADDR* addr);
CNA_STATUS demoGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* link);
// The first 42 counters, up to rxPausePkts; a missing one stops the read
// with 25 (that counter 0, later ones untouched).
CNA_STATUS demoGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats);
CNA_STATUS demoGetPortBandwidth(CNA_HANDLE portHandle, CNA_UINT32* bandwidth);
CNA_STATUS demoGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize);
// By indexes: a missing alias is an empty text and 0 (2 when bufSize is 0).
CNA_STATUS demoGetPortAliasV2(CNA_UINT32 AdapterIndex, CNA_UINT32 PortIndex, char* aliasBuf, CNA_SIZE bufSize);
CNA_STATUS demoSetPortAlias(CNA_HANDLE portHandle, const char* alias);
CNA_STATUS demoGetHeaderDataSplitEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetHeaderDataSplitEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS demoGetGiantSendOffloadEnabledV2(CNA_HANDLE portHandle, CNA_UINT32* value);
CNA_STATUS demoSetGiantSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 value);
CNA_STATUS demoGetInterruptModerationEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS demoSetInterruptModerationEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS demoGetTxWorkQueueSize(CNA_HANDLE portHandle, CNA_UINT32* size);
CNA_STATUS demoSetTxWorkQueueSize(CNA_HANDLE portHandle, CNA_UINT32 size);
CNA_STATUS demoGetRxCompletionQueueSize(CNA_HANDLE portHandle, CNA_UINT32* size);
CNA_STATUS demoSetRxCompletionQueueSize(CNA_HANDLE portHandle, CNA_UINT32 size);
CNA_STATUS demoGetWOLConfigV2(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* config);
CNA_STATUS demoSetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG config);
CNA_STATUS demoGetPortVLANIDV2(CNA_HANDLE portHandle, CNA_UINT32* vlanID);
CNA_STATUS demoSetPortVLANID(CNA_HANDLE portHandle, CNA_UINT32 vlanID);
CNA_STATUS demoGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo);

namespace cna::demo {
// "host.cna.ethernet.hba.<a>.port.<p>.<suffix>"
std::string port_key(CNA_UINT32 a, CNA_UINT32 p, const char* suffix);
// "host.cna.ethernet.hba.<a>.<suffix>"
std::string adapter_key(CNA_UINT32 a, const char* suffix);
// "host.cna.fc.hba.<a>.port.<p>.<suffix>"
std::string fc_key(CNA_UINT32 a, CNA_UINT32 p, const char* suffix);
// The key suffixes of a port that the property functions read, in table
// order (for checks of a demo file).
const std::vector<std::string>& port_key_suffixes();
}  // namespace cna::demo
