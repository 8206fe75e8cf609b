// The program record: load and unload the port model, enter the menus, the
// version, and the few answers of the layers above the framework that
// start-up, the parameter checks and the exit path need. Filled once, every
// member set: a missing one fails the build here.
#include "app/program.h"

#include "commands/cl2_params.h"
#include "commands/commands.h"
#include "commands/front_end.h"
#include "commands/menu_items.h"
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "display/display.h"
#include "framework/cfgn.h"
#include "framework/cfi_record.h"
#include "framework/cfi_cmdline.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/portmodel.h"
#include "teaming/teaming.h"
#include "update/update.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Only the result of loading the library is returned. The later steps run even when that load
// failed, and what they return is dropped.
int initialize() {
    CNA_init_debug_values();
    const int rc = cnainterface_loadLibrary();
    vtdriver_testGetVTDriverInfo(0);
    xmltool_Initialize();
    initSelectedPortParam();
    TEAMS_isSupported_b8023adOverCNA(1);
    return rc;
}

// A switch over the enumerations, so that a new value without an answer
// draws a warning here.
int feature_code(CFI_FEATURE feature) {
    switch (feature) {
        case CFI_FEATURE_OEM_CODE: return static_cast<int>(CNA_get_OEM_code());
        case CFI_FEATURE_IS_ZR: return CNA_isZR();
        case CFI_FEATURE_VLAN_TEAMING_SUPPRESSED: return getSuppressionCode_VLAN_Teaming();
        case CFI_FEATURE_CHIP_RESET_SUPPRESSED: return CNA_is_chip_reset_suppressed();
        case CFI_FEATURE_FORCE_MINIDUMP_SUPPRESSED: return getSuppressionCode_ForceMiniDump();
    }
    // Reached only by a value outside the cases above, which then reads as 0.
    return 0;
}

int show_mode_text(CFI_MODE_TEXT text) {
    switch (text) {
        case CFI_MODE_TEXT_ZRTOOL_HELP: return zrtool_dispaly_help();
        case CFI_MODE_TEXT_ZRTOOL_VERSION: return zrtool_dispaly_version();
        case CFI_MODE_TEXT_ZRTOOL_ERROR_INFO: return zrtool_dispaly_ei();
        case CFI_MODE_TEXT_ZRTOOL_BOARD_HELP: return zrtool_display_boardcfg_help();
        case CFI_MODE_TEXT_VNDIAG_HELP: return vndiag_action_help(nullptr);
        case CFI_MODE_TEXT_VNDIAG_VERSION: return vndiag_action_version(nullptr);
    }
    // An unlisted value is an error here, unlike in feature_code, where it reads as 0.
    return CFI_RC_NOT_SUPPORTED;
}

// Returns 0 whatever happened in the menus; the port table is cleaned once the user has left them.
int enter_menu() {
    cfi_MM_MainMenu();
    CNA_cleanPortTable();
    return 0;
}

// Only the adapter unload decides the result. When the menu ran before, the port table is cleaned
// here a second time, so CNA_cleanPortTable must stand repeated calls.
int unload_model() {
    CNA_cleanup();
    CNA_cleanPortTable();
    return nicadapter_unloadAdapters();
}

// Cached data goes before the cached handles. The trace lines around each call show how far the
// exit path came.
void free_caches() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Before calling cnaDeleteCacheData\n");
    cnaDeleteCacheData();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "After calling cnaDeleteCacheData\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Before calling cnaDeleteCacheHandles\n");
    cnaDeleteCacheHandles();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "After calling cnaDeleteCacheHandles\n");
    vtcfg_free_vtinfo_storage();
}

// Two layers each hold a current port and both must be set together. The record's selectedPort
// reads only the nicadapter one, so setting just one would let them drift apart.
void select_port(int instance) {
    nicadapter_set_current_instance(instance);
    CNA_setCurrenPorttInstance(instance);
}

int check_driver_package(const char* package) {
    // Needed only as a place for the result; the caller gets the return code and not the version.
    VT_VERSION version{};
    return vtdriver_get_driver_version_from_inf_file(package, &version);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
constexpr CFI_PROGRAM kProgram = {
    .prepare = &cnainterface_init,
    .initialize = &initialize,
    .featureCode = &feature_code,
    .showModeText = &show_mode_text,
    .loadModel = &nicadapter_initPortTable,
    .enterMenu = &enter_menu,
    .reportVersion = &cfi_MM_displayVersion,
    .unloadModel = &unload_model,
    .freeCaches = &free_caches,
    .freeLibrary = &cnainterface_freeLibrary,
    .setLibraryLogFilter = [](unsigned level) { return cnainterface_setEventLogFilter(level); },
    .setLibraryLogFile = &cnainterface_setEventLogFile,
    .describeLibraryStatus = &cnainterface_getNETWQMAPIErrorDescription,
    .selectPort = &select_port,
    .selectedPort = &nicadapter_get_current_instance,
    .checkDriverPackage = &check_driver_package,
};
#pragma GCC diagnostic pop
CFI_RECORD_COMPLETE(cfi_programComplete(kProgram));

// kProgram is visible in this source file only; this copy has the external linkage that the header
// declares.
const CFI_PROGRAM lanvora_program = kProgram;

void lanvora_bind() {
    commands_bind();
    // The binding can still refuse the record at run time. The program then ends with code 1
    // before start-up, so the framework never runs without its record.
    if (!cfi_bind_program(&lanvora_program)) {
        std::fputs("lanvora: internal error: the program record is incomplete\n", stderr);
        std::exit(1);
    }
}
