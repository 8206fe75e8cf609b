// The public per-port property calls of the adapter-management API. Every
// call checks that the library is loaded, its out-argument and the port
// handle, lets the demo store answer for demo ports, may answer a read from
// the port cache, and otherwise hands the call to the port's back end
// (wq: the storage-management library; mk: the hardware tool library).
//
// Getters that take `forceNonCache` skip the port cache when it is TRUE.
// `_V2` setters take the caller's needReset for the mk back end (TRUE: the
// driver is reset so the value takes effect at once). A successful set also
// renews the value the port cache holds, so a cached read answers it.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

// ---- enabled state, frames, MTU --------------------------------------------------------
CNA_STATUS cnaGetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaSetPortEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG* config);
CNA_STATUS cnaGetJumboFramesConfigV2(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG* config, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config);
CNA_STATUS cnaSetJumboFramesConfig_V2(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config, CNA_BOOLEAN needReset);
CNA_STATUS cnaSetMTU(CNA_HANDLE portHandle, CNA_UINT32 mtu, CNA_BOOLEAN needReset);

// ---- offloads --------------------------------------------------------------------------
CNA_STATUS cnaGetLargeSendOffloadCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
CNA_STATUS cnaGetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32* mask);
CNA_STATUS cnaGetLargeSendOffloadEnabledV2(CNA_HANDLE portHandle, CNA_UINT32* mask, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 mask);
CNA_STATUS cnaSetLargeSendOffloadEnabled_V2(CNA_HANDLE portHandle, CNA_UINT32 mask, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetLargeReceiveOffloadEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetLargeReceiveOffloadEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetLargeReceiveOffloadEnabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetChecksumOffloadCapabilities(CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* capabilities);
// `operCfg` may be NULL.
CNA_STATUS cnaGetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG* config, CNA_TOE_CFG* operCfg);
CNA_STATUS cnaGetChecksumOffloadConfigV2(CNA_HANDLE portHandle, CNA_TOE_CFG* config, CNA_TOE_CFG* operCfg,
                                         CNA_BOOLEAN forceNonCache);
// The IPv4 TCP and UDP codes must be 0 or listed in the port's capabilities
// (else 9). Fields given as 0 keep the port's current value; when that value
// cannot be read, the read's failure is returned and nothing is sent.
CNA_STATUS cnaSetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG config);
CNA_STATUS cnaSetChecksumOffloadConfig_V2(CNA_HANDLE portHandle, CNA_TOE_CFG config, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetTCPConnectionOffloadIPv4Enabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled,
                                                 CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetTCPConnectionOffloadIPv4Enabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetTCPConnectionOffloadIPv4Enabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled,
                                                    CNA_BOOLEAN needReset);

// ---- flow control (unknown handles give 10 without a log line) ---------------------------
// `operValue` may be NULL.
CNA_STATUS cnaGetFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS cnaSetFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
CNA_STATUS cnaSetFlowControl_V2(CNA_HANDLE portHandle, CNA_UINT32 setting, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS cnaSetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
CNA_STATUS cnaSetPriorityFlowControl_V2(CNA_HANDLE portHandle, CNA_UINT32 setting, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetFlowControlCapabilities(CNA_HANDLE portHandle, CNA_FLOWCONTROL_CAPABILITIES* caps);

// ---- VLAN tagging, rate control, promiscuous mode, RSS -----------------------------------
CNA_STATUS cnaGetVLANTaggingEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetVLANTaggingEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetVLANTaggingEnabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetRateControlEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaSetRateControlEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetPromiscuousModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaSetPromiscuousModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetRSSModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaGetRSSModeEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetRSSModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetRSSModeEnabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetRSSRingCount(CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetRSSRingCount(CNA_HANDLE portHandle, CNA_UINT32 count);
CNA_STATUS cnaSetRSSRingCount_V2(CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetRSSRingCountCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);

// ---- addresses, link, statistics, alias ----------------------------------------------------
CNA_STATUS cnaGetConfigLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR* addr, CNA_BOOLEAN forceNonCache);
// A multicast address gives 48 before the handle is looked at.
CNA_STATUS cnaSetConfigLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR addr);
CNA_STATUS cnaSetConfigLocalAdminAddress_V2(CNA_HANDLE portHandle, CNA_MACADDR addr, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetPhysicalMACAddress(CNA_HANDLE portHandle, CNA_MACADDR* addr);
CNA_STATUS cnaGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* link);
CNA_STATUS cnaGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats);
CNA_STATUS cnaGetNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats);
CNA_STATUS cnaGetPortBandwidth(CNA_HANDLE portHandle, CNA_UINT32* bandwidth);
CNA_STATUS cnaGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize);
// 9 for an alias of 32 characters or more.
CNA_STATUS cnaSetPortAlias(CNA_HANDLE portHandle, char* alias);

// ---- header-data split, giant send, parameter support ----------------------------------------
CNA_STATUS cnaGetHeaderDataSplitEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaGetHeaderDataSplitEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetHeaderDataSplitEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetGiantSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32* value);
CNA_STATUS cnaGetGiantSendOffloadEnabledV2(CNA_HANDLE portHandle, CNA_UINT32* value, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetGiantSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 value);
CNA_STATUS cnaGetCNAParamSupportInfo(CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* support);

// ---- interrupt moderation, queues, driver tuning --------------------------------------------
CNA_STATUS cnaGetInterruptModerationEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS cnaSetInterruptModerationEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetInterruptModerationEnabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetTxWorkQueueSize(CNA_HANDLE portHandle, CNA_UINT32* size);
CNA_STATUS cnaSetTxWorkQueueSize(CNA_HANDLE portHandle, CNA_UINT32 size);
CNA_STATUS cnaGetRxCompletionQueueSize(CNA_HANDLE portHandle, CNA_UINT32* size);
CNA_STATUS cnaSetRxCompletionQueueSize(CNA_HANDLE portHandle, CNA_UINT32 size);
CNA_STATUS cnaSetRxCompletionQueueSize_V2(CNA_HANDLE portHandle, CNA_UINT32 size, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetChimneyMode(CNA_HANDLE portHandle, CNA_UINT32* mode, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetChimneyMode(CNA_HANDLE portHandle, CNA_UINT32 mode);
CNA_STATUS cnaSetChimneyMode_V2(CNA_HANDLE portHandle, CNA_UINT32 mode, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetHealthMonitoringEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetHealthMonitoringEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaSetHealthMonitoringEnabled_V2(CNA_HANDLE portHandle, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetMaxJumboBuffers(CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetMaxJumboBuffers(CNA_HANDLE portHandle, CNA_UINT32 count);
CNA_STATUS cnaSetMaxJumboBuffers_V2(CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetMaxJumboBufferCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
CNA_STATUS cnaGetMaxOffloadConnections(CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetMaxOffloadConnections(CNA_HANDLE portHandle, CNA_UINT32 count);
CNA_STATUS cnaGetReceiveBufferCount(CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetReceiveBufferCount(CNA_HANDLE portHandle, CNA_UINT32 count);
CNA_STATUS cnaSetReceiveBufferCount_V2(CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetReceiveBufferCountCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
CNA_STATUS cnaGetTransmitBufferCount(CNA_HANDLE portHandle, CNA_UINT32* count, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetTransmitBufferCount(CNA_HANDLE portHandle, CNA_UINT32 count);
CNA_STATUS cnaSetTransmitBufferCount_V2(CNA_HANDLE portHandle, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS cnaGetTransmitBufferCountCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
CNA_STATUS cnaGetPortOptimizationMode(CNA_HANDLE portHandle, CNA_UINT32* mode, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetPortOptimizationMode(CNA_HANDLE portHandle, CNA_UINT32 mode);
CNA_STATUS cnaSetPortOptimizationMode_V2(CNA_HANDLE portHandle, CNA_UINT32 mode, CNA_BOOLEAN needReset);
// Makes the mk driver take the values written without a reset.
CNA_STATUS cnaActivateConfigParameters(CNA_HANDLE portHandle);

// ---- wake on LAN, PXE, port VLAN ---------------------------------------------------------------
CNA_STATUS cnaGetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* config);
CNA_STATUS cnaGetWOLConfigV2(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* config, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG config);
CNA_STATUS cnaGetPXEEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetPXEEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetPortVLANID(CNA_HANDLE portHandle, CNA_UINT32* vlanID);
CNA_STATUS cnaGetPortVLANIDV2(CNA_HANDLE portHandle, CNA_UINT32* vlanID, CNA_BOOLEAN forceNonCache);
CNA_STATUS cnaSetPortVLANID(CNA_HANDLE portHandle, CNA_UINT32 vlanID);
CNA_STATUS cnaSetPortVLANID_V2(CNA_HANDLE portHandle, CNA_UINT32 vlanID, CNA_BOOLEAN needReset);

// ---- DCBX, FCoE, bandwidth, parity --------------------------------------------------------
// Unless said otherwise an unknown handle gives 10 without a log line, and a
// port kind a call does not serve gets 29. None of them reads the cache.
CNA_STATUS cnaGetDCBXFlashParams(CNA_HANDLE portHandle, mpi_dcbx_flash_config* pDcbxFlash);
CNA_STATUS cnaGetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
// Only `size` must be given; the buffer goes to the back end as it is.
CNA_STATUS cnaGetRawDCBXTLVParams(CNA_HANDLE portHandle, CNA_UINT8* dcbtlv_buffer, CNA_UINT32* size,
                                  CNA_UINT64* reserved);
CNA_STATUS cnaGetDCBXTLVParams(CNA_HANDLE portHandle, CNA_DCBX_TLV* pDCBXTLVParams);
CNA_STATUS cnaGetDCBXConfig(CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig);
// The DCBX configuration is only read: 29 for every port.
CNA_STATUS cnaSetDCBXConfig(CNA_HANDLE portHandle, CNA_DCBX_PORT_CONFIG* dcbxConfig);
CNA_STATUS cnaGetDCBXCapabilities(CNA_HANDLE portHandle, CNA_DCBX_CAPABILITIES* caps);
CNA_STATUS cnaSetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS cnaGetOperDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);  // logs an unknown handle
CNA_STATUS cnaGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo);                // logs an unknown handle
CNA_STATUS cnaGetParityInfo(CNA_HANDLE portHandle, CNA_PORT_PARITY* info);
// Settings above 3 give 9.
CNA_STATUS cnaSetParityControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
// The records are the API's: free them with cnaFreeMem.
CNA_STATUS cnaGetFCoELinkage(CNA_HANDLE portHandle, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount);
CNA_STATUS cnaGetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8* COS);
CNA_STATUS cnaSetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8 COS);
CNA_STATUS cnaGetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig);
CNA_STATUS cnaGetOperBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig);  // logs
// Percentages above 100, classes of service above 7, group IDs above 7 and
// flags other than 0 and 1 give 9 before the handle is looked at.
CNA_STATUS cnaSetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG bandwidthConfig);
