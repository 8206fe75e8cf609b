// The port cache: one record per discovered port (PCI function) in a doubly
// linked list that every refresh rebuilds, and the look-ups that the port
// and adapter calls use. Records of one adapter stay together, ordered by
// port number and function; the sort orders adapters by serial number.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"
#include "cna/wqm_binding.h"

#include "driver/vn_flash.h"

#include <atomic>

enum : CNA_UINT32 {
    CNA_CACHE_PORT_TYPE_NIC_ONLY = 0,  // a host interface neither back end claimed
    CNA_CACHE_PORT_TYPE_WQ = 2,
    CNA_CACHE_PORT_TYPE_MK = 3,
};

enum : int {
    CNA_DRIVERS_INSTALLED_WQM = 1,  // the storage-management library serves the adapter
    CNA_DRIVERS_INSTALLED_NIC = 2,  // the maker's NIC driver serves it
};

inline constexpr CNA_HANDLE kCacheNoHandle = 0xFFFFF00;

typedef struct _tagCacheCNAPort {
    WQ_INT32 DeviceStatus;
    CNA_UINT32 PortType;  // CNA_CACHE_PORT_TYPE_*; the access mode of its handle
    int DriversInstalled;
    CNA_HANDLE handle_Port;
    CNA_HANDLE handle_Adapter;
    WQ_UINT32 bus_instance;
    int wqmgt_Handle;  // storage-library device owned by the record
    WQ_UINT32 CNAPortIndex;
    CNA_BOOLEAN isAnEthernetAdapter;
    CNA_BOOLEAN isReconstructedFCoEPort;
    CNA_MACADDR CnaFlashMacAddrList[2];
    CNA_MACADDR CnaFlashMacAddr;
    CNA_MACADDR CnaFlashClpMacAddrList[2];
    CNA_MACADDR CnaCurrentMacAddr;  // all zero = unknown
    CNA_WWN CnaFlashPortWWNList[2];
    CNA_WWN CnaFlashPortWWN;
    CNA_INTERFACE_ATTR PortInterface;
    CNA_WOL_PORT_ATTR PortFlashWolAttr;
    CHIPPROPERTY DeviceChipProperty;
    DRIVERPROPERTY DeviceDriverProperty;
    DEVICENODEPROPERTY DeviceNodeProperty;  // SerialNumber: the adapter key
    DEVICEPORTPROPERTY DevicePortProperty;
    VNR4VBORDINFO VnR4BoardInfo;
    CNA_ADAPTER_PROPERTIES CnaAdapterProperty;
    // Whether the subsystem IDs and the model of CnaAdapterProperty were read
    // from the adapter: a failed read leaves them zero, as an adapter may
    // also hold them, and a flash update writes them into the boot code.
    CNA_BOOLEAN SubsysIDsRead;
    CNA_BOOLEAN ModelRead;
    CNA_LINK_PROPERTIES CnaPortLinkProperty;
    CNA_PORT_PROPERTIES CnaPortProperties;
    CNA_FCOE_LINKAGE CnaPortFCoELinkageProperty[2];
    CNA_IF_IP_PROPERTIES* pCnaIFIPProperty;  // owned
    CNA_XGMAC_STATISTICS CnaXGMACStatistics;
    WQ_UINT8 VNNicInstanceName[256];
    STATISTICS DeviceStatistics;
    WQ_UINT32 LastPollTime;
    WQ_INT32 DeviceFlashSequenceNumber;
    WQ_INT32 DeviceNVRAMSequenceNumber;
    WQ_UINT8 DeviceInitialNVRAM[512];
    WQ_UINT8 DeviceCurrentNVRAM[512];
    WQ_UINT32 BeaconControlFlags;
    WQ_UINT32 AdapterNumber;
    WQ_UINT32 PortCount;
    WQ_UINT32 PortNumber;
    CNA_UINT32 PortIndex;
    WQ_UINT8 WMI_InstName[128];
    WQ_UINT8 WMI_GuidInstName[128];  // OS interface name of the port
    WQ_UINT8 WMI_NpivInstName[128];
    char DriverPath[128];
    CNA_BOOLEAN VNnicCached;
    struct _tagCacheCNAPort* next;
    struct _tagCacheCNAPort* prev;
} CacheCNAPort;

typedef struct _tagNetCacheCNAPortList {
    WQ_UINT32 count;
    CacheCNAPort* firstCacheCNAPort;
    CacheCNAPort* lastCacheCNAPort;
} CacheCNAPortList;

typedef struct CacheHostInfo {
    CNA_VTDRIVER_PROPERTIES VT_DriverProperties;
    char VNNicDriverPath[1024];
    CNA_BOOLEAN IsVlanIDDriverSupported;
    WQ_UINT32 Reserved;
} CacheHostInfo;

// Set while the whole list is being deleted; look-ups then find nothing.
extern std::atomic<bool> g_DeletingCacheCNAPortList;

// ---- flags and accessors ----
CNA_STATUS cnaSetCacheDataMode(CNA_BOOLEAN enable);
CNA_BOOLEAN cnaIsCacheDataMode(void);
CNA_STATUS setInitialLoad(CNA_BOOLEAN value);
CNA_BOOLEAN isInitialLoad(void);
CacheCNAPortList* GetCacheCNAPortList(void);
CacheHostInfo* GetCacheHostInfo(void);
void InitCacheCNAPortList(void);

// ---- records and the list ----
// Zero-filled with no handles, no device and unknown numbers; NULL when
// memory is exhausted. Free with DeleteCacheCNAPort.
CacheCNAPort* CreateNewCacheCNAPort(void);
// Releases what the record owns and frees it; 1 for NULL, else 0.
int DeleteCacheCNAPort(CacheCNAPort* port);
// Ordered insert; 0 inserted, 1 duplicate (not inserted: the caller deletes it).
int AddCacheCNAPortToCacheCNAPortList(CacheCNAPort* port);
// Unlinks without freeing; 0, 5 not in the list, 20 cache mode off.
CNA_STATUS RemoveCacheCNAPortFromCacheCNAPortList(CacheCNAPort* port);
// Deletes every record; 0, or 20 cache mode off (nothing deleted).
CNA_STATUS RemoveAllCacheCNAPortsFromCacheCNAPortList(void);
// Stable sort by adapter serial number.
void SortCacheCNAPortList(void);
// Deletes every record and frees the cached host interface list.
CNA_STATUS cnaDeleteCacheData(void);
// The cached host interface list's release, set by its owner.
void cnaSetCachedInterfacesRelease(void (*release)(void));
// PCI identity of a cached adapter (device 0x8001 reads as 0x8000 with the
// subsystem ID plus 1); 0, 1 a NULL argument, 5 cache mode off or not cached.
CNA_STATUS getCacheAdapterDeviceID(const char* serialNo, CNA_UINT16* vendor, CNA_UINT16* device,
                                   CNA_UINT16* subVendor, CNA_UINT16* subSystem);
CNA_STATUS getCachePhysMacAddrFromCNAPort(CacheCNAPort* port, CNA_UINT32 portNumber, CNA_MACADDR* mac);

// ---- look-ups: the first match in list order, NULL when none ----
CacheCNAPort* FindCacheCNAPortByMacAddr(CNA_MACADDR mac);
CacheCNAPort* FindCacheCNAPortByWWN(CNA_WWN wwn);
CacheCNAPort* FindCacheCNAPortByIFGuid(const char* ifName);
CacheCNAPort* FindCacheCNAPortBySNAndPortNumber(const char* serialNo, CNA_UINT32 portNumber);
CacheCNAPort* FindCacheCNAPortBySNAndPortIndex(const char* serialNo, CNA_UINT32 portIndex);
CacheCNAPort* FindCacheCNAPortBySNAndFunctionID(const char* serialNo, CNA_UINT32 functionID);
CacheCNAPort* FindCacheCNAAdapterBySN(const char* serialNo);
CacheCNAPort* FindCacheCNAPortByAdapterAndPortIndex(CNA_UINT32 adapterNumber, CNA_UINT32 portIndex);
CacheCNAPort* FindCacheCNAPortByPortIndex(CNA_UINT32 index);
CacheCNAPort* FindCacheCNAPortByCNAPortHandle(CNA_HANDLE portHandle);
CNA_UINT32 getNumCNAPorts(const char* serialNo);
CNA_UINT32 getNumCNAAdapters(void);
CNA_UINT32 getNumNicCNAPorts(void);
CNA_UINT32 getNumFcoeCNAPorts(void);

// ---- port instance names (not served on this platform) ----
// 1 NULL buffer, 9 size of 5 or less, else 29.
CNA_STATUS getPortVNNICInstanceName(CNA_HANDLE portHandle, char* buffer, CNA_UINT32 size);
CNA_STATUS getPortVNNICInstanceNameV2(CNA_HANDLE portHandle, char* buffer, CNA_UINT32 size, CNA_BOOLEAN forceNonCache);
// As above, and 10 when the handle is not a port handle.
CNA_STATUS getPortVNVTInstanceName(CNA_HANDLE portHandle, char* buffer, CNA_UINT32 size);

// ---- comparisons: -1, 0 or 1 by the first differing byte ----
CNA_INTERFACE_ATTR* CreateNewCacheIF(void);
int cnaWWN_CMP(CNA_WWN a, CNA_WWN b);
int cnaMAC_CMP(CNA_MACADDR a, CNA_MACADDR b);
int fcWWN_CMP(const CNA_UINT8* a, const CNA_UINT8* b);
