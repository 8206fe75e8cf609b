// The mk back end: ports of the maker's NIC driver (access mode 3), served
// through the hardware tool library. Nothing of a port is kept open between
// calls: every operation opens a tool-library handle for the port's
// interface name (cna_port_data::netCfgGuid), uses it and closes it.
//
// The public per-port calls have checked the library, the handle and the
// out-pointers before they call in here.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_porttest.h"
#include "cna/cna_types.h"
#include "cna/cna_vpd.h"

#include "driver/vn_sriov.h"
#include "driver/vn_types.h"

#include <functional>
#include <vector>

// ---- open, device handle, link, statistics ----------------------------------

CNA_STATUS mkOpenPortByPhysMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* portHandle);
CNA_STATUS mkOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle);
// The caller closes the handle with cna_close_handle.
CNA_STATUS mkGetPortDeviceHandle(CNA_HANDLE portHandle, VN_ADAPTER_HANDLE* deviceHandle);
CNA_STATUS mkClosePort(CNA_HANDLE portHandle);
CNA_STATUS mkGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* linkProperties);
CNA_STATUS mkGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats);
CNA_STATUS mkGetNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats);

// ---- driver parameters by keyword -------------------------------------------

CNA_STATUS mkGetConfigLocalAdminAddress(cna_port_data* portData, CNA_MACADDR* addr);
CNA_STATUS mkSetConfigLocalAdminAddress(cna_port_data* portData, CNA_MACADDR addr, CNA_BOOLEAN needReset);
CNA_STATUS mkGetJumboFramesConfig(char* ifName, CNA_JUMBOFRAMES_CFG* cfg);
CNA_STATUS mkSetJumboFramesConfig(cna_port_data* portData, CNA_JUMBOFRAMES_CFG cfg, CNA_BOOLEAN needReset);
CNA_STATUS mkSetMTU(cna_port_data* portData, CNA_UINT32 mtu, CNA_BOOLEAN needReset);
CNA_STATUS mkGetLargeSendOffloadEnabled(cna_port_data* portData, CNA_UINT32* mask);
CNA_STATUS mkSetLargeSendOffloadEnabled(cna_port_data* portData, CNA_UINT32 mask, CNA_BOOLEAN needReset);
CNA_STATUS mkGetLargeReceiveOffloadEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetLargeReceiveOffloadEnabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetChecksumOffloadConfig(cna_port_data* portData, CNA_TOE_CFG* cfg, CNA_TOE_CFG* operCfg);
CNA_STATUS mkSetChecksumOffloadConfig(cna_port_data* portData, CNA_TOE_CFG cfg, CNA_BOOLEAN needReset);
CNA_STATUS mkGetTCPConnectionOffloadIPv4Enabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetTCPConnectionOffloadIPv4Enabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetFlowControl(cna_port_data* portData, CNA_UINT32* flowControl, CNA_UINT32* operFlowControl);
CNA_STATUS mkSetFlowControl(cna_port_data* portData, CNA_UINT32 flowControl, CNA_BOOLEAN needReset);
CNA_STATUS mkGetPriorityFlowControl(cna_port_data* portData, CNA_UINT32* setting);
CNA_STATUS mkSetPriorityFlowControl(cna_port_data* portData, CNA_UINT32 setting, CNA_BOOLEAN needReset);
CNA_STATUS mkGetVLANTaggingEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetVLANTaggingEnabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetRSSModeEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetRSSModeEnabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetRSSRingCount(cna_port_data* portData, CNA_UINT32* count);
CNA_STATUS mkSetRSSRingCount(cna_port_data* portData, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS mkGetInterruptModerationEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetInterruptModerationEnabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetRxCompletionQueueSize(cna_port_data* portData, CNA_UINT32* size);
CNA_STATUS mkSetRxCompletionQueueSize(cna_port_data* portData, CNA_UINT32 size, CNA_BOOLEAN needReset);
CNA_STATUS mkGetChimneyMode(cna_port_data* portData, CNA_UINT32* mode);
CNA_STATUS mkSetChimneyMode(cna_port_data* portData, CNA_UINT32 mode, CNA_BOOLEAN needReset);
CNA_STATUS mkGetHealthMonitoringEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetHealthMonitoringEnabled(cna_port_data* portData, CNA_BOOLEAN enabled, CNA_BOOLEAN needReset);
CNA_STATUS mkGetMaxJumboBuffers(cna_port_data* portData, CNA_UINT32* count);
CNA_STATUS mkSetMaxJumboBuffers(cna_port_data* portData, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS mkGetReceiveBufferCount(cna_port_data* portData, CNA_UINT32* count);
CNA_STATUS mkSetReceiveBufferCount(cna_port_data* portData, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS mkGetTransmitBufferCount(cna_port_data* portData, CNA_UINT32* count);
CNA_STATUS mkSetTransmitBufferCount(cna_port_data* portData, CNA_UINT32 count, CNA_BOOLEAN needReset);
CNA_STATUS mkGetPortOptimizationMode(cna_port_data* portData, CNA_UINT32* mode);
CNA_STATUS mkSetPortOptimizationMode(cna_port_data* portData, CNA_UINT32 mode, CNA_BOOLEAN needReset);
CNA_STATUS mkGetPortVLANID(cna_port_data* portData, CNA_UINT32* vlanId);
CNA_STATUS mkSetPortVLANID(cna_port_data* portData, CNA_UINT32 vlanId, CNA_BOOLEAN needReset);

// Fixed capability records (always 0).
CNA_STATUS mkGetMTUCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetLargeSendOffloadCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetRSSRingCountCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetMaxJumboBufferCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetTransmitBufferCountCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetReceiveBufferCountCaps(cna_port_data* portData, CNA_PROPERTY_CAPS* caps);
CNA_STATUS mkGetFlowControlCapabilities(cna_port_data* portData, CNA_FLOWCONTROL_CAPABILITIES* caps);
CNA_STATUS mkGetChecksumOffloadCapabilities(CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* caps);

// Rewrites the current "Max Jumbo Buffers" with "Reset" and waits 10 s.
CNA_STATUS mkActivateConfigParameters(cna_port_data* portData);
CNA_STATUS mkGetPhysicalMACAddress(cna_port_data* portData, CNA_MACADDR* addr);
CNA_STATUS mkCheckNparCapbility(char* ifName, char* serialNo, CNA_BOOLEAN* nparCapability, CNA_UINT32* featureMask);
// Which settings of the port can be read and written; always 0 (1 for NULL).
CNA_STATUS mkGetCNAParamSupportInfo(CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* support);
// The alias kept in the properties store ("...port.<p>.port.alias").
CNA_STATUS mkGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize);
CNA_STATUS mkSetPortAlias(CNA_HANDLE portHandle, char* alias);

// ---- flash-kept and driver-kept settings ------------------------------------

// The adapter's VPD (flash region 0x81) on an open tool handle, parsed: the
// region read's status (5 no such region), 47 damaged VPD, 1 NULL argument;
// a keyword that is absent gives 5. The port-handle forms open and close the
// port's tool handle around them (10 for a handle that is no mk port).
CNA_STATUS mkGetVPDInfo2(VN_ADAPTER_HANDLE deviceHandle, CNA_VPD_INFO* info);
CNA_STATUS mkGetVPDField2(VN_ADAPTER_HANDLE deviceHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize);
CNA_STATUS mkGetVPDInfo(CNA_HANDLE portHandle, CNA_VPD_INFO* info);
CNA_STATUS mkGetVPDField(CNA_HANDLE portHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize);

CNA_STATUS mkGetWOLConfig(cna_port_data* portData, CNA_WAKEONLAN_CFG* cfg);
CNA_STATUS mkSetWOLConfig(cna_port_data* portData, CNA_WAKEONLAN_CFG cfg);
CNA_STATUS mkGetPXEEnabled(cna_port_data* portData, CNA_BOOLEAN* enabled);
CNA_STATUS mkSetPXEEnabled(cna_port_data* portData, CNA_BOOLEAN enabled);
CNA_STATUS mkGetCurrentAddress(cna_port_data* portData, CNA_MACADDR* addr);
CNA_STATUS mkGetIfName(cna_port_data* portData, char* ifName, CNA_UINT32 ifNameSize);
CNA_STATUS mkGetRawDCBXTLVParams(cna_port_data* portData, CNA_UINT8* buffer, CNA_UINT32* size, CNA_UINT64* reserved);
CNA_STATUS mkGetDCBXTLVParams(cna_port_data* portData, CNA_DCBX_TLV* tlv);  // always 29
CNA_STATUS mkGetParityInfo(cna_port_data* portData, CNA_PORT_PARITY* parity);
CNA_STATUS mkSetParityControl(cna_port_data* portData, CNA_UINT32 setting);
// Reads the port's DCBX flash region. An unreadable region, one shorter than
// 1024 bytes or one holding impossible values fails (28 for bad content) and
// leaves the record as passed.
CNA_STATUS mkGetDCBXConfig(cna_port_data* portData, CNA_DCBX_PORT_CONFIG* cfg);
CNA_STATUS mkGetBandwidthConfig(cna_port_data* portData, CNA_BANDWIDTH_CONFIG* cfg);
CNA_STATUS mkGetDCBXCapabilities(cna_port_data* portData, CNA_DCBX_CAPABILITIES* caps);

// Decoders of a DCBX region already read (`size` bytes): 0, or 28 with the
// record untouched for a short region or bad content.
CNA_STATUS mkDecodeDCBXRegion(CNA_UINT16 deviceID, const CNA_UINT8* region, CNA_UINT32 size, CNA_DCBX_PORT_CONFIG* cfg);
// The bytes of a DCBX region of `length` bytes that the decoder looks at,
// read through `read(offset, size, out)` (runs of a few bytes) into `bytes`,
// all else zero; its size is the one to decode with. The first failed read's
// status, `bytes` empty. Empty with 0 when the decoder looks at none (a region
// shorter than it needs, a chip without DCBX layout): read it whole then.
using DcbxPartRead = std::function<CNA_STATUS(CNA_UINT32 offset, CNA_UINT32 size, CNA_UINT8* out)>;
CNA_STATUS mkReadDCBXRegionParts(CNA_UINT16 deviceID, CNA_UINT32 length, const DcbxPartRead& read,
                                 std::vector<CNA_UINT8>& bytes);
// The writing twin: puts the record's fields into the region in memory;
// *changed tells whether any bit differs. 9 for a value wider than its bits
// (or a percentage above 100), 28 for a short region; nothing changed then.
CNA_STATUS mkEncodeDCBXRegion(CNA_UINT16 deviceID, const CNA_DCBX_PORT_CONFIG* cfg, CNA_UINT8* region,
                              CNA_UINT32 size, CNA_BOOLEAN* changed);
// Writes the record into the port's DCBX region when something changed. R4V
// shares must add up to 100 (or both be 0), else 20; a region that cannot be
// read or written gives the failure.
CNA_STATUS mkSetDCBXConfig(cna_port_data* portData, CNA_DCBX_PORT_CONFIG* cfg);
// The driver's DCBX parameter record ("dcb_config") as TLV entries.
CNA_STATUS mkParseDCBXParams(const struct vntools_dcb_cfg* params, CNA_TLV_PARAMS* tlv);
// The byte as eight characters '0'/'1', most significant first, cut to
// bufferSize - 1 characters and terminated.
void bytetobit(CNA_UINT8 value, char* buffer, CNA_UINT32 bufferSize);

// ---- temperature, SR-IOV, firmware mini-dump -----------------------------------

typedef VN_SRIOV_PF_INFO CNA_SRIOV_PF_INFO;
typedef VN_SRIOV_VF_INFO CNA_SRIOV_VF_INFO;
typedef VN_SRIOV_GET_VPORT_INFO CNA_SRIOV_GET_VPORT_INFO;
static_assert(sizeof(CNA_SRIOV_PF_INFO) == 104 && sizeof(CNA_SRIOV_VF_INFO) == 1104 &&
              sizeof(CNA_SRIOV_GET_VPORT_INFO) == 120);

typedef struct cna_mac_t {
    CNA_UINT8 mac_address[6];
    CNA_UINT8 pad[2];
} cna_mac_t;
static_assert(sizeof(cna_mac_t) == 8);

typedef struct CNA_SRIOV_PHASE2_CAPS {
    CNA_UINT8 GetPfInfo;
    CNA_UINT8 GetVfInfo;
    CNA_UINT8 GetVportInfo;
    CNA_UINT8 SetVfBandwidth;
    CNA_UINT8 SetVFMacaddr;
    CNA_UINT8 SetVfAntiMacSpoof;
    CNA_UINT8 SetVfPortVlanId;
    CNA_UINT8 SetVfCount;
    CNA_UINT8 GetVMQStatus;
    CNA_UINT8 GetVMQInfo;
    CNA_UINT8 reserved1[8];
} CNA_SRIOV_PHASE2_CAPS;
static_assert(sizeof(CNA_SRIOV_PHASE2_CAPS) == 18);

typedef struct CNA_MINIDUMP_PHASE2_CAPS {
    CNA_UINT8 get_dump_capture_mask;
    CNA_UINT8 set_dump_capture_mask;
    CNA_UINT8 get_dump_state;
    CNA_UINT8 set_dump_state;
    CNA_UINT8 reserved1[4];
} CNA_MINIDUMP_PHASE2_CAPS;
static_assert(sizeof(CNA_MINIDUMP_PHASE2_CAPS) == 8);

CNA_STATUS mkGetBoardTemperature(CNA_HANDLE portHandle, CNA_UINT32* Temperature, CNA_UINT32* reserved);
CNA_STATUS mkGetSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2,
                            CNA_UINT32* reserved);
CNA_STATUS mkChangeSRIOVStatus(CNA_HANDLE portHandle, CNA_UINT32* status, CNA_UINT32* vf1, CNA_UINT32* vf2,
                               CNA_UINT32* reserved);
CNA_STATUS mkSRIOVGetPfInfo(CNA_HANDLE portHandle, CNA_SRIOV_PF_INFO* info, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVGetVfInfo(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_SRIOV_VF_INFO* info, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVGetVPortInfo(CNA_HANDLE portHandle, CNA_SRIOV_GET_VPORT_INFO* vport, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVCreateVfs(CNA_HANDLE portHandle, CNA_UINT32 vf_count, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVSetVfMacAddress(CNA_HANDLE portHandle, CNA_UINT32 vf_num, cna_mac_t mac, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVSetVfPortVlanId(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 vlanId, CNA_UINT64* reserved);
CNA_STATUS mkSRIOVSetVfAntiMacSpoofChk(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 mac_spoof_status,
                                       CNA_UINT64* reserved);
CNA_STATUS mkSRIOVSetVfBandwidth(CNA_HANDLE portHandle, CNA_UINT32 vf_num, CNA_UINT32 min_bw, CNA_UINT32 max_bw,
                                 CNA_UINT64* reserved);
CNA_STATUS mkGetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32* state);
CNA_STATUS mkSetFwMiniDumpState(CNA_HANDLE portHandle, CNA_UINT32 state);
// A mask the driver reports outside 3, 7, ..., 255 and 0xFFFF gives 9 with
// *mask unchanged.
CNA_STATUS mkGetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32* mask);
CNA_STATUS mkSetFwMiniDumpCaptureMask(CNA_HANDLE portHandle, CNA_INT32 mask);
CNA_STATUS mkGetVMQStatus(CNA_HANDLE portHandle, void* vmqStatus, CNA_UINT64* reserved);  // always 29
CNA_STATUS mkGetVMQInfo(CNA_HANDLE portHandle, void* vmqInfo, CNA_UINT64* reserved);      // always 29
CNA_STATUS mkGetSriovPhase2Caps(cna_port_data* portData, CNA_SRIOV_PHASE2_CAPS* caps);
CNA_STATUS mkGetMiniDumpPhase2Caps(cna_port_data* portData, CNA_MINIDUMP_PHASE2_CAPS* caps);

// ---- port tests and beacon ---------------------------------------------------

CNA_STATUS mkStartPortTest(CNA_HANDLE portHandle, cna_port_data* portData, CNA_PORT_TEST_CFG testCfg,
                           CNA_HANDLE* testHandle);
CNA_STATUS mkGetPortBeaconStatus(cna_port_data* portData, CNA_UINT32* beaconStatus);
// 1 switches the beacon on, anything else off. The getter gives 9 for a
// tool state other than 0 and 1.
CNA_STATUS mkSetPortBeaconStatus(cna_port_data* portData, CNA_UINT32 beaconStatus);
