// The statistics availability test and the parameter listers that the
// configuration displays and the display switches share.
#include "display/dsp_print.h"
#include "display/dsp_switch_services.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/nicadapter.h"
#include "portmodel/pm_legacy.h"

// Tells whether a port has statistics to show, and lists port or adapter parameters as name and
// value lines. The two public listers differ only in the record they choose; list_params does the
// filtering, reading and printing for both. The statistics test returns 1 or 0 rather than an
// error code, and takes -1 as the current port.
int statistics_are_available(int instance, int verbose) {
    if (!nicadapter_CNAS_detected()) return 0;
    if (instance == -1) instance = nicadapter_get_current_instance();
    DSP_INSTANCE at;
    if (!dsp_instance_entries(instance, &at)) return 0;
    if (at.port->port.isReconstructedFCoEPort) {
        if (verbose) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
            TRACEN_LOG(TRACEN_LEVEL_WARNING,
                       "Statistics data and DCBX Information is unavailable for this port because FCoE driver is "
                       "either unavailable or disabled.\n");
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        }
        return 0;
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Statistics are available.\n");
    return 1;
}

namespace {

enum class ListerSource { port, adapter };

int list_params(int instance, CFI_PARAM_ROW* rows, uint64_t group, ListerSource source) {
    DSP_INSTANCE entries{};
    if (const int rc = dsp_instance_preamble(instance, &entries); rc != 0) return rc;
    // The pointer loses its type here, so the rows a caller passes must describe the record that
    // the source selects.
    void* data = source == ListerSource::port ? static_cast<void*>(entries.port) : static_cast<void*>(entries.adapter);
    int rc = 0;
    // The table has no count and must finish with an end row; a null table prints nothing and
    // returns 0.
    for (CFI_PARAM_ROW* row = rows; row != nullptr && !cfi_isEndRow(*row); ++row) {
        if (row->groupMask == CFI_GROUP_HIDDEN) continue;
        // A row needs all the requested bits: group 0x3 skips a row that has only 0x1, while group
        // 0 accepts each row that is not hidden.
        if ((row->groupMask & group) != group) continue;
        // The value reader writes up to 256 characters and the terminator.
        char value[258] = {};
        rc = CNA_getCharVal(row, data, value);
        TRACEN_LOG(TRACEN_LEVEL_USER, "%-35.255s : %s%s\n", row->name ? row->name : "", value,
                   (row->valueType & CFI_VALUE_READ_ONLY) != 0 ? "(*)" : "");
    }
    return rc;
}

}  // namespace

int cl2_display_port_params(int instance, CFI_PARAM_ROW* rows, uint64_t group) {
    return list_params(instance, rows, group, ListerSource::port);
}

int cl2_display_adapter_params(int instance, CFI_PARAM_ROW* rows, uint64_t group) {
    return list_params(instance, rows, group, ListerSource::adapter);
}
