// Menu item actions of this layer. Each works on the current port and
// answers as the port model does while it holds no port.
#include "teaming/menu_items.h"

#include "framework/cfi_bind.h"
#include "portmodel/menu_items.h"

int TEAMS_DisplayTeamsList() { return pm_menu::port_item(__func__); }
int TEAMS_DisplayTeamInformation() { return pm_menu::port_item(__func__); }
int TEAMS_Allow802_3OnNewTeam() { return pm_menu::port_item(__func__); }
int TEAMS_ConfigureNewTeam() { return pm_menu::port_item(__func__); }
int TEAMS_ConfigureTeamParameters() { return pm_menu::port_item(__func__); }
int TEAMS_ParametersDisplayGeneralTest() { return pm_menu::port_item(__func__); }
int TEAMS_DisplayAllInterfacesGeneralTest() { return pm_menu::port_item(__func__); }
int TEAMS_DeleteTeam() { return pm_menu::port_item(__func__); }
int TEAMS_DeleteMemberFromTeam() { return pm_menu::port_item(__func__); }
int TEAMS_AddMemberToTeam() { return pm_menu::port_item(__func__); }
int TEAMS_SetPrimaryTeamMember() { return pm_menu::port_item(__func__); }
int TEAMS_UNSetPrimaryTeamMember() { return pm_menu::port_item(__func__); }
int VLANS_DisplayVLANsList() { return pm_menu::port_item(__func__); }
int VLANS_DisplayVLANsInformation() { return pm_menu::port_item(__func__); }
int VLANS_AddVLANtoPortorTeam() { return pm_menu::port_item(__func__); }
int VLANS_RemoveVLANfromPortorTeam_Interactive() { return pm_menu::port_item(__func__); }
int VLANS_ConfigureVLANParameters() { return pm_menu::port_item(__func__); }

namespace {
const CFI_BIND_ENTRY kMenuItems[] = {
    CFI_BIND_ACTION(TEAMS_DisplayTeamsList),
    CFI_BIND_ACTION(TEAMS_DisplayTeamInformation),
    CFI_BIND_ACTION(TEAMS_Allow802_3OnNewTeam),
    CFI_BIND_ACTION(TEAMS_ConfigureNewTeam),
    CFI_BIND_ACTION(TEAMS_ConfigureTeamParameters),
    CFI_BIND_ACTION(TEAMS_ParametersDisplayGeneralTest),
    CFI_BIND_ACTION(TEAMS_DisplayAllInterfacesGeneralTest),
    CFI_BIND_ACTION(TEAMS_DeleteTeam),
    CFI_BIND_ACTION(TEAMS_DeleteMemberFromTeam),
    CFI_BIND_ACTION(TEAMS_AddMemberToTeam),
    CFI_BIND_ACTION(TEAMS_SetPrimaryTeamMember),
    CFI_BIND_ACTION(TEAMS_UNSetPrimaryTeamMember),
    CFI_BIND_ACTION(VLANS_DisplayVLANsList),
    CFI_BIND_ACTION(VLANS_DisplayVLANsInformation),
    CFI_BIND_ACTION(VLANS_AddVLANtoPortorTeam),
    CFI_BIND_ACTION(VLANS_RemoveVLANfromPortorTeam_Interactive),
    CFI_BIND_ACTION(VLANS_ConfigureVLANParameters),
    CFI_BIND_END,
};
}  // namespace

void teaming_menu_register() { cfi_bind_register(kMenuItems); }
