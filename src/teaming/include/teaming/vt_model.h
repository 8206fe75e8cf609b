// What the VLAN and teaming layer does for the port model and the reports.
// No VLAN/teaming driver is built on this platform: there are no teams or
// VLAN interfaces to keep, and each function answers accordingly.
#pragma once

#include "params/conf_upper.h"
#include "portmodel/nicadapter.h"
#include "teaming/teams.h"
#include "teaming/vtcfg.h"
#include "teaming/vtdriver.h"

#include <cstdio>

// Follows the model's load, refresh and unload (team and VLAN tables).
void TEAMS_follow_model(NICADAPTER_MODEL_STEP step);
// The team rebuild before a port list (its progress lines only traced): 0
// or 1.
int TEAMS_reload_interfaces_for_listing(int verbose);
// 1: the port's adapter takes VLANs and teams.
int TEAMS_is_vt_supported_adapter(int instance);
// The layer's interface list and its length (the VLAN module's cache).
const CNA_INTERFACE_ATTR* VLANS_get_interfaces(int* count);
// The VLAN and teaming report of the composite display: 183 without the
// VLAN/teaming driver, else the VLAN information display's code.
int TEAMS_display_vlan_team_report();
