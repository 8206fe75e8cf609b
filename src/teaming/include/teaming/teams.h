// The team module: one table of the host's NIC teams of the maker's adapters,
// rebuilt from the host-interface cache and the API's team calls before
// almost every team action, the conversions between the local team types
// 1..5 and the API's team modes, the look-ups from member names to port
// instances, and the team displays.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_team.h"
#include "params/conf_upper.h"

#include <cstdio>

constexpr int TEAM_TABLE_CAPACITY = 64;
constexpr int TEAM_TABLE_GROWTH = 5;

// Table life cycle.
TEAM_TABLE* get_pmglob();
int TEAMS_get_teams_count();
TEAM_RECORD* TEAMS_get_teams();
int TEAM_init_teams(int capacity);
int TEAM_free_teams();
// `after_change`: 1 when the rebuild follows a change's told result, which
// passes the next-item check first.
int TEAM_re_init_teams(int after_change);
int TEAM_resize_teams(int n);
int TEAM_put_team(const char* name, const char (*members)[128], int memberCount);
int TEAMS_reload_interfaces_when_needed(int verbose);
void TEAMS_set_interface_reload_needed(int flag);
int TEAMS_is_interface_reload_needed();
int TEAMS_re_init_adapters();
int TEAMS_re_init_interfaces();

// Type conversion and type texts.
int TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(int local, CNA_UINT32* apiMode, CNA_UINT8* activeLACP);
int TEAMS_cna_TeamType_to_local_TeamType(CNA_UINT32 apiMode, int32_t* local, CNA_UINT8 activeLACP);
const char* TEAMS_team_type_description(CNA_UINT32 apiMode, CNA_UINT8 activeLACP);
const char* TEAMS_team_type_description_loc(int local);
const char* TEAMS_get_boolean_Enabled_Disabled_description(int value);
// Type text of a record's local type: the empty text outside 1..5.
const char* TEAMS_record_type_description(const TEAM_RECORD& record);

// Look-ups.
const char* TEAMS_get_Interface_Description(const char* ifName);
int TEAMS_Find_portIdx_for_member(const char* ifName);
const char* TEAMS_Find_ifNmae_for_portIdx(int instance);
const CNA_INTERFACE_ATTR* PORTS_get_interface_for_port(int instance);
// The index of the team named `name` in the table as last built; -1 when
// it lists none of that name.
int TEAMS_find_team(const char* name);
int TEAMS_get_if_index(const char* name, const CNA_INTERFACE_ATTR* array, int count);
int dsp_is_foreign_port(const CNA_INTERFACE_ATTR* array, int i);
int dsp_is_Velnor_port(const CNA_INTERFACE_ATTR* array, int i);

// A team number or type as typed: 1 and the value when it is a number
// within int (leading blanks, a sign, digits; trailing text ignored), else 0.
int TEAMS_parse_number(const char* text, int* value);

// Displays.
int TEAM_show_teams(FILE* file);
int TEAMS_DisplayTeamsList();
int TEAM_ShowFailSafeTeams();
int TEAMS_DisplayFailSafeTeamsList();
int TEAMS_BeforeDisplayTeamsList();
int TEAMS_show_index_and_team();
int TEAMS_display_team_info();
int TEAMS_DisplayTeamInformation();
int TEAM_disp_props(const TEAM_RECORD* record);
int TEAMS_DisplayTeamConfiguredParameters();
int TEAMS_DisplayTeamConfiguredParameters_implementation();

// Member lines.
int TEAMS_show_active_port(int instance, FILE* file);
int TEAMS_show_foreign_port(const char* ifName);
// "Team Members:" and a line per member (active ports also to file, when given).
void TEAMS_show_member_lines(const TEAM_RECORD& r, FILE* file);
int TEAMS_show_port_preview_with_index(const char* ifName, int shownNumber, const char* teamName);
int TEAMS_show_any_port_with_index(const char* ifName, int shownNumber);
const char* TESM_Get_MAC_Info_if_MAC_not_Zeros(const char* macText);

// The primary member of a team configuration: 29 on this platform.
int conf_vt_GetPrimary(const CNA_TEAM_CFG* config, char* primary, int size);
