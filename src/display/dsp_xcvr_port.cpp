// The transceiver sensor report and the Wake-on-LAN filter table of one
// port, and the one-line MTU summary.
#include "display/dsp_print.h"
#include "display/dsp_switch_services.h"
#include "display/dsp_words.h"
#include "display/reports.h"
#include "dsp_report_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstring>
#include <vector>

using dsp_report::port_handle;

// Reads one port's data and passes it to the printers only when the read succeeded, so a failure
// reaches the caller as a code and not as made-up values. The transceiver entry points differ in
// how they find the port and announce errors, but they all end in this read-and-print step, which
// answers a null port with CLI_ERR_CLI_PORTINV. The Wake-on-LAN report follows the same pattern
// with a filter buffer, while the MTU line takes its values from the port model entry.
int dsp_display_transceiver_DMI_data_by_instance_implementation(NICADAPTER_PORT_ENTRY* port) {
    if (port == nullptr) return CLI_ERR_CLI_PORTINV;
    CNA_DMI_MEDIA media;
    CNA_DMI_ENVIRONMENT env;
    // Both records are cleared first, so a field the read leaves untouched prints as zero and not
    // as stack contents. The call takes both, but only env is printed.
    std::memset(&media, 0, sizeof media);
    std::memset(&env, 0, sizeof env);
    const int rc = cnainterface_getParsedTransceiverDMIData(port_handle(port), &media, &env);
    if (rc == 0) dsp_print_DMI_environment(env);
    return rc;
}

int dsp_display_transceiver_DMI_data_by_instance(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE entries{};
    // The entries may be used only after a zero result; any other code goes straight back to the
    // caller.
    if (const int rc = dsp_instance_preamble(instance, &entries); rc != 0) return rc;
    return dsp_display_transceiver_DMI_data_by_instance_implementation(entries.port);
}

int dsp_display_transceiver_DMI_data() {
    // The code is kept across the pause, so a failed read also pauses and still returns its own
    // code.
    const int rc = dsp_display_transceiver_DMI_data_by_instance(nicadapter_get_current_instance());
    dsp_pause_by_rule();
    return rc;
}

int dsp_dispaly_Transceiver_DMI_Data_by_instance(int instance, int banner) {
    TRACEN_ENTER();
    DSP_INSTANCE at;
    // A non-zero result must return here, because at has no initial value and its port is used
    // next.
    if (int rc = dsp_report::banner_heading(instance, banner,
                                            "=== Displaying Transceiver DMI Data for %lld. CNA Port Index ===\n", &at))
        return rc;
    const int d = dsp_display_transceiver_DMI_data_by_instance_implementation(at.port);
    if (d != 0) {
        // The trace and the user line carry the same number but take their text from different
        // description functions, so the wording can differ.
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error: Failed with error %lld (%s)\n", static_cast<long long>(d),
                   cnainterface_getNETWQMAPIErrorDescription(d));
        TRACEN_LOG(TRACEN_LEVEL_USER, "Error: Failed with error %lld (%s)\n", static_cast<long long>(d),
                   cliret_getDescription(d));
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "No DMI data available for the following reason: %s\n",
                   cliret_getDescription(d));
    }
    // A failed read is a failed command, not a success after an error line.
    return d;
}

int dsp_dispaly_WakeOnLAN_by_instance(int instance) {
    TRACEN_ENTER();
    DSP_INSTANCE entries{};
    if (const int rc = dsp_instance_preamble(instance, &entries); rc != 0) return rc;
    const long long number = fromIndex(instance);
    CNA_WAKEONLAN_CFG config;
    std::memset(&config, 0, sizeof config);
    // A failed configuration read only prints a note and the report goes on, since no later step
    // depends on config. The filter read alone decides the result.
    if (cnainterface_getWOLConfig(port_handle(entries.port), &config) != 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to get Wake On LAN config info for %lld. CNA Port\n", number);
    // The vector owns the buffer and frees it on both return paths. Its size must cover every slot
    // that dsp_print_WOL_filters walks.
    std::vector<uint8_t> filters(DSP_WOL_FILTER_BUFFER_SIZE, 0);
    const int rc = cnainterface_getPortWOLFilters(port_handle(entries.port), filters.data());
    if (rc != 0) {
        // A table of zeros would look like real, empty filters.
        TRACEN_LOG(TRACEN_LEVEL_USER, "Wake On LAN filters are not available for %lld. CNA Port\n", number);
        return rc;
    }
    dsp_print_WOL_filters(filters.data());
    return 0;
}

// The level applies to the MTU line alone; the message for missing entries always goes to the
// user.
int dsp_display_MTU_for_port_inst(int instance, int level) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    DSP_INSTANCE at;
    // This lookup makes no checks of its own beyond finding the entries, which is why adapter
    // detection is tested first.
    if (!dsp_instance_entries(instance, &at)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n%s\n\n", "No CNAs Detected in system");
        return CLI_ERR_CLI_NO_PORT;
    }
    const NICADAPTER_PORT_ENTRY* port = at.port;
    const char* tx = dsp_get_boolean_true_false_description(port->port.JumboFrames.txEnabled);
    const char* rx = dsp_get_boolean_true_false_description(port->port.JumboFrames.rxEnabled);
    // The adapter index is stored from zero and shown from one, so index 0 prints as CNA 1. The
    // casts match the long long formats.
    TRACEN_LOG(level, "%2lld. CNA: %lld CNA Port index: %lld MTU : %6lld (txEnabled=%s rxEnabled=%s)\n",
               static_cast<long long>(fromIndex(instance)), static_cast<long long>(at.active->adapter_idx) + 1,
               static_cast<long long>(adjustPortIndexDisplay(instance)),
               static_cast<long long>(nicadapter_get_MTU_value(port)), tx, rx);
    return 0;
}
