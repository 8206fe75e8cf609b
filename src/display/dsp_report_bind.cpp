// The services the reports take from the layers above, their answers when a
// service is not bound, and the port checks the reports share.
#include "display/dsp_reports.h"

#include "display/dsp_print.h"
#include "dsp_report_internal.h"

#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"

namespace {

const DSP_UPPER_SERVICES kNone{};
const DSP_UPPER_SERVICES* g_upper = nullptr;

}  // namespace

void dsp_bind_upper(const DSP_UPPER_SERVICES* services) { g_upper = services; }

const DSP_UPPER_SERVICES& dsp_upper() { return g_upper != nullptr ? *g_upper : kNone; }

namespace dsp_report {

CNA_HANDLE port_handle(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

bool statistics_available(int instance) {
    auto fn = nicadapter_upper().statistics_are_available;
    return fn == nullptr || fn(instance, 1) != 0;
}

const CNA_DCBX_CAPABILITIES* dcbx_capabilities(int instance) {
    auto fn = nicadapter_upper().conf_get_port_capabilities_CNA_DCBx_CAPABILITIES;
    return fn != nullptr ? fn(instance) : nullptr;
}

int jumbo_frames_config(int instance) {
    if (auto fn = dsp_upper().display_Jumbo_Frames_Config) return fn(instance);
    // Only the Tazmir family keeps its frame size as jumbo on/off flags.
    return !nicadapter_isR4VGeneration(instance) && nicadapter_isTazmir(instance) ? 1 : 0;
}

int large_receive_offload_supported() {
    auto fn = dsp_upper().conf_is_LARGE_RECEIVE_OFFLOAD_supported;
    return fn != nullptr ? fn() : 0;
}

int banner_heading(int instance, int banner, const char* heading, DSP_INSTANCE* at) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) {
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    if (int rc = dsp_instance_preamble(instance, at)) return rc;
    if (banner != 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, heading, static_cast<long long>(instance) + 1);
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    return 0;
}

}  // namespace dsp_report
