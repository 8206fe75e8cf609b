// The port model: the program's picture of the adapters and ports that the
// adapter-management API reports, numbered as port instances.
//
// The model is rebuilt wholesale by every refresh. A pointer to an adapter,
// port or active-ports entry is good only until the next refresh; code that
// must survive one keeps an instance number or a copy of a MAC address.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

#include <cstddef>
#include <cstdint>

// ---- per-port test settings (filled by the display layer's defaults) ------------

struct LOOPBACK_PARAMS {
    int32_t DataPattern;
    int32_t DataSize;
    int32_t NumberOfTests;
    int32_t TestIncrement;
    int32_t OnError;
    int32_t Continuous;
    int32_t Loopback_Type;  // 4 internal, 1 external
};

struct PING_PARAMS {
    CNA_IPADDR PingTarget;
    CNA_UINT32 TestID;
    CNA_UINT32 PingCount;
    CNA_UINT32 PacketSize;
    CNA_UINT32 Timeout;
    CNA_IPADDR TargetAddress;
    CNA_UINT16 TTL;
};

// ---- model records ---------------------------------------------------------------

struct NICADAPTER_PORT_INFO {
    int32_t adapter_idx;
    int32_t port_idx;
    int32_t is_active;        // 1 when entered in the active-ports table
    int32_t adapter_is_open;  // 1 only while its adapter is being loaded
    int32_t adapter_handle;
    int32_t port_is_open;     // never set
    int32_t port_handle;
};

struct NICADAPTER_PORT_MISC {
    CNA_UINT8 dcbx_enabled;
    CNA_UINT8 oper_dcbx_enabled;
    char alias_phys_mac[32];
    char alias_laa_mac[32];
    CNA_BANDWIDTH_CONFIG oper_bandwidth;
    CNA_FCOE_LINKAGE* fcoe_linkage;  // the model's own copy; null when none
    CNA_UINT32 fcoe_linkage_count;
    char loopback_options[32];
    char loopback_iterations[32];
    LOOPBACK_PARAMS loopback_active;
    PING_PARAMS ping;
};

struct NICADAPTER_PORT_DCBX {
    CNA_UINT8 IsDCBXEnabled;
    CNA_UINT8 IsWilling;
    CNA_UINT32 Port_Pause_Type;
    CNA_UINT32 SAN_Priority_CoS;
    CNA_UINT32 PriorityTXMode;
    CNA_UINT32 LAN_Bandwidth_Percentage;
    CNA_UINT32 SAN_Bandwidth_Percentage;
    CNA_UINT8 LAN_BW_to_SAN;
    CNA_UINT8 SAN_BW_to_LAN;
    CNA_UINT8 GroupPercentages[8];
    CNA_UINT32 FCoE_Priority_CoS;
    CNA_UINT8 IsIEEEDCBXEnabled;
    CNA_UINT8 ETSConfigWilling;
    CNA_UINT8 PFCConfigWilling;
    CNA_UINT8 MakeRecommendation;
};

struct NICADAPTER_PORT_ENTRY {
    NICADAPTER_PORT_INFO info;
    CNA_PORT_PROPERTIES port;           // all zero when the current MAC was all zero
    CNA_PORT_PROPERTIES portAtRefresh;  // copy taken at the end of every load
    CNA_MACADDR macAtLoad;
    CNA_IF_IP_PROPERTIES* if_ip_properties;  // the API's block; null when none
    NICADAPTER_PORT_MISC port_misc;
    CNA_UINT32 VLANID_without_VT_driver;
    CNA_UINT32 VLANID_without_VT_driverAtRefresh;
    CNA_INTERFACE_ATTR interace_attr;
    int32_t changed[24];
    CNA_UINT32 mtu_value;
    CNA_UINT32 mtu_valueAtRefresh;
    NICADAPTER_PORT_DCBX dcbx;
    int32_t dcbx_changed;
};

struct NICADAPTER_ADAPTER_ENTRY {
    CNA_ADAPTER_PROPERTIES adapter;  // all zero when it could not be read
    CNA_HANDLE handle;               // 0 when none of its ports was loaded
    NICADAPTER_PORT_ENTRY* pportentry;  // null when its ports could not be read
    int32_t port_count;
    char alias[32];
};

struct NICADAPTER_ACTIVE_PORT {
    int32_t orig_adapter_idx;
    int32_t orig_port_idx;
    int32_t present;
    int32_t adapter_is_open;
    int32_t aID;
    int32_t pID;
    int32_t adapter_idx;
    int32_t port_idx;  // ordinal among the active ports of its adapter
};

struct NICADAPTER_GLOB {
    NICADAPTER_ADAPTER_ENTRY* padapters;
    CNA_UINT32 adapter_count;
    NICADAPTER_ACTIVE_PORT* activePorts;
    CNA_UINT32 active_count;
    int32_t current_instance;
    NICADAPTER_ADAPTER_ENTRY* data_adapter;
    NICADAPTER_PORT_ENTRY* data_port;
    NICADAPTER_ACTIVE_PORT* data_active;
    CNA_INTERFACE_ATTR* interfaces;  // the API's list
    CNA_UINT32 interface_count;
};

struct NICADAPTER_MAC_PAIR {
    CNA_MACADDR phy;
    CNA_MACADDR laa;
};

static_assert(sizeof(NICADAPTER_PORT_INFO) == 7 * 4);
static_assert(sizeof(NICADAPTER_ACTIVE_PORT) == 8 * 4);
static_assert(sizeof(NICADAPTER_MAC_PAIR) == 16);

// ---- what the layers above do for the model -------------------------------------------
//
// The load, the listings and the menu gates run functions of the display,
// parameter, command and teaming layers, which sit above this one. The
// front end fills this record once and binds it at start-up. Every member is
// required: nicadapter_bind_upper refuses a record with a null member, and
// nothing answers in place of a missing one.

// The steps of the model's life the VLAN and teaming layer follows.
enum NICADAPTER_MODEL_STEP {
    NICADAPTER_STEP_LOAD_STARTING,  // before any adapter is read
    NICADAPTER_STEP_PORTS_LOADED,   // every port entry is filled
    NICADAPTER_STEP_LOADED,         // the active ports and their states are final
    NICADAPTER_STEP_REFRESHING,     // a refresh is about to replace the model
    NICADAPTER_STEP_UNLOADING,      // the entries are gone, the library still open
    NICADAPTER_STEP_UNLOADED,       // the library is freed
};

struct NICADAPTER_UPPER_SERVICES {
    // Displays.
    int (*listPorts)(int reload);            // the selectable ports: 0 when one is available, else 103
    void (*showFamilyTotals)();              // under the port list, when the configuration asks for it
    int (*showAdapter)(int instance);        // the adapter report of the port's adapter
    int (*statisticsAvailable)(int instance, int verbose);  // 0: none (verbose: says why)
    // Parameters.
    void (*setPortTestDefaults)(NICADAPTER_PORT_ENTRY* port);  // loopback and ping defaults of a loaded port
    int (*changeAdapterAlias)(int instance);
    void (*offerSettingsSave)();             // on leaving the settings menu
    // The DCBX_Enable dialogue: set the row to the port's state (1 on), read
    // a new value (0, 44 for an empty line, 100 for a bad value) and give it
    // (1 on, 2 off); after a successful change the row keeps the new state.
    int (*askDcbxEnable)(NICADAPTER_PORT_ENTRY* port, int enabled, int* wanted);
    void (*keepDcbxEnable)(int enabled);
    // VLAN and teaming.
    void (*followModel)(NICADAPTER_MODEL_STEP step);
    int (*reloadTeamInterfaces)(int reload);  // before a port list; 0 when nothing failed
    int (*vtActionsPossible)(int verbose);    // the gate of every VLAN and teaming menu: 0 not possible
    int (*vtSupportedAdapter)(int instance);  // 0: the port's adapter takes no VLAN or team
    const CNA_INTERFACE_ATTR* (*vtInterfaces)(int* count);  // the layer's interface list
    int (*vtDeveloperTest)();
};

// Every member is set. Usable in a static_assert over a constexpr record.
constexpr bool nicadapter_upperComplete(const NICADAPTER_UPPER_SERVICES& u) {
    return u.listPorts && u.showFamilyTotals && u.showAdapter && u.statisticsAvailable && u.setPortTestDefaults &&
           u.changeAdapterAlias && u.offerSettingsSave && u.askDcbxEnable && u.keepDcbxEnable && u.followModel &&
           u.reloadTeamInterfaces && u.vtActionsPossible && u.vtSupportedAdapter && u.vtInterfaces &&
           u.vtDeveloperTest;
}
// A member added to the record must be added to the check above.
static_assert(sizeof(NICADAPTER_UPPER_SERVICES) == 15 * sizeof(void (*)()));

// Binds the record (kept by pointer: it must outlive the run). False, and
// nothing bound, for null or a record with a null member.
[[nodiscard]] bool nicadapter_bind_upper(const NICADAPTER_UPPER_SERVICES* services);
// The bound record. Using the model without one is a fault of the program:
// it ends the process with a message rather than guess an answer.
const NICADAPTER_UPPER_SERVICES& nicadapter_upper();

// The DCBX capability record of a port (kept until the next call), or null
// when it cannot be read.
const CNA_DCBX_CAPABILITIES* nicadapter_get_port_dcbx_capabilities(int instance);
// 1 when the port keeps its frame size as a pair of jumbo switches (the
// Tazmir family), 0 when as an MTU; -1 is the current port.
int nicadapter_jumbo_frames_as_switches(int instance);

// ---- load, unload, refresh --------------------------------------------------------

NICADAPTER_GLOB* get_pglob();
int nicadapter_init();
int nicadapter_initPortTable();
int nicadapter_loadAdapters(int reload);
int nicadapter_unloadAdapters();
int nicadapter_reloadAdapters();
int nicadapter_refreshAdapters();
int nicadapter_refreshAdapters_implementation();
int nicadapter_buildActivePortsTable();
int nicadapter_updatePortStateAtReset();
int nicadapter_getInterfaces_IMPLEMENTATION(CNA_INTERFACE_ATTR** list, CNA_UINT32* count, CNA_UINT8 force);
int nicadapter_is_loadAdapters_InProcess();
CNA_UINT8 nicadapter_set_loadAdapters_InProcess(CNA_UINT8 value);
int acceptNPAR16Functions(int physicalPort, int function, int reset);
int zrtool_suppress_filter_4_NPAR16();
CNA_UINT32 nicadapter_get_potential_number_of_active_ports();
CNA_INTERFACE_ATTR* findInterfaceForIfName(const char* name, CNA_INTERFACE_ATTR* list, CNA_UINT32 count);

// ---- model entries (0-based adapter and port indexes) --------------------------------

CNA_INTERFACE_ATTR* getLoaded_Interfaces();
CNA_UINT32 getLoaded_Interfaces_Count();
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_adapters();
CNA_UINT32 nicadapter_get_number_of_adapters();
int nicadapter_get_number_of_ports(CNA_UINT32 adapter);
int nicadapter_adapter_exists(CNA_UINT32 adapter);
int nicadapter_port_exists(CNA_UINT32 adapter, CNA_UINT32 port);
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_adapter_struct(CNA_UINT32 adapter, CNA_UINT32 port);
NICADAPTER_PORT_ENTRY* nicadapter_get_port_struct(CNA_UINT32 adapter, CNA_UINT32 port);
CNA_IF_IP_PROPERTIES* nicadapter_get_interface_ip_struct(CNA_UINT32 adapter, CNA_UINT32 port);
NICADAPTER_PORT_MISC* nicadapter_get_misc_struct(CNA_UINT32 adapter, CNA_UINT32 port);
CNA_UINT32 nicadapter_get_port_ID(CNA_UINT32 adapter, CNA_UINT32 port);
CNA_UINT32 nicadapter_get_adapter_ID(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_setportinfo_open(CNA_UINT32 adapter, CNA_UINT32 port, int flag);
int nicadapter_setportinfo_active(CNA_UINT32 adapter, CNA_UINT32 port, int flag);
int nicadapter_is_open(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_is_active(CNA_UINT32 adapter, CNA_UINT32 port);

// ---- port instances (0-based; users type them 1-based) ---------------------------------

int nicadapter_get_number_of_active_ports();
int nicadapter_valid_instance(int instance);
int nicadapter_get_current_instance();  // -1 when not set
void nicadapter_set_current_instance(int instance);
int nicadapter_valid_current_instance();
int nicadapter_CNAS_detected();
NICADAPTER_ACTIVE_PORT* nicadapter_get_instance_struct(int instance);
NICADAPTER_ACTIVE_PORT* nicadapter_get_current_instance_struct();
NICADAPTER_PORT_ENTRY* nicadapter_get_instance_port(int instance);
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_instance_adapter(int instance);
NICADAPTER_PORT_ENTRY* nicadapter_get_current_instance_port();
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_current_instance_adapter();
NICADAPTER_PORT_ENTRY* nicadapter_get_current_port();
NICADAPTER_ADAPTER_ENTRY* nicadapter_get_current_adapter();
CNA_MACADDR* nicadapter_get_instance_macaddr(int instance);
CNA_MACADDR* nicadapter_get_current_instance_macaddr();
int nicadapter_get_instance_with_mac_address(const CNA_UINT8* mac);
NICADAPTER_GLOB* nicadapter_get_data_pointers(int instance);  // -1 = current
int nicadapter_is_port_available(int instance);
int nicadapter_find_any_available_port(CNA_UINT32* out);
int nicadapter_get_instance_based_on_adater(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_get_instance_based_on_adater_v2(CNA_UINT32 adapter, int32_t* port);
int nicadapter_viewAdapterPorts(int instance);
int nicadapter_getPortLinkStatus(int instance, int32_t* out);
int nicadapter_getNicPortHandle(int instance, int32_t* out);

int toIndex(int n);
int fromIndex(int i);
int adjustPortIndexDisplay(int i);
const char* toIndexStr(const char* text);
int nicadapter_adjustPortIndex(int instance, int port);

// Adapter families by PCI IDs (a null entry answers 0).
int nicadapter_isR4VHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isKestraHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isR4VGenerationHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isVintraHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isTazmirHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isTazmirAdapter(const NICADAPTER_ADAPTER_ENTRY* adapter);
int nicadapter_isTormOrbentHBA(const NICADAPTER_ADAPTER_ENTRY* adapter);
// The same by port instance (-1 = current); 0 unless a port is selectable.
int nicadapter_isR4V(int instance);
int nicadapter_isR4VGeneration(int instance);
int nicadapter_isTazmir(int instance);
int nicadapter_isVintra(int instance);

void setLnvON();
void setLnvOFF();
int isLnvON();
void setLnvPauseON();
void setLnvPauseOFF();
int isLnvPauseON();

int nicadapter_listPortInstances();
int nicadapter_selectPortInstance();

int nicadapter_show_adapters();
int nicadapter_show_adapter_prop(CNA_UINT32 adapter);
int nicadapter_show_port_info(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_show_port_prop(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_show_port_misc_prop(CNA_UINT32 adapter, CNA_UINT32 port);
int nicadapter_show_active_ports();
int nicadapter_show_adapter_misc_prop();

// "No CNAs Detected in system" at warning level, the interactive pause, 103.
int nicadapter_noCNAs();
// The standard pause of a handler that showed a result.
void nicadapter_pause();

// ---- MAC, name and IP texts; the MAC map -------------------------------------------------

const char* get_CNA_MACADDR_string(const CNA_MACADDR* mac);
const char* get_CNA_MACADDR_string2(const CNA_UINT8* mac);
// The model's own copies of the API's address texts (same texts, kept in
// this layer's namespace so they never clash with the API's).
namespace pm {
const char* cnaMACAddrToStr(CNA_MACADDR mac);
const char* cnaWWNToStr(CNA_WWN wwn);
const char* cnaFCADDRToStr(CNA_FCADDR addr);
}  // namespace pm
int nicadapter_validateMACFormat(const char* text);
int nicadapter_StrToMACADDR(char* text, CNA_MACADDR* addr);
int nicadapter_equal_MACs(const CNA_UINT8* a, const CNA_UINT8* b);
int nicadapter_get_char_count_in_str(const char* text, char c);
int nicadapter_CompareMACs(const CNA_UINT8* a, const CNA_UINT8* b);
int cmpMAC(const CNA_UINT8* a, const CNA_UINT8* b);
int nicadapter_Compare_PhysicalPorts_and_MACs(const CNA_UINT8* macA, CNA_UINT32 portA, const CNA_UINT8* macB,
                                              CNA_UINT32 portB);
CNA_UINT32 nicadapter_core_Hex2UnsignedInteger(const char* text);
CNA_UINT32 nicadapter_core_GetValueFromString(const char* text);

int nicadapter_populate_mac_map_list();
int nicadapter_free_mac_map_list();
const CNA_MACADDR* nicadapter_get_physical_mac_for_laa_mac(const CNA_UINT8* mac);
const CNA_MACADDR* nicadapter_get_physical_mac_for_laa_mac_impl(const NICADAPTER_MAC_PAIR* pairs, int count,
                                                                const CNA_UINT8* mac);
const CNA_MACADDR* nicadapter_get_lla_mac_for_physical_mac(const CNA_UINT8* mac);
const CNA_MACADDR* nicadapter_get_lla_mac_for_physical_mac_impl(const NICADAPTER_MAC_PAIR* pairs, int count,
                                                                const CNA_UINT8* mac);
int nicadapter_macs_equal(const CNA_UINT8* p, const CNA_UINT8* q, const NICADAPTER_MAC_PAIR* pairs, int count);
int nicadapter_is_mac_on_port(const CNA_UINT8* portMac, const CNA_UINT8* mac);
const CNA_UINT8* nicadapter_get_corresponding_mac(const CNA_UINT8* mac);
int nicadapter_show_mac_map_list();
const NICADAPTER_MAC_PAIR* nicadapter_get_mac_map_list(int* count);

void cfi_IPv4addToStr(const CNA_UINT8* address, char* out);
void nicadapter_IPaddToStr(const CNA_IPADDR* address, char* out, int protocol);
const char* nicadapter_IPToStr(const CNA_IPADDR* address);
int nicadapter_StrToIPv4(const char* text, CNA_IPADDR* address);
int nicadapter_StrToIPv6(const char* text, CNA_IPADDR* address);
int nicadapter_StrToIP(const char* text, CNA_IPADDR* address);

// ---- IP, misc and DCBX state; DCBX commands; gates -------------------------------------------

int nicadapter_update_adapter_misc_properties();
int nicadapter_update_interface_ip_properties(int note, CNA_UINT8 force);
int nicadapter_update_port_misc_properties();
int update_FCOE_LINKAGE(NICADAPTER_PORT_ENTRY* port);
int nicadapter_update_port_dcbx_properties();
// The one port's DCBX part read back from the adapter (after a failed save).
void nicadapter_update_port_dcbx_by_instance(int instance);
// The port's settings as the adapter holds them now (after a commit that
// failed part-way): edited record and its copy both; a field that cannot be
// read keeps its copy's value. 0 or the read's code.
int nicadapter_read_back_port_settings(int instance);
int nicadapter_reload_interfaces();
CNA_UINT32 nicadapter_get_MTU_value(const NICADAPTER_PORT_ENTRY* port);
CNA_UINT32 nicadapter_get_MTU_value_for_inst(int instance);

int nicadapter_dcbx_reset_by_instance(CNA_UINT32 instance);
int nicadapter_dcbx_enable_by_instance(CNA_UINT32 instance);
int nicadapter_dcbx_disable_by_instance(CNA_UINT32 instance);
int nicadapter_dcbx_reset_for_all_ports();
int nicadapter_dcbx_enable_for_all_ports();
int nicadapter_dcbx_disable_for_all_ports();
int nicadapter_dcbx_reset();
int nicadapter_dcbx_enable();
int nicadapter_dcbx_disable();
// The DCBX on/off dialogue of a port instance (the second form: of the
// current one): 103 without its entries, 131 without the parameter layer's
// DCBX_Enable services, the read's code, 1 for a value that is neither on
// (1) nor off (2), else the command's code.
int nicadapter_dcbx_enable_disable_by_instance(int instance);
int nicadapter_dcbx_enable_disable();

int nicadapter_CAN_R4V_actions_be_performed(int instance, int show);
int nicadapter_CAN_R4V_actions_be_performed_simp();
int nicadapter_msg_when_not_NON_R4V();
int nicadapter_isPortSlave(int instance, int32_t* out);
int nicadapter_isVelnorDriverInstalled(int type, int32_t* out);
int PORT_DCB_NotImplementedYet();
int nicadapter_reset();
int nicadapter_reset_instance(int instance);
int nicadapter_temp_test();
int show_wip();
int testGetInterfaces();
// Developer print-outs: the host interfaces with their VLANs, the teaming
// layer's own test (131 without that layer), the instance of every port
// entry (to standard output), an interface table (100 for no list).
int testGetVLANIDList();
int nicadapter_test();
int nicadapter_get_instance_based_on_adater_TESTER();
int nicadapter_test_DispalyInterfaces(const CNA_INTERFACE_ATTR* list, CNA_UINT32 count);
int nicadapter_show_if_properties(const CNA_IF_IP_PROPERTIES* props);
int dsp_show_FCOE_LINKAGE(const NICADAPTER_PORT_ENTRY* port);
