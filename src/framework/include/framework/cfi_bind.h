// Binding of the framework to the layers above it.
//
// The framework's tables name functions of higher subsystems (command
// actions and argument functions, menu item actions), and start-up and the
// trace facility use services of those subsystems. The framework links only
// the platform, so the entry point registers, before start-up:
//   - one name table per upper subsystem ({function name, function pointer});
//     rows find their functions by the names they carry (CFI_PARAM_ROW's
//     actionName / argsName);
//   - one record of service function pointers (CFI_UPPER_SERVICES).
// A row whose function stays unbound answers 131 ("Function not supported.").
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

// ---- named functions --------------------------------------------------------

struct CFI_BIND_ENTRY {
    const char* name;        // null ends a table
    CFI_ACTION_FN action;    // one of the two is set
    CFI_ARGS_FN args;
};

// Entries whose name is the function's own name.
#define CFI_BIND_ACTION(fn) CFI_BIND_ENTRY{#fn, &fn, nullptr}
#define CFI_BIND_ARGS(fn) CFI_BIND_ENTRY{#fn, nullptr, &fn}
#define CFI_BIND_END CFI_BIND_ENTRY{nullptr, nullptr, nullptr}

constexpr int CFI_RC_NOT_SUPPORTED = 131;

// Registers a name table (kept by pointer: it must outlive the run). A name
// registered twice keeps its first function. Returns 0, 100 for a null table.
int cfi_bind_register(const CFI_BIND_ENTRY* table);
// Forgets every registered table (tests).
void cfi_bind_reset();

CFI_ACTION_FN cfi_bind_findAction(const char* name);
CFI_ARGS_FN cfi_bind_findArgs(const char* name);

// Fills the action and args pointers of the rows of a table, up to its end
// row, from their names; pointers already set are kept. Returns the number of
// rows that name a function that is not registered.
int cfi_bind_table(CFI_PARAM_ROW* table);

// Running a row. The action: its function (bound on first use when only
// named), or 131 when it has none. The argument function: 0 when the row has
// none, 131 when it names one that is not registered, else its result.
int cfi_runAction(CFI_PARAM_ROW* row);
int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list);

// ---- services of the upper layers --------------------------------------------

struct VT_VERSION;

// Every field may be null (the layer is not there): callers go through
// cfi_upper_call, which answers the fallback value then.
struct CFI_UPPER_SERVICES {
    // Adapter-management API
    unsigned (*cnaDeleteCacheData)() = nullptr;
    unsigned (*cnaDeleteCacheHandles)() = nullptr;

    // Adapter access and port model
    void (*CNA_cleanPortTable)() = nullptr;
    void (*CNA_cleanup)() = nullptr;
    unsigned (*CNA_get_OEM_code)() = nullptr;
    void (*CNA_init_debug_values)() = nullptr;
    int (*CNA_is_chip_reset_suppressed)() = nullptr;
    int (*CNA_isZR)() = nullptr;
    void (*CNA_setCurrenPorttInstance)(int instance) = nullptr;
    int (*cnainterface_freeLibrary)() = nullptr;
    const char* (*cnainterface_getNETWQMAPIErrorDescription)(int status) = nullptr;
    void (*cnainterface_init)() = nullptr;
    int (*cnainterface_loadLibrary)() = nullptr;
    int (*cnainterface_setEventLogFile)(const char* path) = nullptr;
    int (*cnainterface_setEventLogFilter)(unsigned level) = nullptr;
    int (*getNICFuntionalitySuppressionCode)(const char* text, int active) = nullptr;
    int (*getSuppressionCode_ForceMiniDump)() = nullptr;
    int (*getSuppressionCode_VLAN_Teaming)() = nullptr;
    int (*nicadapter_get_current_instance)() = nullptr;
    int (*nicadapter_initPortTable)() = nullptr;
    void (*nicadapter_set_current_instance)(int instance) = nullptr;
    int (*nicadapter_unloadAdapters)() = nullptr;

    // Displays, statistics and diagnostics
    int (*dsp_DispCurrent)() = nullptr;
    int (*vndiag_action_help)(void* ctx) = nullptr;
    int (*vndiag_action_version)(void* ctx) = nullptr;
    int (*vndiag_is_active)() = nullptr;
    unsigned (*vndiag_set_active)(unsigned active) = nullptr;

    // Flash update and OEM update modes
    int (*xmltool_Initialize)() = nullptr;
    int (*xmltools_is_silent)() = nullptr;
    unsigned (*xmltools_set_silent)(unsigned silent) = nullptr;
    int (*zrtool_dispaly_ei)() = nullptr;
    int (*zrtool_dispaly_help)() = nullptr;
    int (*zrtool_dispaly_version)() = nullptr;
    int (*zrtool_display_boardcfg_help)() = nullptr;
    int (*zrtool_initialize)() = nullptr;
    int (*zrtool_is_silent)() = nullptr;
    int (*zrtool_set_flashsupport_debug_if_applicable)(int argc, char** argv) = nullptr;
    unsigned (*zrtool_set_netutilssupport)(unsigned on) = nullptr;
    void (*zrtool_set_silent)(int silent) = nullptr;

    // VLAN, teaming and SR-IOV
    int (*nicsriov_display_help)() = nullptr;
    int (*TEAMS_isSupported_b8023adOverCNA)(int force) = nullptr;
    int (*vtcfg_free_vtinfo_storage)() = nullptr;
    int (*vtdriver_get_driver_version_from_inf_file)(const char* package, VT_VERSION* version) = nullptr;
    int (*vtdriver_testGetVTDriverInfo)(int verbose) = nullptr;

    // Command-line front end and menus
    int (*cfi_MM_displayVersion)() = nullptr;
    int (*cfi_MM_MainMenu)() = nullptr;
    int (*cl2_rc)() = nullptr;
    int (*cl2_test0_params)(int argc) = nullptr;
    int (*cl2_vtcfgview_params)(int argc, char** argv) = nullptr;
    int (*cl2_wip)() = nullptr;
    int (*cl2_zvqtool_params)(int count, char** args) = nullptr;
    int (*initSelectedPortParam)() = nullptr;
};

// Adds the non-null fields of `services` to the registered record (each
// upper layer may fill its own part).
void cfi_bind_services(const CFI_UPPER_SERVICES& services);
// The registered record.
const CFI_UPPER_SERVICES& cfi_upper();
// Forgets every registered service (tests).
void cfi_bind_resetServices();

// Calls a service, or answers `fallback` when it is not registered.
template <typename R, typename... P, typename... A>
R cfi_upper_call(R (*CFI_UPPER_SERVICES::*field)(P...), R fallback, A... a) {
    auto fn = cfi_upper().*field;
    return fn ? fn(a...) : fallback;
}
// The same for services without a result.
template <typename... P, typename... A>
void cfi_upper_do(void (*CFI_UPPER_SERVICES::*field)(P...), A... a) {
    auto fn = cfi_upper().*field;
    if (fn) fn(a...);
}
