// The port parameter table: one row per setting a port can be given, with
// its name, keyword, prompt, value cell and handlers, and the adapter-level
// table beside it. Both are process-wide; every user addresses a row by its
// position.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

constexpr int PORTPARAM_TABLE_ROWS = 124;  // 93 named rows, the end row, spare zero rows
constexpr int PORTPARAM_END_ROW = 93;
extern CFI_PARAM_ROW PortParam[PORTPARAM_TABLE_ROWS];

constexpr int NICADAPTER_TABLE_ROWS = 9;  // 7 rows, the end row, a second end row
extern CFI_PARAM_ROW nicAdapterTable[NICADAPTER_TABLE_ROWS];

// Rows addressed by position from outside this layer.
enum : int {
    PORTPARAM_PORT_ALIAS = 0,
    PORTPARAM_PHYS_MAC_ALIAS = 1,
    PORTPARAM_LAA_MAC_ALIAS = 2,
    PORTPARAM_DCBX_ENABLE = 3,
    PORTPARAM_LOOPBACK_NUMBER_OF_TESTS = 8,
    PORTPARAM_LOOPBACK_ONERROR = 9,
    PORTPARAM_HEADER_DATA_SPLIT = 21,
    PORTPARAM_PING_HOSTNAME = 27,
    PORTPARAM_PING_COUNT = 28,
    PORTPARAM_PING_PACKET_SIZE = 29,
    PORTPARAM_PING_TIMEOUT = 30,
    PORTPARAM_PING_TTL = 31,
    PORTPARAM_BEACON = 32,
    PORTPARAM_VT_NAME = 61,
    PORTPARAM_FRAME_SIZE = 67,
    PORTPARAM_DCBX_ENABLED = 71,
    PORTPARAM_DCBX_WILLING = 72,
    PORTPARAM_DCBX_PORT_PAUSE_TYPE = 73,
    PORTPARAM_DCBX_SAN_PRIORITY_COS = 74,
    PORTPARAM_DCBX_FCOE_PRIORITY_COS = 75,
    PORTPARAM_DCBX_PRIORITY_TXMODE = 76,
    PORTPARAM_DCBX_LAN_UNUSED_BW_TO_SAN = 77,
    PORTPARAM_DCBX_SAN_UNUSED_BW_TO_LAN = 78,
    PORTPARAM_DCBX_SAN_BW_PERCENTAGE = 79,
    PORTPARAM_DCBX_PRIORITY_GROUP0 = 80,
    PORTPARAM_DCBX_PRIORITY_GROUP7 = 87,
    PORTPARAM_DCBX_LAN_BW_PERCENTAGE = 88,
    PORTPARAM_IEEE_DCBX_ENABLED = 89,
    PORTPARAM_IEEE_DCBX_MAKE_RECOMMENDATION = 90,
    PORTPARAM_IEEE_DCBX_ETS_CFG_WILLING = 91,
    PORTPARAM_IEEE_DCBX_PFC_CFG_WILLING = 92,
};

// Groups of the rows (bits of groupMask).
constexpr uint64_t PORTPARAM_GROUP_ALIASES = 0x2;      // shown by the port configuration display, applied at once
constexpr uint64_t PORTPARAM_GROUP_DCBX_FLAGS = 0x4;   // reached by name only
constexpr uint64_t PORTPARAM_GROUP_HDS_NAME = 0x8;     // second name of header-data split
constexpr uint64_t PORTPARAM_GROUP_SETTINGS = 0x40;    // port settings: put, then committed
constexpr uint64_t PORTPARAM_GROUP_TEAM_IFP = 0x80;    // team interface properties
constexpr uint64_t PORTPARAM_GROUP_TEAM = 0x100;       // team settings
constexpr uint64_t PORTPARAM_GROUP_JUMBO_9000 = 0x200; // old jumbo switches, never supported
constexpr uint64_t NICADAPTER_GROUP_ALIAS = 0x1;       // the adapter alias row

// The value text of a row, or null while it has none.
const char* params_cell(const CFI_PARAM_ROW* table, int row);

// Handlers that the argument checks, dialogues and tests call directly.
int set_DCBX_Enable(const char* text);
int set_Loopback_number_of_tests(const char* text);
int check_Loopback_number_of_tests();
int set_Loopback_onerror(const char* text);
int check_Loopback_onerror();
int set_ping_hostname(const char* text);
int check_ping_hostname();
int set_ping_count(const char* text);
int check_ping_count();
int set_ping_packet_size(const char* text);
int check_ping_packet_size();
int set_ping_timeout(const char* text);
int check_ping_timeout();
int set_ping_ttl(const char* text);
int check_ping_ttl();
int set_beacon(const char* text);
int check_beacon();
int set_VT_NAME(const char* text);
int check_VT_NAME();
int set_VT_NAC_AUTO_MAC_NON(const char* text);
int set_VT_NACADDRESS(const char* text);
int set_VT_MODE(const char* text);
int set_VT_FAILBACKMODE(const char* text);
int set_VT_FAILBACK_DELAY(const char* text);

// Adapter table handlers that the team and VLAN argument checks call.
int CNA_set_CNA_Alias(const char* text);
int CNA_check_CNA_Alias();
int CNA_set_TEAM_INST(const char* text);
int CNA_check_TEAM_INST();
int CNA_set_TEAMVLAN_PORTS(const char* text);
int CNA_check_TEAMVLAN_PORTS();
int CNA_set_VLAN_NUM(const char* text);
int CNA_check_VLAN_NUM();
int CNA_set_TEAM_TYPE(const char* text);
int CNA_check_TEAM_TYPE();
int CNA_set_VLAN_INST(const char* text);
int CNA_check_VLAN_INST();
int CNA_set_TEAM_MEMBER_DESC(const char* text);
int CNA_check_TEAM_MEMBER_DESC();
int CNA_put_CNA_Alias(void* record, void* work);
int CNA_get_CNA_Alias(void* record, char* text);
int CNA_act_CNA_Alias(int* instance);

// Whether 802.3ad team types may hold converged ports. The flag lives with
// the command handlers; they hand its reader down here at start-up (null:
// never allowed).
void params_bind_allow_cnas_in_802_3(unsigned char (*reader)());
