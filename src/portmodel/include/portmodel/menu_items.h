// Menu item actions of the port model layer: the entries and exits of the
// host, CNA, port, team, VLAN, link, settings, statistics and loopback
// menus, and the CNA level items.
#pragma once

#include "framework/cfi_menu.h"
#include "framework/cfi_row.h"
#include "portmodel/portmodel.h"

int CNA_dispCNAInfo();
int CNA_setCNAAliasName();
// Pauses for the user after a port display of the command handlers (when
// interactive and pausing is on); the port entry is not used.
int CNA_dispConfigPortInfoByCna(NICADAPTER_PORT_ENTRY* port);

int CNA_HOSTLevelInfoAndOperationsMenu();
int CNA_CNALevelInfoAndOperationsMenu();
int CNA_PORTLevelInfoAndOperationsMenu();
int CNA_ConfigureTeamsMenu();
int CNA_ConfigureVLANsMenu();
int CNA_PORTLevelLinkMenu();
int CNA_PORTLevelSettingsMenu();
int CNA_PORTLevelStatisticsMenu();
int CNA_LoopBackTestMenu();
// The "CNA Level Parameters Menu"; no menu offers it.
int CNA_CnaLevelParametersMenu();
extern CFI_MENU cnaLevelParamsTbl;

int CNA_HOSTLevelInfoAndOperationsExitMenu();
int CNA_CNALevelInfoAndOperationsExitMenu();
int CNA_PORTLevelInfoAndOperationsExitMenu();
int CNA_ConfigureTeamsExitMenu();
int CNA_ConfigureVLANsExitMenu();
int CNA_linkConfigExitMenu();
int CNA_settingsConfigExitMenu();
int CNA_statisticsConfigExitMenu();
int CNA_LoopBackTestExitMenu();
int CNA_CnaLevelParamsExitMenu();

namespace pm_menu {
// The rows that close most menus: select a port, refresh, and the exit row
// with the menu's own exit action.
constexpr CFI_PARAM_ROW select_port_item() {
    return cfi_menuItem("select", "Select CNA Port", &nicadapter_selectPortInstance);
}
constexpr CFI_PARAM_ROW refresh_item() { return cfi_menuItem("R", "refresh", "Refresh", &PORT_Refresh); }
constexpr CFI_PARAM_ROW exit_item(CFI_ACTION_FN action) { return cfi_menuItem("E", "exit", "Exit", action); }
}  // namespace pm_menu
