// Menu item actions of the command-line front end: the main menu's entry and
// exit, the utilities, hardware diagnostics and data center bridging menus,
// the system information and the port items of the port level menus.
#pragma once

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

// Registers the menu item actions of this layer and of every layer below it
// with the framework. cfi_MM_MainMenu does so before the main menu runs.
void menu_items_register();
