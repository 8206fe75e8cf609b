// A test process that plays the program: a termination signal is only
// recorded, as the program's handler does, and the run ends by it at its
// next check; and a child process that plays it, with faked change requests
// that pass the gate.
#pragma once

#include "framework/cfi_signal.h"
#include "testsupport.h"

#include <platform/platform.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// The log of the child run_as_program runs (-1 elsewhere).
inline int g_programLog = -1;

// A faked change request in that child: its first write asks the gate, as a
// real request's does; let through, `line` goes to the log, and the first one
// of the child is followed by SIGTERM. False when the gate refused it.
inline bool signalled_change(const std::string& line) {
    if (!plat::change_write_may_begin()) return false;
    if (::write(g_programLog, line.data(), line.size()) < 0) ::_exit(3);
    static bool first = true;
    if (std::exchange(first, false)) ::kill(::getpid(), SIGTERM);
    return true;
}

// A faked read in that child: `line` goes to the log, and the first one of
// the child is followed by SIGTERM. A read asks no gate.
inline void signalled_read(const std::string& line) {
    if (::write(g_programLog, line.data(), line.size()) < 0) ::_exit(3);
    static bool first = true;
    if (std::exchange(first, false)) ::kill(::getpid(), SIGTERM);
}

// What such a child left: its wait status, its log and what it printed.
struct ProgramRun {
    int status = -1;
    std::string log;
    std::string out;  // standard output and error
    bool ended_by(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
};

// Runs `body` in a child process that plays the program after its start-up:
// signals only recorded, and what one request asks of one item one change
// (plat::changes_by_item).
template <class Body>
ProgramRun run_as_program(Body body) {
    ProgramRun run;
    int log[2];
    if (::pipe(log) != 0) return run;
    std::FILE* out = memory_file();
    if (out == nullptr) return run;
    std::fflush(nullptr);  // nothing buffered before the fork is printed twice
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(log[0]);
        g_programLog = log[1];
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(out), 2);
        record_termination_signals();
        plat::changes_by_item();
        body();
        ::_exit(0);
    }
    ::close(log[1]);
    char buf[256];
    for (ssize_t n; pid > 0 && (n = ::read(log[0], buf, sizeof buf)) > 0;) run.log.append(buf, static_cast<size_t>(n));
    ::close(log[0]);
    if (pid < 0 || ::waitpid(pid, &run.status, 0) != pid) run.status = -1;
    std::rewind(out);
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) run.out.append(buf, n);
    std::fclose(out);
    return run;
}

}  // namespace testsupport
