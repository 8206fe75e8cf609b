// Paths that need a host in a particular state, run as the real program on
// simulated hosts: a counter the driver does not supply, a port known only
// from its adapter's flash, and a settings activation the driver refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace stats_paths {

using e2e::SimHost;
using testsupport::count_of;

// The NIC statistics hide a counter that reads all ones; the MAC statistics
// show it as 0.
TEST(StatsPathsE2E, UnsuppliedNicCounterIsHidden) {
    const SimHost host({"--adapters", "r4v", "--stats-unsupplied", "eth1:lro_pkts"});
    auto r = host.lanvora({"-statport", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "rxLroFrames "), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "rxLroFrames             : 0\n"), 1) << r.out;
    EXPECT_EQ(count_of(r.out, "rxLroBytes "), 2) << r.out;

    // The other port supplies it: both displays show it.
    r = host.lanvora({"-statport", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "rxLroFrames "), 2) << r.out;
}

// The storage library lists only the first port of the converged adapter;
// the second is rebuilt from the flash MAC list and has no statistics.
TEST(StatsPathsE2E, ReconstructedPortHasNoStatistics) {
    const SimHost host({"--adapters", "tazmir", "--storage-without", "eth2"});
    const char* const kNotice =
        "\nWarning: Statistics data and DCBX Information is unavailable for this port because FCoE driver is either "
        "unavailable or disabled.\n\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"-i"}, 0, {" 1. CNA: 1 CNA Port index: 1 ", " 2. CNA: 1 CNA Port index: 2 (CNA Physical Port: 2)"}},
        {{"-statport", "2"}, 186, {kNotice}},
        {{"-idcbx", "2"}, 186, {kNotice}},
        {{"-idcbx"},
         187,
         {"=== Display Port DCBX Information for 1. CNA Port Index ===\n", "DCBX Enable ",
          "=== Display Port DCBX Information for 2. CNA Port Index ===\n", kNotice,
          "Statistics data and DCBX information unavailable.\n"}},
    };
    for (const Case& c : cases) {
        const auto r = host.lanvora(c.args);
        EXPECT_EQ(r.exit_code, c.code) << e2e::joined(c.args) << r.out << r.err;
        testsupport::expect_in_order(r.out + r.err, c.shown);
    }
    EXPECT_EQ(host.lanvora({"-statport", "1"}).exit_code, 0);
}

// The frame size is set, but the activation that follows (the driver's ring
// reset) fails: the commit reports the failure.
TEST(SettingsActivationE2E, RefusedActivationFailsTheCommit) {
    const SimHost host({"--adapters", "r4v", "--fault", "eth1 ethtool SRINGPARAM errno=EIO"});
    const auto r = host.lanvora({"-n", "1", "Frame_Size", "9000"});
    EXPECT_EQ(r.exit_code, 198) << r.out << r.err;
    for (const char* line : {"About to save configured values ... Please wait ...\n", "Failed to save configured values.\n",
                             "Failed to save one or all values for 1. CNA Port Index ===\n"})
        EXPECT_NE((r.out + r.err).find(line), std::string::npos) << line << r.out << r.err;
    EXPECT_NE(testsupport::read_text(host.root() + "/sim/if/eth1/requests").find("SIOCSIFMTU mtu=9000\n"),
              std::string::npos);
}

}  // namespace stats_paths
