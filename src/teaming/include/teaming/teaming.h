// VLAN, teaming and SR-IOV: what start-up and the command table use.
#pragma once

#include "framework/nutils.h"
#include "teaming/vtcfg.h"
#include "teaming/vtdriver.h"

int nicsriov_display_help();
int TEAMS_isSupported_b8023adOverCNA(int force);
