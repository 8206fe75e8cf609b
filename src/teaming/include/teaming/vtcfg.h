// The VLAN/teaming state file ("vtstate.cfg"): lines of "|"-separated
// fields recording teams, ports that carry VLANs and the IP settings of
// VLAN interfaces. Its reader fills the one process-wide VTCFG_STATE.
#pragma once

#include "cna/cna_types.h"
#include "cna/cna_host_types.h"

#include <cstdint>
#include <string>

struct VTCFG_TEAM_INFO {
    int32_t team_type;         // local team type 1..5
    CNA_MACADDR* member_macs;  // member_count entries
    int32_t member_count;
    int32_t* vlan_ids;  // vlan_count entries
    int32_t vlan_count;
    int32_t team_index;
};

struct VTCFG_PORT_INFO {
    CNA_MACADDR mac;
    int32_t* vlan_ids;
    int32_t vlan_count;
};

struct VTCFG_IFACE_INFO {
    uint32_t vlan_id;
    char InterfaceScopeID[32];
    CNA_IPADDR IPv4Address;
    CNA_IPADDR IPv4SubnetMask;
    CNA_IPADDR IPv4GatewayAddr;
    uint32_t DHCPServerCount;
    CNA_IPADDR* DHCPServers;
    CNA_IPADDR IPv6GatewayAddr;
    uint32_t IPv6AddressCount;
    CNA_IPADDR* IPv6Addresses;
    uint32_t DNSServerCount;
    CNA_IPADDR* DNSServers;
};

struct VTCFG_STATE {
    int32_t team_count;  // as the count lines say
    int32_t teams_read;
    int32_t port_count;
    int32_t ports_read;
    int32_t ifce_count;
    VTCFG_TEAM_INFO* teams;
    VTCFG_PORT_INFO* ports;
    VTCFG_IFACE_INFO* ifces;
    char* interface_ids;  // joined with ","
    // Slots the arrays hold: never more than the file has record lines of
    // their kind, whatever the count lines claim.
    int32_t teams_allocated;
    int32_t ports_allocated;
    int32_t ifces_allocated;
};

VTCFG_STATE* vtcfg_get_pstate();
int vtcfg_init_vtinfo_storage();
// Reads a state file (null: the installation folder's "vtstate.cfg") into
// the state; with show set, prints it on success. CLI return code.
int vtcfg_collect_info(const char* path, int show);
// The counts pass: 0, or 1 when the file cannot be read or its last count
// line has no number.
int vtcfg_collect_counts(const char* path, VTCFG_STATE* state, int* ports, int* interfaces);
// The records pass: the code of the last record line, 188 when a kind has
// more record lines than its count.
int vtcfg_collect_remaining_info(const char* path);
int populate_info_of_TVTAG_TEAM_INFO(char* line);
int populate_info_of_TVTAG_PORT_INFO(char* line);
int populate_info_of_TVTAG_IFACE_INFO(char* line, int slot);

// Field `index` of the line (every delimiter ends a field; an empty field
// counts as missing) copied into out (at most size - 1 characters): 0, else 1.
int vtcfg_get_token_of_idx(int index, const char* line, char* out, int size, const char* delimiters);
// The number of non-empty ","-separated parts of the first length characters.
int vtcfg_get_subtokens_count(const char* text, int length, int* count);

int vtcfg_show_cfg_content();
int vtcfg_show_cfg_content_modified();
int vtcfg_free_vtinfo_storage();

int vtcfg_populate_vtcfg_ip_props(VTCFG_IFACE_INFO* rec, const CNA_IF_IP_PROPERTIES* props);
int vtcfg_populate_vtcfg_ip_props_from_port(VTCFG_IFACE_INFO* rec, int instance);
int vtcfg_free_vtcfg_ip_props(VTCFG_IFACE_INFO* rec);
const char* IP2Display(const char* text);

// One VLAN interface of the interface section: its host name and VLAN id.
struct VTCFG_VLAN_IFCE_ROW {
    const char* name;
    int32_t vlan_id;
};
// Appends the interface section for rows[0 .. n-1] to *file; 100 for a null
// file, else the code of the last row's IP-property read.
int vtcfg_print_all_ip_props_info(std::string* file, int n, const VTCFG_VLAN_IFCE_ROW* rows);

int vtcfg_append_interface_id(const char* id);
// The distinct values of the text's parts into values[0 .. capacity-1]
// (count: how many); without values, count is the number of parts. 0, or 1
// for no text or when the distinct values do not fit.
int vtcfg_fetch_unique_vlan_ids_from_string(const char* text, const char* delimiters, int* values, int capacity,
                                            int* count);

int vtcfg_tester1();
int tester1_write();
int tester1_read();
