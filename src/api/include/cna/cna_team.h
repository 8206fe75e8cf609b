// Team (bonding) and VLAN entry points. They check their arguments, the
// VLAN list write validates its list, and then each answers: this platform
// changes no team or VLAN through the API (29 not supported).
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_types.h"

#include <cstddef>

typedef struct CNA_ACTIVEBACKUP_TEAM {
    CNA_UINT32 Mode;
    CNA_UINT32 MemberCount;
    char Members[8][128];
    char Primary[128];
    CNA_UINT32 MIIMonInterval;
    CNA_UINT32 ArpInterval_ms;
    CNA_IPADDR ArpTarget1;
    CNA_IPADDR ArpTarget2;
    char UName[128];
    CNA_MACADDR MACAddress;
    CNA_UINT32 FailbackMode;
    CNA_UINT64 reserved2[6];
} CNA_ACTIVEBACKUP_TEAM;

typedef struct CNA_BALANCED_TEAM {
    CNA_UINT32 Mode;
    CNA_UINT32 MemberCount;
    char Members[8][128];
    CNA_UINT32 MIIMonInterval;
    CNA_UINT32 ArpInterval_ms;
    CNA_IPADDR ArpTarget1;
    CNA_IPADDR ArpTarget2;
    char UName[128];
    CNA_MACADDR MACAddress;
    char Primary[128];
    CNA_UINT32 DistributionType;
    CNA_UINT32 reserved2[11];
} CNA_BALANCED_TEAM;

typedef struct CNA_AGGREGATOR_TEAM {
    CNA_UINT32 Mode;
    CNA_UINT32 MemberCount;
    char Members[8][128];
    char Primary[128];
    CNA_BOOLEAN ActiveLACPDU;
    CNA_BOOLEAN FastLACPDU;
    CNA_UINT8 reserved[6];
    CNA_UINT32 MIIMonInterval;
    char UName[128];
    CNA_MACADDR MACAddress;
    CNA_UINT32 DistributionType;
    CNA_UINT32 reserved2[11];
} CNA_AGGREGATOR_TEAM;

typedef struct CNA_BROADCAST_TEAM {
    CNA_UINT32 Mode;
    char UName[128];
    CNA_UINT32 MemberCount;
    char Members[8][128];
    CNA_UINT64 reserved2[6];
} CNA_BROADCAST_TEAM;

typedef union _cna_team_cfg {
    CNA_UINT32 Mode;
    CNA_ACTIVEBACKUP_TEAM activeBackup;
    CNA_BALANCED_TEAM balanced;
    CNA_AGGREGATOR_TEAM aggregator;
    CNA_BROADCAST_TEAM broadCast;
} CNA_TEAM_CFG;

typedef struct _cna_vlan_settings {
    char Name[128];
    char UName[256];
    CNA_UINT16 VLAN_ID;
    CNA_UINT8 Priority;
    CNA_BOOLEAN Tagged;  // exactly 1: tagged
    char Description[256];
    CNA_UINT8 reserved[20];
} CNA_VLAN_SETTINGS;

typedef struct _cna_team_properties {
    char Name[128];
    CNA_UINT32 LinkState;
    CNA_UINT32 reserved;
    CNA_MACADDR MACAddress;
    char Members[8][128];
    CNA_UINT32 MemberCount;
    CNA_UINT32 Mode;
    CNA_BOOLEAN Enabled;
    CNA_UINT8 reserved2[7];
    char Description[128];
    CNA_UINT8 reserved3[16];
} CNA_TEAM_PROPERTIES;

typedef struct _cna_team_capabilities {
    CNA_UINT32 SupportedTeamModes[31];
    CNA_UINT32 SupportedTeamModeCnt;
} CNA_TEAM_CAPABILITIES;

typedef struct _cna_teaming_settings {
    CNA_UINT32 NetConfLockWait;
    CNA_BOOLEAN b8023adOverCNA;
} CNA_TEAMING_SETTINGS;

static_assert(sizeof(CNA_ACTIVEBACKUP_TEAM) == 1408);
static_assert(sizeof(CNA_TEAM_CFG) == 1408);
static_assert(offsetof(CNA_ACTIVEBACKUP_TEAM, Primary) == 1032);
static_assert(offsetof(CNA_BROADCAST_TEAM, MemberCount) == 132);
static_assert(sizeof(CNA_VLAN_SETTINGS) == 664);
static_assert(offsetof(CNA_VLAN_SETTINGS, VLAN_ID) == 384);
static_assert(offsetof(CNA_VLAN_SETTINGS, Tagged) == 387);
static_assert(sizeof(CNA_TEAM_CAPABILITIES) == 128);

// Team modes.
enum : CNA_UINT32 {
    CNA_TEAM_BALANCE_RR = 0,
    CNA_TEAM_ACTIVE_BACKUP = 1,
    CNA_TEAM_BALANCE_XOR = 2,
    CNA_TEAM_BROADCAST = 3,
    CNA_TEAM_DYNAMIC_802_3 = 4,
    CNA_TEAM_BALANCE_TLB = 5,
    CNA_TEAM_BALANCE_ALB = 6,
    CNA_TEAM_STATIC_802_3 = 7,
    CNA_TEAM_LOAD_BALANCE = 8,
};

CNA_STATUS cnaGetTeamCapabilities(CNA_HANDLE portHandle, CNA_TEAM_CAPABILITIES* caps);
CNA_STATUS cnaGetTeamProperties(char* name, CNA_TEAM_PROPERTIES* properties);
CNA_STATUS cnaGetTeamConfig(char* name, CNA_TEAM_CFG* config);
// 9 when ifNameSize is below 128 (ifName untouched).
CNA_STATUS cnaCreateTeam(CNA_TEAM_CFG* config, char* ifName, CNA_UINT32 ifNameSize);
CNA_STATUS cnaDeleteTeam(char* name);
CNA_STATUS cnaSetTeamConfig(char* name, CNA_TEAM_CFG* config);
CNA_STATUS cnaAddTeamMember(char* name, char* member);
CNA_STATUS cnaRemoveTeamMember(char* name, char* member);
// Valid modes are 1, 4, 7 and 8: 9 for others; 0 when the mode stays, else 29.
CNA_STATUS cnaChangeTeamConfigMode(CNA_TEAM_CFG* config, CNA_UINT32 newMode);
CNA_STATUS cnaGetDefaultTeamConfig(CNA_UINT32 mode, CNA_TEAM_CFG* config);
CNA_STATUS cnaGetTeamingSettings(CNA_TEAMING_SETTINGS* settings);
CNA_STATUS cnaSetTeamingSettings(CNA_TEAMING_SETTINGS settings);
// The list is the API's (cnaFreeMem).
CNA_STATUS cnaGetVLANIDList(char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count);
CNA_STATUS cnaGetVLANIDListExistingIFs(char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count,
                                       CNA_INTERFACE_ATTR* interfaces, CNA_UINT32 interfaceCount);
// Validates the list (errorIndex names the offending entry; 1 for a list too
// long); a valid list gets 29.
CNA_STATUS cnaSetVLANIDList(char* ifName, CNA_VLAN_SETTINGS* list, CNA_UINT32 count, CNA_UINT32* errorIndex);
CNA_STATUS mkGetVLANIDList(char* ifName, CNA_VLAN_SETTINGS** list, CNA_UINT32* count);

namespace cna::team {
// 1, 4, 7 and 8.
bool valid_mode(CNA_UINT32 mode);
// VLANs a team may carry with this VLAN/teaming driver version: 8 for a
// version a.b.c.d with a, b or c above 0 or d above 15, else 1.
CNA_UINT32 team_vlan_limit(const char* driverVersion);
}  // namespace cna::team
