// How every report prints: the pause after a report, the answer for a host
// without adapters, and the all-ports forms of a by-instance report.
#pragma once

#include <cstdint>

// Pauses ("Press the Enter key to continue.") only in an interactive run
// with pausing on; a command-line run never waits.
void dsp_pause_by_rule();

// "No CNAs Detected in system" as a warning, the pause rule, 103.
int dsp_no_cnas();

struct NICADAPTER_ACTIVE_PORT;
struct NICADAPTER_ADAPTER_ENTRY;
struct NICADAPTER_PORT_ENTRY;

// The checks a by-instance report makes first: 113 for an instance that
// names no active port, dsp_no_cnas() without adapters, 113 when one of
// its model entries is missing; 0 with the three entries filled in.
struct DSP_INSTANCE {
    NICADAPTER_ACTIVE_PORT* active;
    NICADAPTER_ADAPTER_ENTRY* adapter;
    NICADAPTER_PORT_ENTRY* port;
};
int dsp_instance_preamble(int instance, DSP_INSTANCE* out);
// The three model entries of an instance, without the checks above; false
// when one of them is missing.
bool dsp_instance_entries(int instance, DSP_INSTANCE* out);

// How an all-ports report turns its per-port results into one.
enum DSP_ALL_PORTS_KIND {
    // The first failing port's code; 0 only when every port gave 0. Adding
    // the codes up would turn two failures into a third code (113 + 113 is
    // 226) or, past 255, into an exit code of 0.
    DSP_ALL_FIRST_FAILURE,
    // 187 ("Statistics data and DCBX information unavailable.") when any
    // port failed, each failure traced with its description; else 0.
    DSP_ALL_STATS_187,
};

// Folds one more per-port result into an all-ports result.
int dsp_all_ports_fold(DSP_ALL_PORTS_KIND kind, int sofar, int rc);

// Runs `by_instance` for every active port, each headed by `banner` (a
// format taking the 1-based port number as long long) as user output.
// Without adapters: dsp_no_cnas().
int dsp_for_all_ports(const char* banner, int (*by_instance)(int instance), DSP_ALL_PORTS_KIND kind);
