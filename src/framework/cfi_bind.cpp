// Name tables and the service record registered by the entry point.
#include "framework/cfi_bind.h"

#include <cstring>
#include <vector>

namespace {

std::vector<const CFI_BIND_ENTRY*>& registered_tables() {
    static std::vector<const CFI_BIND_ENTRY*> tables;
    return tables;
}

CFI_UPPER_SERVICES& services_record() {
    static CFI_UPPER_SERVICES record;
    return record;
}

const CFI_BIND_ENTRY* find_entry(const char* name, bool want_action) {
    if (name == nullptr) return nullptr;
    for (const CFI_BIND_ENTRY* table : registered_tables()) {
        for (const CFI_BIND_ENTRY* e = table; e->name != nullptr; ++e) {
            if (std::strcmp(e->name, name) != 0) continue;
            if (want_action ? e->action != nullptr : e->args != nullptr) return e;
        }
    }
    return nullptr;
}

// Copies every field that `from` sets into `to`.
template <typename F>
void take(F& to, F from) {
    if (from) to = from;
}

}  // namespace

int cfi_bind_register(const CFI_BIND_ENTRY* table) {
    if (table == nullptr) return 100;
    registered_tables().push_back(table);
    return 0;
}

void cfi_bind_reset() { registered_tables().clear(); }

CFI_ACTION_FN cfi_bind_findAction(const char* name) {
    const CFI_BIND_ENTRY* e = find_entry(name, true);
    return e ? e->action : nullptr;
}

CFI_ARGS_FN cfi_bind_findArgs(const char* name) {
    const CFI_BIND_ENTRY* e = find_entry(name, false);
    return e ? e->args : nullptr;
}

int cfi_bind_table(CFI_PARAM_ROW* table) {
    if (table == nullptr) return 0;
    int unbound = 0;
    for (CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        if (row->action == nullptr && row->actionName != nullptr) {
            row->action = cfi_bind_findAction(row->actionName);
            if (row->action == nullptr) ++unbound;
        }
        if (row->args == nullptr && row->argsName != nullptr) {
            row->args = cfi_bind_findArgs(row->argsName);
            if (row->args == nullptr) ++unbound;
        }
    }
    return unbound;
}

int cfi_runAction(CFI_PARAM_ROW* row) {
    if (row == nullptr) return CFI_RC_NOT_SUPPORTED;
    if (row->action == nullptr && row->actionName != nullptr)
        row->action = cfi_bind_findAction(row->actionName);
    if (row->action == nullptr) return CFI_RC_NOT_SUPPORTED;
    return row->action();
}

int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list) {
    if (row == nullptr) return CFI_RC_NOT_SUPPORTED;
    if (row->args == nullptr && row->argsName != nullptr)
        row->args = cfi_bind_findArgs(row->argsName);
    if (row->args != nullptr) return row->args(count, list);
    return row->argsName != nullptr ? CFI_RC_NOT_SUPPORTED : 0;
}

void cfi_bind_services(const CFI_UPPER_SERVICES& s) {
    CFI_UPPER_SERVICES& r = services_record();
    take(r.cnaDeleteCacheData, s.cnaDeleteCacheData);
    take(r.cnaDeleteCacheHandles, s.cnaDeleteCacheHandles);
    take(r.CNA_cleanPortTable, s.CNA_cleanPortTable);
    take(r.CNA_cleanup, s.CNA_cleanup);
    take(r.CNA_get_OEM_code, s.CNA_get_OEM_code);
    take(r.CNA_init_debug_values, s.CNA_init_debug_values);
    take(r.CNA_is_chip_reset_suppressed, s.CNA_is_chip_reset_suppressed);
    take(r.CNA_isZR, s.CNA_isZR);
    take(r.CNA_setCurrenPorttInstance, s.CNA_setCurrenPorttInstance);
    take(r.cnainterface_freeLibrary, s.cnainterface_freeLibrary);
    take(r.cnainterface_getNETWQMAPIErrorDescription, s.cnainterface_getNETWQMAPIErrorDescription);
    take(r.cnainterface_init, s.cnainterface_init);
    take(r.cnainterface_loadLibrary, s.cnainterface_loadLibrary);
    take(r.cnainterface_setEventLogFile, s.cnainterface_setEventLogFile);
    take(r.cnainterface_setEventLogFilter, s.cnainterface_setEventLogFilter);
    take(r.getNICFuntionalitySuppressionCode, s.getNICFuntionalitySuppressionCode);
    take(r.getSuppressionCode_ForceMiniDump, s.getSuppressionCode_ForceMiniDump);
    take(r.getSuppressionCode_VLAN_Teaming, s.getSuppressionCode_VLAN_Teaming);
    take(r.nicadapter_get_current_instance, s.nicadapter_get_current_instance);
    take(r.nicadapter_initPortTable, s.nicadapter_initPortTable);
    take(r.nicadapter_set_current_instance, s.nicadapter_set_current_instance);
    take(r.nicadapter_unloadAdapters, s.nicadapter_unloadAdapters);
    take(r.dsp_DispCurrent, s.dsp_DispCurrent);
    take(r.vndiag_action_help, s.vndiag_action_help);
    take(r.vndiag_action_version, s.vndiag_action_version);
    take(r.vndiag_is_active, s.vndiag_is_active);
    take(r.vndiag_set_active, s.vndiag_set_active);
    take(r.xmltool_Initialize, s.xmltool_Initialize);
    take(r.xmltools_is_silent, s.xmltools_is_silent);
    take(r.xmltools_set_silent, s.xmltools_set_silent);
    take(r.zrtool_dispaly_ei, s.zrtool_dispaly_ei);
    take(r.zrtool_dispaly_help, s.zrtool_dispaly_help);
    take(r.zrtool_dispaly_version, s.zrtool_dispaly_version);
    take(r.zrtool_display_boardcfg_help, s.zrtool_display_boardcfg_help);
    take(r.zrtool_initialize, s.zrtool_initialize);
    take(r.zrtool_is_silent, s.zrtool_is_silent);
    take(r.zrtool_set_flashsupport_debug_if_applicable, s.zrtool_set_flashsupport_debug_if_applicable);
    take(r.zrtool_set_netutilssupport, s.zrtool_set_netutilssupport);
    take(r.zrtool_set_silent, s.zrtool_set_silent);
    take(r.nicsriov_display_help, s.nicsriov_display_help);
    take(r.TEAMS_isSupported_b8023adOverCNA, s.TEAMS_isSupported_b8023adOverCNA);
    take(r.vtcfg_free_vtinfo_storage, s.vtcfg_free_vtinfo_storage);
    take(r.vtdriver_get_driver_version_from_inf_file, s.vtdriver_get_driver_version_from_inf_file);
    take(r.vtdriver_testGetVTDriverInfo, s.vtdriver_testGetVTDriverInfo);
    take(r.cfi_MM_displayVersion, s.cfi_MM_displayVersion);
    take(r.cfi_MM_MainMenu, s.cfi_MM_MainMenu);
    take(r.cl2_rc, s.cl2_rc);
    take(r.cl2_test0_params, s.cl2_test0_params);
    take(r.cl2_vtcfgview_params, s.cl2_vtcfgview_params);
    take(r.cl2_wip, s.cl2_wip);
    take(r.cl2_zvqtool_params, s.cl2_zvqtool_params);
    take(r.initSelectedPortParam, s.initSelectedPortParam);
}

const CFI_UPPER_SERVICES& cfi_upper() { return services_record(); }

void cfi_bind_resetServices() { services_record() = CFI_UPPER_SERVICES{}; }
