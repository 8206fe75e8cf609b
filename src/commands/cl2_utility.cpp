// Utility switches that need no adapter: directories, return codes, version.
#include "commands/commands.h"

#include "commands/cl2_pattern.h"
#include "commands/menu_items.h"

#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "params/conf_allowed.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"

// Reports directories, return codes and versions, shows the value ranges of ports, restores a
// port's defaults, and saves or restores the configuration file. Switches that take words work in
// two steps: an argument function checks them and stores what it accepts, and the action, which
// receives no words, reads the stored value back. The argument function therefore has to run
// first. Both steps answer 0 for success and a nonzero code for a refusal or failure.
int cl2_wip() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Installation dir : %s\n", nutils_get_install_dir());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Working dir      : %s\n", nutils_get_wip());
    return 0;
}

int cl2_rc() { return cliret_listAllErrorReturns(); }

int cfi_MM_displayVersion() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Vistrel CNA Networking CLI\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Program Version : %s\n", cfi_getProgramVersion());
    TRACEN_LOG(TRACEN_LEVEL_USER, "netWQMAPI : %s\n", cnainterface_getnetWQMAPIVersion());
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
    return 0;
}

// The start-up hook of the internal test switch needs nothing.
int cl2_test0_params_startup(int) { return 0; }

// ---- port ranges, the developer's interface view, restore, loopback ----------

namespace {

// Returns an error code and not a yes or no: 0 means that adapters are present, so callers can
// pass any other value straight on.
int adapters_missing() {
    if (nicadapter_CNAS_detected()) return 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "No NIC CNAs detected\n");
    return CLI_ERR_CLI_NO_PORT;
}

}  // namespace

// Shows the ranges of the selected port or, without a selection, of the ports that
// nicadapter_each_port visits.
int cl2_viewranges() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", "cl2_viewranges");
    const int instance = cl2_selected_instance();
    int sum = 0;
    if (instance >= 0) {
        sum = conf_capabilities__display_supported_values(instance);
    } else {
        nicadapter_each_port([&](int i) {
            sum += conf_capabilities__display_supported_values(i);
        });
    }
    // Only the total of the per-port results is tested, so a total of 1 and a total of 2 both give
    // CLI_ERR_CLI_INV; the single results are not passed on.
    return sum != 0 ? CLI_ERR_CLI_INV : 0;
}

int cl2_temptest_params(int, char**) { return 0; }
int cl2_temptest() { return nicadapter_temp_test(); }
int cl2_viewinterfaces_params(int, char**) { return 0; }
int cl2_viewinterfaces() { return nicadapter_temp_test(); }

int cl2_CNAPORTRESOTREDEFAULTS_params(int count, char** list) {
    // Adapters are asked for before the words are looked at, so without any adapter even a wrong
    // word count answers CLI_ERR_CLI_NO_PORT.
    int rc = adapters_missing();
    if (rc != 0) return rc;
    rc = cl2_validate_port_args_for_restoreportdefaults(static_cast<unsigned>(count), list);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Return Value from cl2_validate_port_args rc=%d\n", rc);
    return rc;
}

int cl2_CNAPORTRESOTREDEFAULTS() {
    const int instance = cl2_selected_instance();
    // The validator refuses a command line without exactly one port.
    if (instance < 0) return CLI_ERR_CLI_MISSING_PARAM;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_CNAPORTRESOTREDEFAULTS: restoring defaults of instance %d\n", instance);
    // RestoreDefaultsForPort is given no instance, so the selected one has to be made current
    // before the call.
    nicadapter_set_current_instance(instance);
    // Whatever nonzero code the restore gives, the switch answers 1.
    return RestoreDefaultsForPort() != 0 ? 1 : 0;
}

// Any words; the loopback tests themselves are other switches. No test is
// run here, so no success is claimed.
int cl2_loopback_params(int, char**) { return adapters_missing(); }
int cl2_loopback() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", "cl2_loopback");
    return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
}

// ---- configuration save and restore ---------------------------------------------

namespace {

// Shared by save and restore, which differ only in the check they hand in. No word is accepted and
// leaves the file parameter as it was; a single word is stored, and more than one is refused.
int config_file_args(int count, char** list, int (*check)()) {
    if (count == 0) return 0;
    if (count > 1) return CLI_ERR_CLI_INV;
    const int rc = set_VTCFGFile(list[0]);
    // The check takes no argument, so it can only judge the name after the store, and it is
    // skipped when the store fails.
    return rc != 0 ? rc : check();
}

}  // namespace

int cl2_validate_args_for_config_save(int argc, char** argv) {
    // Saving needs a file that can be written, so it uses the writing check where restore uses the
    // plain one.
    return config_file_args(argc, argv, &check_VTCFGFile_ForWriting);
}
int cl2_validate_args_for_config_restore(int argc, char** argv) {
    return config_file_args(argc, argv, &check_VTCFGFile);
}
int cl2_config_save_params(int count, char** list) { return cl2_validate_args_for_config_save(count, list); }
int cl2_config_restore_params(int count, char** list) { return cl2_validate_args_for_config_restore(count, list); }
int cl2_config_save() { return conf_config_save_implementation(cfi_paramText(CFI_PARAM_CFG_FILE)); }
int cl2_config_restore() { return conf_config_restore_implementation(cfi_paramText(CFI_PARAM_CFG_FILE)); }
