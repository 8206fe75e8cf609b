// VLAN, teaming and SR-IOV: what start-up and the command table use.
#pragma once

int nicsriov_display_help();
int TEAMS_isSupported_b8023adOverCNA(int force);
int vtcfg_free_vtinfo_storage();
int vtdriver_testGetVTDriverInfo(int verbose);

void teaming_register();
