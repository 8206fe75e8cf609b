// The VLAN/teaming driver switches: driver information and the gate, the
// state-file viewer, and the install, update, uninstall, save and restore
// switches, whose work this platform does not have.
#include "commands/commands.h"

#include "display/dsp_ports.h"
#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/portmodel.h"
#include "teaming/vtcfg.h"
#include "teaming/vtdriver.h"

#include <cstring>

namespace {

// Answers whether the VLAN and teaming driver can be used, shows its state file, and handles the
// save, restore, update and uninstall switches. For save and restore, the argument function stores
// the file name and the action reads it back after passing the gate. The state-file viewer does
// its work in the argument function, so its action has nothing left to do. The update and
// uninstall actions answer CLI_ERR_CLI_FN_NOT_IMPLEMENTED, whatever their argument functions
// accepted.
int vt_gate_refused() { return vtdriver_CAN_vt_actions_be_performed(1) == 0; }

// The state file of -vtsave and -vtrestore: no word keeps what a global
// parameter may have given, one word is the file.
int state_file_words(int count, char** list, int (*check)()) {
    if (count == 0) return 0;
    if (count != 1 || list == nullptr || list[0] == nullptr) return CLI_ERR_CLI_INV;
    // A failed store is reported as CLI_ERR_CLI_INV, whereas the check below returns its own code.
    if (set_VTCFGFile(list[0]) != 0) return CLI_ERR_CLI_INV;
    return check();
}

// Save and restore pass the gate, then run with the state file, if any.
int gated(int (*implementation)(const char* file)) {
    // The gate comes first, so without a usable driver the state file is not even looked up.
    if (vt_gate_refused()) return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    return implementation(cfi_paramText(CFI_PARAM_VTCFGFILE));
}

int set_force(const char* value) {
    return setVTDriverForceOpt(value) == 0 && checkVTDriverForceOpt() == 0 ? 0 : static_cast<int>(CLI_ERR_CLI_INV);
}

int set_package(const char* package) {
    return setVTDriverFile(package) == 0 && checkVTDriverFile() == 0 ? 0 : static_cast<int>(CLI_ERR_CLI_INV);
}

// Only lower-case "force" matches; "FORCE" would be taken as a package name.
bool is_force(const char* word) { return word != nullptr && std::strcmp(word, "force") == 0; }

}  // namespace

int cl2_vttest_params(int, char**) { return 0; }

int cl2_vttest() {
    vtdriver_testGetVTDriverInfo(1);
    CORE_dbg_pause("cl2_vttest");
    return 0;
}

int cl2_vtinstalled_params(int, char**) { return 0; }

int cl2_vtinstalled() {
    if (vt_gate_refused()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "vt driver NOT installed\n");
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "vt driver installed\n");
    return 0;
}

int cl2_isvtinstalled_params(int, char**) { return nicadapter_CNAS_detected() ? 0 : static_cast<int>(CLI_ERR_CLI_NO_PORT); }
int cl2_isvtinstalled() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

int cl2_vtcfgview_params(int count, char** list) {
    if (count == 0) return vtdriver_show_cfg_content(nullptr);
    if (count == 1 && list != nullptr) return vtdriver_show_cfg_content(list[0]);
    return CLI_ERR_CLI_INV;
}

// At start-up the counts include the program and the switch itself: argc 2 means no file was
// named, and with argc 3 the file is argv[2].
int cl2_vtcfgview_params_startup(int argc, char** argv) {
    if (argc == 2) return vtdriver_show_cfg_content(nullptr);
    if (argc == 3 && argv != nullptr) return vtdriver_show_cfg_content(argv[2]);
    return CLI_ERR_CLI_INV;
}

int cl2_vtcfgview() { return 0; }

int cl2_update_vtdriver_params(int count, char** list) {
    // This test precedes any look at the words: with no Tazmir counted, or with the R4V driver
    // installed, the message is shown and nothing is stored.
    if (dsp_get_Tazmir_count() <= 0 || vtdriver_isR4VDriverInstalled(1) == 1) {
        vtdriver_display_R4V_masg_2();
        return CLI_ERR_CLI_FN_NOT_IMPLEMENTED;
    }
    // The force option is written even when it is off, so a value set earlier does not carry over.
    if (count == 0) return set_force("off");
    if (list == nullptr) return CLI_ERR_CLI_INV;
    if (count == 1) {
        if (is_force(list[0])) return set_force("on");
        return set_force("off") != 0 || set_package(list[0]) != 0 ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
    }
    if (count == 2) {
        // The two words may come in either order, and package is the index of the one that is not
        // "force": "force pkg" gives 1 and "pkg force" gives 0. Two words without "force" give -1
        // and are refused.
        const int package = is_force(list[0]) ? 1 : is_force(list[1]) ? 0 : -1;
        if (package < 0) return CLI_ERR_CLI_INV;
        return set_force("on") != 0 || set_package(list[package]) != 0 ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
    }
    return CLI_ERR_CLI_INV;
}

int cl2_update_vtdriver() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

int cl2_uninstall_driver_params(int, char**) { return 0; }
int cl2_uninstall_driver() { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }

int cl2_vtrestore_params(int count, char** list) { return state_file_words(count, list, &check_VTCFGFile); }
int cl2_vtsave_params(int count, char** list) { return state_file_words(count, list, &check_VTCFGFile_ForWriting); }

int cl2_vtrestore() { return gated(&vtdriver_vtrestore_implementation); }
int cl2_vtrestore_V2() { return gated(&vtdriver_vtrestore_implementation_V2); }
int cl2_vtsave() { return gated(&vtdriver_vtsave_implementation); }
int cl2_vtsave_V2() { return gated(&vtdriver_vtsave_implementation_V2); }

// The test runs here, in the argument function, so its result is the answer to the words; the
// action only reports 0.
int cl2_test1_params(int, char**) { return vtcfg_tester1(); }
int cl2_test1() { return 0; }
