// A test process that plays the program: a termination signal is only
// recorded, as the program's handler does, and the run ends by it at its
// next check.
#pragma once

#include "framework/cfi_signal.h"

#include <platform/platform.h>

#include <csignal>

namespace testsupport {

inline void record_termination_signals() {
    plat::input_interrupt_prepare();
    for (int sig : kCfiTerminationSignals) {
        struct sigaction sa {};
        sa.sa_handler = [](int s) { cfi_signalRecord(s); };
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace testsupport
