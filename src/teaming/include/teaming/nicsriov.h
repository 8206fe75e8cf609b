// SR-IOV commands: the one parsed command record, the walks that run an
// operation per adapter or per port, the status, ranges and VF-count
// operations, and the NIC-partitioning facts SR-IOV depends on.
#pragma once

#include "cna/cna_npar.h"
#include "cna/cna_passthru.h"
#include "cna/cna_types.h"
#include "portmodel/nicadapter.h"

#include <cstdint>
#include <vector>

// Command kinds.
enum : int32_t {
    NICSRIOV_KIND_PF = 1,
    NICSRIOV_KIND_VF = 2,
    NICSRIOV_KIND_VP = 3,
    NICSRIOV_KIND_VMQ = 4,
};

// Target kinds and the VF, VP and queue selections.
enum : int32_t {
    NICSRIOV_TARGET_ALL = -1,
    NICSRIOV_TARGET_MAC = -2,
    NICSRIOV_TARGET_SERIAL = -5,
    NICSRIOV_TARGET_PORT = -6,
    NICSRIOV_VF_ALL = -8,
    NICSRIOV_VF_ONE = -9,
    NICSRIOV_VP_ALL = -10,
    NICSRIOV_VP_ONE = -11,
    NICSRIOV_VMQ_ALL = -12,
    NICSRIOV_VMQ_ONE = -13,
    NICSRIOV_SELECT_DETAILS_ALL = -14,
};

// Action codes.
enum : int32_t {
    NICSRIOV_ACTION_STATUS = 0,
    NICSRIOV_ACTION_ON = 1,
    NICSRIOV_ACTION_OFF = 2,
    NICSRIOV_ACTION_SAME_COUNT = 3,
    NICSRIOV_ACTION_TWO_COUNTS = 4,
    NICSRIOV_ACTION_RANGES = 5,
    NICSRIOV_ACTION_PF_INFO = 6,
    NICSRIOV_ACTION_VF_DETAILS = 7,
    NICSRIOV_ACTION_VF_LIST = 8,
    NICSRIOV_ACTION_VF_SET_MAC = 9,
    NICSRIOV_ACTION_VF_SET_SPOOF = 10,
    NICSRIOV_ACTION_VF_SET_VLAN = 11,
    NICSRIOV_ACTION_VF_SET_BANDWIDTH = 12,
    NICSRIOV_ACTION_VP_LIST = 13,
    NICSRIOV_ACTION_VP_DETAILS = 14,
    NICSRIOV_ACTION_VMQ_LIST = 15,
    NICSRIOV_ACTION_VMQ_DETAILS = 16,
};

struct NICSRIOV_USER_INPUT {
    int32_t command_kind;
    int32_t target_kind;
    int32_t adapter_number;  // 0-based; -1 when nothing matches
    int32_t vf_selection;
    int32_t vp_selection;
    int32_t action;
    int32_t vmq_selection;
    int32_t port_instance;  // as typed: 1-based
    int32_t vf_number;
    int32_t vp_number;
    int32_t vmq_number;
    char target_mac_text[32];
    CNA_MACADDR target_mac;
    char serial_number[32];
    int32_t vf_count_port1;
    int32_t vf_count_port2;
    int32_t port_lines;
    int32_t all_adapters;
    char vf_mac_text[32];
    CNA_MACADDR vf_mac;
    int32_t anti_spoof;
    int32_t vf_vlan;
    int32_t min_bandwidth;
    int32_t max_bandwidth;
};

int nicsriov_init_user_input();
NICSRIOV_USER_INPUT* nicsriov_get_user_input();

// The action of "-sriov" and the four kind mains; each returns a CLI code.
int nicsriov_sriov_implementation_main();
int nicsriov_pfsriov_implementation_main();
int nicsriov_vfsriov_implementation_main();
int nicsriov_vpsriov_implementation_main();
int nicsriov_vmqsriov_implementation_main();

// Target resolution: 0-based adapter index or port instance, or -1.
int nicsriov_get_adapter_number(const NICSRIOV_USER_INPUT* input);
int nicsriov_get_port_index(const NICSRIOV_USER_INPUT* input);

using NICSRIOV_ADAPTER_OPERATION = int (*)(int port_instance);
using NICSRIOV_PORT_OPERATION = int (*)(int port_instance, int selector);
// Both return 0, 100 (nothing listed) or 195 (an operation failed).
int nicsriov_display_status_for_all_adapters(NICSRIOV_ADAPTER_OPERATION operation);
int nicsriov_display_status_for_all_ports(NICSRIOV_PORT_OPERATION operation, int selector);

int nicsriov_get_idx_of_PhysicalPort(int port_instance, int physical_port);
int nicsriov_isAdapterSRIOVCapable(int port_instance);
int nicsriov_is_sriov_status_enabled(int port_instance);
int nicsriov_display_SRIOV_disabled_msg(int port_instance);
int nicsriov_display_sriov_status(int port_instance);

// What the SR-IOV commands know of one NIC-partitioning management function.
enum : CNA_UINT32 {
    NICSRIOV_NPAR_VALID_REGION = 0x20,
    NICSRIOV_NPAR_VALID_SERIAL = 0x80,
    NICSRIOV_NPAR_VALID_MASKS = 0x1000,
    NICSRIOV_NPAR_VALID_EXCLUSIVITY = 0x2000,
};
constexpr int NICSRIOV_NPAR_REGION_RECORDS = 8;
constexpr CNA_UINT32 NICSRIOV_NPAR_CAP_MASK = 0x80000002u;

struct NICSRIOV_NPAR_INFO {
    char serial_number[32];
    int32_t npar_capable;
    char management_function[64];
    CNA_NPAR_ROM_SETTINGS_T active_region[NICSRIOV_NPAR_REGION_RECORDS];
    std::vector<CNA_UINT32> capability_masks;
    CNA_UINT32 feature_exclusivity_mask;
    CNA_UINT32 valid_bits;
};

// The list of the last build: gNparListCount entries from gNparMgmtList
// (null when empty). Both change with every build.
extern NICSRIOV_NPAR_INFO* gNparMgmtList;
extern CNA_UINT32 gNparListCount;

int nicsriov_BuildAdapterNPARInformation();
int nicsriov_isNPAREnabledOnAdapter(int port_instance);
int nicsriov_PrintNPARStatus(const char* text);

// Formatting helpers (static buffers, overwritten by the next call).
const char* nicsriov2_getModel(const NICADAPTER_ADAPTER_ENTRY* adapter);
const char* nicsriov2_get_MAC_string(const CNA_UINT8* bytes);
const char* nicsriov2_get_MAC_string_v2(const CNA_UINT8* bytes);

// VF counts.
int nicsriov_display_sriov_ranges(int port_instance);
int nicsriov_configure_sriov(int port_instance);
int nicsriov_configure_sriov_IMPLEMENTATION(int port_instance);
int nicsriov_get_help_string_VF_v2(char* buffer, int size, int maximum);
int nicsriov_PrintRebootMessage();
int nicsriov_PrintNparMustBeDisabled_PriorToconfigurationMessage();

// Operations of the physical-function information, virtual functions,
// virtual ports and queues.
int nicsriov2_display_Pysical_Function_Information(int port_instance);
int nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(int port_instance, int selector);
int nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(int port_instance, int selector);
int nicsriov2_sriov_SRIOVC_ConfigureParamters(int port_instance, int selector);
int nicsriov2_SRIOVDisplayVirtualPortList(int port_instance, int selector);
int nicsriov2_SRIOVDisplayVirtualPortDetails(int port_instance, int selector);
int nicsriov2_SRIOVDisplayVMQDetails(int port_instance, int selector);

int nicsriov2_display_pf_info(int port_instance);
int nicsriov2_SRIOVDisplayVirtualFunctionList(int port_instance, int selector);
// The VF details heading of the command-line settings.
int nicsriov2_DisplayVFInfoLine(int port_instance);

// VF settings: port instance, 0-based VF number, value(s); 0 or a code.
int nicsriov2_save_SRIOV_VF_MAC(int port_instance, int vf, const CNA_UINT8* mac);
int nicsriov2_save_VF_MAC_spoof(int port_instance, int vf, int value);
int nicsriov2_save_VF_VLAN_ID(int port_instance, int vf, int vlan);
int nicsriov2_save_VF_BW(int port_instance, int vf, int minimum, int maximum);
int nicsriov2_get_current_MAC(int port_instance, int vf, CNA_UINT8* mac);
int nicsriov2_get_current_Anti_MAC_Spoof_check(int port_instance, int vf, int* value);
int nicsriov2_get_current_VLAN_ID(int port_instance, int vf, int* value);
int nicsriov2_get_current_BW(int port_instance, int vf, int* minimum, int* maximum);
// Value dialogues: prompt and read when interactive, else take `text`;
// an empty answer keeps the current value. 0, 100 or the reader's code.
int nicsriov2_process_MAC_configuration(int port_instance, int vf, const char* text, CNA_UINT8* current,
                                        CNA_UINT8* value);
int nicsriov2_process_Anti_MAC_Spoof_check_configuration(int port_instance, int vf, const char* text, int* current,
                                                         int* value);
int nicsriov2_process_VLAN_ID_configuration(int port_instance, int vf, const char* text, int* current, int* value);
int nicsriov2_process_BANDWIDTH_configuration(int port_instance, int vf, const char* text, int* current_min,
                                              int* current_max, int* new_min, int* new_max);
// The interactive VF settings dialogue; the first refused save's code.
int nicsriov2_sriov_SRIOVConfigureVirtualFunctions(int port_instance, int vf);
// The dialogue and a pause: the "SR-IOV TEST" menu item.
int nicsriov2_SRIOV_local_test(int port_instance, int vf);

// Virtual ports and queues.
int nicsriov2_SRIOVDisplayVirtualPortList_withDetails(int port_instance, int selector, int details);
int nicsriov2_SRIOVDisplayVirtualQueueDetails(int port_instance, int selector, int details);
// The details of the first entry; 1 for a null record, else 0.
int nicsriov2_SRIOVDisplayVirtualPortDetails_Impl(const CNA_SRIOV_GET_VPORT_INFO* vport);
const char* nicsriov2_getVPortStateDescription(CNA_UINT32 state);
const char* nicsriov2_getVMQStateDescription(CNA_UINT32 state);
// A virtual port attached to function 0xffff or 0xffffffff: the default one.
bool is_default_VP(CNA_UINT32 function_id);
