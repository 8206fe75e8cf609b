// Menu item actions of the port model layer: entering the host, team, VLAN,
// adapter and port submenus behind their gates, leaving them, and the two
// adapter-level items.
#include "portmodel/menu_items.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"
#include "portmodel/pm_legacy.h"
#include "portmodel/portmodel.h"

namespace {

// Opens and closes the submenus of the port model layer. An enter action traces its own name,
// passes a gate where the menu has one, and returns what cfi_ui_enterMenu gives for its table; the
// matching exit action clears the active field of that same table. The gates ask for a selectable
// port, for the team and VLAN service, or for statistics, and a refused gate pauses and returns an
// error code without touching the table. Some exits first check the current port for pending
// changes.
void entering(const char* function) { tracen_entering(__LINE__, __FILE__, function, function, nullptr); }

// The name comes from __func__ in the calling action, so the trace shows the menu action and not
// this helper.
int enter(const char* function, CFI_MENU& menu) {
    entering(function);
    return cfi_ui_enterMenu(&menu);
}

// Adapter and port submenus need a selectable port.
bool ports_detected() {
    // Silent when a port is there. Otherwise the message and the pause are both done here, so a
    // caller only has to return its error code and must not pause again.
    if (nicadapter_CNAS_detected()) return true;
    TRACEN_LOG(TRACEN_LEVEL_USER, "No CNAs Detected in system\n\n");
    nicadapter_pause();
    return false;
}

int enter_with_ports(const char* function, CFI_MENU& menu) {
    entering(function);
    return ports_detected() ? cfi_ui_enterMenu(&menu) : CLI_ERR_CLI_NO_PORT;
}

int enter_vt(const char* function, CFI_MENU& menu) {
    entering(function);
    // Nothing is printed here on refusal; this only holds the screen and returns the code, so the
    // menu is never entered without the service's consent.
    if (!nicadapter_upper().vtActionsPossible(1)) {
        nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    return cfi_ui_enterMenu(&menu);
}

// Leaving a menu first offers to save the current port's pending changes;
// the legacy table never has any, so the question is not asked here.
void offer_pending_changes() {
    // The instance is read once, so the check and the question concern the same port. Only an
    // answer of exactly 1 leads to the question.
    const int instance = nicadapter_get_current_instance();
    if (PORT_checkForChanges(instance) == 1) PORT_askToSaveChanges(instance);
}

// The pending check runs before active is cleared. The result is 0 whatever the user answers, so
// the question cannot keep the menu open through this return value.
int leave(const char* function, CFI_MENU& menu, bool pending) {
    entering(function);
    if (pending) offer_pending_changes();
    menu.active = 0;
    return 0;
}

}  // namespace

// Its items come from the parameter layer, which owns their actions.
CFI_MENU cnaLevelParamsTbl{"CNA Level Parameters Menu", "CNA Level Parameters Menu", "enter selection", 0, 0, nullptr,
                           nullptr, 0, "End Of Table", {}};

int CNA_dispCNAInfo() {
    entering(__func__);
    // Unlike the submenu gate, this path leaves message, pause and return code to
    // nicadapter_noCNAs.
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    return nicadapter_upper().showAdapter(nicadapter_get_current_instance());
}

int CNA_setCNAAliasName() {
    entering(__func__);
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    const int rc = nicadapter_upper().changeAdapterAlias(-1);
    if (rc == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved CNA Alias\n");
    // The pause follows both outcomes, while the success line needs rc to be 0. The caller still
    // gets rc unchanged.
    nicadapter_pause();
    return rc;
}

int CNA_dispConfigPortInfoByCna(NICADAPTER_PORT_ENTRY*) {
    nicadapter_pause();
    return 0;
}

// The host, loopback and CNA parameter menus use the plain enter, so they open even when no port
// was detected.
int CNA_HOSTLevelInfoAndOperationsMenu() { return enter(__func__, cfi_hostLevelInfoAndOperationsTbl); }
int CNA_ConfigureTeamsMenu() { return enter_vt(__func__, CNA_ConfigureTeamsMenuTbl); }
int CNA_ConfigureVLANsMenu() { return enter_vt(__func__, CNA_ConfigureVLANsMenuTbl); }
int CNA_CNALevelInfoAndOperationsMenu() { return enter_with_ports(__func__, cnaLevelInfoAndOperationsTbl); }
int CNA_PORTLevelInfoAndOperationsMenu() { return enter_with_ports(__func__, cfi_portLevelInfoAndOperationsTbl); }
int CNA_PORTLevelLinkMenu() { return enter_with_ports(__func__, cfi_portLinkConfigTbl); }
int CNA_PORTLevelSettingsMenu() { return enter_with_ports(__func__, portSettingsConfigTbl); }
int CNA_LoopBackTestMenu() { return enter(__func__, CNA_LoopBackTestMenuTbl); }
int CNA_CnaLevelParametersMenu() { return enter(__func__, cnaLevelParamsTbl); }

int CNA_PORTLevelStatisticsMenu() {
    entering(__func__);
    if (!ports_detected()) return CLI_ERR_CLI_NO_PORT;
    // This gate comes after the port gate, which has already paused for its own refusal. Each
    // refusal therefore pauses once and has its own return code.
    if (nicadapter_upper().statisticsAvailable(-1, 1) == 0) {
        nicadapter_pause();
        return CLI_ERR_CLI_STATS_UNAVAILABLE;
    }
    return cfi_ui_enterMenu(&portStatisticsConfigTbl);
}

int CNA_HOSTLevelInfoAndOperationsExitMenu() { return leave(__func__, cfi_hostLevelInfoAndOperationsTbl, true); }
int CNA_CNALevelInfoAndOperationsExitMenu() { return leave(__func__, cnaLevelInfoAndOperationsTbl, true); }
int CNA_PORTLevelInfoAndOperationsExitMenu() { return leave(__func__, cfi_portLevelInfoAndOperationsTbl, true); }
// Team, VLAN and loopback exits pass false, so leaving them never runs the pending-changes check.
int CNA_ConfigureTeamsExitMenu() { return leave(__func__, CNA_ConfigureTeamsMenuTbl, false); }
int CNA_ConfigureVLANsExitMenu() { return leave(__func__, CNA_ConfigureVLANsMenuTbl, false); }
int CNA_linkConfigExitMenu() { return leave(__func__, cfi_portLinkConfigTbl, true); }
int CNA_statisticsConfigExitMenu() { return leave(__func__, portStatisticsConfigTbl, true); }
int CNA_LoopBackTestExitMenu() { return leave(__func__, CNA_LoopBackTestMenuTbl, false); }
int CNA_CnaLevelParamsExitMenu() { return leave(__func__, cnaLevelParamsTbl, true); }

// Written out instead of calling leave because a second offer, for the settings held by the upper
// layer, has to run between the legacy check and the clearing of active.
int CNA_settingsConfigExitMenu() {
    entering(__func__);
    offer_pending_changes();
    nicadapter_upper().offerSettingsSave();
    portSettingsConfigTbl.active = 0;
    return 0;
}
