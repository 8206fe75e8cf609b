// Menu item actions of this layer: the port diagnostic menu's entry and exit;
// the other items work on the current port and answer as the port model
// does while it holds no port.
#include "display/menu_items.h"

#include "framework/cfi_bind.h"
#include "framework/cfi_menu.h"
#include "framework/tracen.h"
#include "portmodel/menu_items.h"

int diag_HardwareDiagnostis() { return pm_menu::port_item(__func__); }
int diag_RegisterTest() { return pm_menu::port_item(__func__); }
int diag_FlashTest() { return pm_menu::port_item(__func__); }
int diag_InterruptTest() { return pm_menu::port_item(__func__); }
int diag_LEDTest() { return pm_menu::port_item(__func__); }
int diag_LinkTest() { return pm_menu::port_item(__func__); }
int diag_GetTransceiverDMIDataTestInteractive() { return pm_menu::port_item(__func__); }
int stats_DISPLAY_Ethernet() { return pm_menu::port_item(__func__); }
int stats_RESET_Ethernet() { return pm_menu::port_item(__func__); }
int stats_UNDO_RESET_Ethernet() { return pm_menu::port_item(__func__); }
int PORTDIAG_Ping() { return pm_menu::port_item(__func__); }
int portDiag_DisplayBeaconStatus() { return pm_menu::port_item(__func__); }
int portDiag_EnableBeacon() { return pm_menu::port_item(__func__); }
int portDiag_DisableBeacon() { return pm_menu::port_item(__func__); }
int portDiag_BeaconTest() { return pm_menu::port_item(__func__); }
int portDiag_FWMiniDump() { return pm_menu::port_item(__func__); }
int PORTDIAG_LoopBack_DisplayTestParameters() { return pm_menu::port_item(__func__); }
int PORTDIAG_LoopBack_ResetTestParameters() { return pm_menu::port_item(__func__); }
int PORTDIAG_LoopBack_ConfigureTestParameters() { return pm_menu::port_item(__func__); }
int PORTDIAG_LoopBack_StartDiagnosticsTest() { return pm_menu::port_item(__func__); }
int dsp_display_physical_link_status() { return pm_menu::port_item(__func__); }
int dsp_display_transceiver_DMI_data() { return pm_menu::port_item(__func__); }

int cfi_PORTDIAG_Menu() {
    TRACEN_ENTER();
    cfi_ui_enterMenu(&cfi_portDiagTbl);
    return 0;
}

int cfi_PORTDIAG_ExitMenu() {
    TRACEN_ENTER();
    cfi_portDiagTbl.active = 0;
    return 0;
}

namespace {
const CFI_BIND_ENTRY kMenuItems[] = {
    CFI_BIND_ACTION(diag_HardwareDiagnostis),
    CFI_BIND_ACTION(diag_RegisterTest),
    CFI_BIND_ACTION(diag_FlashTest),
    CFI_BIND_ACTION(diag_InterruptTest),
    CFI_BIND_ACTION(diag_LEDTest),
    CFI_BIND_ACTION(diag_LinkTest),
    CFI_BIND_ACTION(diag_GetTransceiverDMIDataTestInteractive),
    CFI_BIND_ACTION(stats_DISPLAY_Ethernet),
    CFI_BIND_ACTION(stats_RESET_Ethernet),
    CFI_BIND_ACTION(stats_UNDO_RESET_Ethernet),
    CFI_BIND_ACTION(PORTDIAG_Ping),
    CFI_BIND_ACTION(portDiag_DisplayBeaconStatus),
    CFI_BIND_ACTION(portDiag_EnableBeacon),
    CFI_BIND_ACTION(portDiag_DisableBeacon),
    CFI_BIND_ACTION(portDiag_BeaconTest),
    CFI_BIND_ACTION(portDiag_FWMiniDump),
    CFI_BIND_ACTION(PORTDIAG_LoopBack_DisplayTestParameters),
    CFI_BIND_ACTION(PORTDIAG_LoopBack_ResetTestParameters),
    CFI_BIND_ACTION(PORTDIAG_LoopBack_ConfigureTestParameters),
    CFI_BIND_ACTION(PORTDIAG_LoopBack_StartDiagnosticsTest),
    CFI_BIND_ACTION(dsp_display_physical_link_status),
    CFI_BIND_ACTION(dsp_display_transceiver_DMI_data),
    CFI_BIND_ACTION(cfi_PORTDIAG_Menu),
    CFI_BIND_ACTION(cfi_PORTDIAG_ExitMenu),
    CFI_BIND_END,
};
}  // namespace

void display_menu_register() { cfi_bind_register(kMenuItems); }
