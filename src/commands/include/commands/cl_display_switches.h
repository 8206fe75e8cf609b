// The information and display switches as one table: for each switch what
// its action runs for one port and for every port, how an all-ports run
// forms its code, and whether a one-port run asks first whether the port's
// statistics and DCBX data are available.
#pragma once

#include "commands/cl2_pattern.h"

// How a display switch runs without a port.
enum CL2_ALL_PORTS_KIND {
    CL2_ALL_OWN,        // the all-ports operation; its own code
    CL2_ALL_LOOP,       // a handler loop over the ports; the row's form
    CL2_ALL_NONE,       // nothing runs; the row's all-ports function gives the code
};

struct CL2_DISPLAY_SWITCH {
    const char* sw;        // the switch as typed
    const char* action;    // the action's name, for the traces
    int (*one_port)(int instance);
    int (*all_ports)();              // CL2_ALL_OWN / CL2_ALL_NONE
    CL2_ALL_PORTS_KIND kind;
    const char* banner;              // CL2_ALL_LOOP: the banner words, or null for none
    CL2_ALL_PORTS_FORM form;         // CL2_ALL_LOOP: how the per-port codes combine
    bool statistics_gate;            // one port: 186 unless its statistics are available
    int (*before)();                 // run first, whatever the port; may be null
    bool notes_invalid_instance;     // the gate also says "Invalid instance."
};

inline constexpr int CL2_DISPLAY_SWITCH_COUNT = 21;
extern const CL2_DISPLAY_SWITCH* const cl2_display_switches[CL2_DISPLAY_SWITCH_COUNT];

// The action of a row: for the selected port or for every port.
int cl2_run_display_switch(const CL2_DISPLAY_SWITCH& row);

// The one-port and all-ports forms that pick the display by each port's
// family (Tazmir form or configuration form; TLVs on the R4V generation only).
int cl2_dcbx_by_family(int instance);
int cl2_dcbx_by_family_for_all_ports();
int cl2_tlv_details_by_family(int instance);
int cl2_tlv_details_by_family_for_all_ports();
int cl2_tlv_raw_by_family(int instance);
int cl2_tlv_raw_by_family_for_all_ports();
