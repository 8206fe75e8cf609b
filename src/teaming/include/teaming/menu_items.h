// Menu item actions of the team and VLAN layer.
#pragma once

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

// Registers this layer's menu item actions with the framework.
void teaming_menu_register();
