// Menu item actions of the team and VLAN layer.
#pragma once

#include "framework/cfi_row.h"

int TEAMS_DisplayTeamsList();
int TEAMS_DisplayTeamInformation();
int TEAMS_Allow802_3OnNewTeam();
int TEAMS_ConfigureNewTeam();
int TEAMS_ConfigureTeamParameters();
int TEAMS_ParametersDisplayGeneralTest();
int TEAMS_DisplayAllInterfacesGeneralTest();
int TEAMS_DeleteTeam();
int TEAMS_DeleteMemberFromTeam();
int TEAMS_AddMemberToTeam();
int TEAMS_SetPrimaryTeamMember();
int TEAMS_UNSetPrimaryTeamMember();
int VLANS_DisplayVLANsList();
int VLANS_DisplayVLANsInformation();
int VLANS_AddVLANtoPortorTeam();
int VLANS_RemoveVLANfromPortorTeam_Interactive();
int VLANS_ConfigureVLANParameters();

// Item arrays of the team and VLAN menus.
extern CFI_PARAM_ROW TeamsMenuOperations[];
extern CFI_PARAM_ROW ConfigureVLANsMenuOperations[];
