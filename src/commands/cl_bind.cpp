// The front end as the program hands it to the framework at start-up: the
// command table, the item arrays of every menu and the record of services
// that start-up, the menus and the exit path call. Everything here is bound
// at compile time.
#include "commands/front_end.h"

#include "commands/cl2_params.h"
#include "commands/cl2_pattern.h"
#include "commands/commands.h"
#include "commands/menu_items.h"
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "display/display.h"
#include "display/dsp_switch_services.h"
#include "display/dsp_ports.h"
#include "display/dsp_reports.h"
#include "display/menu_items.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "params/conf_alias.h"
#include "params/conf_caps.h"
#include "params/conf_dcbx_caps.h"
#include "params/menu_items.h"
#include "params/port_params.h"
#include "portmodel/nicadapter.h"
#include "portmodel/portmodel.h"
#include "teaming/menu_items.h"
#include "teaming/teaming.h"
#include "update/update.h"

namespace {

// Every service is set: a field left out is a build error here.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
constexpr CFI_UPPER_SERVICES kServices = {
    .cnaDeleteCacheData = &cnaDeleteCacheData,
    .cnaDeleteCacheHandles = &cnaDeleteCacheHandles,
    .CNA_cleanPortTable = &CNA_cleanPortTable,
    .CNA_cleanup = &CNA_cleanup,
    .CNA_get_OEM_code = &CNA_get_OEM_code,
    .CNA_init_debug_values = &CNA_init_debug_values,
    .CNA_is_chip_reset_suppressed = &CNA_is_chip_reset_suppressed,
    .CNA_isZR = &CNA_isZR,
    .CNA_setCurrenPorttInstance = &CNA_setCurrenPorttInstance,
    .cnainterface_freeLibrary = &cnainterface_freeLibrary,
    .cnainterface_getNETWQMAPIErrorDescription = &cnainterface_getNETWQMAPIErrorDescription,
    .cnainterface_init = &cnainterface_init,
    .cnainterface_loadLibrary = &cnainterface_loadLibrary,
    .cnainterface_setEventLogFile = &cnainterface_setEventLogFile,
    .cnainterface_setEventLogFilter = &cnainterface_setEventLogFilter,
    .getNICFuntionalitySuppressionCode = &getNICFuntionalitySuppressionCode,
    .getSuppressionCode_ForceMiniDump = &getSuppressionCode_ForceMiniDump,
    .getSuppressionCode_VLAN_Teaming = &getSuppressionCode_VLAN_Teaming,
    .nicadapter_get_current_instance = &nicadapter_get_current_instance,
    .nicadapter_initPortTable = &nicadapter_initPortTable,
    .nicadapter_set_current_instance = &nicadapter_set_current_instance,
    .nicadapter_unloadAdapters = &nicadapter_unloadAdapters,
    .dsp_DispCurrent = &dsp_DispCurrent,
    .vndiag_action_help = &vndiag_action_help,
    .vndiag_action_version = &vndiag_action_version,
    .vndiag_is_active = &vndiag_is_active,
    .vndiag_set_active = &vndiag_set_active,
    .xmltool_Initialize = &xmltool_Initialize,
    .xmltools_is_silent = &xmltools_is_silent,
    .xmltools_set_silent = &xmltools_set_silent,
    .zrtool_dispaly_ei = &zrtool_dispaly_ei,
    .zrtool_dispaly_help = &zrtool_dispaly_help,
    .zrtool_dispaly_version = &zrtool_dispaly_version,
    .zrtool_display_boardcfg_help = &zrtool_display_boardcfg_help,
    .zrtool_initialize = &zrtool_initialize,
    .zrtool_is_silent = &zrtool_is_silent,
    .zrtool_set_flashsupport_debug_if_applicable = &zrtool_set_flashsupport_debug_if_applicable,
    .zrtool_set_netutilssupport = &zrtool_set_netutilssupport,
    .zrtool_set_silent = &zrtool_set_silent,
    .nicsriov_display_help = &nicsriov_display_help,
    .TEAMS_isSupported_b8023adOverCNA = &TEAMS_isSupported_b8023adOverCNA,
    .vtcfg_free_vtinfo_storage = &vtcfg_free_vtinfo_storage,
    .vtdriver_get_driver_version_from_inf_file = &vtdriver_get_driver_version_from_inf_file,
    .vtdriver_testGetVTDriverInfo = &vtdriver_testGetVTDriverInfo,
    .cfi_MM_displayVersion = &cfi_MM_displayVersion,
    .cfi_MM_MainMenu = &cfi_MM_MainMenu,
    .cl2_rc = &cl2_rc,
    .cl2_test0_params = &cl2_test0_params_startup,
    .cl2_vtcfgview_params = &cl2_notSupported_params,
    .cl2_wip = &cl2_wip,
    .cl2_zvqtool_params = &cl2_notSupported_params,
    .initSelectedPortParam = &initSelectedPortParam,
};
#pragma GCC diagnostic pop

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
    {nullptr, nullptr},
};

// What the port model runs of the layers above it; the services of layers
// not built yet stay null and the model answers without them.
const NICADAPTER_UPPER_SERVICES kModelServices = [] {
    NICADAPTER_UPPER_SERVICES s{};
    s.dsp_display_all_active_ports = &dsp_display_all_active_ports;
    s.dsp_display_tazmir_non_tazmir_info = &dsp_display_tazmir_non_tazmir_info;
    s.dsp_get_Tazmir_count = &dsp_get_Tazmir_count;
    s.dsp_get_R4V_count = &dsp_get_R4V_count;
    s.conf_save_port_configuraton = &conf_save_port_configuraton;
    s.conf_change_CNA_Alias = &conf_change_CNA_Alias;
    s.set_DCBX_Enable = &set_DCBX_Enable;
    s.read_DCBX_Enable = &cl2_read_DCBX_Enable;
    s.DCBX_Enable_value = &cl2_DCBX_Enable_value;
    s.conf_get_port_capabilities_CNA_DCBx_CAPABILITIES = &conf_get_port_capabilities_CNA_DCBx_CAPABILITIES;
    s.statistics_are_available = &statistics_are_available;
    s.dsp_dispaly_CNA_by_instance = &dsp_dispaly_CNA_by_instance;
    return s;
}();

// What the reports run of the layers above the displays.
const DSP_UPPER_SERVICES kDisplayServices = [] {
    DSP_UPPER_SERVICES s{};
    s.cfi_MM_DisplaySysInfo = &cfi_MM_DisplaySysInfo;
    s.TEAMS_DisplayTeamsList = &TEAMS_DisplayTeamsList;
    s.VLANS_DisplayVLANsList = &VLANS_DisplayVLANsList;
    s.VLANS_DisplayVLANsInformation = &VLANS_DisplayVLANsInformation;
    s.port_params = PortParam;
    s.adapter_params = nicAdapterTable;
    s.display_Jumbo_Frames_Config = &display_Jumbo_Frames_Config;
    s.conf_is_LARGE_RECEIVE_OFFLOAD_supported = &conf_is_LARGE_RECEIVE_OFFLOAD_supported;
    s.CNA_set_TEAM_INST = &CNA_set_TEAM_INST;
    s.cl2_display_port_params = &cl2_display_port_params;
    s.cl2_display_adapter_params = &cl2_display_adapter_params;
    s.dsp_dispaly_Transceiver_DMI_Data_by_instance = &dsp_dispaly_Transceiver_DMI_Data_by_instance;
    return s;
}();

}  // namespace

const CFI_FRONT_END lanvora_frontEnd = {cfi_cmdline, kMenus, &kServices};

void commands_bind() {
    cfi_bind_frontEnd(&lanvora_frontEnd);
    nicadapter_bind_upper(&kModelServices);
    dsp_bind_upper(&kDisplayServices);
    cfi_setPortParamTable(PortParam);
    params_bind_allow_cnas_in_802_3(&cl2_getAllowCNAsIn802_3Teams);
}
