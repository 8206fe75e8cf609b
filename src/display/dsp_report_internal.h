// What the model-reading reports share: the parameter tables handed to them,
// and the port checks every report makes.
#pragma once

#include "cna/cna_port_records.h"

#include <cstddef>
#include <string>

struct CFI_PARAM_ROW;
struct DSP_INSTANCE;
struct NICADAPTER_PORT_ENTRY;

namespace dsp_report {

// A fixed-size text field of an API record, which need not be terminated.
template <size_t N>
std::string text(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

// The port handle of a model entry as the gateway takes it.
CNA_HANDLE port_handle(const NICADAPTER_PORT_ENTRY* port);

// statistics_are_available(instance, 1).
bool statistics_available(int instance);
// The tables handed over with dsp_set_param_tables, or null.
struct CFI_PARAM_ROW* port_params();
struct CFI_PARAM_ROW* adapter_params();
// Large receive offload is not offered on Windows Server 2012.
int large_receive_offload_supported();

// The by-instance checks of the reports that take a banner flag (no pause
// when no adapter is detected: the command form answers without waiting for
// Enter), then `heading` with the 1-based instance when a banner is asked for.
int banner_heading(int instance, int banner, const char* heading, DSP_INSTANCE* at);

}  // namespace dsp_report
