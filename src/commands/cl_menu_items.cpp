// Menu item actions of the command-line front end and the item arrays of
// the menus whose items are mostly its own (main, host level, CNA level,
// utilities, port level, port settings, data center bridging).
#include "commands/menu_items.h"

#include "commands/cl_vpd.h"
#include "commands/commands.h"

#include "display/dsp_ports.h"
#include "display/dsp_reports.h"
#include "display/dsp_switch_services.h"
#include "display/menu_items.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/hostos.h"
#include "framework/tracen.h"
#include "params/conf_dialog.h"
#include "params/menu_items.h"
#include "portmodel/cnainterface.h"
#include "portmodel/menu_items.h"
#include "portmodel/pm_legacy.h"
#include "portmodel/nicadapter.h"
#include "teaming/menu_items.h"
#include "teaming/nicsriov.h"
#include "update/menu_items.h"

int cfi_MM_MainMenu() {
    TRACEN_ENTER();
    // The menu is entered through its table, and leaving it is signalled by clearing the active
    // flag of the same table, as cfi_MM_exitMenu does. The other menus here follow the same
    // pairing.
    cfi_ui_enterMenu(&cfi_mainMenu);
    return 0;
}

// Unsaved changes of a legacy slot are offered for saving before the menus
// end (no slot is ever filled, so nothing is asked today).
int cfi_MM_exitMenu() {
    TRACEN_ENTER();
    for (int slot = 0; slot < CNA_PORT_TABLE_SLOTS; ++slot)
        if (PORT_checkForChanges(slot) == 1) PORT_askToSaveChanges(slot);
    // Cleared only after every slot has been checked, so the questions about unsaved changes come
    // while the menu is still marked active.
    cfi_mainMenu.active = 0;
    return 0;
}

int cfi_MM_DisplaySysInfo() {
    TRACEN_ENTER();
    // The braces zero the structure, so a field the call leaves unset does not print leftover
    // stack contents.
    OSS_HOST_INFO info{};
    cfi_OSSGetHostInformation(&info);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // The precision limits each of the three host texts to 127 characters on screen, however long
    // the stored text is.
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Name   : %.127s\n", info.host_name);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Version: %.127s\n", info.kernel_release);
    TRACEN_LOG(TRACEN_LEVEL_USER, "Host Type   : %.127s\n", info.os_description);
    TRACEN_LOG(TRACEN_LEVEL_USER, "User Type   : %s\n",
               cfi_OSD_is_privileged_usr() ? "Privileged; Adapter setup allowed"
                                           : "Non Privileged; Adapter setup not allowed");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    // The pause depends on cfi_pauseWanted here, while the port items below call nicadapter_pause
    // without asking.
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
    return 0;
}

int CNA_OPTIONMenu() {
    TRACEN_ENTER();
    // Without an adapter the menu is not entered, and the code from nicadapter_noCNAs becomes the
    // item's result.
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    cfi_ui_enterMenu(&cnaOptionsTbl);
    return 0;
}

// Only clears the flag. Unlike the exits of the main and data center bridging menus, it does not
// look for unsaved changes.
int CNA_OPTIONExitMenu() {
    TRACEN_ENTER();
    cnaOptionsTbl.active = 0;
    return 0;
}

// The port tests run on R4V-generation adapters other than Tazmir only.
int CNA_HardwareDiagnosticsMenu() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    // Tested after adapter detection, so a system without CNAs gets that answer first. A refusal
    // pauses and returns a code without opening the menu.
    if (!nicadapter_CAN_R4V_actions_be_performed_simp()) {
        nicadapter_pause();
        return CLI_ERR_WQM_NOT_SUPPORTED;
    }
    cfi_ui_enterMenu(&cnaHardawereDiagnosticsTbl);
    return 0;
}

int PORT_DataCenterBridgingMenu() {
    TRACEN_ENTER();
    // The check has already warned why the port has no statistics.
    if (!statistics_are_available(-1, 1)) {
        nicadapter_pause();
        return CLI_ERR_CLI_STATS_UNAVAILABLE;
    }
    cfi_ui_enterMenu(&portDataCenterBridgingTbl);
    return 0;
}

int PORT_DataCenterBridgingExitMenu() {
    TRACEN_ENTER();
    // Only the current port is checked for unsaved changes, whereas the main menu's exit goes
    // through every slot. The question comes before the flag is cleared.
    const int instance = nicadapter_get_current_instance();
    if (PORT_checkForChanges(instance) == 1) PORT_askToSaveChanges(instance);
    portDataCenterBridgingTbl.active = 0;
    return 0;
}

int MM_PORTInformationMenu() {
    TRACEN_ENTER();
    return dsp_display_port_info_for_current_instance(nicadapter_get_current_instance());
}

int RestoreDefaultsForPort() {
    TRACEN_ENTER();
    const int instance = nicadapter_get_current_instance();
    TRACEN_LOG(TRACEN_LEVEL_LOW, "CNA instance obtained is %d\n", instance);
    // The instance is checked before adapter detection, so an invalid one ends in
    // CLI_ERR_CLI_PORTINV even when no CNA is present.
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    const NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    // Both the port entry and its adapter must exist. The port pointer is read just below for its
    // handle, so this test has to stay ahead of that call.
    if (port == nullptr || nicadapter_get_instance_adapter(instance) == nullptr) return CLI_ERR_CLI_PORTINV;
    const int rc = cnainterface_RestoreDefaultsForPort(static_cast<CNA_HANDLE>(port->info.port_handle));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Return Value from cnainterface_RestoreFactoryDefaultsForPort=%d\n", rc);
    // Follows the restore whether it worked or not, and the code of the restore is what the menu
    // gets back.
    nicadapter_pause();
    return rc;
}

// The interactive VF settings of the current port's first VF.
int MM_SRIOVTest() {
    TRACEN_ENTER();
    return nicsriov2_SRIOV_local_test(nicadapter_get_current_instance(), 0);
}

namespace {

// A port settings item: one operation on the current port, then the pause.
// A save that writes nothing else says when it failed.
int settings_item(int (*operation)(int instance), bool show_failure = false) {
    // The shared frame of the port settings items: adapter test, current instance, operation,
    // optional error text, pause. The operation's code is returned unchanged, and without an
    // adapter neither the operation nor the pause here is reached.
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    const int instance = nicadapter_get_current_instance();
    TRACEN_LOG(TRACEN_LEVEL_LOW, "CNA instance obtained is %d\n", instance);
    const int rc = operation(instance);
    if (show_failure) cfi_CORE_printErr(rc);
    nicadapter_pause();
    return rc;
}

}  // namespace

// The report of -iset for the current port.
int PORT_NetDisplaySet() { return settings_item(&dsp_displayConfiguredPortSettings); }
int PORT_NetConfigureSet() { return settings_item(&conf_configuredPortSettings); }
// Runs the dialogue alone; saving is the separate item below. The -set_dcbxparam switch calls the
// same two functions in one go and saves only if the dialogue returned 0.
int PORT_DCBXConfigSet() { return settings_item(&conf_DCBxConfiguredPortSettings); }
// The two save items, this one and the IEEE one, are the only callers that pass true, so their
// code also goes to cfi_CORE_printErr.
int PORT_DCBXConfigSave() { return settings_item(&conf_DCBxConfiguredPortSave, true); }
int PORT_IEEEDCBXConfigSet() { return settings_item(&conf_IEEEDCBxConfiguredPortSettings); }
int PORT_IEEEDCBXConfigSave() { return settings_item(&conf_IEEEDCBxConfiguredPortSave, true); }

// Takes the same steps as settings_item but passes a code to cfi_CORE_printErr only when it is
// nonzero. The -vpd switch calls the same display through vpd_one_port, without this pause.
int PORTFW_ShowVPD() {
    TRACEN_ENTER();
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    const int rc = PORTFW_ShowVPDByInst(nicadapter_get_current_instance());
    if (rc != 0) cfi_CORE_printErr(rc);
    nicadapter_pause();
    return rc;
}

namespace {

// The DCBX displays of the menus show a port only when it has statistics
// (warned otherwise); the pause follows either way.
int dcbx_item(int (*display)(int instance), const char* unavailable_trace) {
    const int instance = nicadapter_get_current_instance();
    // Starts as the unavailable code, so skipping the display returns it without a branch of its
    // own. A display that runs replaces it with its own result.
    int rc = CLI_ERR_CLI_STATS_UNAVAILABLE;
    if (statistics_are_available(instance, 1)) {
        rc = display(instance);
    } else if (unavailable_trace != nullptr) {
        // Printed through %s so that a percent sign in the text is not read as a format.
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s", unavailable_trace);
    }
    nicadapter_pause();
    return rc;
}

}  // namespace

int PORT_DCB_Info() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "PORT_DCB_Info - started\n");
    return dcbx_item(&dsp_dispaly_DCBX_by_instance, "PORT_DCB_Info - statistics not available\n");
}
// The null trace text means that a port without statistics leaves no trace line from dcbx_item;
// the code returned is the same as for PORT_DCB_Info.
int PORT_DCB_CFG_Info() { return dcbx_item(&dsp_dispaly_DCBX_CFG_by_instance, nullptr); }
int PORT_IEEEDCB_CFG_Info() { return dcbx_item(&dsp_dispaly_IEEEDCBX_CFG_by_instance, nullptr); }

using pm_menu::exit_item;
using pm_menu::refresh_item;
using pm_menu::select_port_item;

// constinit has the compiler reject the table unless it can be initialised at compile time, so its
// rows are ready before any dynamic initialisation runs. As in the other arrays here, cfi_endRow()
// comes last, and new items belong above it.
constinit CFI_PARAM_ROW cfi_cmdList1[] = {
    cfi_menuItem("version", "Display Program Version Information", &cfi_MM_displayVersion),
    cfi_menuItem("host", "Host Level Info & Operations", &CNA_HOSTLevelInfoAndOperationsMenu),
    cfi_menuItem("teams", "Configure Teams Menu", &CNA_ConfigureTeamsMenu),
    cfi_menuItem("vlans", "Configure VLANs Menu", &CNA_ConfigureVLANsMenu),
    cfi_menuItem("cna", "CNA Level Info & Operations", &CNA_CNALevelInfoAndOperationsMenu),
    cfi_menuItem("port", "Port Level Info & Operations", &CNA_PORTLevelInfoAndOperationsMenu),
    cfi_menuItem("list", "List All Velnor CNA Ports detected", &nicadapter_listPortInstances),
    cfi_menuItem("help", "Help", &cfi_printHelpInteractive),
    select_port_item(),
    refresh_item(),
    exit_item(&cfi_MM_exitMenu),
    cfi_endRow(),
};

// The sysinfo row is the only one in these arrays that passes a switch, -g, ahead of its name.
constinit CFI_PARAM_ROW cfi_hostLevelInfoAndOperations[] = {
    cfi_menuItem("-g", "sysinfo", "Display General System Information", &cfi_MM_DisplaySysInfo),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_HOSTLevelInfoAndOperationsExitMenu),
    cfi_endRow(),
};

constinit CFI_PARAM_ROW cnaLevelInfoAndOperations[] = {
    cfi_menuItem("cnainfo", "CNA Information", &CNA_dispCNAInfo),
    cfi_menuItem("cnaalias", "Change CNA Alias Name", &CNA_setCNAAliasName),
    cfi_menuItem("utilities", "CNA Utilities Menu", &CNA_OPTIONMenu),
    cfi_menuItem("hwdiag", "Hardware Diagnostics", &CNA_HardwareDiagnosticsMenu),
    cfi_menuItem("vpd", "Display VPD Information", &PORTFW_ShowVPD),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_CNALevelInfoAndOperationsExitMenu),
    cfi_endRow(),
};

// The exit item must match the menu: CNA_OPTIONExitMenu clears the flag of cnaOptionsTbl, the
// table CNA_OPTIONMenu enters. Another menu's exit action would clear the wrong flag.
constinit CFI_PARAM_ROW cnaOptions[] = {
    cfi_menuItem("updimages", "Update Flash (Boot & Firmware images)", &image_update_images),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_OPTIONExitMenu),
    cfi_endRow(),
};

// The dcb item can refuse to open its menu when the port has no statistics; that test sits in
// PORT_DataCenterBridgingMenu, not in this row.
constinit CFI_PARAM_ROW cfi_portLevelInfoAndOperations[] = {
    cfi_menuItem("sriov", "SR-IOV TEST", &MM_SRIOVTest),
    cfi_menuItem("portinfo", "Port Information", &MM_PORTInformationMenu),
    cfi_menuItem("link", "Port Link Status Menu", &CNA_PORTLevelLinkMenu),
    cfi_menuItem("settings", "Port Settings Menu", &CNA_PORTLevelSettingsMenu),
    cfi_menuItem("statistics", "Port Statistics Menu", &CNA_PORTLevelStatisticsMenu),
    cfi_menuItem("diagnostics", "Port Diagnostic Menu", &cfi_PORTDIAG_Menu),
    cfi_menuItem("macaliases", "Set MAC Aliases", &conf_set_MAC_Aliases),
    cfi_menuItem("dcb", "Data Center Bridging Menu", &PORT_DataCenterBridgingMenu),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_PORTLevelInfoAndOperationsExitMenu),
    cfi_endRow(),
};

// Configuring and saving are separate rows for the port, DCBX and IEEE DCBX settings. The DCBX and
// IEEE display rows go through dcbx_item and need statistics, while their configure and save rows
// go through settings_item and do not test for them.
constinit CFI_PARAM_ROW settingsSettings[] = {
    cfi_menuItem("display", "Display Configured Port Settings", &PORT_NetDisplaySet),
    cfi_menuItem("configure", "Configure Port Settings", &PORT_NetConfigureSet),
    cfi_menuItem("alias", "Change Port Alias Name", &conf_change_port_Alias),
    cfi_menuItem("defaults", "Port Restore Defaults", &RestoreDefaultsForPort),
    cfi_menuItem("save", "Save Port Configuration", &conf_save_port_configuraton),
    cfi_menuItem("dcbxdisplay", "Display DCBX Port Configuration", &PORT_DCB_CFG_Info),
    cfi_menuItem("dcbxconfigure", "Configure DCBX Port Configuration", &PORT_DCBXConfigSet),
    cfi_menuItem("dcbxsave", "Save DCBX Port Configuration", &PORT_DCBXConfigSave),
    cfi_menuItem("ieeedisplay", "Display IEEE DCBX Port Configuration", &PORT_IEEEDCB_CFG_Info),
    cfi_menuItem("ieeeconfigure", "Configure IEEE DCBX Port Configuration", &PORT_IEEEDCBXConfigSet),
    cfi_menuItem("ieeesave", "Save IEEE DCBX Port Configuration", &PORT_IEEEDCBXConfigSave),
    select_port_item(),
    refresh_item(),
    exit_item(&CNA_settingsConfigExitMenu),
    cfi_endRow(),
};

// The exit action offers to save changes of the current port, although the one item of its own
// here only displays.
constinit CFI_PARAM_ROW portDataCenterBridbingSettings[] = {
    cfi_menuItem("dcbinfo", "Display Port DCBX Information", &PORT_DCB_Info),
    select_port_item(),
    refresh_item(),
    exit_item(&PORT_DataCenterBridgingExitMenu),
    cfi_endRow(),
};
