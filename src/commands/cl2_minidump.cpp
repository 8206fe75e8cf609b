// The mini-dump switches: "-minidump" takes a port's firmware dump into a
// file, "-minidump_mask" shows or sets the ports' dump capture settings.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "framework/cfgn.h"
#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/portmodel.h"
#include "portmodel/port_walk.h"
#include "update/minidump.h"

#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Both switches work in two steps: an argument function checks the words and stores them through
// the cfi setters, then an action without arguments reads them back and calls the image functions.
// The choice between showing and setting travels in this variable instead, 0 for info and 1 for
// set, so the mask argument function must run before the mask action. A selected instance below 0
// means that no port was chosen: the mask action then walks the active ports, while the dump
// action refuses.
unsigned cl2_minidump_mask_action = 0;

constexpr int kMiniDumpWithParamsBit = 27;

int no_hbas() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "No HBAs were discovered.\n");
    return CLI_ERR_CLI_NO_PORT;
}

int capture_mask_not_supported() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Feature (Capture Mask State/Level) not supported for this OS/port/driver.\n");
    return CLI_ERR_CLI_INV;
}

int expecting(const char* first, const char* second) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid input parameters. Expecting %s|%s.\n", first, second);
    return CLI_ERR_CLI_INV;
}

// The setter takes text, so the number is written out in decimal. What is stored is the looked-up
// instance and not the word typed: instance 0, shown to users as port 1, is passed as "0".
int store_instance(int instance) { return cfi_setInstParam(std::to_string(instance).c_str()); }

// The target word: a port (stored), "all" (nothing stored), else 113.
int take_target(const char* word) {
    // A word of digits can only be a port, so a failed lookup ends here with the no-port code and
    // is not compared with "all".
    if (nutils_only_digits(word)) {
        int instance = -1;
        if (cl2_port_word_instance(word, instance) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Invalid cna_port_inst.");
            return CLI_ERR_CLI_NO_PORT;
        }
        return store_instance(instance);
    }
    return strcasecmp(word, "all") == 0 ? 0 : static_cast<int>(CLI_ERR_CLI_PORTINV);
}

// The capture settings of every active port under its heading: 1 when any
// port failed.
int each_port(const char* heading, int (*one_port)(int instance, int state, int level), int state, int level) {
    // One code is kept per port in walk order. The callback returns nothing, so a failing port
    // does not keep the later ones from being handled.
    std::vector<int> codes;
    nicadapter_each_port([&](int instance) {
        // The heading is used as the format string, so it must hold exactly one %lld. The cast
        // matches that width, and adding 1 turns instance 0 into port index 1.
        TRACEN_LOG(TRACEN_LEVEL_USER, heading, static_cast<long long>(instance) + 1);
        codes.push_back(one_port(instance, state, level));
    });
    return cl2_all_ports_result(CL2_FORM_ANY_FAILURE_1, codes.data(), static_cast<int>(codes.size()));
}

int set_one(int instance, int state, int level) { return image_FWMiniDumpWithCaptureMask_Set(instance, state, level); }
// State and level are ignored; they are there so that each_port can take this function and set_one
// through the same pointer type.
int info_one(int instance, int, int) { return image_disp_MiniDump_Info(instance); }

}  // namespace

int core_useMiniDumpWithParams() { return cfgn_get_lanvora_bitmask1_bit_value_v2(kMiniDumpWithParamsBit) ? 1 : 0; }

unsigned cl2_Get_minidump_mask_action() { return cl2_minidump_mask_action; }

unsigned cl2_Set_minidump_mask_action(unsigned value) {
    cl2_minidump_mask_action = value;
    return value;
}

// Expects a port, a file name and optionally a force word. Each value is stored before the next is
// looked at, so a bad file name leaves the port already selected.
int cl2_validate_mimnidump_args(int argc, char** argv) {
    if (argc != 2 && argc != 3) return CLI_ERR_CLI_INV;
    int instance = -1;
    int rc = cl2_port_word_instance(argv[0], instance);
    if (rc == 0) rc = store_instance(instance);
    if (rc != 0) return rc;
    rc = cfi_setFWMiniDumpFile(argv[1]);
    if (rc == 0) rc = cfi_checkFWMiniDumpFile();
    if (rc != 0) return rc;
    // Without a third word "noforce" is stored explicitly, because cl2_minidump refuses a missing
    // option and accepts only "force" or "noforce".
    rc = cfi_setFWMiniDumpParam(argc == 3 ? argv[2] : "noforce");
    return rc != 0 ? rc : cfi_checkFWMiniDumpParam();
}

int cl2_minidump_params(int count, char** list) {
    if (!nicadapter_CNAS_detected()) return no_hbas();
    return cl2_validate_mimnidump_args(count, list);
}

int cl2_minidump() {
    const int instance = cl2_selected_instance();
    const char* file = cfi_paramText(CFI_PARAM_MINIDUMPFNAME);
    const char* option = cfi_paramText(CFI_PARAM_MINIDUMPPARAM);
    // A dump goes into one named file for one port, so an unselected port is an error here and not
    // a request for all ports.
    if (instance < 0 || file == nullptr || *file == '\0' || option == nullptr) return CLI_ERR_CLI_INV;
    uint64_t force = 0;
    if (strcasecmp(option, "force") == 0)
        force = 1;
    else if (strcasecmp(option, "noforce") != 0)
        return CLI_ERR_CLI_INV;
    const int rc = image_get_fw_minidump_impl_v2(file, instance, force);
    CORE_dbg_pause("cl2_minidump");
    return rc;
}

// The words are action, target, state and level, in that order: "set 2 on" picks port word 2 and
// turns capture on without giving a level.
int cl2_validate_mimnidump_mask_args(int argc, char** argv) {
    // A count outside 1 to 4 leaves the action null, so it ends in the same "Expecting info|set"
    // message as an unknown word.
    const char* action = argc >= 1 && argc <= 4 ? argv[0] : nullptr;
    // With the action word alone the target becomes "all", so "info" by itself shows every active
    // port if none is selected.
    const char* target = argc >= 2 && argc <= 4 ? argv[1] : "all";
    if (action != nullptr && strcasecmp(action, "set") == 0)
        cl2_Set_minidump_mask_action(1);
    else if (action != nullptr && strcasecmp(action, "info") == 0)
        cl2_Set_minidump_mask_action(0);
    else
        return expecting("info", "set");
    const int rc = take_target(target);
    // Info needs nothing beyond its target, so any state or level words after it are not read.
    if (cl2_Get_minidump_mask_action() == 0 || rc != 0) return rc;
    if (argc < 3) return CLI_ERR_CLI_INV;
    // The setter's result is not used; the check that follows judges the value and leads to the
    // message naming the accepted words.
    cfi_setFWMiniDumpEnable(argv[2]);
    if (cfi_checkFWMiniDumpEnable() != 0) return expecting("on", "off");
    if (argc < 4) return 0;
    cfi_setFWMiniDumpLevel(argv[3]);
    return cfi_checkFWMiniDumpLevel();
}

int cl2_minidump_mask_params(int count, char** list) {
    if (!core_useMiniDumpWithParams()) return capture_mask_not_supported();
    if (!nicadapter_CNAS_detected()) return no_hbas();
    return cl2_validate_mimnidump_mask_args(count, list);
}

int cl2_minidump_mask() {
    // The feature bit is tested again here, as the action does not rely on its argument function
    // having tested it.
    if (!core_useMiniDumpWithParams()) return capture_mask_not_supported();
    const int instance = cl2_selected_instance();
    if (cl2_Get_minidump_mask_action() == 0) {
        const char* heading = "*** Displaying Mini Dump Settings for %lld. CNA Port Index ***\n";
        // The 0 and -1 only fill the state and level parameters, which info_one ignores.
        if (instance < 0) return each_port(heading, &info_one, 0, -1);
        TRACEN_LOG(TRACEN_LEVEL_USER, heading, static_cast<long long>(instance) + 1);
        return image_disp_MiniDump_Info(instance);
    }
    const char* enable = cfi_paramText(CFI_PARAM_MINIDUMPENABLE);
    // -1 stands for neither word found, so a missing or unknown state is refused before any port
    // is changed.
    int state = -1;
    if (enable != nullptr && strcasecmp(enable, "on") == 0) state = 1;
    if (enable != nullptr && strcasecmp(enable, "off") == 0) state = 0;
    if (state < 0) return CLI_ERR_CLI_INV;
    const char* level_text = cfi_paramText(CFI_PARAM_MINIDUMPLEVEL);
    // -1 tells the image function that no level was given; otherwise the stored text is converted
    // to a number.
    const int level = level_text != nullptr && *level_text != '\0' ? std::atoi(level_text) : -1;
    const char* heading = "*** Setting Mini Dump Parameters for %lld. CNA Port Index ***\n";
    if (instance < 0) return each_port(heading, &set_one, state, level);
    TRACEN_LOG(TRACEN_LEVEL_USER, heading, static_cast<long long>(instance) + 1);
    return image_FWMiniDumpWithCaptureMask_Set(instance, state, level);
}
