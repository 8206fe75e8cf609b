// Menu item actions of the command-line front end: the main menu's entry and
// exit, the utilities, hardware diagnostics and data center bridging menus,
// the system information and the port items of the port level menus.
#pragma once

#include "framework/cfi_row.h"

int cfi_MM_MainMenu();
int cfi_MM_exitMenu();
int cfi_MM_DisplaySysInfo();

int CNA_OPTIONMenu();
int CNA_OPTIONExitMenu();
int CNA_HardwareDiagnosticsMenu();
int PORT_DataCenterBridgingMenu();
int PORT_DataCenterBridgingExitMenu();

int MM_PORTInformationMenu();
int MM_SRIOVTest();
int PORTFW_ShowVPD();
int PORT_DCB_Info();
int PORT_DCB_CFG_Info();
int PORT_DCBXConfigSet();
int PORT_DCBXConfigSave();
int PORT_IEEEDCB_CFG_Info();
int PORT_IEEEDCBXConfigSet();
int PORT_IEEEDCBXConfigSave();
int PORT_NetDisplaySet();
int PORT_NetConfigureSet();
int RestoreDefaultsForPort();

// Item arrays of the main, host level, CNA level, utilities, port level,
// port settings and data center bridging menus.
extern CFI_PARAM_ROW cfi_cmdList1[];
extern CFI_PARAM_ROW cfi_hostLevelInfoAndOperations[];
extern CFI_PARAM_ROW cnaLevelInfoAndOperations[];
extern CFI_PARAM_ROW cnaOptions[];
extern CFI_PARAM_ROW cfi_portLevelInfoAndOperations[];
extern CFI_PARAM_ROW settingsSettings[];
extern CFI_PARAM_ROW portDataCenterBridbingSettings[];
