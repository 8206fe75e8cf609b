// The menu tree of the interactive mode: one descriptor per menu. The item
// arrays belong to the layers whose functions the items run; the front end
// hands them over at start-up (cfi_bind_frontEnd). Also the list of tables
// that the command-line parser searches.
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_menu.h"
#include "framework/tracen.h"

namespace {

// The header above the items (the current port) comes with the items.
constexpr CFI_MENU menu(const char* title, const char* heading) {
    return CFI_MENU{title, heading, "enter selection", 0, 0, nullptr, nullptr, 0, "End Of Table", {}};
}

}  // namespace

CFI_MENU cfi_mainMenu = menu("Main Menu", "main Interactive Menu");
CFI_MENU cfi_hostLevelInfoAndOperationsTbl = menu("HOST Level", "Host Level Info & Operations Menu");
CFI_MENU CNA_ConfigureTeamsMenuTbl = menu("Team Level", "Configure Teams Menu");
CFI_MENU CNA_ConfigureVLANsMenuTbl = menu("VLAN Level", "Configure VLANs Menu");
CFI_MENU cnaLevelInfoAndOperationsTbl = menu("CNA Level", "CNA Level Info & Operations Menu");
CFI_MENU cnaOptionsTbl = menu("CNA Utilities Menu", "CNA Utilities Menu");
CFI_MENU cnaHardawereDiagnosticsTbl = menu("CNA Utilities Menu", "CNA Hardware Diagnostics");
CFI_MENU cfi_portLevelInfoAndOperationsTbl = menu("CNA PORT Level", "PORT Level Info & Operations Menu");
CFI_MENU cfi_portLinkConfigTbl = menu("Port Link Status Menu", "Port Link Status Menu");
CFI_MENU portSettingsConfigTbl = menu("Port Settings Menu", "Port Settings Menu");
CFI_MENU portStatisticsConfigTbl = menu("Port Statistics Menu", "Port Statistics Menu");
CFI_MENU cfi_portDiagTbl = menu("Port Diagnostic Menu", "Port Diagnostic Menu");
CFI_MENU CNA_LoopBackTestMenuTbl = menu("Team Level", "LoopBack Test Menu");
CFI_MENU portDataCenterBridgingTbl =
    menu("lanvora Port Data Center Bridging Menu", "Port Data Center Bridging Menu");

CFI_MENU* const cfi_menuTree[CFI_MENU_COUNT + 1] = {
    &cfi_mainMenu,
    &cfi_hostLevelInfoAndOperationsTbl,
    &CNA_ConfigureTeamsMenuTbl,
    &CNA_ConfigureVLANsMenuTbl,
    &cnaLevelInfoAndOperationsTbl,
    &cnaOptionsTbl,
    &cnaHardawereDiagnosticsTbl,
    &cfi_portLevelInfoAndOperationsTbl,
    &cfi_portLinkConfigTbl,
    &portSettingsConfigTbl,
    &portStatisticsConfigTbl,
    &cfi_portDiagTbl,
    &CNA_LoopBackTestMenuTbl,
    &portDataCenterBridgingTbl,
    nullptr,
};

CFI_PARAM_ROW** cfi_allCmdsTbl = nullptr;

namespace {
constexpr int kCmdTableSlots = 11;
CFI_PARAM_ROW* g_cmdTables[kCmdTableSlots];
}  // namespace

void cfi_initAllCmdTbl() {
    TRACEN_ENTER();
    for (CFI_PARAM_ROW*& slot : g_cmdTables) slot = nullptr;
    // The command table, then the items of the main, data center bridging,
    // utilities, host level and port level menus; a table not handed over
    // is left out.
    CFI_PARAM_ROW* const order[] = {cfi_commandTable(),
                                    cfi_mainMenu.items,
                                    portDataCenterBridgingTbl.items,
                                    cnaOptionsTbl.items,
                                    cfi_hostLevelInfoAndOperationsTbl.items,
                                    cfi_portLevelInfoAndOperationsTbl.items};
    int n = 0;
    for (CFI_PARAM_ROW* table : order)
        if (table != nullptr) g_cmdTables[n++] = table;
    cfi_allCmdsTbl = g_cmdTables;
}
