// A termination signal ends the real program within a bound while it waits
// for a lock another process holds (the API's adapter lock, an R4V flash
// semaphore) or runs a long loopback test; the run ends by the signal and
// leaves nothing held, so the next run works at once. Nothing is printed
// after the signal, the trace file keeps the shutdown line, and a signal at
// the very end of a run is not lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../driver/flash_testing.h"
#include "e2e_host.h"
#include "image_builder.h"
#include "cna/cna_semaphore.h"
#include "driver/vn_regs.h"
#include "platform/platform.h"
#include "simhost_fixture.h"
#include "testsupport.h"

namespace signal_waits {

using Clock = std::chrono::steady_clock;

// A helper process that takes something with `take` (true: taken), holds it
// until told, then gives it back with `give`.
class Holder {
public:
    Holder(const std::function<bool()>& take, const std::function<void()>& give) {
        int up[2], hold[2];
        if (::pipe(up) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(hold[1]);
            const char taken = take() ? 'y' : 'n';
            if (::write(up[1], &taken, 1) != 1) ::_exit(3);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            if (taken == 'y') give();
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(hold[0]);
        char taken = 'n';
        taken_ = ::read(up[0], &taken, 1) == 1 && taken == 'y';
        ::close(up[0]);
        release_ = hold[1];
    }
    ~Holder() { let_go(); }
    bool taken() const { return taken_; }
    // Gives it back and waits for the helper to end: true when it ended well.
    bool let_go() {
        if (pid_ <= 0) return false;
        ::close(release_);
        int status = -1;
        const bool ok = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return ok;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool taken_ = false;
};

// The real lanvora on this executable's host, its output gathered; run in
// `cwd` when one is given.
class ProgramRun {
public:
    explicit ProgramRun(const std::vector<std::string>& args, const std::string& cwd = "") {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            ::close(out[1]);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
            for (int sig : {SIGINT, SIGHUP, SIGTERM}) ::signal(sig, SIG_DFL);
            ::setenv("LANVORA_SIM_ROOT", testsupport::sim_host().c_str(), 1);
            const std::string prog = testsupport::bin_dir() + "/lanvora";
            std::vector<char*> argv{const_cast<char*>(prog.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(prog.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~ProgramRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    // Reads output until `text` shows or `ms` pass: true when it showed.
    bool wait_for(const std::string& text, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output_.find(text) == std::string::npos && read_some(end) == kData) {
        }
        return output_.find(text) != std::string::npos;
    }
    // Still running (its output open) after `ms`.
    bool running_after(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const Read r = read_some(end);
            if (r == kEnded) return false;
            if (r == kBound) return true;
        }
    }
    // In a wait at most `ms` after its start: the host's clock, which every
    // wait of a run on it advances, has moved on from `clock_at_start`, and
    // what the run printed before the wait is read. False when it ended
    // first or never waited. The first wait may come late on a loaded
    // machine: a fixed time would take a run still starting for a waiting one.
    bool waiting_since(uint64_t clock_at_start, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        // A short pause of the start-up moves the clock too, without showing
        // what came before it: the run waits once the clock has moved on
        // again with nothing printed in between.
        uint64_t seen = clock_at_start;
        size_t printed = output_.size();
        for (;;) {
            while (plat::monotonic_ms() == seen) {
                if (Clock::now() >= end) return false;
                if (read_some(std::min(end, Clock::now() + std::chrono::milliseconds(10))) == kEnded) return false;
            }
            // A wait flushes first: what came before it is in the pipe by now.
            for (Read r = kData; r == kData;) r = read_some(Clock::now() + std::chrono::milliseconds(1));
            if (seen != clock_at_start && output_.size() == printed) return true;
            seen = plat::monotonic_ms();
            printed = output_.size();
        }
    }
    // Sends `sig` and waits at most `ms` for the end: its wait status, or
    // -1 when it outlived the bound (then it is killed).
    int signal_and_wait(int sig, int ms) {
        if (sig != 0) ::kill(pid_, sig);
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (read_some(end) == kData) {
        }
        int status = -1;
        bool ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        // Its output closed: the process itself is a moment behind.
        while (!ended && Clock::now() < end) {
            ::usleep(1000);
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        return ended ? status : -1;
    }
    // Waits at most `ms` for the run to end by itself: its wait status, or
    // -1 when it outlived the bound (then it is killed).
    int wait_end(int ms) { return signal_and_wait(0, ms); }
    const std::string& output() const { return output_; }

private:
    enum Read { kData, kEnded, kBound };
    Read read_some(Clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return kBound;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return kBound;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return kEnded;
        output_.append(buf, static_cast<size_t>(n));
        return kData;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

constexpr int kEndBoundMs = 2000;
// 300 waits of 100 ms on the simulated clock.
constexpr uint64_t kFlashSemaphoreBoundMs = 30000;

// Sends `sig` to the run: it must end by that signal within the bound.
void expect_ended_by(int sig, ProgramRun& run) {
    const auto sent = Clock::now();
    const int status = run.signal_and_wait(sig, kEndBoundMs + 3000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig) << status << "\n" << run.output();
    EXPECT_LT(took, kEndBoundMs) << run.output();
}

// The trace at the debug level in a file of its own, kept off the console:
// the console then shows only what the command itself prints.
class TraceFile {
public:
    TraceFile() {
        for (const char* name : kConfigs)
            testsupport::write_text(config(name), "net.cli.trace.output.file = true\nnet.cli.trace.output.file.dir = " +
                                                      dir_.path() +
                                                      "\nnet.cli.trace.level = 400\nnet.cli.trace.output.console = false\n");
    }
    ~TraceFile() {
        for (const char* name : kConfigs) ::unlink(config(name).c_str());
    }
    std::string text() const { return testsupport::read_text(dir_.file("lanvora.trace.txt")); }

private:
    // The general one and the diagnostic tool mode's.
    static constexpr const char* kConfigs[] = {"lanvora.cfg", "lanvora_vndiag.cfg"};
    static std::string config(const char* name) { return testsupport::sim_host() + "/install/" + name; }
    testsupport::TempDir dir_;
};

constexpr const char* kShutdownLine = "CTRL-C triggered - Shutting Down... ";

struct HeldCase {
    const char* what;
    std::function<bool()> take;
    std::function<void()> give;
    std::vector<std::string> args;
};

char kR4vPort[] = "eth1";

std::optional<cna::AccessMutexGuard> g_adapterLock;  // in the helper process
bool take_adapter_lock() { return g_adapterLock.emplace().take(10) == 0; }
void give_adapter_lock() { g_adapterLock.reset(); }
bool take_flash_semaphore() { return set_tkr_interface(kR4vPort, 0) == 0 && rom_lock() == 0; }
void give_flash_semaphore() { rom_unlock(); }

// Another agent on the R4V adapter (its firmware, another tool) that takes
// the flash semaphore and gives it back, issuing no flash command itself.
constexpr uint32_t kFlashSemAcquire = 0x611C010;
constexpr uint32_t kFlashSemRelease = 0x611C014;

bool try_flash_semaphore_raw() {
    uint32_t granted = 0;
    return tkr_crb_read(kFlashSemAcquire, &granted) == 0 && granted != 0;
}
bool take_flash_semaphore_raw() {
    if (set_tkr_interface(kR4vPort, 0) != 0) return false;
    for (int i = 0; i < 1000; ++i)
        if (try_flash_semaphore_raw()) return true;
    return false;
}
void give_flash_semaphore_raw() {
    uint32_t ignored = 0;
    tkr_crb_read(kFlashSemRelease, &ignored);
}

// A helper process that takes the R4V flash semaphore as that agent does
// and gives it back in a rhythm, holding it `held_ms` of every `period_ms`,
// until the object goes.
class Rhythm {
public:
    Rhythm(int held_ms, int period_ms) {
        int stop[2];
        if (::pipe(stop) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(stop[1]);
            if (set_tkr_interface(kR4vPort, 0) != 0) ::_exit(3);
            pollfd p{stop[0], POLLIN, 0};
            for (;;) {
                const bool held = try_flash_semaphore_raw();
                const int told = ::poll(&p, 1, held_ms);
                if (held) give_flash_semaphore_raw();
                if (told != 0 || ::poll(&p, 1, period_ms - held_ms) != 0) ::_exit(0);
            }
        }
        ::close(stop[0]);
        stop_ = stop[1];
    }
    ~Rhythm() {
        if (pid_ <= 0) return;
        ::close(stop_);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

std::vector<HeldCase> held_cases() {
    return {
        {"adapter lock", take_adapter_lock, give_adapter_lock, {"-i"}},
        {"adapter lock", take_adapter_lock, give_adapter_lock, {"-pinfo", "1"}},
        {"R4V flash semaphore", take_flash_semaphore, give_flash_semaphore, {"-icna", "1"}},
    };
}

TEST(SignalWaitsE2E, AWaitForAHeldLockEndsOnATerminationSignal) {
    for (const HeldCase& c : held_cases()) {
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(c.what) + " " + c.args[0] + " signal " + std::to_string(sig));
            testsupport::reset_sim_host();
            Holder holder(c.take, c.give);
            ASSERT_TRUE(holder.taken());
            {
                const uint64_t clock_at_start = plat::monotonic_ms();
                ProgramRun waiter(c.args);
                ASSERT_TRUE(waiter.waiting_since(clock_at_start, 20000)) << "it did not wait\n" << waiter.output();
                expect_ended_by(sig, waiter);
            }
            ASSERT_TRUE(holder.let_go());
            // Nothing left held: the next run goes through at once.
            const auto r = testsupport::run_program("lanvora", c.args, testsupport::sim_host());
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_EQ(flashtest::violations(), "");
        }
    }
}

// A run waiting quietly (a lock, a port's flash test or a single diagnostic
// test behind the R4V flash semaphore, the other ports still to come) says
// nothing once the signal comes, and its trace file keeps the shutdown line.
TEST(SignalWaitsE2E, NothingIsPrintedAfterTheSignalAndTheTraceKeepsItsLine) {
    const std::vector<HeldCase> cases = {
        {"adapter lock", take_adapter_lock, give_adapter_lock, {"-i"}},
        {"R4V flash semaphore", take_flash_semaphore, give_flash_semaphore, {"-testflash"}},
        {"R4V flash semaphore", take_flash_semaphore, give_flash_semaphore, {"-vndiag", "-i", kR4vPort, "-F"}},
    };
    for (const HeldCase& c : cases) {
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(c.what) + " " + c.args[0] + " signal " + std::to_string(sig));
            testsupport::reset_sim_host();
            const TraceFile trace;
            Holder holder(c.take, c.give);
            ASSERT_TRUE(holder.taken());
            const uint64_t clock_at_start = plat::monotonic_ms();
            ProgramRun run(c.args);
            ASSERT_TRUE(run.waiting_since(clock_at_start, 20000)) << "it did not wait\n" << run.output();
            const size_t before = run.output().size();
            expect_ended_by(sig, run);
            EXPECT_EQ(run.output().substr(before), "") << run.output();
            EXPECT_NE(trace.text().find(kShutdownLine), std::string::npos) << trace.text();
            ASSERT_TRUE(holder.let_go());
        }
    }
}

// A signal taken after the run's last look at one (the simulated host sends
// it there) still ends the run by that signal, its trace line written.
TEST(SignalWaitsE2E, ASignalAtTheVeryEndStillEndsTheRun) {
    for (int sig : {SIGTERM, SIGINT, 0}) {
        SCOPED_TRACE(sig);
        testsupport::reset_sim_host();
        const TraceFile trace;
        testsupport::sim_set_faults(sig != 0 ? "* exit * signal=" + std::to_string(sig) + "\n" : "");
        const auto r = testsupport::run_program("lanvora", {"-i"}, testsupport::sim_host());
        EXPECT_EQ(r.exit_code, sig != 0 ? 128 + sig : 0) << r.out << r.err;
        EXPECT_NE(r.out.find("CNA Port"), std::string::npos) << r.out;  // the listing was done by then
        const std::string t = trace.text();
        EXPECT_EQ(t.find(kShutdownLine) != std::string::npos, sig != 0) << t;
    }
    testsupport::sim_set_faults("");
}

TEST(SignalWaitsE2E, ALongLoopbackRunEndsOnATerminationSignal) {
    // Ports 1 (R4V) and 3 (Kestra) of the default host, both loopbacks.
    const std::vector<std::vector<std::string>> runs = {
        {"-intloopback", "1", "65535", "0"},
        {"-extloopback", "1", "65535", "0"},
        {"-intloopback", "3", "65535", "0"},
        {"-extloopback", "3", "65535", "0"},
    };
    testsupport::reset_sim_host();
    for (const auto& args : runs) {
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(args[0] + " " + args[1] + " signal " + std::to_string(sig));
            {
                const TraceFile trace;
                ProgramRun run(args);
                ASSERT_TRUE(run.wait_for("Loopback Test ... Please wait ...\n", 20000)) << run.output();
                ASSERT_TRUE(run.running_after(300)) << run.output();
                expect_ended_by(sig, run);
                // The test's progress until the signal, never its results.
                EXPECT_EQ(run.output().find("Loopback Test Results:"), std::string::npos) << run.output();
                EXPECT_NE(trace.text().find(kShutdownLine), std::string::npos);
            }
            // The test and its worker went with the run: a short one runs.
            std::vector<std::string> one = args;
            one[2] = "1";
            const auto r = testsupport::run_program("lanvora", one, testsupport::sim_host());
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("Loopback Test Results:"), std::string::npos) << r.out;
        }
    }
}

// An R4V update while another agent takes the adapter's flash semaphore: a
// signal during its writes lets it end whole (all new) and tell its result,
// and only then ends the run by the signal; one while it waits before its
// first write ends the run at once, the flash as it was. Both image paths:
// the default image of the working folder and a named one.
TEST(SignalWaitsE2E, AContendedR4vUpdateEndsWholeBeforeTheSignalEndsTheRun) {
    const testsupport::TempDir work;
    const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
    for (const char* name : {"vn_romimage", "img.bin"}) {
        testsupport::write_text(work.file(name), std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(::chmod(work.file(name).c_str(), 0644), 0);
    }
    const std::vector<std::vector<std::string>> paths = {
        {"-flashsupport", "-i", "1", "-a"},
        {"-flashsupport", "-i", "1", "-a", "img.bin"},
    };
    constexpr char kResult[] = "Successfully updated flash";

    // The flash before and after an update nobody disturbs.
    testsupport::reset_sim_host();
    const std::string old_flash = flashtest::image("r4v0");
    std::string new_flash;
    {
        ProgramRun run(paths[0], work.path());
        const int status = run.wait_end(60000);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << run.output();
        new_flash = flashtest::image("r4v0");
        ASSERT_NE(new_flash, old_flash);
    }

    // An update ended before it wrote anything tells no result, neither
    // success nor failure.
    const auto expect_nothing_told = [&](const std::string& after) {
        for (const char* text : {kResult, "Unable", "Failed", "rc="})
            EXPECT_EQ(after.find(text), std::string::npos) << text << " in\n" << after;
    };

    // A run sent `sig` once `at` showed; false when the update failed or
    // ended before that, or failed after a semaphore wait ran out its bound
    // (on a loaded machine the other agent's holds can outlast it): nothing
    // to learn about the signal then.
    struct Ending {
        bool new_flash = false;
        std::string after;  // the output after the signal
        long long took = 0;
    };
    const auto signalled = [&](const std::vector<std::string>& args, bool held_before, const char* at, int sig,
                               Ending& e) {
        testsupport::reset_sim_host();
        std::optional<Holder> holder;
        std::optional<Rhythm> rhythm;
        if (held_before) {
            holder.emplace(take_flash_semaphore_raw, give_flash_semaphore_raw);
            if (!holder->taken()) return false;
        } else {
            rhythm.emplace(150, 300);
        }
        ProgramRun run(args, work.path());
        if (!(held_before ? run.running_after(1000) : run.wait_for(at, 20000)) ||
            run.output().find("Unable to complete") != std::string::npos)
            return false;
        const size_t before = run.output().size();
        const auto sent = Clock::now();
        const uint64_t clock_at_signal = plat::monotonic_ms();
        const int status = run.signal_and_wait(sig, 60000);
        e.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        const std::string flash = flashtest::image("r4v0");
        // A wait that kept its whole bound and still found the semaphore
        // held fails the update whatever the signal: nothing learnt.
        if (run.output().find("Unable to complete", before) != std::string::npos &&
            plat::monotonic_ms() - clock_at_signal >= kFlashSemaphoreBoundMs)
            return false;
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig) << status << "\n" << run.output();
        EXPECT_TRUE(flash == old_flash || flash == new_flash) << "the flash is mixed\n" << run.output();
        e.new_flash = flash == new_flash;
        e.after = run.output().substr(before);
        if (e.new_flash) {
            EXPECT_NE(run.output().find(kResult), std::string::npos) << run.output();
        }
        if (holder) {
            EXPECT_TRUE(holder->let_go());
        }
        return true;
    };
    const auto signalled_once = [&](const std::vector<std::string>& args, bool held_before, const char* at,
                                    int sig, Ending& e) {
        for (int tries = 0; tries < 3; ++tries)
            if (signalled(args, held_before, at, sig, e)) return true;
        ADD_FAILURE() << "no run lasted until the signal";
        return false;
    };

    // Held 150 ms of every 300, the semaphore makes some reads and sectors of
    // the update wait: a signal as the update begins (up to the first write,
    // in the first region) ends it either way, one after the first region
    // was written ends it after its result.
    const struct {
        const char* at;
        bool writing;
    } moments[] = {
        {"Loading file", false},
        {"Updating Adapter FCoE Boot Code", false},
        {"Updating Adapter iSCSI Boot Code", true},
        {"Updating Adapter CRBInit", true},
        {"Updating Adapter FW", true},
    };
    for (const auto& args : paths) {
        for (int sig : {SIGTERM, SIGINT}) {
            const std::string what = e2e::joined(args) + " signal " + std::to_string(sig);
            {
                // Held from before the run: it waits before anything is written.
                SCOPED_TRACE(what + " while it waits to begin");
                Ending e;
                if (signalled_once(args, true, "", sig, e)) {
                    EXPECT_FALSE(e.new_flash);
                    EXPECT_LT(e.took, kEndBoundMs);
                    expect_nothing_told(e.after);
                }
            }
            for (const auto& [at, writing] : moments) {
                SCOPED_TRACE(what + " at " + at);
                Ending e;
                if (!signalled_once(args, false, at, sig, e)) continue;
                if (writing) {
                    EXPECT_TRUE(e.new_flash);
                }
                if (!e.new_flash) {
                    EXPECT_LT(e.took, kEndBoundMs);
                    expect_nothing_told(e.after);
                }
            }
            EXPECT_EQ(flashtest::violations(), "");
        }
    }
}

// The frameworks' modes update several adapters in one run and tell each
// one's result in an XML: the flash-support update from an input and the
// update-inventory tool, on a host of two R4V adapters. A signal while the
// first is written lets that one end new and begins no other; the XML still
// tells both (the second not updated) before the signal ends the run.
TEST(SignalWaitsE2E, AMultiAdapterUpdateWritesItsXmlBeforeTheSignalEndsTheRun) {
    const testsupport::TempDir work;
    const auto bytes = flashtest::host_image(0x8020, 4, 10, 12);
    testsupport::write_text(work.file("img.bin"), std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(::chmod(work.file("img.bin").c_str(), 0644), 0);
    const std::string rows = testsupport::sim_host() + "/install/zvqtool.cfg";
    const auto value_of = [](const std::string& xml, const std::string& tag, int n) {
        size_t at = 0;
        for (int i = 0; i <= n && at != std::string::npos; ++i)
            at = xml.find("<" + tag + " value=\"", i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return std::string("<none>");
        const size_t begin = xml.find('"', at) + 1;
        return xml.substr(begin, xml.find('"', begin) - begin);
    };
    const auto tool_told = [](const std::string& xml) {
        EXPECT_NE(xml.find("</ZVQExecution>"), std::string::npos) << xml;
        // Two ports each: the first adapter's two, then the second's.
        EXPECT_EQ(testsupport::count_of(xml, "<SPStatus result=\"true\">"), 2) << xml;
        EXPECT_EQ(testsupport::count_of(xml, "<SPStatus result=\"false\">"), 2) << xml;
        EXPECT_LT(xml.find("<SPStatus result=\"true\">"), xml.find("<SPStatus result=\"false\">")) << xml;
    };
    const struct Mode {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const std::string&)> told;  // the XML of a run signalled during the first adapter
        bool to_stdout() const { return args.back() == "output=stdout"; }
    } modes[] = {
        {"flash-support update",
         {"-flashsupport", "-u", work.file("img.bin"), work.file("in.xml"), work.file("out.xml")},
         [&](const std::string& xml) {
             EXPECT_NE(xml.find("</zr_rom_discovery>"), std::string::npos) << xml;
             EXPECT_EQ(value_of(xml, "action", 0), "upgrade") << xml;
             EXPECT_EQ(value_of(xml, "action", 1), "error") << xml;
             EXPECT_EQ(value_of(xml, "message", 1), "Flash update Error: User Canceled.") << xml;
         }},
        {"update-inventory tool",
         {"-zvqtool", "mode=update", "fwup=" + work.file("img.bin"), "output=" + work.file("out.xml")},
         tool_told},
        {"update-inventory tool on standard output",
         {"-zvqtool", "mode=update", "fwup=" + work.file("img.bin"), "output=stdout"},
         tool_told},
    };
    const auto fresh_host = [&] {
        testsupport::reset_sim_host({"--adapters", "r4v,r4v"});
        testsupport::write_text(rows, "1077 1077 8020 3733 = 4.10.12\n");
    };
    fresh_host();
    // The discovery report is the update input: both adapters to upgrade.
    const auto d = testsupport::run_program("lanvora", {"-flashsupport", "-d", work.file("img.bin"), work.file("in.xml")},
                                            testsupport::sim_host());
    ASSERT_EQ(d.exit_code, 0) << d.out << d.err;
    ASSERT_EQ(testsupport::count_of(testsupport::read_text(work.file("in.xml")), "<action value=\"upgrade\" />"), 2);

    for (const Mode& m : modes) {
        // The flash of each adapter before and after a run nobody disturbs.
        fresh_host();
        const std::string old0 = flashtest::image("r4v0"), old1 = flashtest::image("r4v1");
        {
            ProgramRun run(m.args);
            const int status = run.wait_end(120000);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << m.what << " " << status << run.output();
        }
        const std::string new0 = flashtest::unstamped(flashtest::image("r4v0"));
        ASSERT_TRUE(new0 != flashtest::unstamped(old0));
        ASSERT_TRUE(flashtest::image("r4v1") != old1);
        for (int sig : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(m.what) + " signal " + std::to_string(sig));
            fresh_host();
            testsupport::write_text(work.file("out.xml"), "old report\n");
            // The signal comes just after the run's first flash write, the
            // first adapter's: a watch of the flash from here could miss
            // that adapter's whole update on a loaded machine.
            testsupport::sim_set_faults("* change after signal=" + std::to_string(sig) + " times=1\n");
            int status = -1;
            std::string output;
            {
                ProgramRun run(m.args);
                status = run.wait_end(120000);
                output = run.output();
            }
            testsupport::sim_set_faults("");
            EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_TRUE(flashtest::unstamped(flashtest::image("r4v0")) == new0) << "the first adapter did not end new";
            EXPECT_TRUE(flashtest::image("r4v1") == old1) << "the second adapter was begun";
            m.told(m.to_stdout() ? output : testsupport::read_text(work.file("out.xml")));
            EXPECT_EQ(flashtest::violations(), "");
        }
    }
    ::unlink(rows.c_str());
    testsupport::reset_sim_host();
}

}  // namespace signal_waits
