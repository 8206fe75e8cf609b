// The switches of the port flash update: the image updates and their
// version viewer, card reset, flash validation and the offline switches
// this platform refuses.
#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"
#include "portmodel/portmodel.h"
#include "update/image_update.h"

#include <set>
#include <string>
#include <strings.h>

namespace {

// The caller passes its own function name, so the trace shows which switch found no adapters.
int no_adapters(const char* function) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s: No NIC CNAs detected\n", function);
    return CLI_ERR_CLI_NO_PORT;
}

// Only the word "noreset", in upper or lower case, turns the reset off: "NoReset" gives 0, while
// another word or no option at all gives 1.
int update_images_one(int instance) {
    const char* reset = cfi_paramText(CFI_PARAM_RESETOPT);
    return image_update_images_by_instance(instance, cfi_paramText(CFI_PARAM_FWFILE),
                                           reset != nullptr && strcasecmp(reset, "noreset") == 0 ? 0 : 1);
}

// Reads the reset option by the same rule as update_images_one; the two must be changed together.
int update_images_all() {
    const char* reset = cfi_paramText(CFI_PARAM_RESETOPT);
    return image_update_images_for_all_ports(cfi_paramText(CFI_PARAM_FWFILE),
                                             reset != nullptr && strcasecmp(reset, "noreset") == 0 ? 0 : 1);
}

// A card with several ports is reset once, through its first active port:
// a reset per port would reset the same card again while it comes back.
int cardreset_all() {
    // Keyed by the address of the adapter entry, which the ports of one card share. With ports 0
    // and 1 on one card and port 2 on another, ports 0 and 2 cause a reset and port 1 is passed
    // over.
    std::set<const NICADAPTER_ADAPTER_ENTRY*> reset;
    int result = 0;
    nicadapter_each_port([&](int instance) {
        const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
        // A port without an adapter is not skipped: it goes on to cl2_cardreset_impl, which
        // answers CLI_ERR_CLI_NO_PORT, so the gap shows in the result.
        if (adapter != nullptr && !reset.insert(adapter).second) return;
        const int rc = cl2_cardreset_impl(instance);
        // The first failure is the one returned, but the remaining cards are still reset.
        if (result == 0) result = rc;
    });
    return result;
}

int validate_one(int instance) {
    return image_validate_images_by_instance_implementation(instance, cfi_paramText(CFI_PARAM_MINIDUMPFNAME));
}

int validate_all() {
    bool failed = false;
    nicadapter_each_port([&](int instance) {
        // The current port moves along with the walk and is not put back afterwards.
        nicadapter_set_current_instance(instance);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== Validating flash for %lld. CNA Port Index ===\n",
                   static_cast<long long>(instance) + 1);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        // validate_one must stand on the left: with failed first, the short circuit would skip
        // validating the ports that follow a bad one.
        failed = validate_one(instance) != 0 || failed;
    });
    // The codes of the single ports are folded into one, so which port failed can be told only
    // from the output.
    return failed ? static_cast<int>(CLI_ERR_CLI_FLASH_VALIDATION_ERROR) : 0;
}

int offline_refusal(const char* name) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "The switch %s is available for Windows only.\n", name);
    return CLI_ERR_CLI_INV;
}

}  // namespace

// Takes exactly two words, a port or "all" and then the mini dump file. For "all" no instance is
// stored here.
int cl2_validate_flash_args(int argc, char** argv) {
    if (argc != 2) return CLI_ERR_CLI_INV;
    if (strcasecmp(argv[0], "all") != 0) {
        int instance = -1;
        const int rc = cl2_port_word_instance(argv[0], instance);
        // A bad port word counts as wrong usage of the switch; other errors pass through
        // unchanged.
        if (rc == CLI_ERR_CLI_PORTINV) return CLI_ERR_CLI_INV;
        if (rc != 0) return rc;
        if (int set = cfi_setInstParam(std::to_string(instance).c_str()); set != 0) return set;
    }
    // The check takes no argument, so the name has to be stored before it runs.
    if (int rc = cfi_setFWMiniDumpFile(argv[1]); rc != 0) return rc;
    return cfi_checkFWMiniDumpFile();
}

// Adapters are tested before the words, so without any even a wrong command line gets
// CLI_ERR_CLI_NO_PORT.
int cl2_validateflash_params(int count, char** list) {
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "No HBAs were discovered.\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    return cl2_validate_flash_args(count, list);
}

int cl2_validateflash() { return cl2_run_standard(__func__, &validate_one, &validate_all); }

// Serves both the single port and the walk in cardreset_all. The structure, adapter and port must
// all be found before anything is printed or reset.
int cl2_cardreset_impl(int instance) {
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        nicadapter_get_instance_port(instance) == nullptr)
        return CLI_ERR_CLI_NO_PORT;
    TRACEN_LOG(TRACEN_LEVEL_USER, "=== Card Reset for %lld. CNA Port Index ===\n", static_cast<long long>(instance) + 1);
    return image_card_reset(instance, 1);
}

int cl2_cardreset_params(int count, char** list) {
    if (!nicadapter_CNAS_detected()) return no_adapters(__func__);
    return cl2_validate_port_args(count, list);
}

int cl2_cardreset() { return cl2_run_standard(__func__, &cl2_cardreset_impl, &cardreset_all); }

// The wrappers above exist because the image calls also need the file name and the reset flag,
// which are read from the parameters when the action runs.
int cl2_update_images() { return cl2_run_standard(__func__, &update_images_one, &update_images_all); }

// Works from the file name alone and takes no port, so it does its own entry trace and pause and
// does not go through cl2_run_standard.
int cl2_update_images_viewver() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", __func__);
    const int rc = image_update_images_by_instance_viewver(cfi_paramText(CFI_PARAM_FWFILE));
    CORE_dbg_pause(__func__);
    return rc;
}

// These updates need no wrappers here: the image functions are handed over directly, one for a
// single instance and one for all ports.
int cl2_update_BIOS() { return cl2_run_standard(__func__, &image_update_BIOS_by_instance, &image_update_BIOS_for_all_ports); }
int cl2_update_FCode() {
    return cl2_run_standard(__func__, &image_update_FCode_by_instance, &image_update_FCode_for_all_ports);
}
int cl2_update_PXE() { return cl2_run_standard(__func__, &image_update_PXE_by_instance, &image_update_PXE_for_all_ports); }
int cl2_update_MPI_FW() {
    return cl2_run_standard(__func__, &image_update_MPI_FW_by_instance, &image_update_MPI_FW_for_all_ports);
}
int cl2_update_Flash() {
    return cl2_run_standard(__func__, &image_update_Flash_by_instance, &image_update_Flash_for_all_ports);
}

// Refused before anything else, adapters or not.
int cl2_offline_flash_params(int count, char** list) {
    (void)count;
    (void)list;
    return offline_refusal("-offline_flash");
}
// Refuses by itself as well, so the answer is the same if the action is reached without the
// parameter step.
int cl2_offline_flash() { return offline_refusal("-offline_flash"); }

// Accepts whatever words follow, so for these switches the refusal comes from the action and not,
// as with -offline_flash, already from the parameters.
int cl2_validate_offline_enable_devices_params(int count, char** list) {
    (void)count;
    (void)list;
    return 0;
}
int cl2_offline_enable_devices_params(int count, char** list) {
    return cl2_validate_offline_enable_devices_params(count, list);
}
int cl2_offline_restore_params(int count, char** list) { return cl2_validate_offline_enable_devices_params(count, list); }
int cl2_offline_enable_devices() { return offline_refusal("-offline_enable_devices"); }
int cl2_offline_restore() { return offline_refusal("-offline_restore"); }
