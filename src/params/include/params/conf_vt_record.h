// The working record of the team or VLAN interface being shown or
// configured. The teaming layer owns and fills it; the team rows of the
// port parameter table put their values into it and read them back, so its
// layout lives here, below both.
#pragma once

#include "cna/cna_defaults.h"
#include "cna/cna_team.h"
#include "cna/cna_types.h"

#include <cstdint>

constexpr int CONF_VT_IFP_MAX_PROPERTIES = 32;  // room in CNA_IF_PROPERTY_LIST
constexpr int CONF_VT_IFP_MAX_OPTIONS = 16;     // room in CNA_IF_PROPERTY::Options
constexpr CNA_UINT32 CONF_VT_IF_PORT = 1;
constexpr CNA_UINT32 CONF_VT_IF_TEAM = 2;
constexpr CNA_UINT32 CONF_VT_IF_VLAN = 3;

struct configurable_params {
    CNA_TEAM_CFG teamCfg;
    char ifName[256];
    CNA_UINT32 ifType;
    char teamName[128];
    int32_t distributionType;  // 1 MAC based, 2 Auto
    int32_t distributionFlag;  // 1 for the API modes 4, 7 and 8
    CNA_MACADDR teamMac;
    int32_t localTeamType;  // 1..5
    int32_t teamTypeStatus;
    int32_t failbackMode;  // 1..3
    int32_t failbackDelayMillisecs;
    CNA_IF_PROPERTY_LIST current;
    int32_t currentStatus;
    CNA_IF_PROPERTY_LIST defaults;
    int32_t defaultStatus;
    CNA_IF_PROPERTY_LIST reference;  // the current list as read, compared at save
    int32_t currentStatusCopy;
};
