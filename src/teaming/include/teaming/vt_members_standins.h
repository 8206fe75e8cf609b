// Stand-ins for the team rules and the team property module that the member,
// primary, name and parameter changes call. Each answers as the simplest
// honest form of the real function (mostly its failure path) until the real
// one is built; the real modules replace this header and its source whole.
#pragma once

#include "cna/cna_host_types.h"
#include "cna/cna_team.h"
#include "framework/cfi_row.h"

#include <cstdint>

struct TEAM_PORT_CANDIDATE {
    char IfName[128];
    CNA_MACADDR MacAddr;
    CNA_UINT32 ListPosition;
    char Description[256];
};

struct TEAM_PORT_CANDIDATES {
    CNA_UINT32 Count;
    TEAM_PORT_CANDIDATE foreignPorts[8];
};

// Team rules.
int is_member_from_primary_supported_adapter(int instance);
int TEAMS_validate_if_can_be_teamed(int count, const int* numbers);
int TEAMS_validate_if_can_be_teamed_with_existing_members(int count, const int* numbers, int teamIndex);
int TEAMS_get_primary_from_user(const int* numbers, int count, char* primary, int size);

// Team property module.
struct configurable_params;
configurable_params* conf_get_configurable_params();
int conf_vt_update_struct_implementation(const char* name, CNA_UINT32 type, CNA_TEAM_CFG* kept, int keep);
int conf_vt_configure_vt_params(configurable_params* record, CFI_PARAM_ROW* table, uint64_t mask);
int conf_vt_temp_SAVE(CNA_UINT32 type, int ask);
int conf_vt_teams_SAVE(const char* name, CNA_TEAM_CFG* cfg);
int conf_vt_SetTeamName(const char* name, CNA_TEAM_CFG* cfg);
int conf_vt_configure_team_implementation_CONFIGURE(const char* name, CNA_UINT32 type, int askSave,
                                                    const char* newName, int skipType, int teamIndex);
int conf_vt_testIfPropertyList();
