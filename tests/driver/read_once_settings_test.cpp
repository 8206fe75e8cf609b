// Settings of the driver that a pass over the adapters asks for every port
// (the module's health monitoring switch, whether the driver offers the
// beacon, the interface's settings and addresses): read once per pass, yet
// a change made through the library within the pass is seen at once.
#include "driver/vn_read_once.h"
#include "driver/vntools.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using testsupport::reset_sim_host;

namespace {

// Gives the switch as its bracketed digit: the answer is cut to three characters from the first
// '[', so one holding "[1]" gives "[1]" whatever text surrounds it. An answer without a bracket
// comes back whole, and a nonzero status gives "(failed)".
std::string health(const char* ifname) {
    char port[16];
    std::snprintf(port, sizeof port, "%s", ifname);
    char answer[256] = {};
    if (vn_get_auto_fw_reset(port, answer) != 0) return "(failed)";
    std::string a = answer;
    size_t open = a.find('[');
    return open == std::string::npos ? a : a.substr(open, 3);
}

}  // namespace

TEST(ReadOnceSettings, TheModuleSwitchIsReadOnceAndASetIsSeenAtOnce) {
    reset_sim_host();
    char eth1[] = "eth1";
    ASSERT_EQ(vn_set_auto_fw_reset(eth1, 1), 0u);
    vn::read_once::Scope pass;
    EXPECT_EQ(health("eth1"), "[1]");
    // Counted after the first ask, so only opens made for eth3 could raise it. The switch belongs
    // to the module, so what was read for eth1 must answer for eth3 too.
    const uint64_t opens = plat::seam_counts().opens;
    EXPECT_EQ(health("eth3"), "[1]");
    EXPECT_EQ(plat::seam_counts().opens, opens) << "read again within the pass";

    // Set through eth1 but asked through eth3: the set has to drop the answer for every port, not
    // just its own.
    ASSERT_EQ(vn_set_auto_fw_reset(eth1, 0), 0u);
    EXPECT_EQ(health("eth3"), "[0]");
    ASSERT_EQ(vn_set_auto_fw_reset(eth1, 1), 0u);
    EXPECT_EQ(health("eth1"), "[1]");
}

TEST(ReadOnceSettings, OutsideAPassEveryAskReadsTheFile) {
    reset_sim_host();
    char eth1[] = "eth1";
    ASSERT_EQ(vn_set_auto_fw_reset(eth1, 1), 0u);
    EXPECT_EQ(health("eth1"), "[1]");
    // Written straight to the simulated file, so no library call drops a kept answer; the new
    // value shows only if nothing was kept.
    testsupport::sim_write("/sys/module/vncnic/parameters/auto_fw_reset", "0\n");
    EXPECT_EQ(health("eth1"), "[0]");
}

TEST(ReadOnceSettings, AModuleWithoutTheSwitchIsAskedOncePerPass) {
    reset_sim_host();
    std::remove(testsupport::sim_path("/sys/module/vncnic/parameters/auto_fw_reset").c_str());
    std::remove(testsupport::sim_path("/sys/module/vncnic/parameters/vncnic_auto_fw_reset").c_str());
    {
        vn::read_once::Scope pass;
        EXPECT_EQ(health("eth1"), "(failed)");
        // The failure is kept as well: with both files gone, the second ask must fail without
        // another open.
        const uint64_t opens = plat::seam_counts().opens;
        EXPECT_EQ(health("eth3"), "(failed)");
        EXPECT_EQ(plat::seam_counts().opens, opens);
    }
    testsupport::sim_write("/sys/module/vncnic/parameters/auto_fw_reset", "1\n");
    EXPECT_EQ(health("eth1"), "[1]") << "the answer was kept past its pass";
}

TEST(ReadOnceSettings, InterfaceReadsAreAskedOnceAndASetIsSeenAtOnce) {
    reset_sim_host();
    char eth1[] = "eth1";
    char answer[256] = {};
    vn::read_once::Scope pass;
    ASSERT_EQ(vn_set_mtu(eth1, 1500), 0u);
    ASSERT_EQ(vn_get_mtu(eth1, answer), 0u);
    EXPECT_NE(std::string(answer).find("[1500]"), std::string::npos) << answer;
    // Requests are compared here, not opens; the baseline follows the first get, so an equal count
    // means the second get sent none.
    const uint64_t requests = plat::seam_counts().requests;
    ASSERT_EQ(vn_get_mtu(eth1, answer), 0u);
    EXPECT_EQ(plat::seam_counts().requests, requests) << "asked again within the pass";

    ASSERT_EQ(vn_set_mtu(eth1, 9000), 0u);
    ASSERT_EQ(vn_get_mtu(eth1, answer), 0u);
    EXPECT_NE(std::string(answer).find("[9000]"), std::string::npos) << answer;

    // Another port's reads are its own.
    char eth3[] = "eth3";
    // Only eth1 was set to 9000, so finding it here would mean eth3 was given eth1's kept answer.
    ASSERT_EQ(vn_get_mtu(eth3, answer), 0u);
    EXPECT_EQ(std::string(answer).find("[9000]"), std::string::npos) << answer;
}
