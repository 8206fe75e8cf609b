// The virtual clock of a host: one timeline for every process on it.
#include "platform/platform.h"
#include "run_at_once.h"
#include "simhost_fixture.h"
#include "testsupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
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
