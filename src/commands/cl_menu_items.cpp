// Menu item actions of the command-line front end.
#include "commands/menu_items.h"

#include "display/menu_items.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/hostos.h"
#include "framework/tracen.h"
#include "params/menu_items.h"
#include "portmodel/menu_items.h"
#include "teaming/menu_items.h"
#include "update/menu_items.h"

int cfi_MM_MainMenu() {
    TRACEN_ENTER();
    menu_items_register();
    cfi_ui_enterMenu(&cfi_mainMenu);
    return 0;
}

// No port keeps unsaved setting changes, so there is nothing to offer for
// saving before the menus end.
int cfi_MM_exitMenu() {
    TRACEN_ENTER();
    cfi_mainMenu.active = 0;
    return 0;
}

int cfi_MM_DisplaySysInfo() {
    TRACEN_ENTER();
    OSS_HOST_INFO info{};
    cfi_OSSGetHostInformation(&info);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Name   : %s\n", info.host_name);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Version: %s\n", info.kernel_release);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Type   : %s\n", info.os_description);
    TRACEN_LOG(TRACEN_LEVEL_USER, "User Type   : %s\n",
               cfi_OSD_is_privileged_usr() ? "Privileged User" : "Non-Privileged User");
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
    return 0;
}

int CNA_OPTIONMenu() {
    TRACEN_ENTER();
    cfi_ui_enterMenu(&cnaOptionsTbl);
    return 0;
}

int CNA_OPTIONExitMenu() {
    TRACEN_ENTER();
    cnaOptionsTbl.active = 0;
    return 0;
}

int CNA_HardwareDiagnosticsMenu() {
    TRACEN_ENTER();
    cfi_ui_enterMenu(&cnaHardawereDiagnosticsTbl);
    return 0;
}

int PORT_DataCenterBridgingMenu() {
    TRACEN_ENTER();
    cfi_ui_enterMenu(&portDataCenterBridgingTbl);
    return 0;
}

int PORT_DataCenterBridgingExitMenu() {
    TRACEN_ENTER();
    portDataCenterBridgingTbl.active = 0;
    return 0;
}

// Items that work on the current port answer as the port model does while
// it holds no port.
int MM_PORTInformationMenu() { return pm_menu::port_item(__func__); }
int MM_SRIOVTest() { return pm_menu::port_item(__func__); }
int PORTFW_ShowVPD() { return pm_menu::port_item(__func__); }
int PORT_DCB_Info() { return pm_menu::port_item(__func__); }
int PORT_DCB_CFG_Info() { return pm_menu::port_item(__func__); }
int PORT_DCBXConfigSet() { return pm_menu::port_item(__func__); }
int PORT_DCBXConfigSave() { return pm_menu::port_item(__func__); }
int PORT_IEEEDCB_CFG_Info() { return pm_menu::port_item(__func__); }
int PORT_IEEEDCBXConfigSet() { return pm_menu::port_item(__func__); }
int PORT_IEEEDCBXConfigSave() { return pm_menu::port_item(__func__); }
int PORT_NetDisplaySet() { return pm_menu::port_item(__func__); }
int PORT_NetConfigureSet() { return pm_menu::port_item(__func__); }
int RestoreDefaultsForPort() { return pm_menu::port_item(__func__); }

namespace {
const CFI_BIND_ENTRY kMenuItems[] = {
    CFI_BIND_ACTION(cfi_MM_MainMenu),
    CFI_BIND_ACTION(cfi_MM_exitMenu),
    CFI_BIND_ACTION(cfi_MM_DisplaySysInfo),
    CFI_BIND_ACTION(CNA_OPTIONMenu),
    CFI_BIND_ACTION(CNA_OPTIONExitMenu),
    CFI_BIND_ACTION(CNA_HardwareDiagnosticsMenu),
    CFI_BIND_ACTION(PORT_DataCenterBridgingMenu),
    CFI_BIND_ACTION(PORT_DataCenterBridgingExitMenu),
    CFI_BIND_ACTION(MM_PORTInformationMenu),
    CFI_BIND_ACTION(MM_SRIOVTest),
    CFI_BIND_ACTION(PORTFW_ShowVPD),
    CFI_BIND_ACTION(PORT_DCB_Info),
    CFI_BIND_ACTION(PORT_DCB_CFG_Info),
    CFI_BIND_ACTION(PORT_DCBXConfigSet),
    CFI_BIND_ACTION(PORT_DCBXConfigSave),
    CFI_BIND_ACTION(PORT_IEEEDCB_CFG_Info),
    CFI_BIND_ACTION(PORT_IEEEDCBXConfigSet),
    CFI_BIND_ACTION(PORT_IEEEDCBXConfigSave),
    CFI_BIND_ACTION(PORT_NetDisplaySet),
    CFI_BIND_ACTION(PORT_NetConfigureSet),
    CFI_BIND_ACTION(RestoreDefaultsForPort),
    CFI_BIND_END,
};
}  // namespace

void menu_items_register() {
    cfi_bind_register(kMenuItems);
    portmodel_menu_register();
    display_menu_register();
    params_menu_register();
    update_menu_register();
    teaming_menu_register();
}
