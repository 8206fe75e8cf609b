// Menu item actions of this layer and the item arrays of the team and VLAN
// menus. Each action works on the current port and answers as the port model
// does while it holds no port.
#include "teaming/menu_items.h"

#include "portmodel/menu_items.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"


using pm_menu::exit_item;
using pm_menu::refresh_item;

// Two tables bind keywords and titles to handlers, one for teams and one for VLANs. Each runs from
// its action rows through a refresh row and its own exit row to the row from cfi_endRow, which
// closes the array in place of a stored length, so new actions belong above it. The arrays hold no
// logic: a chosen row leads to the function whose address it carries. Being constinit, both are
// filled at compile time and can be used before any dynamic initializer runs.
constinit CFI_PARAM_ROW TeamsMenuOperations[] = {
    cfi_menuItem("teamlist", "Display Teams List", &TEAMS_DisplayTeamsList),
    cfi_menuItem("teaminfo", "Display Team Information", &TEAMS_DisplayTeamInformation),
    cfi_menuItem("allow8023ad", "Allow 802.3ad Team over CNA", &TEAMS_Allow802_3OnNewTeam),
    cfi_menuItem("teamnew", "Configure New Team", &TEAMS_ConfigureNewTeam),
    cfi_menuItem("teamparams", "Configure Team Parameters", &TEAMS_ConfigureTeamParameters),
    cfi_menuItem("paramsdisplay", "Parameters Display - General Test", &TEAMS_ParametersDisplayGeneralTest),
    cfi_menuItem("interfaces", "Display All Interfaces - General Test", &TEAMS_DisplayAllInterfacesGeneralTest),
    cfi_menuItem("teamdel", "Delete Team", &TEAMS_DeleteTeam),
    cfi_menuItem("memberdel", "Delete Member(s) from Team", &TEAMS_DeleteMemberFromTeam),
    cfi_menuItem("memberadd", "Add Member(s) to Team", &TEAMS_AddMemberToTeam),
    cfi_menuItem("primaryset", "Set Primary Team Member", &TEAMS_SetPrimaryTeamMember),
    cfi_menuItem("primaryclear", "Clear Primary Team Member", &TEAMS_UNSetPrimaryTeamMember),
    refresh_item(),
    exit_item(&CNA_ConfigureTeamsExitMenu),
    cfi_endRow(),
};

// The paramsdisplay and interfaces rows repeat those of the team menu with the same handlers, so a
// change in either handler shows in both menus. The exit row differs: it takes this menu's own
// exit function.
constinit CFI_PARAM_ROW ConfigureVLANsMenuOperations[] = {
    cfi_menuItem("vlanlist", "Display VLAN List", &VLANS_DisplayVLANsList),
    cfi_menuItem("vlaninfo", "Display VLAN Information", &VLANS_DisplayVLANsInformation),
    cfi_menuItem("vlanadd", "Add VLAN to Port or Team", &VLANS_AddVLANtoPortorTeam),
    cfi_menuItem("vlandel", "Remove VLAN from Port or Team", &VLANS_RemoveVLANfromPortorTeam_Interactive),
    cfi_menuItem("paramsdisplay", "Parameters Display - General Test", &TEAMS_ParametersDisplayGeneralTest),
    cfi_menuItem("interfaces", "Display All Interfaces - General Test", &TEAMS_DisplayAllInterfacesGeneralTest),
    cfi_menuItem("vlanparams", "Configure VLAN Parameters", &VLANS_ConfigureVLANParameters),
    refresh_item(),
    exit_item(&CNA_ConfigureVLANsExitMenu),
    cfi_endRow(),
};
