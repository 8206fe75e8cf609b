// Paths that need a host in a particular state, run as the real program on
// simulated hosts: a counter the driver does not supply, a port known only
// from its adapter's flash, a settings activation the driver refuses and a
// port that came up with active virtual functions.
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

// The host booted with three VFs stored for the first Kestra port: the
// adapter and driver report them, their virtual ports are listed, and the
// menu's VF dialogue (all four settings switched on in the configuration)
// changes the first VF, which the list and details then show.
TEST(SriovPathsE2E, PortWithActiveVirtualFunctions) {
    const SimHost host({"--adapters", "kestra", "--vfs", "eth1:3"});
    auto r = host.lanvora({"-sriov", "all", "status"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"SR-IOV Adapter Status                     : Enabled\n",
                                         "SR-IOV Driver Status                      : Enabled\n",
                                         "Number of VFs on Port 1                   : 3\n",
                                         "Number of VFs on Port 2                   : 0\n"});

    const std::string fresh =
        "  MAC Address: None               VLAN ID:   0  Bandwidth(min-max):   0-  0 Name: NA\n";
    r = host.lanvora({"-vfsriov", "1", "all", "vflist"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {" (  1) VF Function ID   0" + fresh, " (  2) VF Function ID   1" + fresh,
                                         " (  3) VF Function ID   2" + fresh});

    r = host.lanvora({"-vpsriov", "1", "all", "vplist"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, " Attached Function ID:   0 State: Unknown\n"), 3) << r.out;
    EXPECT_EQ(count_of(r.out, "  (  3) VF Port ID       2 "), 1) << r.out;

    std::string cfg;
    for (int bit = 20; bit <= 23; ++bit)
        cfg += "net.cli.trace.param.lanvora.mask.1.bit." + std::to_string(bit) + " = L64-1\n";
    testsupport::write_text(host.root() + "/install/lanvora.cfg", cfg);
    // Port menu, select port 1, "SR-IOV TEST": VLAN, bandwidth bounds, MAC,
    // spoof checking, confirmation.
    r = host.lanvora({}, "6\n9\n1\n1\n256\n10\n40\n02:00:00:00:00:09\n0\nyes\n\nE\nE\nE\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(
        r.out, {"Set VLAN ID (0..256) [0]", "Set Minimum Bandwidth (0%..100%) [0]: ",
                "Set Maximum Bandwidth (0%..100%) [0]: ", "Set MAC Address [00:00:00:00:00:00]: ",
                "Set Anti MAC Spoof check (0=disabled; 1=enabled) [1]: ", "Save modified parameters? (yes, no) [yes]: ",
                "About to set VLAN ID to 256 for Virtual Function 1\n",
                "About to set Minimum (10) and Maximum (40) Bandwidth for Virtual Function 1\n",
                "About to set SR-IOV VF MAC Address to 02:00:00:00:00:09 for Virtual Function 1\n",
                "About to set Anti MAC Spoof Check to 0 for Virtual Function 1\n", "Successfully saved value(s)\n",
                "Press the Enter key to continue.\n"});
    EXPECT_EQ(count_of(r.out, "Fail"), 0) << r.out;

    // The driver keeps one transmit rate: both bounds read back as the
    // minimum.
    r = host.lanvora({"-vfsriov", "1", "1", "vflist"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, " (  1) VF Function ID   0  MAC Address: 02:00:00:00:00:09  VLAN ID: 256  "
                              "Bandwidth(min-max):  10- 10 Name: NA\n"),
              1)
        << r.out;
    EXPECT_EQ(count_of(r.out, "VF Function ID"), 1) << r.out;

    // The adapter-management API reports no VLAN support for a physical
    // function, so the details carry no VLAN lines.
    r = host.lanvora({"-vfsriov", "1", "all", "vfinfo"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.out, "Virtual Function ID: "), 3) << r.out;
    testsupport::expect_in_order(r.out, {"Virtual Function ID: 0\n", "     VPort ID                  : 0\n",
                                         "     Minimum bandwidth         : 10\n",
                                         "     VF MAC address            : 02:00:00:00:00:09\n",
                                         "     Anti MAC spoofing support : disabled\n", "Virtual Function ID: 1\n",
                                         "     VF MAC address            : None\n",
                                         "     Anti MAC spoofing support : enabled\n"});
    EXPECT_EQ(count_of(r.out, "VLAN"), 0) << r.out;
}

}  // namespace stats_paths
