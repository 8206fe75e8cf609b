// The menu tree of the interactive mode: one descriptor and one item array
// per menu, items in the order they are numbered. Item actions of the layers
// above the framework are named and bound at start-up.
#include "framework/cfi_bind.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_menu.h"

namespace {

// Every menu shows the current port above its items; the display layer
// provides it.
int menu_header() { return cfi_upper_call(&CFI_UPPER_SERVICES::dsp_DispCurrent, 0); }

// An item whose hot key is a lower-case word: input is upper-cased before
// it is compared, so only its number selects it.
constexpr CFI_PARAM_ROW item(const char* tag, const char* text, const char* action) {
    return cfi_cmdRow(0, tag, tag, text, nullptr, action);
}
constexpr CFI_PARAM_ROW item_direct(const char* tag, const char* text, CFI_ACTION_FN fn, const char* action) {
    return cfi_cmdRowDirect(0, tag, tag, text, fn, action);
}
constexpr CFI_PARAM_ROW select_port() {
    return item("select", "Select CNA Port", "nicadapter_selectPortInstance");
}
constexpr CFI_PARAM_ROW refresh() { return cfi_cmdRow(0, "R", "refresh", "Refresh", nullptr, "PORT_Refresh"); }
constexpr CFI_PARAM_ROW exit_item(const char* action) {
    return cfi_cmdRow(0, "E", "exit", "Exit", nullptr, action);
}
constexpr CFI_PARAM_ROW exit_direct(CFI_ACTION_FN fn, const char* action) {
    return cfi_cmdRowDirect(0, "E", "exit", "Exit", fn, action);
}

constexpr CFI_MENU menu(const char* title, const char* heading, CFI_PARAM_ROW* items) {
    return CFI_MENU{title, heading, "enter selection", 0, 0, &menu_header, items, 0, "End Of Table", {}};
}

}  // namespace

CFI_PARAM_ROW cfi_cmdList1[] = {
    item("version", "Display Program Version Information", "cfi_MM_displayVersion"),
    item("host", "Host Level Info & Operations", "CNA_HOSTLevelInfoAndOperationsMenu"),
    item("teams", "Configure Teams Menu", "CNA_ConfigureTeamsMenu"),
    item("vlans", "Configure VLANs Menu", "CNA_ConfigureVLANsMenu"),
    item("cna", "CNA Level Info & Operations", "CNA_CNALevelInfoAndOperationsMenu"),
    item("port", "Port Level Info & Operations", "CNA_PORTLevelInfoAndOperationsMenu"),
    item("list", "List All Velnor CNA Ports detected", "nicadapter_listPortInstances"),
    item_direct("help", "Help", &cfi_printHelpInteractive, "cfi_printHelpInteractive"),
    select_port(),
    refresh(),
    exit_item("cfi_MM_exitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cfi_hostLevelInfoAndOperations[] = {
    item("sysinfo", "Display General System Information", "cfi_MM_DisplaySysInfo"),
    select_port(),
    refresh(),
    exit_item("CNA_HOSTLevelInfoAndOperationsExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW TeamsMenuOperations[] = {
    item("teamlist", "Display Teams List", "TEAMS_DisplayTeamsList"),
    item("teaminfo", "Display Team Information", "TEAMS_DisplayTeamInformation"),
    item("allow8023ad", "Allow 802.3ad Team over CNA", "TEAMS_Allow802_3OnNewTeam"),
    item("teamnew", "Configure New Team", "TEAMS_ConfigureNewTeam"),
    item("teamparams", "Configure Team Parameters", "TEAMS_ConfigureTeamParameters"),
    item("paramsdisplay", "Parameters Display - General Test", "TEAMS_ParametersDisplayGeneralTest"),
    item("interfaces", "Display All Interfaces - General Test", "TEAMS_DisplayAllInterfacesGeneralTest"),
    item("teamdel", "Delete Team", "TEAMS_DeleteTeam"),
    item("memberdel", "Delete Member(s) from Team", "TEAMS_DeleteMemberFromTeam"),
    item("memberadd", "Add Member(s) to Team", "TEAMS_AddMemberToTeam"),
    item("primaryset", "Set Primary Team Member", "TEAMS_SetPrimaryTeamMember"),
    item("primaryclear", "Clear Primary Team Member", "TEAMS_UNSetPrimaryTeamMember"),
    refresh(),
    exit_item("CNA_ConfigureTeamsExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW ConfigureVLANsMenuOperations[] = {
    item("vlanlist", "Display VLAN List", "VLANS_DisplayVLANsList"),
    item("vlaninfo", "Display VLAN Information", "VLANS_DisplayVLANsInformation"),
    item("vlanadd", "Add VLAN to Port or Team", "VLANS_AddVLANtoPortorTeam"),
    item("vlandel", "Remove VLAN from Port or Team", "VLANS_RemoveVLANfromPortorTeam_Interactive"),
    item("paramsdisplay", "Parameters Display - General Test", "TEAMS_ParametersDisplayGeneralTest"),
    item("interfaces", "Display All Interfaces - General Test", "TEAMS_DisplayAllInterfacesGeneralTest"),
    item("vlanparams", "Configure VLAN Parameters", "VLANS_ConfigureVLANParameters"),
    refresh(),
    exit_item("CNA_ConfigureVLANsExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cnaLevelInfoAndOperations[] = {
    item("cnainfo", "CNA Information", "CNA_dispCNAInfo"),
    item("cnaalias", "Change CNA Alias Name", "CNA_setCNAAliasName"),
    item("utilities", "CNA Utilities Menu", "CNA_OPTIONMenu"),
    item("hwdiag", "Hardware Diagnostics", "CNA_HardwareDiagnosticsMenu"),
    item("vpd", "Display VPD Information", "PORTFW_ShowVPD"),
    select_port(),
    refresh(),
    exit_item("CNA_CNALevelInfoAndOperationsExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cnaOptions[] = {
    item("updimages", "Update Flash (Boot & Firmware images)", "image_update_images"),
    select_port(),
    refresh(),
    exit_item("CNA_OPTIONExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cnaHDOptions[] = {
    item("hwtest", "Hardware Test", "diag_HardwareDiagnostis"),
    item("registertest", "Register Test", "diag_RegisterTest"),
    item("flashtest", "Flash Test", "diag_FlashTest"),
    item("interrupttest", "Interrupt Test", "diag_InterruptTest"),
    item("ledtest", "LED Test", "diag_LEDTest"),
    item("linktest", "Link Test", "diag_LinkTest"),
    item("dmitest", "Transceiver DMI Data Test", "diag_GetTransceiverDMIDataTestInteractive"),
    select_port(),
    refresh(),
    exit_direct(&CNA_HDExitMenu, "CNA_HDExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cfi_portLevelInfoAndOperations[] = {
    item("sriov", "SR-IOV TEST", "MM_SRIOVTest"),
    item("portinfo", "Port Information", "MM_PORTInformationMenu"),
    item("link", "Port Link Status Menu", "CNA_PORTLevelLinkMenu"),
    item("settings", "Port Settings Menu", "CNA_PORTLevelSettingsMenu"),
    item("statistics", "Port Statistics Menu", "CNA_PORTLevelStatisticsMenu"),
    item("diagnostics", "Port Diagnostic Menu", "cfi_PORTDIAG_Menu"),
    item("macaliases", "Set MAC Aliases", "conf_set_MAC_Aliases"),
    item("dcb", "Data Center Bridging Menu", "PORT_DataCenterBridgingMenu"),
    select_port(),
    refresh(),
    exit_item("CNA_PORTLevelInfoAndOperationsExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cfi_linkSettings[] = {
    item("linkstatus", "Display Physical Link Status", "dsp_display_physical_link_status"),
    item("dmi", "Display Transceiver DMI Data", "dsp_display_transceiver_DMI_data"),
    select_port(),
    refresh(),
    exit_item("CNA_linkConfigExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW settingsSettings[] = {
    item("display", "Display Configured Port Settings", "PORT_NetDisplaySet"),
    item("configure", "Configure Port Settings", "PORT_NetConfigureSet"),
    item("alias", "Change Port Alias Name", "conf_change_port_Alias"),
    item("defaults", "Port Restore Defaults", "RestoreDefaultsForPort"),
    item("save", "Save Port Configuration", "conf_save_port_configuraton"),
    item("dcbxdisplay", "Display DCBX Port Configuration", "PORT_DCB_CFG_Info"),
    item("dcbxconfigure", "Configure DCBX Port Configuration", "PORT_DCBXConfigSet"),
    item("dcbxsave", "Save DCBX Port Configuration", "PORT_DCBXConfigSave"),
    item("ieeedisplay", "Display IEEE DCBX Port Configuration", "PORT_IEEEDCB_CFG_Info"),
    item("ieeeconfigure", "Configure IEEE DCBX Port Configuration", "PORT_IEEEDCBXConfigSet"),
    item("ieeesave", "Save IEEE DCBX Port Configuration", "PORT_IEEEDCBXConfigSave"),
    select_port(),
    refresh(),
    exit_item("CNA_settingsConfigExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW statisticsSettings[] = {
    item("display", "Display Ethernet Port Statistics", "stats_DISPLAY_Ethernet"),
    item("reset", "Reset Ethernet Statistics Counters", "stats_RESET_Ethernet"),
    item("undoreset", "Undo Reset Ethernet Statistics Counters", "stats_UNDO_RESET_Ethernet"),
    select_port(),
    refresh(),
    exit_item("CNA_statisticsConfigExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW cfi_portDiag[] = {
    item("ping", "Ping Target", "PORTDIAG_Ping"),
    item("loopback", "Perform LoopBack Test Menu", "CNA_LoopBackTestMenu"),
    item("beaconstatus", "Display Port Beacon Status", "portDiag_DisplayBeaconStatus"),
    item("beaconon", "Enable Port Beacon", "portDiag_EnableBeacon"),
    item("beaconoff", "Disable Port Beacon", "portDiag_DisableBeacon"),
    item("beacontest", "Command Port Beacon/LED", "portDiag_BeaconTest"),
    item("minidump", "FW Mini Dump", "portDiag_FWMiniDump"),
    select_port(),
    refresh(),
    exit_item("cfi_PORTDIAG_ExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW LoopBackTestperations[] = {
    item("display", "Display Test Parameters", "PORTDIAG_LoopBack_DisplayTestParameters"),
    item("reset", "Reset Test Parameters", "PORTDIAG_LoopBack_ResetTestParameters"),
    item("configure", "Configure Test Parameters", "PORTDIAG_LoopBack_ConfigureTestParameters"),
    item("start", "Start Diagnostics Test", "PORTDIAG_LoopBack_StartDiagnosticsTest"),
    select_port(),
    refresh(),
    exit_item("CNA_LoopBackTestExitMenu"),
    cfi_endRow(),
};

CFI_PARAM_ROW portDataCenterBridbingSettings[] = {
    item("dcbinfo", "Display Port DCBX Information", "PORT_DCB_Info"),
    select_port(),
    refresh(),
    exit_item("PORT_DataCenterBridgingExitMenu"),
    cfi_endRow(),
};

CFI_MENU cfi_mainMenu = menu("Main Menu", "main Interactive Menu", cfi_cmdList1);
CFI_MENU cfi_hostLevelInfoAndOperationsTbl =
    menu("HOST Level", "Host Level Info & Operations Menu", cfi_hostLevelInfoAndOperations);
CFI_MENU CNA_ConfigureTeamsMenuTbl = menu("Team Level", "Configure Teams Menu", TeamsMenuOperations);
CFI_MENU CNA_ConfigureVLANsMenuTbl = menu("VLAN Level", "Configure VLANs Menu", ConfigureVLANsMenuOperations);
CFI_MENU cnaLevelInfoAndOperationsTbl =
    menu("CNA Level", "CNA Level Info & Operations Menu", cnaLevelInfoAndOperations);
CFI_MENU cnaOptionsTbl = menu("CNA Utilities Menu", "CNA Utilities Menu", cnaOptions);
CFI_MENU cnaHardawereDiagnosticsTbl = menu("CNA Utilities Menu", "CNA Hardware Diagnostics", cnaHDOptions);
CFI_MENU cfi_portLevelInfoAndOperationsTbl =
    menu("CNA PORT Level", "PORT Level Info & Operations Menu", cfi_portLevelInfoAndOperations);
CFI_MENU cfi_portLinkConfigTbl = menu("Port Link Status Menu", "Port Link Status Menu", cfi_linkSettings);
CFI_MENU portSettingsConfigTbl = menu("Port Settings Menu", "Port Settings Menu", settingsSettings);
CFI_MENU portStatisticsConfigTbl = menu("Port Statistics Menu", "Port Statistics Menu", statisticsSettings);
CFI_MENU cfi_portDiagTbl = menu("Port Diagnostic Menu", "Port Diagnostic Menu", cfi_portDiag);
CFI_MENU CNA_LoopBackTestMenuTbl = menu("Team Level", "LoopBack Test Menu", LoopBackTestperations);
CFI_MENU portDataCenterBridgingTbl =
    menu("lanvora Port Data Center Bridging Menu", "Port Data Center Bridging Menu", portDataCenterBridbingSettings);
