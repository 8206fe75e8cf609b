// The front end as the program hands it to the framework at start-up: the
// command table, the early switches, the item arrays of every menu and the
// menu header, and the records the port model and the displays are given.
// Everything here is bound at compile time.
#include "commands/front_end.h"

#include "commands/cl2_params.h"
#include "commands/cl2_pattern.h"
#include "commands/commands.h"
#include "commands/menu_items.h"
#include "framework/cfi_record.h"
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "display/display.h"
#include "display/dsp_switch_services.h"
#include "display/dsp_ports.h"
#include "display/dsp_reports.h"
#include "display/menu_items.h"
#include "framework/cfi_cmdline.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "params/conf_alias.h"
#include "params/conf_caps.h"
#include "params/conf_cna_level.h"
#include "params/conf_help.h"
#include "params/conf_model.h"
#include "params/conf_upper.h"
#include "params/menu_items.h"
#include "params/port_params.h"
#include "portmodel/menu_items.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"
#include "teaming/conf_vt.h"
#include "teaming/menu_items.h"
#include "teaming/teaming.h"
#include "teaming/teams.h"
#include "teaming/vt_model.h"
#include "teaming/vlans.h"
#include "teaming/vtdriver.h"
#include "update/minidump.h"
#include "update/image_update.h"
#include "update/update.h"
#include "update/zvqtool.h"

#include <cstdlib>

namespace {

// The switches answered at start-up, before any adapter is looked at. The
// first match ends the run with its result (a mode's parameter check only
// when it fails).
constexpr CFI_EARLY_SWITCH kEarly[] = {
    {"-h", 0, [](int, char**) { return cfi_printHelp(); }, true},
    {"-?", 0, [](int, char**) { return cfi_printHelp(); }, true},
    {"?", 0, [](int, char**) { return cfi_printHelp(); }, true},
    {"-help", 0, [](int, char**) { return cfi_printHelp(); }, true},
    {"help", 0, [](int, char**) { return cfi_printHelp(); }, true},
    {"-ver", 0, [](int, char**) { return cfi_MM_displayVersion(); }, true},
    {"-sriov", 2, [](int, char**) { return nicsriov_display_help(); }, true},
    {"-sriov", 3, [](int, char**) { return nicsriov_display_help(); }, true},
    {"-v", 0, [](int, char**) { return cfi_MM_displayVersion(); }, true},
    {"-vttest", 0, [](int, char**) { return vtdriver_testGetVTDriverInfo(1); }, true},
    {"-wip", 0, [](int, char**) { return cl2_wip(); }, true},
    {"-rc", 0, [](int, char**) { return cl2_rc(); }, true},
    {"-ei", 0, [](int, char**) { return cfi_printErrorInfo(); }, true},
    {"-vtcfgview", 0, &cl2_vtcfgview_params_startup, true},
    {"-test0", 0, [](int argc, char**) { return cl2_test0_params_startup(argc); }, true},
    // A run that only showed the tool's version ends at once; any other
    // reads its words again in the switch's argument function.
    {"-zvqtool", 0,
     [](int argc, char** argv) {
         const int rc = cl2_zvqtool_params_startup(argc - 2, argc > 2 ? argv + 2 : nullptr);
         if (rc == XMLTOOL_VERSION_SHOWN) CORE_onExit(0);
         return rc;
     },
     false},
    {nullptr, 0, nullptr, false},
};

constexpr CFI_MENU_BINDING kMenus[] = {
    {&cfi_mainMenu, cfi_cmdList1},
    {&cfi_hostLevelInfoAndOperationsTbl, cfi_hostLevelInfoAndOperations},
    {&CNA_ConfigureTeamsMenuTbl, TeamsMenuOperations},
    {&CNA_ConfigureVLANsMenuTbl, ConfigureVLANsMenuOperations},
    {&cnaLevelInfoAndOperationsTbl, cnaLevelInfoAndOperations},
    {&cnaOptionsTbl, cnaOptions},
    {&cnaHardawereDiagnosticsTbl, cnaHDOptions},
    {&cfi_portLevelInfoAndOperationsTbl, cfi_portLevelInfoAndOperations},
    {&cfi_portLinkConfigTbl, cfi_linkSettings},
    {&portSettingsConfigTbl, settingsSettings},
    {&portStatisticsConfigTbl, statisticsSettings},
    {&cfi_portDiagTbl, cfi_portDiag},
    {&CNA_LoopBackTestMenuTbl, LoopBackTestperations},
    {&portDataCenterBridgingTbl, portDataCenterBridbingSettings},
    {&cnaLevelParamsTbl, cnaLevelParams},
    {nullptr, nullptr},
};

// What the port model runs of the layers above it.
constexpr NICADAPTER_UPPER_SERVICES kModelServices = {
    .listPorts = &dsp_list_selectable_ports,
    .showFamilyTotals = &dsp_display_family_totals,
    .showAdapter = &dsp_dispaly_CNA_by_instance,
    .statisticsAvailable = &statistics_are_available,
    .setPortTestDefaults = &conf_set_port_test_defaults,
    .changeAdapterAlias = &conf_change_CNA_Alias,
    .offerSettingsSave = &conf_offer_port_configuration_save,
    .askDcbxEnable = &cl2_ask_DCBX_Enable,
    .keepDcbxEnable = &cl2_keep_DCBX_Enable,
    .followModel = &TEAMS_follow_model,
    .reloadTeamInterfaces = &TEAMS_reload_interfaces_for_listing,
    .vtActionsPossible = &vtdriver_CAN_vt_actions_be_performed,
    .vtSupportedAdapter = &TEAMS_is_vt_supported_adapter,
    .vtInterfaces = &VLANS_get_interfaces,
    .vtDeveloperTest = &vtcfg_tester1,
};
CFI_RECORD_COMPLETE(nicadapter_upperComplete(kModelServices));

// What the reports run of the layers above the displays.
constexpr DSP_UPPER_SERVICES kDisplayServices = {
    .showSystemInfo = &cfi_MM_DisplaySysInfo,
    .showVlanTeamReport = &TEAMS_display_vlan_team_report,
    .showFwMiniDump = &image_get_fw_minidump_impl_v2,
};
CFI_RECORD_COMPLETE(dsp_upperComplete(kDisplayServices));

// What the commit of port settings runs of the teaming layer.
constexpr PARAMS_UPPER_SERVICES kParamServices = {
    .teamsCount = &TEAMS_get_teams_count,
    .showTeams = &TEAM_show_teams,
    .teamTable = &get_pmglob,
    .findPortIdxForMember = &TEAMS_Find_portIdx_for_member,
    .beforeDisplayTeamsList = &TEAMS_BeforeDisplayTeamsList,
    .setInterfaceReloadNeeded = &TEAMS_set_interface_reload_needed,
    .setVlanRefreshNeeded = &set_refresh_needed_for_VLANS_Global_interfaces,
    .saveVtBeforeAddressChange = &vtdriver_SAVE_and_REMOVE_VT_upon_LLA_change_by_user,
    .restoreVtAfterAddressChange = &vtdriver_RESTORE_VT_upon_LLA_change_by_user,
    .readParam = &CNA_readParam_gen,
    .configurableParams = &conf_get_configurable_params,
    .ifpIsValueValid = &conf_vt_is_value_valid,
    .ifpSetValue = &conf_vt_set_value,
    .ifpFormattedValue = &conf_vt_get_formatted_value,
};
CFI_RECORD_COMPLETE(params_upperComplete(kParamServices));

// The card reset the parity command may run after a change.
constexpr NPARITY_CARD_RESET_SERVICES kCardReset = {&image_is_card_reset_supported, &image_allow_reset_from_SAN,
                                                    &image_boot_info_supported, &image_card_reset_after_settings};

}  // namespace

const CFI_FRONT_END lanvora_frontEnd = {cfi_cmdline, kMenus, kEarly, &dsp_DispCurrent};

void commands_bind() {
    cfi_bind_frontEnd(&lanvora_frontEnd);
    // The records are complete (checked above), so no bind can refuse.
    if (!nicadapter_bind_upper(&kModelServices) || !dsp_bind_upper(&kDisplayServices) ||
        !params_bind_upper(&kParamServices) || !cl2_vndiag_bind_upper())
        std::abort();
    dsp_set_param_tables(PortParam, nicAdapterTable);
    nparity_bind_card_reset(&kCardReset);
    cfi_setPortParamTable(PortParam);
    cfi_bind_helpParams(conf_help_port_params());
    params_bind_allow_cnas_in_802_3(&cl2_getAllowCNAsIn802_3Teams);
}
