// The one walk over the active ports. Every command or report that visits
// the ports in turn goes through it, so that each port is an item of its
// own: told to end, the walk goes to no further port, whatever it does.
#pragma once

#include "framework/cfi_signal.h"
#include "portmodel/nicadapter.h"

// Calls `step(instance)` for every active port, counted at the start, after
// the next-item check before each (the change of the port before it is
// over and was told; a recorded signal ends the run there).
template <class Step>
void nicadapter_each_port(Step step) {
    const int count = nicadapter_get_number_of_active_ports();
    for (int instance = 0; instance < count; ++instance) {
        cfi_signalNext();
        step(instance);
    }
}
