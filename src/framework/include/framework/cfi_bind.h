// Binding of the framework to the layers above it.
//
// The framework links only the platform, yet its start-up, menus and parser
// run functions of higher layers. The front end (the layer that links them
// all) therefore builds, at compile time, the command table, the menu item
// arrays and one record of service functions, each holding real function
// pointers, and hands them to the framework once at start-up
// (cfi_bind_frontEnd). A function that does not exist fails the build.
#pragma once

#include "framework/cfi_row.h"

#include <cstdint>

struct CFI_MENU;

constexpr int CFI_RC_NOT_SUPPORTED = 131;

// Running a row. The action: its result, or 131 when the row has none. The
// argument function: 0 when the row has none, else its result.
int cfi_runAction(CFI_PARAM_ROW* row);
int cfi_runArgs(CFI_PARAM_ROW* row, int count, char** list);

// ---- services of the upper layers --------------------------------------------

struct VT_VERSION;

// The product's record sets every field (its fields have no default, so a
// missing one is a build error there); a test may bind a partial record, and
// callers go through cfi_upper_call, which answers the fallback value for a
// null field or when no record is bound.
struct CFI_UPPER_SERVICES {
    // Adapter-management API
    unsigned (*cnaDeleteCacheData)();
    unsigned (*cnaDeleteCacheHandles)();

    // Adapter access and port model
    void (*CNA_cleanPortTable)();
    void (*CNA_cleanup)();
    unsigned (*CNA_get_OEM_code)();
    void (*CNA_init_debug_values)();
    int (*CNA_is_chip_reset_suppressed)();
    int (*CNA_isZR)();
    void (*CNA_setCurrenPorttInstance)(int instance);
    int (*cnainterface_freeLibrary)();
    const char* (*cnainterface_getNETWQMAPIErrorDescription)(int status);
    void (*cnainterface_init)();
    int (*cnainterface_loadLibrary)();
    int (*cnainterface_setEventLogFile)(const char* path);
    int (*cnainterface_setEventLogFilter)(unsigned level);
    int (*getNICFuntionalitySuppressionCode)(const char* text, int active);
    int (*getSuppressionCode_ForceMiniDump)();
    int (*getSuppressionCode_VLAN_Teaming)();
    int (*nicadapter_get_current_instance)();
    int (*nicadapter_initPortTable)();
    void (*nicadapter_set_current_instance)(int instance);
    int (*nicadapter_unloadAdapters)();

    // Displays, statistics and diagnostics
    int (*dsp_DispCurrent)();
    int (*vndiag_action_help)(void* ctx);
    int (*vndiag_action_version)(void* ctx);
    int (*vndiag_is_active)();
    unsigned (*vndiag_set_active)(unsigned active);

    // Flash update and OEM update modes
    int (*xmltool_Initialize)();
    int (*xmltools_is_silent)();
    unsigned (*xmltools_set_silent)(unsigned silent);
    int (*zrtool_dispaly_ei)();
    int (*zrtool_dispaly_help)();
    int (*zrtool_dispaly_version)();
    int (*zrtool_display_boardcfg_help)();
    int (*zrtool_initialize)();
    int (*zrtool_is_silent)();
    int (*zrtool_set_flashsupport_debug_if_applicable)(int argc, char** argv);
    unsigned (*zrtool_set_netutilssupport)(unsigned on);
    void (*zrtool_set_silent)(int silent);

    // VLAN, teaming and SR-IOV
    int (*nicsriov_display_help)();
    int (*TEAMS_isSupported_b8023adOverCNA)(int force);
    int (*vtcfg_free_vtinfo_storage)();
    int (*vtdriver_get_driver_version_from_inf_file)(const char* package, VT_VERSION* version);
    int (*vtdriver_testGetVTDriverInfo)(int verbose);

    // Command-line front end and menus
    int (*cfi_MM_displayVersion)();
    int (*cfi_MM_MainMenu)();
    int (*cl2_rc)();
    int (*cl2_test0_params)(int argc);
    int (*cl2_vtcfgview_params)(int argc, char** argv);
    int (*cl2_wip)();
    int (*cl2_zvqtool_params)(int count, char** args);
    int (*initSelectedPortParam)();
};

// Binds the record (kept by pointer: it must outlive the run); null forgets
// it.
void cfi_bind_services(const CFI_UPPER_SERVICES* services);
// The bound record, or an empty one.
const CFI_UPPER_SERVICES& cfi_upper();
// Forgets the bound record (tests).
void cfi_bind_resetServices();

// ---- what the front end hands over at start-up -------------------------------

// One menu of the framework's menu tree and the item array the layer owning
// its items built for it.
struct CFI_MENU_BINDING {
    CFI_MENU* menu;
    CFI_PARAM_ROW* items;
};

struct CFI_FRONT_END {
    CFI_PARAM_ROW* commands;            // the command table, ended by its end row
    const CFI_MENU_BINDING* menus;      // ended by a null menu
    const CFI_UPPER_SERVICES* services;
};

// Binds the command table, gives each menu its items and binds the services.
// Kept by pointer; null forgets the command table and the services (tests).
void cfi_bind_frontEnd(const CFI_FRONT_END* frontEnd);
// The bound command table, or null.
CFI_PARAM_ROW* cfi_commandTable();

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
