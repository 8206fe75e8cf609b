// The lanvora program: signal handling, handing the front end to the
// framework, then start-up.
#include "app/program.h"

#include "framework/cfi_main.h"
#include "framework/cfi_signal.h"

#include <platform/platform.h>

#include <csignal>

int lanvoraSetCtrlHandler();
void lanvoraCtrlHandler(int sig);

namespace {

constexpr int kFaultSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV};

bool is_termination(int sig) {
    for (int s : kCfiTerminationSignals)
        if (s == sig) return true;
    return false;
}

}  // namespace

void lanvoraCtrlHandler(int sig) {
    if (is_termination(sig)) {
        // Only recorded: the thread that owns the port model shuts the run
        // down at its next check, so nothing is freed under its feet.
        cfi_signalRecord(sig);
        return;
    }
    // A fault: nothing in a faulting process is safe to run, so the default
    // action takes over at once.
    signal(sig, SIG_DFL);
    raise(sig);
}

int lanvoraSetCtrlHandler() {
    // Without the wake-up a signal would still be taken, only a wait for
    // input would last until the next line.
    plat::input_interrupt_prepare();
    auto install = [](int sig, int flags) {
        struct sigaction sa {};
        struct sigaction old {};
        sa.sa_handler = lanvoraCtrlHandler;
        sa.sa_flags = flags;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
        // A signal the parent ignored stays ignored.
        if (old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
    };
    // Interrupted calls go on: the wait for input is woken by its own means,
    // and the host's files are opened without waiting and read only when
    // plain, so no restarted call waits for good.
    for (int sig : kCfiTerminationSignals) install(sig, SA_RESTART);
    for (int sig : kFaultSignals) install(sig, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    return 0;
}

int main(int argc, char** argv) {
    lanvoraSetCtrlHandler();
    lanvora_bind();
    cfi_main(argc, argv);
}
