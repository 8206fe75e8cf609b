// What the VLAN and teaming layer does for the port model and the reports.
// No VLAN/teaming driver is built on this platform: there are no teams or
// VLAN interfaces to keep, and each function answers accordingly.
#pragma once

#include "params/conf_upper.h"
#include "portmodel/nicadapter.h"
#include "teaming/vtcfg.h"
#include "teaming/vtdriver.h"

#include <cstdio>

// Follows the model's load, refresh and unload (team and VLAN tables).
void TEAMS_follow_model(NICADAPTER_MODEL_STEP step);
// Refreshes the team interfaces before a port list: 0 when nothing failed.
int TEAMS_reload_interfaces_when_needed(int reload);
// 1: the port's adapter takes VLANs and teams.
int TEAMS_is_vt_supported_adapter(int instance);
// The layer's interface list and its length (the VLAN module's cache).
const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count);
// The VLAN and teaming report of the composite display: 183 without the
// VLAN/teaming driver.
int TEAMS_display_vlan_team_report();

// Stand-ins for what the commit of port settings runs of this layer until
// the team table and the address hooks are built: there are no teams, the
// reload marks have nothing to reload, and the hooks do nothing.
int vt_stand_in_teams_count();
int vt_stand_in_show_teams(FILE* file);
TEAM_TABLE* vt_stand_in_team_table();
int vt_stand_in_find_member(const char* ifName);
int vt_stand_in_before_teams_list();
void vt_stand_in_reload_needed(int flag);

// Stand-ins for the team module's services the VLAN module uses: the team
// table (no teams), a port's interface name, and team reloads that have
// nothing to reload.
TEAM_RECORD* TEAMS_get_teams();
int TEAMS_get_teams_count();
const char* TEAMS_Find_ifNmae_for_portIdx(int instance);
const char* TEAMS_get_Interface_Description(const char* name);
void TEAMS_set_interface_reload_needed(int flag);
int TEAMS_re_init_adapters();
int TEAM_re_init_teams(int verbose);
