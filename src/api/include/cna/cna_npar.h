// NIC-partitioning entry points of the API. Each holds the cross-process
// access semaphore around one call of the partitioning library and maps the
// library's status; a semaphore that cannot be taken gives 21 and the
// library is not called. `device` is the interface name of a partitioning
// management function (64-byte slots of cnaNparGetMgmtFunc).
#pragma once

#include "cna/cna_types.h"

#include "driver/vn_npar.h"

#include <span>

typedef vncnic_pci_cfg_t CNA_NPAR_PCI_CFG_T;
typedef vncnic_pci_func_cfg_t CNA_NPAR_PCI_FUNC_CFG_T;
typedef vncnic_npar_cfg_t CNA_NPAR_CFG_T;
typedef vncnic_npar_func_cfg_t CNA_NPAR_FUNC_CFG_T;
typedef vncnic_esw_cfg_t CNA_NPAR_ESW_CFG_T;
typedef vncnic_esw_prop_t CNA_NPAR_ESW_PROP_T;
typedef vncnic_esw_policy_t CNA_NPAR_ESW_POLICY_T;
typedef vncnic_npar_pm_t CNA_NPAR_PM_T;
typedef vncnic_npar_ifvers_t CNA_NPAR_IFVERS_T;
typedef vncnic_esw_pstats_t CNA_NPAR_ESW_PSTATS_T;
typedef vncnic_esw_glb_stats_t CNA_NPAR_ESW_GLB_STATS_T;
typedef vncnic_esw_mib_t CNA_NPAR_ESW_MIB_T;
typedef vncnic_pci_cfg_v2 CNA_NPAR_PCI_CFG_V2;
typedef vncnic_pci_func_cfg_v2 CNA_PCI_FUNC_CFG_V2;
typedef vncnic_npar_cfg_v2 CNA_NPAR_CFG_V2;
typedef vncnic_npar_func_cfg_v2 CNA_NPAR_FUNC_CFG_V2;
typedef vncnic_esw_pstats_v2 CNA_NPAR_STATS_V2;
typedef vncnic_esw_mib_v2 cna_esw_mib_v2;
typedef vncnic_esw_cfg_v2 CNA_NPAR_ESW_CFG_T_V2;
typedef vncnic_esw_prop_policy_v2 cna_esw_prop_policy_v2;
typedef vn_npar_rom_settings CNA_NPAR_ROM_SETTINGS_T;
typedef VNNPAR_API_FEATURES CNA_NPAR_API_FEATURES;

typedef struct CNA_NPAR_ADAPTERCAPABILITIES {
    CNA_BOOLEAN IsCNA;
    CNA_BOOLEAN IsNPAR;
    CNA_UINT32 PhyPortId;
    CNA_UINT32 FunsPerPort;
    CNA_UINT64 BoardId;
    CNA_BOOLEAN IsRss;
    CNA_BOOLEAN IsLro;
    CNA_BOOLEAN IsChimney;
    CNA_UINT32 LinkState;
    CNA_UINT64 LinkSpeed;
    CNA_UINT32 MediaState;
    CNA_UINT32 Reserved;
} CNA_NPAR_ADAPTERCAPABILITIES;

// The library's status as a CNA_STATUS.
CNA_STATUS cnaNParVNStatusToCNAStatus(CNA_UINT32 vnstatus);

CNA_STATUS cnaNparGetPCIFunctionConfig(char* device, CNA_NPAR_PCI_CFG_T* data);
CNA_STATUS cnaNparGetNparConfig(char* device, CNA_NPAR_CFG_T* data);
CNA_STATUS cnaNparSetNparConfig(char* device, CNA_NPAR_CFG_T* data);
CNA_STATUS cnaNparGetESwitchConfig(char* device, CNA_NPAR_ESW_CFG_T* data);
CNA_STATUS cnaNparSetESwitchConfig(char* device, CNA_NPAR_ESW_CFG_T* data);
CNA_STATUS cnaNparGetPortMirrorConfig(char* device, CNA_NPAR_PM_T* data);
CNA_STATUS cnaNparSetPortMirrorConfig(char* device, CNA_NPAR_PM_T* data);
CNA_STATUS cnaNparGetInterfaceVersion(char* device, CNA_NPAR_IFVERS_T* data);
CNA_STATUS cnaNparR4VReadActiveNparRegion(char* device, CNA_SIZE size, CNA_UINT32* ptr32);
CNA_STATUS cnaNparR4VWriteActiveNparRegion(char* device, CNA_SIZE size, CNA_UINT32* ptr32);
CNA_STATUS cnaNparGetPCIBusID(char* device, char* pci_busid);
// Fills 64-byte slots of `management_buf` (room for 128).
CNA_STATUS cnaNparGetMgmtFunc(char* management_buf, CNA_UINT32* port, CNA_UINT32* count_mgmt_port);
CNA_STATUS cnaNparGetSerialID(char* device, char* serial_number);
CNA_STATUS cnaNparGetFeatureExclusivityMask(char* device, CNA_UINT32* feature_excl_mask);
CNA_STATUS cnaNparGetFeatureMask(char* device, CNA_UINT32* feature_mask);
CNA_STATUS cnaNparGetCamRamMacAddr(char* device, CNA_UINT8* mac_list);
CNA_STATUS cnaNparGetESwitchVPortStats(char* device, CNA_NPAR_ESW_PSTATS_T* data);
// pData NULL with *pSize 0 asks for the size (2 with the size filled in).
CNA_STATUS cnaNparGetPCIFunctionCapabilityMasks(char* device, CNA_UINT32* pData, CNA_UINT32* pSize);
CNA_STATUS cnaNparGetESwitchGLBStats(char* device, CNA_NPAR_ESW_GLB_STATS_T* data);
CNA_STATUS cnaNparGetBoardInfo(char* device, CNA_SIZE size, CNA_UINT32* ptr32);
// The _V2 calls answer 2 for a buffer too small, with the needed bytes in
// *size_buff and the function count in the count argument.
CNA_STATUS cnaNparGetPCIFunctionConfig_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                          CNA_NPAR_PCI_CFG_V2* data);
CNA_STATUS cnaNparGetNparConfig_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                   CNA_NPAR_CFG_V2* data);
CNA_STATUS cnaNparSetNparConfig_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                   CNA_NPAR_CFG_V2* data);
CNA_STATUS cnaNparR4VReadActiveNparRegion_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                             CNA_UINT32* buffer);
CNA_STATUS cnaNparR4VWriteActiveNparRegion_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                              CNA_UINT32* buffer);
CNA_STATUS cnaNparGetESwitchVPortStats_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                          CNA_NPAR_STATS_V2* data);
CNA_STATUS cnaNparGetESwitchGLBStats_V2(char* device, CNA_UINT32* max_eswitch, CNA_UINT32* size_buff,
                                        CNA_NPAR_STATS_V2* data);
CNA_STATUS cnaNparGetESwitchConfig_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                      CNA_NPAR_ESW_CFG_T_V2* data);
CNA_STATUS cnaNparSetESwitchConfig_V2(char* device, CNA_UINT32* max_pci_func, CNA_UINT32* size_buff,
                                      CNA_NPAR_ESW_CFG_T_V2* data);

CNA_STATUS cnaNparGetAPIFeatures(CNA_NPAR_API_FEATURES* mask);
CNA_STATUS cnaNparSetAPIFeatures(CNA_NPAR_API_FEATURES mask);
CNA_STATUS cnaNparGetAdapterCapabilities(char* device, CNA_NPAR_ADAPTERCAPABILITIES* Capabilities);  // 29
CNA_STATUS cnaGetSRIOVStatus(char* device, CNA_UINT32* info, CNA_UINT32* reserved);
// The NIC functions (func_type 1) of the eight-function table.
CNA_STATUS cnaGetNPARCount(CNA_NPAR_PCI_CFG_T* pci_data, CNA_UINT32* npar_count);
// The table of the adapter with this serial number; 5 when no management
// function belongs to it.
CNA_STATUS cnaNparGetPCIFunctionConfigBySerialID(char* serialID, CNA_NPAR_PCI_CFG_T* data);
// nparEnable: operation in the upper 16 bits, command in the lower; nparNum
// the PCI function (0-7); NparMode 0 the active region, 1 the default one.
CNA_STATUS cnaNparEnableOrChangePersonality(char* device, CNA_UINT32 nparEnable, CNA_UINT32 nparNum,
                                            CNA_UINT32 NparMode);
// Writes the bandwidths of the functions npar_map selects into the active
// region.
CNA_STATUS cnaSaveNparSettings(char* device, CNA_NPAR_CFG_T* data);

// Two's complement of the 16-bit sum of the first (sBytes - 2) / 2 words.
CNA_UINT16 Calculate16bCSum(const CNA_UINT8* cBuffer, CNA_UINT32 sBytes);
// The first record of the pair a PCI function belongs to.
CNA_UINT32 getFuncMapBase(CNA_UINT32 funcID, CNA_UINT32 cardtype);

namespace cna::npar {
enum class Family { Other, R4V, Kestra };
// Edits the settings records of a partitioning region (256 bytes each) for a
// personality change and renews their checksums; nothing outside the region.
void edit_personality(std::span<CNA_UINT8> region, CNA_UINT32 operation, CNA_UINT32 command, CNA_UINT32 nparNum,
                      Family family);
}  // namespace cna::npar
