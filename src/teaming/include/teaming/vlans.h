// The VLAN module: the CLI's cache of the host's network interfaces (shared
// with the team module), the numbered VLAN list of ports and teams, its
// previews, and the dialogues that add VLAN ids to a port or team and remove
// them. Every VLAN read and write goes through the gateway's VLAN list calls.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_team.h"
#include "cna/cna_types.h"

#include <cstdint>
#include <string>

constexpr int VLAN_LIST_MAX_ROWS = 128;
constexpr int VLAN_MAX_PER_INTERFACE = 256;
constexpr int VLAN_ID_MAX = 4094;
constexpr int VLAN_DELETE_ALL = -1000;
constexpr int VLAN_NOTHING_TO_REMOVE = 9999;

// One VLAN interface on a port or team; fields a source did not deliver
// stay zero.
struct VLAN_INTERFACE_INFO {
    char Description[260];
    char DriverName[256];
    char DriverVersion[256];
    char DriverDate[256];
    char VLANIfName[256];
    CNA_UINT8 VLANEnabled;
    CNA_UINT32 Tagged;
    CNA_UINT16 VLAN_ID;
    CNA_MACADDR MacAddr;
    CNA_UINT32 MTU;
    CNA_IPADDR IPv4Address;
    CNA_IPADDR IPv4SubnetMask;
    CNA_IPADDR IPv6Address;
    CNA_UINT32 LinkStatus;
    char Description2[256];
    CNA_UINT8 IsVLAN;
};

struct VLANS_GLOBS {
    CNA_INTERFACE_ATTR* interfaces;  // the API's array (cnaFreeMem)
    uint32_t interface_count;
    VLAN_INTERFACE_INFO vlan_interfaces[VLAN_LIST_MAX_ROWS];
    int32_t vlan_interface_count;
};

struct VLAN_LIST_ROW {
    char name[256];
    int32_t is_team;
    CNA_MACADDR mac;
    uint16_t vlan_id;
    char vlan_ifname[256 + 2];
    int32_t port_instance;  // -1 for a team row
    int32_t team_index;     // -1 for a port row
};

VLANS_GLOBS* VLANS_get_globs();

// Cache life cycle.
int VLANS_init_interfaces();
int is_refresh_needed_for_VLANS_Global_interfaces();
void set_refresh_needed_for_VLANS_Global_interfaces(int flag);
int VLANS_refresh_interfaces();
int VLANS_free_interfaces();
CNA_INTERFACE_ATTR* VLANS_get_interfaces();
const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count);
int VLANS_get_interfaces_count();

// Look-ups.
int VLANS_getLocalGlobalInterface(const char* name, CNA_INTERFACE_ATTR* out);
CNA_INTERFACE_ATTR* VLANS_findInterfaceForIfName(const char* name, CNA_INTERFACE_ATTR* array, unsigned count);
CNA_INTERFACE_ATTR* VLANS_find_interface(const char* name);
const char* VLANS_get_Interface_Description(const char* name);
const char* getInterfaceAlias();
int VLANS_equal_MACs(const void* a, const void* b);
const char* VLAN_display_VLAN(int id);
int VLAN_populateUName(char* buf, int id);
int loc_getCNAIdx(int instance);
int loc_getCNAPortIdx(int instance);

// VLAN ids of one interface.
int VLANS_get_num_vlans_on_port(const char* name);
int VLANS_get_vlan_id(const char* name);
int VLANS_get_vlan_id_for_team(const char* name);
int VLANS_get_vlan_id_list(const char* name, char* text, int size);
int VLAN_createDynamic_vlan_mem(CNA_VLAN_SETTINGS** out, unsigned n);
int VLAN_get_set_vlan_ids_MULTI(const char* name, const int* ids, int count);
int VLAN_get_delete_vlan_ids_MULTI(const VLAN_LIST_ROW* row, const int* ids, int count, char* removed, int size);
void showIDs(const CNA_VLAN_SETTINGS* list, int n);

// The VLAN-interface table and the VLAN information.
int VLANS_init_vlans();
int VLANS_re_init_vlans();
int VLANS_update_vlans_info();
int VLANS_disp_props(const VLAN_INTERFACE_INFO* entry);
int amongVLANIDs(int id);
int loc_already_displayed_ID(int i);
const char* VLANS_get_boolean_Enabled_Disabled_description(unsigned char value);

// Port availability for VLANs: 1 or 0.
int TEAMS_is_port_available_for_a_new_team_for_VLAN(int instance);

// Listings and dialogues (CLI return codes). `file`: the state file text the
// port section is appended to, or null.
int VLANS_DisplayVLANsList_IMPLEMENTATION(int showListIndex, int mode, int* count, int display, VLAN_LIST_ROW* rows,
                                          int capacity, std::string* file);
int VLANS_DisplayVLANsList();
int VLANS_DisplayVLANsList_AndGetVlanList(VLAN_LIST_ROW* rows, int capacity, int* count);
int VLANS_getVLANSCount(int* count);
int VLANS_BeforeAddVLAN_Preview(std::string* file);
int VLANS_BeforeDeleteVLAN_Preview(std::string* file);
int VLANS_AddVLANtoPortorTeam();
int VLANS_RemoveVLANfromPortorTeam();
int VLANS_RemoveVLANfromPortorTeam_Interactive();
int VLANS_get_vlans_count_on_ports(const VLAN_LIST_ROW* rows, int n);
int VLANS_get_vlans_count_on_teams(const VLAN_LIST_ROW* rows, int n);
int VLANS_get_list_index_for_port_with_mac(int* index, const void* mac);
int VLANS_get_list_index_for_TEAM_with_ifName(int* index, const char* name);

// The per-VLAN listing followed by the interface section of the state file.
int vtcfg_dump_cfg_with_vlanid_info(std::string* file);
