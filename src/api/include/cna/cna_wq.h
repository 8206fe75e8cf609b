// The wq back end: ports of the converged adapters, reached through the
// storage-management library, the adapter's flash regions and the host's
// interface requests.
//
// The adapter keeps each port's persistent settings in the MPI
// port-configuration region: a header, one block per port, and three
// checksums. Its MAC addresses sit in one small region per port.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"
#include "cna/cna_vpd.h"
#include "cna/wqm_binding.h"

#include <cstddef>
#include <string>
#include <vector>

// Flash regions the back end reads and writes.
enum : CNA_UINT32 {
    WQ_REGION_FCOE_DATA_PORT0 = 21,
    WQ_REGION_FCOE_DATA_PORT1 = 23,
    WQ_REGION_MPI_FIRMWARE = 64,
    WQ_REGION_MPI_PORT_CONFIG = 65,
    WQ_REGION_MAC_PORT0 = 70,
    WQ_REGION_MAC_PORT1 = 71,
};

// ---- the port-configuration region ----
typedef struct mpi_hdr {
    CNA_UINT32 Signature;
    CNA_UINT32 Checksum;
    CNA_UINT32 HeaderSize;
    CNA_UINT32 DataSize;
    CNA_UINT32 Port0Offset;  // not consulted: the blocks sit at fixed offsets
    CNA_UINT32 Port1Offset;
    CNA_UINT32 reserved[2];
} mpi_hdr;

typedef struct mpi_sub_hdr {
    CNA_UINT32 Signature;
    CNA_UINT32 Checksum;
    CNA_UINT32 HeaderSize;
    CNA_UINT32 DataSize;
} mpi_sub_hdr;

static_assert(sizeof(mpi_hdr) == 32);
static_assert(offsetof(mpi_hdr, DataSize) == 12);
static_assert(sizeof(mpi_sub_hdr) == 16);
static_assert(offsetof(mpi_sub_hdr, DataSize) == 12);

enum : CNA_UINT32 {
    WQ_MPI_PORT0_BLOCK = 0x500,
    WQ_MPI_PORT1_BLOCK = 0xB00,
    WQ_MPI_PORT_CONFIG = 0x020,  // offsets inside a port block
    WQ_MPI_WOL_CONFIG = 0x04C,
    WQ_MPI_DCBX_CONFIG = 0x2F0,
    WQ_MPI_PORT_CONFIG_SIZE = 40,
    WQ_MPI_DCBX_CONFIG_SIZE = 48,
};

// PauseConfiguration values.
enum : CNA_UINT32 { WQ_PAUSE_NONE = 0, WQ_PAUSE_STANDARD = 1, WQ_PAUSE_PRIORITY = 2, WQ_PAUSE_BOTH = 3 };
// Setting values exchanged with the port calls.
enum : CNA_UINT32 { WQ_SETTING_DISABLED = 1, WQ_SETTING_ENABLED = 5 };

// Renews the two port blocks' checksums and the header's. 26 (nothing
// changed) when the region is too short or a stored size would carry a
// checksum range past the bytes given; 27 when the header does not sum to 0
// afterwards.
CNA_STATUS updateMPICheckSums(CNA_UINT8* buffer, CNA_UINT32 bufSize);
// Two's complement of the wrap-around sum of count words.
CNA_UINT32 subCheckSum(const CNA_UINT32* buffer, CNA_UINT32 count);
// Bytes of the region that are written back: HeaderSize + DataSize, never
// more than bufSize; bufSize itself for a region of a header or less.
CNA_UINT32 getMPIBufLen(const CNA_UINT8* buffer, CNA_UINT32 bufSize);

// ---- the MAC address regions ----
typedef struct regionEntry {
    CNA_UINT8 macDataType;
    CNA_UINT8 macDataSize;
    CNA_UINT8 macData[6];
    CNA_UINT8 clpMacDataType;
    CNA_UINT8 clpMacDataSize;
    CNA_UINT8 clpMacData[6];
    CNA_UINT8 vlanDataType;
    CNA_UINT8 vlanDataSize;
    CNA_UINT16 vlanData;
    CNA_UINT8 lastEntryDataType;
    CNA_UINT8 lastEntryDataSize;
    CNA_UINT16 lastEntryData;
} regionEntry;

static_assert(sizeof(regionEntry) == 24);
static_assert(offsetof(regionEntry, clpMacDataType) == 8);
static_assert(offsetof(regionEntry, vlanData) == 18);
static_assert(offsetof(regionEntry, lastEntryData) == 22);

enum : CNA_UINT8 { WQ_REGION_ENTRY_MAC = 1 };
enum : CNA_UINT32 { WQ_REGION_ENTRY_OFFSET = 16 };

// The entry at byte 16 when it carries dataType (or a CLP address), else
// NULL; NULL too for a region of fewer than 40 bytes.
const CNA_UINT8* findRegionEntry(const CNA_UINT8* regionBuf, CNA_UINT32 bufsize, CNA_UINT8 dataType);

// The flash MAC of port portNo (0 or 1) of a device: 9 for another port,
// 5 without a MAC entry, else the region read's status.
CNA_STATUS wqGetDevicePhysMacAddr(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr);
// The same and the port's CLP MAC (all zero when the entry has none).
CNA_STATUS wqGetDeviceFlashMacAddrs(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr, CNA_MACADDR* clpaddr);

// ---- identity, device handle and opens ----
// The port's instance and port number; 10 bad handle or port not found.
CNA_STATUS getWQPortIndex(CNA_HANDLE portHandle, CNA_UINT32* pPortDevice, CNA_UINT32* pPortIndex);
// The port's open library device, found again (old device closed) when the
// library renumbered its instances; 10 bad handle or port not found.
CNA_STATUS wqGetPortDeviceHandle(CNA_HANDLE portHandle, int* deviceHandle);
// The node record's serial number (the VPD "SN" field when readable),
// "invalid sn" when it holds a character that is not printable.
char* wqGetNodeSerialNo(int deviceHandle, PDEVICENODEPROPERTY node);
// 1 for a converged adapter function (chip device ID 0x8001), else 0.
int wqIsEthernetAdapter(int handle);
// One VPD keyword field of the device: 1 NULL argument, 26 VPD unreadable,
// 5 keyword absent, 47 damaged VPD.
CNA_STATUS wqGetVPDField2(int deviceHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize);
// The parsed VPD of the device: 1 NULL record, 13, 26 VPD unreadable, 47.
CNA_STATUS wqGetVPDInfo2(int deviceHandle, CNA_VPD_INFO* pVPDInfo);
// 5 when no converged port carries the MAC (or the WWN, or the index).
CNA_STATUS wqOpenPortByPhysMACAddr(CNA_MACADDR macAddr, PCNA_HANDLE portHandle);
CNA_STATUS wqOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle);
CNA_STATUS wqOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle);
CNA_STATUS wqClosePort(CNA_HANDLE portHandle);
// Registers a port ID for every converged port a scan finds (instance
// order); in cache mode the cache does it.
CNA_STATUS wqInitPortIdentifiers(void);

// ---- settings in the port-configuration region ----
// Settings: 5 enabled, 1 disabled. Setters write only on a change and hold
// the cross-process semaphore from the read to the write.
CNA_STATUS wqGetFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS wqSetFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
CNA_STATUS wqGetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32* setting, CNA_UINT32* operValue);
CNA_STATUS wqSetPriorityFlowControl(CNA_HANDLE portHandle, CNA_UINT32 setting);
// "major.minor.sub" of the MPI firmware; 1 for ver_size below 12.
CNA_STATUS wqGetMPIFWVersion(CNA_HANDLE portHandle, char* version, CNA_SIZE ver_size);
CNA_STATUS wqGetDCBXFlashParams(CNA_HANDLE portHandle, mpi_dcbx_flash_config* pDcbxFlash);
CNA_STATUS wqGetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS wqSetDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS wqGetOperDCBXEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);  // 29
CNA_STATUS wqGetPortNo(CNA_HANDLE portHandle, CNA_UINT32* portNo);
// The lowest class of service carrying FCoE; 19 when none does.
CNA_STATUS wqGetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8* COS);
// COS above 7 clears every class.
CNA_STATUS wqSetFCTrafficCOS(CNA_HANDLE portHandle, CNA_UINT8 COS);
CNA_STATUS wqGetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig);
CNA_STATUS wqGetOperBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG* bandwidthConfig);  // 29
// 9 (nothing written) for an FCoE share above 100 percent.
CNA_STATUS wqSetBandwidthConfig(CNA_HANDLE portHandle, CNA_BANDWIDTH_CONFIG bandwidthConfig);
// One record the caller frees with cnaFreeMem; 13 when it cannot be had.
CNA_STATUS wqGetFCoELinkage(CNA_HANDLE portHandle, CNA_FCOE_LINKAGE** linkageRecords, CNA_UINT32* recordCount);

// ---- the host side: link, statistics, wake on LAN, MTU ----
CNA_STATUS wqGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* linkProperties);
CNA_STATUS wqGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats);
CNA_STATUS wqGetNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats);
CNA_STATUS wqGetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* pConfig);
CNA_STATUS wqSetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG config);
CNA_STATUS netwqm_lnx_check_wol_status(char* hDevice, CNA_UINT32* status);
CNA_STATUS netwqm_lnx_change_wol_status(char* hDevice, CNA_UINT32 enable);
CNA_STATUS wqGetJumboFramesConfig(CNA_HANDLE portHandle, PCNA_JUMBOFRAMES_CFG config);
// 9 for an MTU that wqGetMTUCaps does not list.
CNA_STATUS wqSetMTU(CNA_HANDLE portHandle, CNA_UINT32 mtu, CNA_BOOLEAN needReset);
CNA_STATUS netwqm_lnx_set_mtu(char* device, CNA_UINT32 mtu);
CNA_STATUS wqGetMTUCaps(CNA_HANDLE portHandle, CNA_PROPERTY_CAPS* caps);
CNA_STATUS wqGetIfName(CNA_HANDLE portHandle, char* ifName, CNA_UINT32 ifNameSize);
CNA_STATUS wqGetCNAParamSupportInfo(CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* paramsSupported);
CNA_STATUS wqGetPhysicalMACAddress(CNA_HANDLE portHandle, CNA_MACADDR* physicalAddress);
CNA_STATUS wqGetCurrentAddress(CNA_HANDLE portHandle, CNA_MACADDR* macAddr);
CNA_STATUS wqGetPortBandwidth(CNA_HANDLE portHandle, CNA_UINT32* bandwidth);
// The port's alias in the properties store.
CNA_STATUS wqGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize);
CNA_STATUS wqSetPortAlias(CNA_HANDLE portHandle, char* alias);

// ---- settings the back end does not serve ----
CNA_STATUS wqSetJumboFramesConfig(CNA_HANDLE portHandle, CNA_JUMBOFRAMES_CFG config);
CNA_STATUS wqGetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32* enabled);
CNA_STATUS wqSetLargeSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 enabled);
CNA_STATUS wqGetChecksumOffloadCapabilities(CNA_HANDLE portHandle, CNA_TOE_CAPABILITIES* capabilities);
CNA_STATUS wqGetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG* config, CNA_TOE_CFG* operCfg);
CNA_STATUS wqSetChecksumOffloadConfig(CNA_HANDLE portHandle, CNA_TOE_CFG config);
CNA_STATUS wqGetRSSModeEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled);
CNA_STATUS wqSetRSSModeEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS wqGetConfigLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR* adminAddr);
CNA_STATUS wqSetConfigLocalAdminAddress(CNA_HANDLE portHandle, CNA_MACADDR adminAddr);
CNA_STATUS wqGetHeaderDataSplitEnabledV2(CNA_HANDLE portHandle, CNA_BOOLEAN* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS wqSetHeaderDataSplitEnabled(CNA_HANDLE portHandle, CNA_BOOLEAN enabled);
CNA_STATUS wqGetGiantSendOffloadEnabledV2(CNA_HANDLE portHandle, CNA_UINT32* enabled, CNA_BOOLEAN forceNonCache);
CNA_STATUS wqSetGiantSendOffloadEnabled(CNA_HANDLE portHandle, CNA_UINT32 enabled);
CNA_STATUS wqGetPortVLANID(CNA_HANDLE portHandle, CNA_UINT32* pPortPhysicalVLANID);
CNA_STATUS wqSetPortVLANID(CNA_HANDLE portHandle, CNA_UINT32 portVLAN_ID);

namespace cna::wq {

// "Object is not available for retrieval at this time".
inline constexpr CNA_STATUS kStatusNotAvailable = 19;

// One bit field of a port's mpi_port_config: the byte offset of its 32-bit
// little-endian word, its lowest bit and its width.
struct MpiField {
    CNA_UINT32 word;
    unsigned shift;
    unsigned width;
};

inline constexpr MpiField kDCBXEnable{4, 4, 1};
inline constexpr MpiField kPauseConfiguration{4, 5, 2};
inline constexpr MpiField kCoSTagsInFCoEFIFO{28, 0, 8};
inline constexpr MpiField kFCoEPctLinkBW{36, 0, 7};
inline constexpr MpiField kFCoEStrictPriMode{36, 7, 1};
inline constexpr MpiField kFCoEStrictPriCos{36, 8, 3};
inline constexpr MpiField kFCoEBandwidthRefresh{36, 11, 1};
inline constexpr MpiField kNicBandwidthRefresh{36, 16, 1};

// `cfg` points at a port's mpi_port_config inside a checked region buffer.
CNA_UINT32 get_field(const CNA_UINT8* cfg, MpiField f);
void set_field(CNA_UINT8* cfg, MpiField f, CNA_UINT32 value);

// Offset of a port's mpi_port_config in the region.
constexpr CNA_UINT32 port_config_offset(CNA_UINT32 port) {
    return (port == 0 ? WQ_MPI_PORT0_BLOCK : WQ_MPI_PORT1_BLOCK) + WQ_MPI_PORT_CONFIG;
}
constexpr CNA_UINT32 dcbx_config_offset(CNA_UINT32 port) {
    return (port == 0 ? WQ_MPI_PORT0_BLOCK : WQ_MPI_PORT1_BLOCK) + WQ_MPI_DCBX_CONFIG;
}

// PauseConfiguration after setting flow control (priority false) or
// priority flow control (true) to `setting`; the same value when the
// setting leaves it as it is.
CNA_UINT32 pause_after_set(CNA_UINT32 pause, CNA_UINT32 setting, bool priority);

// The entry's fields, read byte by byte from a region of at least 40 bytes.
regionEntry read_region_entry(const CNA_UINT8* entry);

// Flash regions through the region glue (cnaGetFlashRegion and
// cnaSetFlashRegion, with their statuses), the read held in a vector; with
// `head`, only the region's first `head` bytes (read_flash_region).
CNA_STATUS read_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& out, CNA_UINT32 head = 0);
CNA_STATUS write_region(int device, CNA_UINT32 region, const CNA_UINT8* data, CNA_UINT32 length);

// The host interface whose current MAC is `mac`, passing over bond masters
// and VLAN interfaces; 5 when none.
CNA_STATUS find_interface_by_mac(const CNA_MACADDR& mac, std::string& ifname);
// The driver's named statistics into the record (fields it does not report
// are left as they are): 14 request failed, 5 no statistics, 13 no memory.
CNA_STATUS read_xgmac_statistics(const char* ifname, CNA_XGMAC_STATISTICS* stats);
// The driver statistics the MAC counters give; all ones where none does.
void derive_nic_statistics(const CNA_XGMAC_STATISTICS& mac, CNA_VN_NIC_STATISTICS* nic);

}  // namespace cna::wq
