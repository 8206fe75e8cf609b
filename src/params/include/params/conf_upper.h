// What the parameter layer runs of the layers above it: the team table, read
// when a frame size goes to every member of a team, and the VLAN/teaming
// hooks around a change of a port's address. The teaming layer owns the
// table; the records below are its layout as this layer reads it.
#pragma once

#include "framework/cfi_params.h"
#include "params/conf_vt_record.h"
#include "portmodel/nicadapter.h"

#include <cstdint>
#include <cstdio>

constexpr int TEAM_MAX_MEMBERS = 8;

struct TEAM_RECORD {
    CNA_UINT8 ActiveLACP;
    char Name[256];
    int32_t LocalType;
    char DriverName[256];
    char DriverVersion[256];
    char DriverDate[256];
    CNA_UINT8 HasVLAN;
    CNA_UINT16 VLANID;
    CNA_MACADDR MACAddress;
    CNA_UINT32 MTU;
    CNA_IPADDR IPv4Address;
    CNA_IPADDR IPv4SubnetMask;
    CNA_IPADDR IPv6Address;
    CNA_UINT32 Status;
    char Description[256];
    CNA_UINT8 IsVLAN;
    CNA_UINT8 IsSlave;
    char VLANText[1024];
    int32_t InUse;
    int32_t MemberCount;  // 0 .. TEAM_MAX_MEMBERS
    char Members[TEAM_MAX_MEMBERS][128];
};

struct TEAM_TABLE {
    TEAM_RECORD* items;  // capacity records; null when the table is freed
    int32_t capacity;
    int32_t count;  // filled records, from index 0
    char WorkingName[256];
    CNA_UINT32 DefaultTeamType;
};

// Every member is required: params_bind_upper refuses a record with a null
// member, and nothing answers in place of a missing one.
struct PARAMS_UPPER_SERVICES {
    int (*teamsCount)();                          // TEAMS_get_teams_count
    int (*showTeams)(FILE* file);                 // TEAM_show_teams; null file: the list only
    TEAM_TABLE* (*teamTable)();                   // get_pmglob
    int (*findPortIdxForMember)(const char* ifName);  // TEAMS_Find_portIdx_for_member: instance or -1
    int (*beforeDisplayTeamsList)();              // TEAMS_BeforeDisplayTeamsList
    void (*setInterfaceReloadNeeded)(int flag);   // TEAMS_set_interface_reload_needed
    void (*setVlanRefreshNeeded)(int flag);       // set_refresh_needed_for_VLANS_Global_interfaces
    // Around a change of a port's address or frame size: the save hook may
    // ask for the restore through its flag.
    int (*saveVtBeforeAddressChange)(int* restoreNeeded);
    int (*restoreVtAfterAddressChange)();
    // The front end's one-row prompt: prints `prompt` with the row's current
    // value, reads one line; 44 for an empty line, 100 for a refused value.
    int (*readParam)(void* record, CFI_PARAM_ROW* rows, int row, const char* prompt);
    // The team or VLAN interface's working record and the value functions
    // of its interface property list (the interface-property rows).
    configurable_params* (*configurableParams)();                  // conf_get_configurable_params
    int (*ifpIsValueValid)(const char* text, CNA_UINT32 id);       // conf_vt_is_value_valid: 1 or 0
    int (*ifpSetValue)(const char* text, CNA_UINT32 id);           // conf_vt_set_value: 0 or 100
    const char* (*ifpFormattedValue)(CNA_UINT32 id, CNA_UINT32 ifType);  // conf_vt_get_formatted_value
};

constexpr bool params_upperComplete(const PARAMS_UPPER_SERVICES& u) {
    return u.teamsCount && u.showTeams && u.teamTable && u.findPortIdxForMember && u.beforeDisplayTeamsList &&
           u.setInterfaceReloadNeeded && u.setVlanRefreshNeeded && u.saveVtBeforeAddressChange &&
           u.restoreVtAfterAddressChange && u.readParam && u.configurableParams && u.ifpIsValueValid &&
           u.ifpSetValue && u.ifpFormattedValue;
}
// A member added to the record must be added to the check above.
static_assert(sizeof(PARAMS_UPPER_SERVICES) == 14 * sizeof(void (*)()));

// Binds the record (kept by pointer: it must outlive the run). False, and
// nothing bound, for null or a record with a null member.
[[nodiscard]] bool params_bind_upper(const PARAMS_UPPER_SERVICES* services);
// The bound record; a commit run without one ends the process with a message.
const PARAMS_UPPER_SERVICES& params_upper();
