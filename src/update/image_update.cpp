// Flash update of the adapter behind a port: the attempt loop, one attempt
// with its questions and reset decision, and the runs over adapters.
#include "update/image_update.h"
#include "image_internal.h"
#include "update/image_file.h"
#include "update/menu_items.h"
#include "update/update.h"

#include "framework/cfgn.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/feature_switches.h"
#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"
#include "portmodel/portmodel.h"
#include "platform/platform.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kMaxAttempts = 100;

bool silent_tool_mode() { return xmltools_is_silent() != 0 || zrtool_is_silent() != 0; }

// The path to flash, from the caller or typed: 0 and the path, or the
// attempt's code.
int image_path_of(int instance, const char* imagePath, std::string& path) {
    if (!cfi_in_interactive_mode()) {
        if (imagePath == nullptr) return -1;
        path = imagePath;
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Enter a file name or Hit <RETURN> to abort: ");
        char line[4096] = {0};
        if (cfi_ui_readUserInput(line, sizeof line) != 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to read filename from user.\n");
            return 1;
        }
        path = line;
        unsigned char flag = 0;
        if (!silent_tool_mode())
            image_compare_flash_in_file_vs_on_adapters_versions(path.c_str(), instance, 1, &flag);
    }
    if (path.empty()) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "No file was specified.\n");
        return 1;
    }
    if (path.size() > image_update::kMaxImagePath) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "The file name is longer than %zu characters.\n", image_update::kMaxImagePath);
        return CLI_ERR_CLI_INVFILE;
    }
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    nutils_replace_backslash_with_slash(text.data());
    path = text.data();
    if (!flash_file_exists(path.c_str())) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to open file: %s\n", path.c_str());
        return 1;
    }
    return 0;
}

// The reset decision: 0 and the reset to use, or 179 when the user cancels.
int decide_reset(int instance, bool boot_read, const CNA_BOOTINFO_T& boot, int& reset) {
    const bool allowed = image_update::reset_allowed_by_boot(boot_read, boot);
    if (silent_tool_mode() || !cfi_in_interactive_mode()) {
        // No questions here; the boot settings still guard the running
        // system, whoever asked for the reset.
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   allowed ? "Non-Interactive Mode - image_allowReset returns TRUE based on the BootMode values.\n"
                           : "Non-Interactive Mode - image_allowReset returns FALSE based on the BootMode values.\n");
        if (!allowed) reset = 0;
        return 0;
    }
    if (nutils_ProceedQuestion("Load Flash (Boot & Firmware images)?") != 1) return CLI_ERR_CLI_USER_CANCELED;
    if (!allowed) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "Interactive Mode - image_allowReset returns FALSE based on the BootMode values.\n");
        reset = 0;
        TRACEN_LOG(TRACEN_LEVEL_USER, "NOTE: Boot From SAN mode is enabled, so card reset must not happen.\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Interactive Mode - image_allowReset returns TRUE based on the BootMode values.\n");
    if (image_is_card_reset_supported(instance) == 0 || CNA_is_chip_reset_suppressed()) {
        reset = 0;
        return 0;
    }
    switch (nutils_ProceedQuestion_with_Cancel("Activate flash update when update complete (card reset)")) {
    case 1: reset = 1; return 0;
    case 0: reset = 0; return 0;
    default: return CLI_ERR_CLI_USER_CANCELED;
    }
}

}  // namespace

int getFlashUpdateLoopsCount(const char* text, int isSet) {
    if (!isSet || text == nullptr) return 1;
    // Bounded: a number of any length gives the largest count, never an
    // overflow.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > kMaxAttempts) n = kMaxAttempts + 1;
    }
    if (negative || n < 1) return 1;
    return n > kMaxAttempts ? kMaxAttempts : static_cast<int>(n);
}

namespace {
// Whether a step of this run wrote a device. From then on the run's report
// still tells what the written devices became: a step told to end before
// its own first write is reported as not begun instead of ending the run.
bool g_step_wrote = false;
}  // namespace

int image_update::write_step(const std::function<int()>& step) {
    const auto not_begun = [] {
        plat::changes_still_to_tell();  // the report of the devices written
        return static_cast<int>(CLI_ERR_CLI_USER_CANCELED);
    };
    if (!g_step_wrote) cfi_signalCheck();
    else if (cfi_signalPending() != 0) return not_begun();
    const plat::WriteSequence sequence;
    const int rc = step();
    if (sequence.wrote()) {
        g_step_wrote = true;
        return rc;
    }
    if (cfi_signalPending() == 0) return rc;
    if (!g_step_wrote) cfi_signalCheck();  // nothing of the run was written: it ends here
    return not_begun();
}

bool image_update::never_began(int rc) { return rc == CLI_ERR_CLI_USER_CANCELED && cfi_signalPending() != 0; }

bool image_update::further_update_may_begin() {
    if (!g_step_wrote) cfi_signalNext();
    if (cfi_signalPending() != 0) {
        plat::changes_still_to_tell();  // the report of the devices begun
        return false;
    }
    plat::change_over();  // what the device before said was told
    return true;
}


int image_update_images_by_instance(int instance, const char* imagePath, int reset) {
    TRACEN_ENTER();
    return image_update_images_by_instance_implementation(instance, imagePath, reset, nullptr);
}

int image_update_images_by_instance_implementation(int instance, const char* imagePath, int reset,
                                                   CNAINTERFACE_FLASH_RESULT* result) {
    const CFGN_TEXT& key = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_37;
    const int count = getFlashUpdateLoopsCount(key.value, key.active);
    int rc = 0;
    for (int loop_idx = 0; loop_idx < count; ++loop_idx) {
        // No update (nor another attempt) starts once the run is told to end.
        rc = image_update::write_step([&] {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Flash update loop_idx=%d\n", loop_idx);
            return image_update_images_by_instance_implementation_of_imp(instance, imagePath, reset, result);
        });
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "rc of image_update_images_by_instance_implementation rc = %d\n", rc);
        // An attempt that wrote and was told to end is not tried again: its
        // result is told.
        if (rc == 0 || cfi_signalPending() != 0) break;
    }
    return rc;
}

int image_update_images_by_instance_implementation_of_imp(int instance, const char* imagePath, int reset,
                                                          CNAINTERFACE_FLASH_RESULT* result) {
    if (result != nullptr) std::memset(result, 0, sizeof *result);
    const CNA_BOOLEAN disableHealthM = cfgn_get_lanvora_bitmask1_bit_value_v2(29) ? 1 : 0;
    const CNA_BOOLEAN postValidate = cfgn_get_lanvora_bitmask1_bit_value_v2(28) ? 1 : 0;
    NICADAPTER_ADAPTER_ENTRY* adapter = image_update::adapter_of(instance);
    if (adapter == nullptr) return CLI_ERR_CLI_NO_PORT;
    if (getSuppressionCode_Flash_Update_Functionality_For_Vintra() && nicadapter_isVintraHBA(adapter)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n\tFlash Update not available for this adapter - %.*s.\n",
                   static_cast<int>(strnlen(adapter->adapter.Model, sizeof adapter->adapter.Model)),
                   adapter->adapter.Model);
        return CLI_ERR_CLI_NOT_SUPPORTED_FOR_CNA;
    }
    CNA_BOOTINFO_T boot;
    const bool boot_read = image_update::read_boot_info(adapter, boot);
    std::string path;
    if (int rc = image_path_of(instance, imagePath, path); rc != 0) return rc;
    if (int rc = decide_reset(instance, boot_read, boot, reset); rc != 0) return rc;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Loading file %s, please wait ...\n", path.c_str());
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Value in reset=%d\n", reset);
    const bool supported = image_is_card_reset_supported(instance) == 1;
    const CNA_BOOLEAN reset_chip = supported && reset != 0 ? 1 : 0;
    int rc = 0;
    if (const std::vector<uint8_t>* held = image_held(path.c_str())) {
        // The bytes checked when the image was taken, not what the name holds now.
        std::vector<CNA_UINT8> image(held->begin(), held->end());
        rc = cnainterface_loadFlashImageBufferV3(adapter->handle, image.data(), static_cast<CNA_UINT32>(image.size()),
                                                 reset_chip, disableHealthM, postValidate,
                                                 &nicLoadFlashImageStatusHandler, result);
    } else {
        std::vector<CNA_UINT8> path_text(path.begin(), path.end());
        path_text.push_back('\0');
        rc = cnainterface_loadFlashImageV3(adapter->handle, path_text.data(), reset_chip, disableHealthM,
                                           postValidate, &nicLoadFlashImageStatusHandler, result);
    }
    if (rc == 0 && (CNA_is_chip_reset_suppressed() || !supported || reset != 1))
        image_msg_reboot_msg_implementation();
    return rc;
}

int image_update_images_for_all_ports(const char* imagePath, int reset) {
    if (!nicadapter_CNAS_detected()) return CLI_ERR_CLI_MEMFAIL;
    // One update per adapter, through the first of its active ports; the
    // first failure is the run's code (a sum could add up to 0 or to a
    // different code).
    std::set<const NICADAPTER_ADAPTER_ENTRY*> updated;
    int result = 0;
    const int count = nicadapter_get_number_of_active_ports();
    for (int instance = 0; instance < count; ++instance) {
        const NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
        if (adapter == nullptr || !updated.insert(adapter).second) continue;
        // A run told to end updates no further adapter.
        if (!image_update::further_update_may_begin()) break;
        TRACEN_LOG(TRACEN_LEVEL_USER, "=== Updating images for %lld. CNA Port Index ===\n",
                   static_cast<long long>(instance) + 1);
        const int rc = image_update_images_by_instance(instance, imagePath, reset);
        if (result == 0) result = rc;
    }
    return result;
}

int image_update_images() {
    const int instance = nicadapter_get_current_instance();
    if (!nicadapter_CNAS_detected() || image_update::adapter_of(instance) == nullptr) return 1;
    const int rc = image_update_images_by_instance(instance, nullptr, 1);
    if (cfi_checkPause() == 0 && checkInteractiveController_2() != 1) cfi_ui_pause(nullptr);
    return rc;
}
