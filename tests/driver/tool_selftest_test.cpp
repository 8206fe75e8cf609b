// Self-tests, link and LED tests and the external loopback.
#include "driver/vntools.h"
#include "platform/platform.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>
#include <string>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;
using testsupport::sim_write;

namespace {

// These tests check how raw driver results become the tool's test codes. Each starts from a fresh
// simulated host, scripts a port's self-test list, attributes or faults, calls the tool function
// and then often reads the port's request log to see which route was taken. The wrappers usually
// return 0 and put the outcome in the status argument, so both are checked. External loopback has
// the most routes: the driver version and the presence of elb_mode decide between a write, a read
// and the ethtool self-test.
class ToolSelftest : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};

// The tool function takes writable text, so the literals are copied into strings that live until
// the call returns.
VN_UINT32 run(const char* keyword, const char* ifname = "eth3") {
    std::string k = keyword, i = ifname;
    return vn_nic_test(i.data(), k.data());
}

}  // namespace

TEST_F(ToolSelftest, DriverResultsMapToTestResults) {
    // For the interrupt, internal loopback and register tests, a non-zero result gives one fixed
    // code per test: 3 becomes 50 for the interrupt test, and both 1 and -2 become 49 for the
    // loopback. External loopback keeps more detail: 54 and 53 give 10, 51 gives 7, and 20 passes
    // through as 20.
    struct Case {
        const char* tests;  // the driver's self-tests and their results
        const char* keyword;
        VN_UINT32 result;
    } cases[] = {
        {"Interrupt_Test_offline=0\n", "InterruptTest", 0},
        {"Interrupt_Test_offline=3\n", "InterruptTest", 50},
        {"Loopback_Test_offline=1\n", "ILoopbackTest", 49},
        {"Internal_Loopback_offline=0\n", "ILoopbackTest", 0},
        {"Internal_Loopback_offline=-2\n", "ILoopbackTest", 49},
        {"Register_Test_on_offline=1\n", "RegisterTest", 3},
        {"External_Loopback_offline=0\n", "ELoopbackTest", 0},
        {"External_Loopback_offline=-52\n", "ELoopbackTest", 11},
        {"External_Loopback_offline=54\n", "ELoopbackTest", 10},
        {"External_Loopback_offline=53\n", "ELoopbackTest", 10},
        {"External_Loopback_offline=51\n", "ELoopbackTest", 7},
        {"External_Loopback_offline=20\n", "ELoopbackTest", 20},
        // The first matching name decides, in the driver's order.
        {"Register_Test_on_offline=0\nInterrupt_Test_offline=1\n", "InterruptTest", 50},
        {"Loopback_Test_offline=0\nInternal_Loopback_offline=1\n", "ILoopbackTest", 0},
        // No test of that name.
        {"Register_Test_on_offline=0\n", "InterruptTest", 29},
        {"Interrupt_Test_offline=0\n", "SomethingElse", 29},
        // No tests at all passes nothing.
        {"", "InterruptTest", 29},
        {"", "RegisterTest", 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " on " + c.tests);
        sim_write("sim/if/eth3/selftests", c.tests);
        EXPECT_EQ(run(c.keyword), c.result);
    }
}

TEST_F(ToolSelftest, WrappersPutTheResultInTheStatus) {
    sim_write("sim/if/eth3/selftests", "Register_Test_on_offline=1\nInterrupt_Test_offline=0\nLoopback_Test_offline=5\n");
    char eth3[] = "eth3";
    // The starting values differ from every expected result, so an output that was not written
    // fails the check.
    VN_INT32 i = -1;
    VN_UINT32 l = 99, r = 99;
    EXPECT_EQ(vn_int_test(eth3, &i), 0u);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(vn_ilb_test(eth3, &l), 0u);
    EXPECT_EQ(l, 49u);
    EXPECT_EQ(vn_63xx_reg_test(eth3, &r), 0u);
    EXPECT_EQ(r, 3u);
    // In the ethtool interface flag bit 0 asks for the offline tests, and each wrapper sends
    // exactly one such request.
    EXPECT_EQ(sim_read("sim/if/eth3/requests"), "TEST flags=1\nTEST flags=1\nTEST flags=1\n");
    sim_set_faults("eth3 ethtool GDRVINFO errno=EIO\n");
    EXPECT_EQ(vn_int_test(eth3, &i), 0u);
    // A failed driver query still returns 0 here and shows only in the status, unlike vn_elb_test,
    // which returns its own code for it.
    EXPECT_EQ(i, 72);
    sim_set_faults("eth3 ethtool TEST errno=EBUSY\n");
    EXPECT_EQ(vn_ilb_test(eth3, &l), 0u);
    EXPECT_EQ(l, 14u);
}

TEST_F(ToolSelftest, LinkAndLed) {
    reset_sim_host({"--set", "eth4:link=0"});
    char eth3[] = "eth3", eth4[] = "eth4";
    VN_UINT32 st = 99;
    EXPECT_EQ(vn_link_test(eth3, &st), 0u);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(vn_link_test(eth4, &st), 0u);
    EXPECT_EQ(st, 15u);
    uint64_t t0 = plat::monotonic_ms();
    EXPECT_EQ(vn_led_test(eth3, &st), 0u);
    EXPECT_EQ(st, 0u);
    // An exact match is possible only because the simulated host controls the clock; the 4 seconds
    // agree with the data=4 in the request.
    EXPECT_EQ(plat::monotonic_ms() - t0, 4000u);  // blinked 4 seconds
    EXPECT_NE(sim_read("sim/if/eth3/requests").find("PHYS_ID data=4"), std::string::npos);
    sim_set_faults("eth3 ethtool PHYS_ID unsupported\neth4 ethtool GLINK errno=EIO\n");
    EXPECT_EQ(vn_led_test(eth3, &st), 0u);
    // An unsupported request and an I/O error end in the same status, 14.
    EXPECT_EQ(st, 14u);
    EXPECT_EQ(vn_link_test(eth4, &st), 0u);
    EXPECT_EQ(st, 14u);
}

TEST_F(ToolSelftest, DriverVersionDecidesHowExternalLoopbackStarts) {
    struct Case {
        const char* version;
        VN_UINT32 older;
    } cases[] = {
        {"5.0.24", 1}, {"5.0.25", 0}, {"5.0.24.1", 1}, {"5.0.24.2", 0}, {"5.0.23.9", 1},
        {"5.0.25.0", 0}, {"4.9.9", 0},  {"5.1.0", 0},    {"5.0", 0},      {"5.0.1.2.3", 0},
    };
    for (const auto& c : cases) {
        std::string v = c.version;
        EXPECT_EQ(check_drver_version_for_elb_test(v.data()), c.older) << c.version;
    }
    // Without a version text the answer is the same as for an older driver.
    EXPECT_EQ(check_drver_version_for_elb_test(nullptr), 1u);
}

TEST_F(ToolSelftest, ExternalLoopbackThroughTheAttribute) {
    char eth1[] = "eth1";
    VN_UINT32 st = 99;
    // A current driver starts it by a write.
    EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
    EXPECT_EQ(st, 0u);
    EXPECT_NE(sim_read("sim/if/eth1/requests").find("elb_mode 1"), std::string::npos);
    reset_sim_host({"--set", "eth1:elb_result=-52"});
    EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
    // The driver's -52 is lost on this route, because a failed write gives 10 whatever the result
    // was; reading the attribute below turns the same -52 into 11.
    EXPECT_EQ(st, 10u);  // the write failed
    reset_sim_host({"--fault", "eth1 write elb_mode short"});
    EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
    EXPECT_EQ(st, 14u);  // nothing written

    // An older driver reports the result when the attribute is read.
    struct Case {
        // The sign is dropped, so -7 gives 7. Unlike the self-test route, which turns 51 into 7,
        // this one leaves 51 as it is.
        const char* result;
        VN_UINT32 status;
    } cases[] = {{"0", 0}, {"-52", 11}, {"54", 10}, {"51", 51}, {"-7", 7}};
    for (const auto& c : cases) {
        reset_sim_host({"--set", "eth1:version=5.0.24", "--set", std::string("eth1:elb_result=") + c.result});
        // Set back for each row, so that the previous row's status cannot pass for this one's.
        st = 99;
        EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
        EXPECT_EQ(st, c.status) << c.result;
    }
    reset_sim_host({"--set", "eth1:version=5.0.24", "--fault", "eth1 read elb_mode errno=EIO"});
    EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
    EXPECT_EQ(st, 14u);
}

TEST_F(ToolSelftest, ExternalLoopbackWithoutTheAttributeRunsTheSelfTest) {
    // The Kestra driver has no elb_mode.
    sim_write("sim/if/eth3/selftests", "External_Loopback_offline=-54\n");
    char eth3[] = "eth3";
    VN_UINT32 st = 99;
    EXPECT_EQ(vn_elb_test(eth3, &st), 0u);
    // The result -54 is treated like 54 and becomes 10.
    EXPECT_EQ(st, 10u);
    // Flags 5 is bit 0, offline, plus bit 2, external loopback, in the ethtool interface.
    EXPECT_EQ(sim_read("sim/if/eth3/requests"), "TEST flags=5\n");
    // A missing attribute sends eth1 down the same route, so the choice depends on the attribute
    // and not on the port.
    reset_sim_host({"--fault", "eth1 open elb_mode absent"});
    char eth1[] = "eth1";
    EXPECT_EQ(vn_elb_test(eth1, &st), 0u);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(sim_read("sim/if/eth1/requests"), "TEST flags=5\n");
    // The version query comes first.
    sim_set_faults("eth1 ethtool GDRVINFO errno=EIO\n");
    st = 99;
    EXPECT_EQ(vn_elb_test(eth1, &st), 71u);
    // This failure comes back as the return value and the status is left alone, so callers must
    // check the return before reading the status.
    EXPECT_EQ(st, 99u);
}
