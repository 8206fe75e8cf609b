// Changes to existing teams: member additions and removals, the primary
// member, the team name, the team parameters and team deletion, with the
// primary-member accessors of an API team configuration.
#pragma once

#include "cna/cna_team.h"

// Primary member of a configuration by its mode (1, 4, 7: the shared
// Primary field; 8: the balanced form's); 100 for other modes or null.
int conf_vt_GetPrimary(const CNA_TEAM_CFG* cfg, char* out, int size);
int conf_vt_SetPrimary(CNA_TEAM_CFG* cfg, const char* name);

// The dialogues (the menu wrappers are declared with the menu items).
int TEAMS_AddMemberToTeam_IMPLEMENTATION();
int TEAMS_DeleteMemberFromTeam_IMPLEMENTATION();
int TEAMS_SetPrimaryTeamMember_IMPLEMENTATION();
int TEAMS_UNSetPrimaryTeamMember_IMPLEMENTATION();
int TEAMS_DeleteTeam_implementation();
int do_delete_team(const char* name, int index);

// The switch operations.
int cl2_TEAMS_SetPrimaryTeamMember();
int cl2_TEAMS_UnSetPrimaryTeamMember();
int TEAMS_IsMemberAvailable(int instance, const char* description);
int TEAMS_ConfigureTeamName();
int TEAMS_configure_team_params();
