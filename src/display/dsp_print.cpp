// Print conventions shared by the reports.
#include "display/dsp_print.h"

#include "framework/cfi_menu.h"
#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

void dsp_pause_by_rule() {
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
}

// The code is returned so that a caller can warn, pause and leave in a single return statement.
int dsp_no_cnas() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
    dsp_pause_by_rule();
    return CLI_ERR_CLI_NO_PORT;
}

// The three pointers are cleared first, so the early returns leave nulls and not stale entries.
// The instance is tested before CNA detection, so a bad number gives the invalid port code without
// the warning or the pause.
int dsp_instance_preamble(int instance, DSP_INSTANCE* out) {
    *out = DSP_INSTANCE{nullptr, nullptr, nullptr};
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    return dsp_instance_entries(instance, out) ? 0 : CLI_ERR_CLI_PORTINV;
}

// All three lookups are made even if one fails, so out can be partly filled when the result is
// false.
bool dsp_instance_entries(int instance, DSP_INSTANCE* out) {
    out->active = nicadapter_get_instance_struct(instance);
    out->adapter = nicadapter_get_instance_adapter(instance);
    out->port = nicadapter_get_instance_port(instance);
    return out->active != nullptr && out->adapter != nullptr && out->port != nullptr;
}

// The first failure sticks: codes 0, 5 and 7 in turn give 5. For the statistics kind that first
// failure is replaced by the general code.
int dsp_all_ports_fold(DSP_ALL_PORTS_KIND kind, int sofar, int rc) {
    if (rc == 0 || sofar != 0) return sofar;
    return kind == DSP_ALL_STATS_187 ? static_cast<int>(CLI_ERR_CLI_STATS_UNAVAILABLE_GEN) : rc;
}

int dsp_for_all_ports(const char* banner, int (*by_instance)(int instance), DSP_ALL_PORTS_KIND kind) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    int result = 0;
    nicadapter_each_port([&](int instance) {
        TRACEN_LOG(TRACEN_LEVEL_USER, banner, static_cast<long long>(instance) + 1);
        const int rc = by_instance(instance);
        if (kind == DSP_ALL_STATS_187 && rc != 0)
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", cliret_getDescription(rc));
        result = dsp_all_ports_fold(kind, result, rc);
    });
    return result;
}
