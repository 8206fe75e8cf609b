// The parity commands' actions: set a port's parity checks (and reset its
// card when asked and allowed) and show every port's parity state.
#include "display/dsp_ports.h"
#include "display/dsp_print.h"
#include "display/dsp_switch_services.h"
#include "display/reports.h"
#include "dsp_report_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <cstring>

namespace {

// Carries out the parity commands: writes the parsed setting to one port, or shows the parity
// state of each port. nparity_processing relies on the argument step having filled
// nparity_globals, and turns to the card reset only after a successful write with reset=yes. The
// reset goes through a table of functions bound from outside, and until one is bound a reset
// counts as unsupported.
constexpr const char* kIndent = "   ";
// A borrowed pointer: the bound table is not copied, so it must stay alive for as long as parity
// commands can run.
const NPARITY_CARD_RESET_SERVICES* card_reset = nullptr;

// Must be tested before handle_of, which passes the port entry on without checking it for null.
bool entries_exist(int instance) {
    return nicadapter_get_instance_adapter(instance) != nullptr && nicadapter_get_instance_port(instance) != nullptr;
}

CNA_HANDLE handle_of(int instance) {
    return dsp_report::port_handle(nicadapter_get_instance_port(instance));
}

// A true result also proves that card_reset is not null, which the rest of reset_after_change
// depends on.
bool reset_supported(int instance) {
    return card_reset != nullptr && card_reset->image_is_card_reset_supported != nullptr &&
           card_reset->image_is_card_reset_supported(instance) == 1;
}

// Runs the card reset when the card and its boot settings allow one; else
// says what the user must do.
int reset_after_change(int instance) {
    if (!reset_supported(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Reset not supported for this card.\n");
        return 0;
    }
    // The reset runs only if permission is answered with exactly 1 and a reset function is bound;
    // its result then becomes the result of the command. Otherwise the user is told to reboot and
    // 0 is returned, because the parity write itself has succeeded.
    if (card_reset->image_allow_reset_from_SAN != nullptr && card_reset->image_allow_reset_from_SAN(instance) == 1 &&
        card_reset->image_card_reset != nullptr)
        return card_reset->image_card_reset(instance, 1);
    const bool boot_info =
        card_reset->image_boot_info_supported != nullptr && card_reset->image_boot_info_supported(instance) == 1;
    TRACEN_LOG(TRACEN_LEVEL_USER, boot_info ? "Boot settings do not allow to reset this card. Reboot is required for "
                                              "the changes to take effect.\n"
                                            : "Reboot is required for the changes to take effect.\n");
    return 0;
}

}  // namespace

void nparity_bind_card_reset(const NPARITY_CARD_RESET_SERVICES* services) { card_reset = services; }

// Both callers ignore the result, so a heading that fails does not stop the parity work.
int nparity_display_parity_header_info(int instance) {
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No CNAs Detected in system\n\n");
        dsp_pause_by_rule();
        return CLI_ERR_CLI_NO_PORT;
    }
    return dsp_display_port_heading(instance);
}

int nparity_processing() {
    const int instance = nparity_globals.port_instance;
    // The argument step checked only that the port word was made of digits. A number without
    // adapter and port entries is turned away here, before a handle is taken from it.
    if (!nicadapter_valid_current_instance() || !entries_exist(instance)) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Processing port instance cna_port_inst=%d ...\n", instance + 1);
    nparity_display_parity_header_info(instance);
    const int rc = cnainterface_setParityControl(handle_of(instance), nparity_control_setting(nparity_globals));
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully set parity for port instance %d.\n", instance + 1);
    else if (rc == CNA_STATUS_NOT_SUPPORTED)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Parity not supported for this port.\n");
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to set parity for port instance %d.\n", instance + 1);
    // An unsupported port also returns its status here, unlike in the display, and a failed write
    // does not lead to a reset.
    if (rc != 0 || nparity_globals.reset_value != 1) return rc;
    return reset_after_change(instance);
}

int nparity_display_info_impl(int instance) {
    if (!nicadapter_valid_current_instance() || !entries_exist(instance)) return CLI_ERR_CLI_PORTINV;
    TRACEN_LOG(TRACEN_LEVEL_USER, "==================================================\n");
    nparity_display_parity_header_info(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s Parity Info for port instance cna_port_inst=%d \n", kIndent, instance + 1);
    CNA_PORT_PARITY parity;
    // Cleared first so that a field the call does not fill reads as 0 instead of leftover stack
    // data.
    std::memset(&parity, 0, sizeof parity);
    const int rc = cnainterface_getParityInfo(handle_of(instance), &parity);
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s DBG string      : %s\n", kIndent,
                   get_parity_debugging_string(parity.ControlSetting));
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s Error Count     : %u\n", kIndent, static_cast<unsigned>(parity.ErrorCount));
        // The bits are the ones nparity_control_setting builds: a setting of 2 shows data enabled
        // and instruction disabled.
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s Data            : %s\n", kIndent,
                   (parity.ControlSetting & 2u) != 0 ? "enabled" : "disabled");
        TRACEN_LOG(TRACEN_LEVEL_USER, "%s Instruction     : %s\n", kIndent,
                   (parity.ControlSetting & 1u) != 0 ? "enabled" : "disabled");
        return 0;
    }
    // Lack of support is not an error for the display; returning 0 keeps one such port from
    // marking the whole walk as failed.
    if (rc == CNA_STATUS_NOT_SUPPORTED) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Parity not supported for this port.\n");
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER,
               "Unable to retrive parity info for instance_idx=%d due to cnaWQM error. Enable trace for details.\n",
               instance);
    return rc;
}

int nparity_display_info(int instance) {
    // Only -1 starts the walk over the ports; another number returns 0 and shows nothing.
    if (instance != -1) return 0;
    bool failed = false;
    nicadapter_each_port([&](int i) {
        // The last port stays current afterwards, as the menus expect.
        nicadapter_set_current_instance(i);
        // The call stands to the left of || so that it runs for each port. With failed first, the
        // ports after the first failure would be skipped without a word.
        failed = nparity_display_info_impl(i) != 0 || failed;
    });
    // The separate error codes are reduced to one flag, so a caller learns that some port failed
    // but not which.
    return failed ? 1 : 0;
}
