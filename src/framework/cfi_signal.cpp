// The record of a termination signal and the check that acts on it.
#include "framework/cfi_signal.h"

#include "framework/cfi_main.h"

#include <platform/platform.h>

#include <atomic>
#include <iterator>

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// A check reached from inside the shutdown (a read, a load) returns: the
// shutdown runs once, to its end.
std::atomic<bool> g_shuttingDown{false};

}  // namespace

void cfi_signalRecord(int sig) {
    int none = 0;
    g_signal.compare_exchange_strong(none, sig);
    plat::input_interrupt();
}

int cfi_signalPending() { return g_signal.load(); }

void cfi_signalCheck() {
    const int sig = g_signal.load();
    // Passed without a signal: what the command changed so far was told
    // (inside a command's item, its change goes on to the next item).
    if (sig == 0) {
        plat::check_passed();
        return;
    }
    // A check reached inside a change that has begun (a nested step, a
    // callback, the lines about its result) waits for the change's end.
    if (plat::change_begun() || g_shuttingDown.exchange(true)) return;
    cfi_signalShutdown(sig);
    plat::end_by_signal(sig);
}

void cfi_signalLook() {
    if (g_signal.load() != 0) cfi_signalCheck();
}

void cfi_signalNext() {
    plat::change_over();
    cfi_signalCheck();
}

void cfi_signalLastLook() {
    // Taken between the caller's look and this one it is only recorded; from
    // the restore on, one ends the process by its default action.
    plat::signals_default_after_last_look(kCfiTerminationSignals, std::size(kCfiTerminationSignals));
    cfi_signalNext();
}
