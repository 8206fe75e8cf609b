// The virtual clock of a host: one timeline for every process on it.
#include "platform/platform.h"
#include "run_at_once.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(SimClock, ProcessesForkedAfterTheClockWasReadCountEveryWait) {
    testsupport::reset_sim_host();
    // The clock is open in this process before the children are made.
    const uint64_t t0 = plat::monotonic_ms();
    constexpr int kWaits = 3000;
    const std::function<int()> waits = [] {
        for (int i = 0; i < kWaits; ++i) plat::sleep_ms(1);
        return 0;
    };
    EXPECT_EQ(testsupport::run_at_once({waits, waits, waits}), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(plat::monotonic_ms(), t0 + 3 * kWaits);
    EXPECT_EQ(testsupport::sim_read("sim/clock"), std::to_string(t0 + 3 * kWaits) + "\n");
}

// A process killed at any moment of its waits, holding the clock or not,
// leaves the clock to the others, and every wait after it counts.
TEST(SimClock, AWaiterKilledAtAnyMomentLeavesTheClockToTheOthers) {
    testsupport::reset_sim_host();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const uint64_t t0 = plat::monotonic_ms();
        const pid_t child = ::fork();
        if (child == 0)
            for (;;) plat::sleep_ms(1);
        ASSERT_GT(child, 0);
        while (plat::monotonic_ms() < t0 + 200) {
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const uint64_t t1 = plat::monotonic_ms();
        plat::sleep_ms(5);
        EXPECT_EQ(plat::monotonic_ms(), t1 + 5);
    }
}

// Waits shorter than the clock's millisecond add up within a process; the
// clock moves on by each whole millisecond they complete.
TEST(SimClock, MicrosecondWaitsAddUpToMilliseconds) {
    testsupport::reset_sim_host();
    // Whatever earlier tests left below a millisecond is completed first.
    const uint64_t before = plat::monotonic_ms();
    for (int i = 0; i < 1000 && plat::monotonic_ms() == before; ++i) plat::sleep_us(1);
    ASSERT_EQ(plat::monotonic_ms(), before + 1);
    struct Step {
        uint64_t us;
        uint64_t clock_moves;  // since the start of the table
    };
    const Step steps[] = {{30, 0}, {400, 0}, {569, 0}, {1, 1}, {2999, 3}, {1, 4}, {0, 4}};
    const uint64_t t0 = plat::monotonic_ms();
    for (const Step& s : steps) {
        plat::sleep_us(s.us);
        EXPECT_EQ(plat::monotonic_ms(), t0 + s.clock_moves) << s.us;
    }
}
