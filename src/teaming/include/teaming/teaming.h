// VLAN, teaming and SR-IOV: what start-up and the command table use.
#pragma once

#include "framework/nutils.h"

int nicsriov_display_help();
int TEAMS_isSupported_b8023adOverCNA(int force);
int vtcfg_free_vtinfo_storage();
int vtdriver_testGetVTDriverInfo(int verbose);
// 0 and the version of a VLAN/teaming driver package file, else non-zero.
int vtdriver_get_driver_version_from_inf_file(const char* package, VT_VERSION* version);
