// Termination signals. The handler only records the signal; the thread that
// owns the port model runs the shutdown at its next check and ends the
// process by the signal.
#pragma once

#include <csignal>

// The termination signals the program handles.
inline constexpr int kCfiTerminationSignals[] = {SIGINT, SIGHUP, SIGTERM};

// Async-signal-safe: records `sig` (the first signal stays) and wakes a wait
// for input, so that the wait reaches its check at once.
void cfi_signalRecord(int sig);
// The recorded signal, 0 when none.
int cfi_signalPending();
// The check point: with a signal recorded, runs the shutdown (once) and ends
// the process by the signal; otherwise returns at once.
void cfi_signalCheck();
// The last look, just before the process exits: the termination signals get
// their default action back and the record is looked at once more, so that
// a signal arriving at any moment before the end ends the run by itself.
void cfi_signalLastLook();
