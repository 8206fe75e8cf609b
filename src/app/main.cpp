// The lanvora program: signal handling, handing the front end to the
// framework, then start-up.
#include "app/program.h"

#include "framework/cfi_main.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <thread>

int lanvoraSetCtrlHandler();
void lanvoraCtrlHandler(int sig);

namespace {

// Termination signals are taken by a thread of their own with sigwait rather
// than by a handler, so that the trace, the library release and the file
// closing run as ordinary calls. Every other thread keeps them blocked.
sigset_t g_waitSet;

constexpr int kTerminationSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr int kFaultSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV};

void set_default(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void shutdown_watcher() {
    // Blocked here as well, whatever mask the thread started with: only the
    // wait below may take these signals.
    pthread_sigmask(SIG_BLOCK, &g_waitSet, nullptr);
    int sig = 0;
    while (sigwait(&g_waitSet, &sig) != 0) {
    }
    // The signals stay blocked while the shutdown runs, so that it always
    // completes; then the signal takes its default action.
    cfi_signalShutdown(sig);
    for (int s : kTerminationSignals)
        if (sigismember(&g_waitSet, s)) set_default(s);
    set_default(SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &g_waitSet, nullptr);
    raise(sig);
}

}  // namespace

void lanvoraCtrlHandler(int sig) {
    // Left for the fault signals: nothing in a faulting process is safe to
    // run, so the default action takes over at once.
    signal(sig, SIG_DFL);
    raise(sig);
}

int lanvoraSetCtrlHandler() {
    sigemptyset(&g_waitSet);
    for (int sig : kTerminationSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the parent ignored stays ignored.
        if (old.sa_handler != SIG_IGN) sigaddset(&g_waitSet, sig);
    }
    for (int sig : kFaultSignals) {
        struct sigaction sa {};
        struct sigaction old {};
        sa.sa_handler = lanvoraCtrlHandler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old);
        if (old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // Blocked before any thread starts, so that every thread inherits it.
    pthread_sigmask(SIG_BLOCK, &g_waitSet, nullptr);
    try {
        std::thread(shutdown_watcher).detach();
    } catch (...) {
        // Without the watcher the signals keep their default action.
        pthread_sigmask(SIG_UNBLOCK, &g_waitSet, nullptr);
    }
    return 0;
}

int main(int argc, char** argv) {
    lanvoraSetCtrlHandler();
    lanvora_bind();
    cfi_main(argc, argv);
}
