// The self-test and loopback switches, run as the lanvora program on this
// executable's simulated host, and the guard of the hardware diagnostics
// menu in process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/menu_items.h"
#include "cna/wqm_binding.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "testsupport.h"

namespace {

using testsupport::count_of;
using testsupport::expect_in_order;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

testsupport::RunResult lanvora(const std::vector<std::string>& args) {
    return testsupport::run_program("lanvora", args, testsupport::sim_host(), "", testsupport::sim_host());
}

// Ports 1-2 on a Tazmir adapter, 3-4 on an R4V adapter.
TEST(TestSwitches, EveryPortUnderItsBannerWithTheLastFailure) {
    testsupport::reset_sim_host({"--adapters", "tazmir,r4v"});
    const auto r = lanvora({"-testhw"});
    // Ports 1 and 2 refuse (29); ports 3 and 4 run and give 0.
    EXPECT_EQ(r.exit_code, 29) << r.out << r.err;
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(count_of(r.out, "=== Hardware Test for " + std::to_string(port) + ". CNA Port Index ===\n"), 1)
            << r.out;
    EXPECT_EQ(count_of(r.out, "Function is not supported by this hardware/driver/api stack\n"), 2);
    EXPECT_EQ(count_of(r.out, "Hardware Test Results:\n  Status=Passed\n"), 2) << r.out;

    const auto one = lanvora({"-testregister", "3"});
    EXPECT_EQ(one.exit_code, 0);
    EXPECT_EQ(count_of(one.out, "=== Register Test for "), 1);
    expect_in_order(one.out, {"=== Register Test for 3. CNA Port Index ===\n", "Register Test Starts ...\n",
                              "Register Test Results:\n", "  Status=Passed\n"});
}

TEST(TestSwitches, R4VRegisterTestReadsTheChipsVendorRegister) {
    // The R4V register test is the chip's own: the vendor word of its
    // control registers, not a test of the NIC driver.
    testsupport::reset_sim_host({"--adapters", "r4v"});
    std::string regs = testsupport::sim_read("sim/adapters/r4v0/crb_regs");
    const size_t at = regs.find("0x06100000=");
    ASSERT_NE(at, std::string::npos) << regs;
    const size_t end = regs.find('\n', at);
    regs.replace(at, end - at, "0x06100000=0x80201234");
    testsupport::sim_write("sim/adapters/r4v0/crb_regs", regs);
    const auto r = lanvora({"-testregister", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    expect_in_order(r.out, {"Register Test Results:\n", "  Status=Failed\n"});
}

TEST(TestSwitches, PortWordsOfTheTestSwitches) {
    testsupport::reset_sim_host({"--adapters", "r4v"});
    EXPECT_EQ(lanvora({"-testflash", "3"}).exit_code, 103);
    EXPECT_EQ(lanvora({"-testled", "x"}).exit_code, 113);
    EXPECT_EQ(lanvora({"-testlink", "1", "2"}).exit_code, 100);
    const auto flash = lanvora({"-testflash", "2"});
    EXPECT_EQ(flash.exit_code, 0) << flash.out << flash.err;
    // The flash test shows no progress lines.
    expect_in_order(flash.out, {"=== Flash Test for 2. CNA Port Index ===\n", "Flash Test Starts ...\n", "Flash Test Results:\n"});
    EXPECT_FALSE(has(flash.out, "Test Status:"));
}

TEST(TestSwitches, InternalLoopbackWords) {
    testsupport::reset_sim_host({"--adapters", "r4v"});
    const auto ran = lanvora({"-intloopback", "1", "10", "0"});
    EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    EXPECT_EQ(count_of(ran.out, "\nTest Status: "), 10);
    expect_in_order(ran.out, {"Internal Loopback Test ... Please wait ...\n", "Internal Loopback Test Results:\n",
                              "  Status: Passed\n", "  Passed: 10,  Failed: 0\n"});
    struct Case {
        std::vector<std::string> words;
        int result;
    };
    const Case cases[] = {
        {{"1", "10"}, 100}, {{"1", "0", "0"}, 100}, {{"1", "70000", "0"}, 100}, {{"1", "10", "2"}, 100},
        {{"x", "10", "0"}, 113}, {{"3", "10", "0"}, 103}, {{"1", "10", "0", "1"}, 100},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-intloopback"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const auto r = lanvora(args);
        EXPECT_EQ(r.exit_code, c.result) << args[1] << " " << args.size();
        EXPECT_FALSE(has(r.out, "Please wait")) << args[1];
    }
    const auto ext = lanvora({"-extloopback", "2", "2", "1"});
    EXPECT_EQ(ext.exit_code, 0) << ext.out << ext.err;
    expect_in_order(ext.out, {"External Loopback Test ... Please wait ...\n", "External Loopback Test Results:\n"});
}

// The port named is the one asked about, whichever port is current.
TEST(TestSwitches, LoopbackAsksAboutTheNamedPort) {
    testsupport::reset_sim_host({"--adapters", "tazmir,r4v"});
    const auto r4v = lanvora({"-intloopback", "3", "1", "0"});
    EXPECT_EQ(r4v.exit_code, 0) << r4v.out << r4v.err;
    EXPECT_TRUE(has(r4v.out, "Internal Loopback Test Results:\n")) << r4v.out;
    for (const char* sw : {"-intloopback", "-extloopback"}) {
        const auto tazmir = lanvora({sw, "1", "1", "0"});
        EXPECT_EQ(tazmir.exit_code, 29) << sw;
        EXPECT_FALSE(has(tazmir.out, "Please wait")) << sw;
        EXPECT_TRUE(has(tazmir.err, "Loopback is not available for this adapter - ")) << tazmir.err;
    }
}

// A worker thread the system refuses to start: the five tests that start
// straight through the API end with its status unchanged, the hardware test
// (started through the gateway) with the mapped code; none prints a start or
// a result line, and nothing of the refused start stays behind.
TEST(TestSwitches, RefusedWorkerThreadEndsTheRun) {
    testsupport::reset_sim_host({"--adapters", "r4v"});
    testsupport::sim_set_faults("* thread start errno=EAGAIN\n");
    struct Case {
        const char* sw;
        std::string name;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"-testregister", "Register Test", 21, "Error: Error gaining or releasing mutex\n"},
        {"-testflash", "Flash Test", 21, "Error: Error gaining or releasing mutex\n"},
        {"-testinterrupt", "Interrupt Test", 21, "Error: Error gaining or releasing mutex\n"},
        {"-testled", "LED Test", 21, "Error: Error gaining or releasing mutex\n"},
        {"-testlink", "Link Test", 21, "Error: Error gaining or releasing mutex\n"},
        {"-testhw", "Hardware Test", 102, "Error: A call to the WQM Library failed.\n"},
    };
    for (const Case& c : cases) {
        const auto r = lanvora({c.sw, "1"});
        EXPECT_EQ(r.exit_code, c.result) << c.sw << r.out << r.err;
        EXPECT_TRUE(has(r.out, "=== " + c.name + " for 1. CNA Port Index ===\n")) << r.out;
        EXPECT_FALSE(has(r.out, c.name + " Starts")) << r.out;
        EXPECT_FALSE(has(r.out, "Results:")) << r.out;
        EXPECT_FALSE(has(r.out, "Test Status:")) << r.out;
        expect_in_order(r.err, {c.message, "Error: rc=" + std::to_string(c.result)});
    }

    // Two tests in one run: the first start is refused, the second goes.
    testsupport::sim_set_faults("* thread start errno=EAGAIN times=1\n");
    const auto both = lanvora({"-testregister"});
    EXPECT_EQ(both.exit_code, 21) << both.out << both.err;
    EXPECT_EQ(count_of(both.out, "Register Test Starts ...\n"), 1) << both.out;
    expect_in_order(both.out, {"=== Register Test for 1. CNA Port Index ===\n",
                               "=== Register Test for 2. CNA Port Index ===\n", "Register Test Starts ...\n",
                               "Register Test Results:\n", "  Status=Passed\n"});
}

// A driver self-test that outlasts the poll (the driver answers 600 s of
// the clock later): the result shows it still running with no counts, the
// destroy waits for the driver's answer, whose progress line comes last, and
// the run ends with the timeout code. A shorter one ends within the poll.
TEST(TestSwitches, SelfTestStillRunningAfterThePollIsDestroyed) {
    struct Case {
        const char* seconds;
        int result;
        std::vector<std::string> order;
        uint64_t min_ms, max_ms;  // the clock's move over the run
    };
    const Case cases[] = {
        {"600",
         44,
         {"Interrupt Test Starts ...\n",
          "Interrupt Test Results:\n  Status=Running\n  Passed=0,  Failed=0, ErrorCode=0\n\n",
          "\nTest Status:                         Passed  (Passed=1, Failed=0, ErrorCode=0)\n"},
         600000, 603000},
        {"5",
         0,
         {"Interrupt Test Starts ...\n",
          "\nTest Status:                         Passed  (Passed=1, Failed=0, ErrorCode=0)\n",
          "Interrupt Test Results:\n  Status=Passed\n  Passed=1,  Failed=0, ErrorCode=0\n\n"},
         5000, 8000},
    };
    for (const Case& c : cases) {
        testsupport::reset_sim_host(
            {"--adapters", "kestra", "--fault", std::string("eth1 ethtool TEST running=") + c.seconds});
        const uint64_t before = std::stoull(testsupport::sim_read("sim/clock"));
        const auto r = lanvora({"-testinterrupt", "1"});
        const uint64_t moved = std::stoull(testsupport::sim_read("sim/clock")) - before;
        EXPECT_EQ(r.exit_code, c.result) << c.seconds << r.out << r.err;
        expect_in_order(r.out, c.order);
        EXPECT_EQ(count_of(r.out, "Test Status:"), 1) << r.out;
        EXPECT_GE(moved, c.min_ms) << c.seconds;
        EXPECT_LT(moved, c.max_ms) << c.seconds;
    }
}

class HardwareDiagnosticsMenu : public ::testing::Test {
protected:
    void TearDown() override {
        nicadapter_unloadAdapters();
        wqCloseVNWQMLibrary();
        VNWQMInitStatus = VNWQM_NOT_TRIED;
    }
    static std::string output_of(int& rc) {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        rc = CNA_HardwareDiagnosticsMenu();
        tracen_flush_console();
        std::string out = testsupport::captured_stdout();
        return out + testsupport::captured_stderr();
    }
};

TEST_F(HardwareDiagnosticsMenu, RefusedWithoutAdaptersAndOnOtherFamilies) {
    testsupport::reset_sim_host({"--adapters", "none"});
    nicadapter_initPortTable();
    int rc = -1;
    EXPECT_TRUE(has(output_of(rc), "No CNAs Detected in system"));
    EXPECT_EQ(rc, 103);

    nicadapter_unloadAdapters();
    // Kestra belongs to the R4V generation; Tazmir does not.
    testsupport::reset_sim_host({"--adapters", "tazmir"});
    // The storage library's failed load on the empty host is remembered.
    wqCloseVNWQMLibrary();
    VNWQMInitStatus = VNWQM_NOT_TRIED;
    nicadapter_initPortTable();
    ASSERT_GT(nicadapter_get_number_of_active_ports(), 0);
    nicadapter_set_current_instance(0);
    EXPECT_TRUE(has(output_of(rc), "\n\t This action cannot be performed for non-R4V adapters.\n"));
    EXPECT_EQ(rc, 29);
}

}  // namespace
