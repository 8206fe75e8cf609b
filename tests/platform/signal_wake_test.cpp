// What a termination signal relies on in the platform: a wait for input that
// a handler can wake, write sequences that run to their end, and log appends
// that never wait on a FIFO.
#include "platform/platform.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

// Runs `body` in a child (the wake-up, once prepared, stays for the
// process); its exit code, 128 + signal when it did not exit.
template <typename F>
int in_child(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);  // a read the wake-up missed ends the child instead of the suite
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SignalWake, InterruptWakesAWaitingReadAndEveryLaterOne) {
    for (bool inputReady : {false, true}) {
        const int code = in_child([inputReady] {
            int in[2];
            if (::pipe(in) != 0) return 10;
            if (inputReady && ::write(in[1], "x\n", 2) != 2) return 11;
            ::dup2(in[0], 0);  // the write end stays open: no end of input
            if (plat::input_interrupt_prepare() != 0) return 12;
            // From another thread, before or while the read waits.
            std::thread([] { plat::input_interrupt(); }).join();
            char c = 0;
            if (plat::read(0, &c, 1) != -EINTR) return 13;
            if (plat::read(0, &c, 1) != -EINTR) return 14;
            return 0;
        });
        EXPECT_EQ(code, 0) << "input ready: " << inputReady;
    }
}

// A change told to end before its first write never begins: none of its
// writes pass. One the signal finds begun runs to its end on the thread that
// runs it: its writes pass, its waits keep their bounds and its text shows,
// until it is over (its outermost write sequence ends, or change_over for a
// change made outside any sequence); other threads are told at once.
TEST(SignalWake, AChangeBegunRunsToItsEndAndOneNotBegunNeverBegins) {
    const struct {
        const char* what;
        int (*body)();
    } cases[] = {
        {"told before the first write", [] {
             plat::input_interrupt();
             if (plat::change_write_may_begin()) return 10;  // outside any sequence
             plat::WriteSequence update;
             if (plat::change_write_may_begin() || update.wrote()) return 11;
             return plat::interrupted() && !plat::change_to_tell() ? 0 : 12;
         }},
        {"told inside a sequence that wrote", [] {
             {
                 plat::WriteSequence update;
                 if (!plat::change_write_may_begin()) return 10;
                 plat::input_interrupt();
                 if (plat::interrupted() || !update.wrote()) return 11;
                 bool other = false;
                 std::thread([&other] { other = plat::interrupted(); }).join();
                 if (!other) return 12;
                 {
                     plat::WriteSequence region;  // the same change
                     if (plat::interrupted() || !plat::change_write_may_begin() || !region.wrote()) return 13;
                 }
                 if (plat::interrupted()) return 14;
             }
             // Over, its result still to tell; the next change never begins.
             if (!plat::interrupted() || !plat::change_to_tell()) return 15;
             if (plat::change_write_may_begin()) return 16;
             plat::change_over();
             return plat::change_to_tell() ? 17 : 0;
         }},
        {"told inside a change outside any sequence", [] {
             if (!plat::change_write_may_begin()) return 10;
             plat::input_interrupt();
             {
                 plat::WriteSequence part;  // part of the change begun before it
                 if (plat::interrupted() || !plat::change_write_may_begin()) return 11;
             }
             if (plat::interrupted() || !plat::change_write_may_begin()) return 12;
             plat::change_over();
             return plat::interrupted() && !plat::change_write_may_begin() ? 0 : 13;
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(in_child(c.body), 0) << c.what;
}

// The wake byte a signal leaves stays for every later wait for input; a
// begun change's own wait must still sleep to its bound, not look at the
// byte again and again. Told by the processor time the waiting thread
// used, a small share of the wait whatever the machine's load.
TEST(SignalWake, ABegunChangesWaitAfterASignalSleepsToItsBound) {
    const int code = in_child([] {
        if (plat::input_interrupt_prepare() != 0) return 10;
        plat::WriteSequence update;
        if (!plat::change_write_may_begin()) return 11;
        plat::input_interrupt();
        const auto cpu_ms = [] {
            struct timespec ts {};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
        };
        constexpr uint64_t kWaitMs = 400;
        const double before = cpu_ms();
        if (!plat::sleep_unless_interrupted_ms(kWaitMs)) return 12;  // ran its full length
        return cpu_ms() - before < kWaitMs / 10.0 ? 0 : 13;
    });
    EXPECT_EQ(code, 0) << "13: the wait kept the processor busy";
}

TEST(SignalWake, ReadWithoutInterruptReadsTheInput) {
    const int code = in_child([] {
        int in[2];
        if (::pipe(in) != 0 || ::write(in[1], "y", 1) != 1) return 10;
        ::dup2(in[0], 0);
        if (plat::input_interrupt_prepare() != 0) return 12;
        char c = 0;
        return plat::read(0, &c, 1) == 1 && c == 'y' ? 0 : 13;
    });
    EXPECT_EQ(code, 0);
}

TEST(SignalWake, AppendToAFifoNeitherWaitsNorWrites) {
    for (bool reader : {false, true}) {
        testsupport::TempDir dir;
        const std::string fifo = dir.file("log");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const int readEnd = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        EXPECT_LT(plat::append_file(fifo, "line\n"), 0) << reader;
        if (readEnd >= 0) {
            char c;
            EXPECT_LE(::read(readEnd, &c, 1), 0) << "nothing written";
            ::close(readEnd);
        }
    }
    testsupport::TempDir dir;
    ASSERT_EQ(plat::append_file(dir.file("plain"), "a"), 0);
    ASSERT_EQ(plat::append_file(dir.file("plain"), "b"), 0);
    EXPECT_EQ(testsupport::read_text(dir.file("plain")), "ab");
}

// Once a termination is recorded the console takes no more text, but for
// the sections kept open (the shutdown, an update under way); a wait the
// program may be told to end ends then, on a real clock.
TEST(SignalWake, AfterTheInterruptTheConsoleTakesOnlyKeptText) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const int code = in_child([&out] {
        ::dup2(out[1], 1);
        if (plat::input_interrupt_prepare() != 0) return 12;
        plat::console_write(1, std::string("before\n"));
        plat::console_write(1, std::string("held\n"), true);
        plat::input_interrupt();
        plat::console_write(1, std::string("dropped\n"));
        {
            const plat::ConsoleKept none(false);  // begun after the signal
            plat::console_write(1, std::string("dropped too\n"));
        }
        {
            const plat::ConsoleKept kept;
            plat::console_write(1, std::string("kept\n"));
        }
        plat::console_write(1, std::string("dropped again\n"));
        plat::console_flush();
        const auto t0 = std::chrono::steady_clock::now();
        if (plat::sleep_unless_interrupted_ms(30000)) return 13;
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(1)) return 14;
        return 0;
    });
    ::close(out[1]);
    EXPECT_EQ(code, 0);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    EXPECT_EQ(text, "before\nheld\nkept\n");  // held from before still leaves, in order
}

}  // namespace
