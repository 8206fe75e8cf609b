// Menu item actions of this layer and the item arrays of its menus (hardware
// diagnostics, link status, statistics, port diagnostics, loopback test):
// the port diagnostic menu's entry and exit and its firmware mini-dump; the
// tests live in diag_tests.cpp and diag_loopback.cpp, the other items work
// on the current port and answer as the port model does while it holds no
// port.
#include "display/menu_items.h"

#include "display/dsp_print.h"
#include "display/dsp_reports.h"
#include "framework/cfi_menu.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/menu_items.h"
#include "portmodel/portmodel.h"

// The "CNA Diagnostic Menu"; no menu of the tree enters it.
CFI_MENU cnaDiagTbl = {"CNA Diagnostic Menu", "CNA Diagnostic Menu", "enter selection", 0, 0, nullptr, nullptr, 0, "End Of Table", {}};


// Asks for the file and works on the current port.
int portDiag_FWMiniDump() {
    const int rc = dsp_upper().showFwMiniDump(nullptr, -1, 0);
    dsp_pause_by_rule();
    return rc;
}

int cfi_PORTDIAG_Menu() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    return cfi_ui_enterMenu(&cfi_portDiagTbl);
}

int cfi_PORTDIAG_ExitMenu() {
    TRACEN_ENTER();
    cfi_portDiagTbl.active = 0;
    return 0;
}

int CNADIAG_ExitMenu() {
    TRACEN_ENTER();
    cnaDiagTbl.active = 0;
    return 0;
}

using pm_menu::exit_item;
using pm_menu::refresh_item;
using pm_menu::select_port_item;

constinit CFI_PARAM_ROW cnaHDOptions[] = {
    cfi_menuItem("hwtest", "Hardware Test", &diag_HardwareDiagnostis),
    cfi_menuItem("registertest", "Register Test", &diag_RegisterTest),
    cfi_menuItem("flashtest", "Flash Test", &diag_FlashTest),
    cfi_menuItem("interrupttest", "Interrupt Test", &diag_InterruptTest),
    cfi_menuItem("ledtest", "LED Test", &diag_LEDTest),
    cfi_menuItem("linktest", "Link Test", &diag_LinkTest),
    cfi_menuItem("dmitest", "Transceiver DMI Data Test", &diag_GetTransceiverDMIDataTestInteractive),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_HDExitMenu),
    cfi_endRow(),
};

constinit CFI_PARAM_ROW cfi_linkSettings[] = {
    cfi_menuItem("linkstatus", "Display Physical Link Status", &dsp_display_physical_link_status),
    cfi_menuItem("dmi", "Display Transceiver DMI Data", &dsp_display_transceiver_DMI_data),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_linkConfigExitMenu),
    cfi_endRow(),
};

constinit CFI_PARAM_ROW statisticsSettings[] = {
    cfi_menuItem("display", "Display Ethernet Port Statistics", &stats_DISPLAY_Ethernet),
    cfi_menuItem("reset", "Reset Ethernet Statistics Counters", &stats_RESET_Ethernet),
    cfi_menuItem("undoreset", "Undo Reset Ethernet Statistics Counters", &stats_UNDO_RESET_Ethernet),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_statisticsConfigExitMenu),
    cfi_endRow(),
};

constinit CFI_PARAM_ROW cfi_portDiag[] = {
    cfi_menuItem("ping", "Ping Target", &PORTDIAG_Ping),
    cfi_menuItem("loopback", "Perform LoopBack Test Menu", &CNA_LoopBackTestMenu),
    cfi_menuItem("beaconstatus", "Display Port Beacon Status", &portDiag_DisplayBeaconStatus),
    cfi_menuItem("beaconon", "Enable Port Beacon", &portDiag_EnableBeacon),
    cfi_menuItem("beaconoff", "Disable Port Beacon", &portDiag_DisableBeacon),
    cfi_menuItem("beacontest", "Command Port Beacon/LED", &portDiag_BeaconTest),
    cfi_menuItem("minidump", "FW Mini Dump", &portDiag_FWMiniDump),
    select_port_item(),
    refresh_item(),
    exit_item(&cfi_PORTDIAG_ExitMenu),
    cfi_endRow(),
};

constinit CFI_PARAM_ROW LoopBackTestperations[] = {
    cfi_menuItem("display", "Display Test Parameters", &PORTDIAG_LoopBack_DisplayTestParameters),
    cfi_menuItem("reset", "Reset Test Parameters", &PORTDIAG_LoopBack_ResetTestParameters),
    cfi_menuItem("configure", "Configure Test Parameters", &PORTDIAG_LoopBack_ConfigureTestParameters),
    cfi_menuItem("start", "Start Diagnostics Test", &PORTDIAG_LoopBack_StartDiagnosticsTest),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_LoopBackTestExitMenu),
    cfi_endRow(),
};
