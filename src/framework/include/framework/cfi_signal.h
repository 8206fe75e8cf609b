// Termination signals. The handler only records the signal; the thread that
// owns the port model runs the shutdown at its next check and ends the
// process by the signal.
#pragma once

#include <platform/platform.h>

#include <csignal>

// The termination signals the program handles.
inline constexpr int kCfiTerminationSignals[] = {SIGINT, SIGHUP, SIGTERM};

// Async-signal-safe: records `sig` (the first signal stays) and wakes a wait
// for input, so that the wait reaches its check at once.
void cfi_signalRecord(int sig);
// The recorded signal, 0 when none.
int cfi_signalPending();
// The check point: with a signal recorded, runs the shutdown (once) and ends
// the process by the signal; otherwise, or inside a change that has begun on
// this thread (plat::change_begun), returns at once.
void cfi_signalCheck();
// The look of a long read of outside input (a file of any size): a recorded
// signal ends the run as at cfi_signalCheck; without one it does nothing, so
// that reading never ends a change.
void cfi_signalLook();
// The check before the next port, card or adapter of a loop, a reset or
// reload that was to follow a change, and the run's end: the change before
// it is over and was told, and a recorded signal ends the run here. Every
// loop over ports, cards or adapters passes it before each item.
void cfi_signalNext();
// The last look, just before the process exits: the termination signals get
// their default action back and the record is looked at once more, so that
// a signal arriving at any moment before the end ends the run by itself.
void cfi_signalLastLook();

// Runs `step`, a change (a flash update, a board configuration), as one
// write sequence and answers its result. Told to end before it wrote
// anything, the run ends right after it: nothing was written and nothing is
// left to tell. Once it wrote, it ran to its end (plat::WriteSequence), and
// the caller tells its result before its next check ends the run. Inside
// another sequence the outer one decides.
template <typename Step>
auto cfi_signalWriteStep(Step step) {
    plat::WriteSequence sequence;
    auto result = step();
    if (!sequence.wrote() && sequence.outermost()) cfi_signalCheck();
    return result;
}
