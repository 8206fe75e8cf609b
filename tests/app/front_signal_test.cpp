// Signals: a termination signal shuts the run down and then ends the process
// by that signal; a fault signal takes its default action at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

using testsupport::TempDir;

// lanvora in interactive mode, its standard input kept open so that it
// waits in the main menu.
class WaitingLanvora {
public:
    // `simRoot` empty: a run on the demo folder `cwd`.
    explicit WaitingLanvora(const std::string& simRoot, bool ignoreInt = false, const std::string& cwd = "") {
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
            if (simRoot.empty())
                unsetenv("LANVORA_SIM_ROOT");
            else
                setenv("LANVORA_SIM_ROOT", simRoot.c_str(), 1);
            if (chdir((cwd.empty() ? simRoot : cwd).c_str()) != 0) _exit(126);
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
        // A run that outlives a signal by far is stuck: it is killed, and
        // its status tells.
        char buf[4096];
        for (;;) {
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) {
                kill(pid_, SIGKILL);
                break;
            }
            const ssize_t n = read(stdout_, buf, sizeof buf);
            if (n <= 0) break;
            output_.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = status;
        return status;
    }
    void send_signal(int sig) { kill(pid_, sig); }
    void end_input() {
        close(stdin_);
        stdin_ = -1;
    }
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

// The moment a signal is sent: once the run has written `after_bytes` of
// output (0: as soon as it started), and `yields` turns of the scheduler
// later. Output leaves in chunks, so the moments spread over start-up, the
// load and the listing; a threshold past the end lets the run finish.
struct Moment {
    size_t after_bytes;
    int yields;
};

struct Ending {
    int status = 0;
    bool sent = false;
    std::string output;
};

// `lanvora -i` on `simRoot` (empty: the demo folder `cwd`), sent SIGTERM at
// `at`.
Ending run_terminated_at(const std::string& simRoot, const std::string& cwd, Moment at) {
    Ending e;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return e;
    std::vector<std::string> envText;
    for (char** v = environ; *v; ++v)
        if (std::string(*v).rfind("LANVORA_SIM_ROOT=", 0) != 0) envText.emplace_back(*v);
    if (!simRoot.empty()) envText.push_back("LANVORA_SIM_ROOT=" + simRoot);
    std::vector<char*> envp;
    for (std::string& v : envText) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string prog = testsupport::bin_dir() + "/lanvora";
    std::string sw = "-i";
    char* argv[] = {prog.data(), sw.data(), nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    // The run starts from the default actions, whatever the test runner set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, prog.c_str(), &fa, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        e.status = -1;
        return e;
    }
    auto send = [&] {
        for (int i = 0; i < at.yields; ++i) sched_yield();
        kill(pid, SIGTERM);
        e.sent = true;
    };
    if (at.after_bytes == 0) send();
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        e.output.append(buf, static_cast<size_t>(n));
        if (!e.sent && e.output.size() >= at.after_bytes) send();
    }
    close(out[0]);
    waitpid(pid, &e.status, 0);
    return e;
}

std::string tail_of(const std::string& text) { return text.substr(text.size() > 1500 ? text.size() - 1500 : 0); }

TEST(FrontSignal, TerminationAtAnyMomentOfARunEndsItCleanly) {
    // Workers of their own hosts: 64-port simulated hosts with the debug
    // lines on the console (output all through the run, and the shutdown
    // traces while the run traces too) and demo folders (quiet: mostly
    // signalled while starting, a number of scheduler turns after the start).
    struct Worker {
        std::unique_ptr<e2e::SimHost> sim;
        std::unique_ptr<e2e::DemoHost> demo;
        std::string root, cwd;
    };
    constexpr int kWorkers = 8;
    constexpr int kRunsEach = 28;
    std::vector<Worker> workers(kWorkers);
    for (int w = 0; w < kWorkers; ++w) {
        Worker& k = workers[w];
        if (w % 2 == 0) {
            k.sim = std::make_unique<e2e::SimHost>(std::vector<std::string>{"--adapters", "kestra:32"});
            k.root = k.sim->root();
            k.cwd = k.root + "/..";
            testsupport::write_text(k.root + "/install/lanvora.cfg",
                                    "net.cli.trace.level=400\nnet.cli.trace.output.console=true\n");
        } else {
            k.demo = std::make_unique<e2e::DemoHost>();
            k.root = k.demo->root();
            k.cwd = k.demo->folder();
        }
    }
    std::mutex mu;
    std::vector<std::string> faults;
    int signalled = 0, finished = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            const bool demo = workers[w].demo != nullptr;
            std::mt19937 random(7919u + static_cast<unsigned>(w));
            std::uniform_int_distribution<size_t> bytes(1, demo ? 3000 : 250000);
            std::uniform_int_distribution<int> yields(0, 400);
            std::uniform_int_distribution<int> startYields(0, 30000);
            for (int run = 0; run < kRunsEach; ++run) {
                const bool atStart = random() % (demo ? 2 : 8) == 0;
                const Moment at = atStart ? Moment{0, startYields(random)} : Moment{bytes(random), yields(random)};
                const Ending e = run_terminated_at(workers[w].root, workers[w].cwd, at);
                const bool bySignal = WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGTERM;
                const bool done = WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0;
                std::lock_guard<std::mutex> g(mu);
                if (bySignal) ++signalled;
                if (done) ++finished;
                if ((bySignal && e.sent) || done) continue;
                faults.push_back("worker " + std::to_string(w) + " run " + std::to_string(run) + " (after " +
                                 std::to_string(at.after_bytes) + " bytes, " + std::to_string(at.yields) +
                                 " yields): status " + std::to_string(e.status) + "\n" + tail_of(e.output));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // Both endings occur, or the moments missed the run.
    EXPECT_GT(signalled, kWorkers * kRunsEach / 4);
    EXPECT_GT(finished, 0);
}

TEST(FrontSignal, SignalAtThePromptThenEndOfInputEndsBySignal) {
    // As a terminal's hang-up does it: the signal, and at once no more input.
    for (int round = 0; round < 10; ++round) {
        TempDir host;
        WaitingLanvora run(host.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for("enter selection"));
        run.send_signal(SIGHUP);
        run.end_input();
        const int status = run.wait_exit();
        ASSERT_TRUE(WIFSIGNALED(status)) << round << " status " << status << "\n" << tail_of(run.output());
        EXPECT_EQ(WTERMSIG(status), SIGHUP) << round;
    }
}

TEST(FrontSignal, FifoAtTheTracePathNeitherStallsTheRunNorItsEnd) {
    for (bool reader : {false, true}) {
        TempDir host;
        ASSERT_EQ(mkdir(host.file("install").c_str(), 0755), 0);
        testsupport::write_text(host.file("install/lanvora.cfg"), "net.cli.trace.output.file = true\n");
        const std::string fifo = host.file("lanvora.trace.txt");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        // A reader lets a writer's open succeed at once: the file is still
        // no trace file.
        const int readEnd = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        WaitingLanvora run(host.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_for("enter selection")) << reader << "\n" << run.output();
        EXPECT_NE(run.output().find("Unable to open file: " + fifo), std::string::npos) << reader;
        const int status = run.signal_and_wait(SIGTERM);
        ASSERT_TRUE(WIFSIGNALED(status)) << reader << " status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << reader;
        if (readEnd >= 0) {
            char c;
            EXPECT_LE(read(readEnd, &c, 1), 0) << "no line reaches the FIFO";
            close(readEnd);
        }
    }
}

}  // namespace
