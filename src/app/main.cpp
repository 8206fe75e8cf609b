// The lanvora program: signal handling, the wiring of the layers to the
// framework, then start-up.
#include "commands/commands.h"
#include "commands/menu_items.h"
#include "display/display.h"
#include "portmodel/portmodel.h"
#include "teaming/teaming.h"
#include "update/update.h"

#include "framework/cfgn.h"
#include "framework/cfi_bind.h"
#include "framework/cfi_main.h"
#include "framework/tracen.h"

#include <cerrno>
#include <csignal>
#include <semaphore.h>
#include <thread>

int lanvoraSetCtrlHandler();
void lanvoraCtrlHandler(int sig);

namespace {

// A termination signal is only noted in the handler; the shutdown runs on a
// thread of its own, where the trace, the library release and the file
// closing are ordinary calls rather than calls from inside a handler.
sem_t g_signalSem;
volatile sig_atomic_t g_pendingSignal = 0;

constexpr int kHandledSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGABRT, SIGFPE, SIGILL, SIGSEGV};

bool is_fault_signal(int sig) { return sig == SIGABRT || sig == SIGFPE || sig == SIGILL || sig == SIGSEGV; }

void set_default(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void shutdown_watcher() {
    for (;;) {
        if (sem_wait(&g_signalSem) != 0) {
            if (errno == EINTR) continue;
            return;  // no watcher: the signal's default action already applies
        }
        const int sig = g_pendingSignal;
        cfi_signalShutdown(sig);
        for (int s : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, sig}) set_default(s);
        raise(sig);
    }
}

void start_shutdown_watcher() {
    if (sem_init(&g_signalSem, 0, 0) != 0) return;
    try {
        std::thread(shutdown_watcher).detach();
    } catch (...) {
        // Without the watcher the handler falls back to the default action.
    }
}

void register_layers() {
    portmodel_register();
    display_register();
    teaming_register();
    update_register();
    commands_register();
    CFI_UPPER_SERVICES s;
    s.cfi_MM_MainMenu = cfi_MM_MainMenu;
    cfi_bind_services(s);
    tracen_set_silence_queries(xmltools_is_silent, zrtool_is_silent);
    cfgn_set_wqm_log_hooks(cnainterface_setEventLogFilter, cnainterface_setEventLogFile);
}

}  // namespace

void lanvoraCtrlHandler(int sig) {
    // Only async-signal-safe calls here.
    if (is_fault_signal(sig) || g_pendingSignal != 0) {
        // A fault, or a second termination signal while shutting down: the
        // default action ends the process at once.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_pendingSignal = sig;
    if (sem_post(&g_signalSem) != 0) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

int lanvoraSetCtrlHandler() {
    start_shutdown_watcher();
    for (int sig : kHandledSignals) {
        struct sigaction sa {};
        struct sigaction old {};
        sa.sa_handler = lanvoraCtrlHandler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
        // A signal the parent ignored stays ignored.
        if (old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    return 0;
}

int main(int argc, char** argv) {
    lanvoraSetCtrlHandler();
    register_layers();
    cfi_main(argc, argv);
}
