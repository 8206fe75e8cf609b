// The services the reports take from the layers above, the parameter tables
// handed to them, and the port checks the reports share.
#include "display/dsp_reports.h"

#include "display/dsp_print.h"
#include "dsp_report_internal.h"

#include "display/dsp_switch_services.h"
#include "framework/cfi_record.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"

namespace {

// Filled only through dsp_bind_upper, and dsp_upper reads from it, so the bind has to come before
// a report that calls an upper service.
CFI_UPWARD_RECORD<DSP_UPPER_SERVICES> g_upper(&dsp_upperComplete, "report services record");
// Both table pointers are null until dsp_set_param_tables runs. Only the pointers are kept, so the
// rows must outlive the reports that read them.
CFI_PARAM_ROW* g_portParams = nullptr;
CFI_PARAM_ROW* g_adapterParams = nullptr;

}  // namespace

bool dsp_bind_upper(const DSP_UPPER_SERVICES* services) { return g_upper.bind(services); }

const DSP_UPPER_SERVICES& dsp_upper() { return g_upper.get(); }

void dsp_set_param_tables(CFI_PARAM_ROW* portParams, CFI_PARAM_ROW* adapterParams) {
    g_portParams = portParams;
    g_adapterParams = adapterParams;
}

namespace dsp_report {

CNA_HANDLE port_handle(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

bool statistics_available(int instance) { return statistics_are_available(instance, 1) != 0; }

CFI_PARAM_ROW* port_params() { return g_portParams; }
CFI_PARAM_ROW* adapter_params() { return g_adapterParams; }

int large_receive_offload_supported() { return nutils_isWindows2012() == 0 ? 1 : 0; }

// Refuses a bad instance before it looks for adapters. The heading is itself the format string, so
// it needs exactly one long long conversion; instance 0 prints as 1.
int banner_heading(int instance, int banner, const char* heading, DSP_INSTANCE* at) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    // Runs before the banner, so a port that fails here leaves no heading behind, and the caller
    // may use the entries only after a 0.
    if (int rc = dsp_instance_preamble(instance, at)) return rc;
    if (banner != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, heading, static_cast<long long>(instance) + 1);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    return 0;
}

}  // namespace dsp_report
