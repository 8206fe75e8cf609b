// Menu item actions of the display, statistics and diagnostics layer.
#pragma once

#include "framework/cfi_row.h"

struct CFI_MENU;

int diag_HardwareDiagnostis();
int diag_RegisterTest();
int diag_FlashTest();
int diag_InterruptTest();
int diag_LEDTest();
int diag_LinkTest();
int diag_GetTransceiverDMIDataTestInteractive();
int stats_DISPLAY_Ethernet();
int stats_RESET_Ethernet();
int stats_UNDO_RESET_Ethernet();
int PORTDIAG_Ping();
int portDiag_DisplayBeaconStatus();
int portDiag_EnableBeacon();
int portDiag_DisableBeacon();
int portDiag_BeaconTest();
int portDiag_FWMiniDump();
int PORTDIAG_LoopBack_DisplayTestParameters();
int PORTDIAG_LoopBack_ResetTestParameters();
int PORTDIAG_LoopBack_ConfigureTestParameters();
int PORTDIAG_LoopBack_StartDiagnosticsTest();
int dsp_display_physical_link_status();
int dsp_display_transceiver_DMI_data();
int cfi_PORTDIAG_Menu();
int cfi_PORTDIAG_ExitMenu();
int CNADIAG_ExitMenu();

// The "CNA Diagnostic Menu".
extern CFI_MENU cnaDiagTbl;

// Item arrays of the hardware diagnostics, link status, statistics, port
// diagnostic and loopback test menus.
extern CFI_PARAM_ROW cnaHDOptions[];
extern CFI_PARAM_ROW cfi_linkSettings[];
extern CFI_PARAM_ROW statisticsSettings[];
extern CFI_PARAM_ROW cfi_portDiag[];
extern CFI_PARAM_ROW LoopBackTestperations[];
