// Signals: a termination signal shuts the run down and then ends the process
// by that signal; a fault signal takes its default action at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"

namespace {

using testsupport::TempDir;

// lanvora in interactive mode, its standard input kept open so that it
// waits in the main menu.
class WaitingLanvora {
public:
    explicit WaitingLanvora(const std::string& simRoot, bool ignoreInt = false) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            // A test run from a shell's background job inherits SIGINT
            // ignored; the run must start from the default unless asked.
            for (int sig : {SIGINT, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
            if (ignoreInt) signal(SIGINT, SIG_IGN);
            setenv("LANVORA_SIM_ROOT", simRoot.c_str(), 1);
            if (chdir(simRoot.c_str()) != 0) _exit(126);
            const std::string prog = testsupport::bin_dir() + "/lanvora";
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~WaitingLanvora() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdin_ >= 0) close(stdin_);
        if (stdout_ >= 0) close(stdout_);
    }
    // Reads output until `text` appears; bounded by `timeout_ms` of polling.
    bool wait_for(const std::string& text, int timeout_ms = 20000) {
        while (output_.find(text) == std::string::npos) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, timeout_ms) <= 0) return false;
            char buf[4096];
            const ssize_t n = read(stdout_, buf, sizeof buf);
            if (n <= 0) return false;
            output_.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    int signal_and_wait(int sig) {
        kill(pid_, sig);
        return wait_exit();
    }
    int wait_exit() {
        // Drain the output so that the child never blocks on a full pipe.
        char buf[4096];
        for (ssize_t n; (n = read(stdout_, buf, sizeof buf)) > 0;) output_.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
        return status;
    }
    void send_signal(int sig) { kill(pid_, sig); }
    void type(const std::string& text) {
        if (write(stdin_, text.data(), text.size()) < 0) ADD_FAILURE() << "write: " << errno;
    }
    bool started() const { return pid_ > 0; }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int status_ = -1;
    std::string output_;
};

// Debug lines on the console show whether the shutdown ran.
void show_debug_lines(const TempDir& host) {
    ASSERT_EQ(mkdir(host.file("install").c_str(), 0755), 0);
    testsupport::write_text(host.file("install/lanvora.cfg"),
                            "net.cli.trace.level=400\nnet.cli.trace.output.console=true\n");
}

TEST(FrontSignal, TerminationSignalShutsDownThenEndsTheRunBySignal) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir host;
        show_debug_lines(host);
        WaitingLanvora run(host.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for("enter selection"));
        const int status = run.signal_and_wait(sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        const std::string& out = run.output();
        const size_t shutdown = out.find("CTRL-C triggered - Shutting Down... ");
        ASSERT_NE(shutdown, std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
        EXPECT_NE(out.find("*** LANVORA RUN END ***", shutdown), std::string::npos);
    }
}

TEST(FrontSignal, FaultSignalTakesItsDefaultAction) {
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL}) {
        TempDir host;
        show_debug_lines(host);
        WaitingLanvora run(host.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for("enter selection"));
        const int status = run.signal_and_wait(sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(run.output().find("CTRL-C triggered"), std::string::npos) << sig;
    }
}

TEST(FrontSignal, SignalIgnoredByTheParentStaysIgnored) {
    TempDir host;
    WaitingLanvora run(host.path(), /*ignoreInt=*/true);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for("enter selection"));
    run.send_signal(SIGINT);
    run.type("E\n");  // the main menu's exit item
    const int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FrontSignal, BrokenPipeDoesNotEndTheRun) {
    TempDir host;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    close(out[0]);  // nobody reads: every write fails with a broken pipe
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[1]);
        setenv("LANVORA_SIM_ROOT", host.path().c_str(), 1);
        if (chdir(host.path().c_str()) != 0) _exit(126);
        const std::string prog = testsupport::bin_dir() + "/lanvora";
        execl(prog.c_str(), prog.c_str(), "-h", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
