// Menu item actions of the port model layer.
#include "portmodel/menu_items.h"

#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/portmodel.h"

namespace {

int enter(const char* function, CFI_MENU& menu) {
    tracen_entering(__LINE__, __FILE__, function, function, nullptr);
    cfi_ui_enterMenu(&menu);
    return 0;
}

// The port model keeps no unsaved setting changes, so an exit has nothing
// to offer for saving before it leaves.
int leave(const char* function, CFI_MENU& menu) {
    tracen_entering(__LINE__, __FILE__, function, function, nullptr);
    menu.active = 0;
    return 0;
}

}  // namespace

int pm_menu::port_item(const char* function) {
    tracen_entering(__LINE__, __FILE__, function, function, nullptr);
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    cfi_CORE_printErr(CLI_ERR_CLI_NOT_SUPPORTED);
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
    return CLI_ERR_CLI_NOT_SUPPORTED;
}

int CNA_dispCNAInfo() { return pm_menu::port_item(__func__); }
int CNA_setCNAAliasName() { return pm_menu::port_item(__func__); }

int CNA_HOSTLevelInfoAndOperationsMenu() { return enter(__func__, cfi_hostLevelInfoAndOperationsTbl); }
int CNA_CNALevelInfoAndOperationsMenu() { return enter(__func__, cnaLevelInfoAndOperationsTbl); }
int CNA_PORTLevelInfoAndOperationsMenu() { return enter(__func__, cfi_portLevelInfoAndOperationsTbl); }
int CNA_ConfigureTeamsMenu() { return enter(__func__, CNA_ConfigureTeamsMenuTbl); }
int CNA_ConfigureVLANsMenu() { return enter(__func__, CNA_ConfigureVLANsMenuTbl); }
int CNA_PORTLevelLinkMenu() { return enter(__func__, cfi_portLinkConfigTbl); }
int CNA_PORTLevelSettingsMenu() { return enter(__func__, portSettingsConfigTbl); }
int CNA_PORTLevelStatisticsMenu() { return enter(__func__, portStatisticsConfigTbl); }
int CNA_LoopBackTestMenu() { return enter(__func__, CNA_LoopBackTestMenuTbl); }

int CNA_HOSTLevelInfoAndOperationsExitMenu() { return leave(__func__, cfi_hostLevelInfoAndOperationsTbl); }
int CNA_CNALevelInfoAndOperationsExitMenu() { return leave(__func__, cnaLevelInfoAndOperationsTbl); }
int CNA_PORTLevelInfoAndOperationsExitMenu() { return leave(__func__, cfi_portLevelInfoAndOperationsTbl); }
int CNA_ConfigureTeamsExitMenu() { return leave(__func__, CNA_ConfigureTeamsMenuTbl); }
int CNA_ConfigureVLANsExitMenu() { return leave(__func__, CNA_ConfigureVLANsMenuTbl); }
int CNA_linkConfigExitMenu() { return leave(__func__, cfi_portLinkConfigTbl); }
int CNA_settingsConfigExitMenu() { return leave(__func__, portSettingsConfigTbl); }
int CNA_statisticsConfigExitMenu() { return leave(__func__, portStatisticsConfigTbl); }
int CNA_LoopBackTestExitMenu() { return leave(__func__, CNA_LoopBackTestMenuTbl); }
