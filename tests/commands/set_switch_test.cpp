// The port setting switch "-n" from its words to the adapter: in process
// against gateway rows that record the calls made, and end to end with the
// real program on a simulated host.
#include "commands/cl2_params.h"
#include "commands/commands.h"

#include "framework/cfgn.h"
#include "framework/cfi_parser.h"
#include "framework/cfi_params.h"
#include "framework/tracen.h"
#include "params/port_params.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "test_program.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
CNA_STATUS g_aliasAnswer = 0;

class SetSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        cfi_setPortParamTable(PortParam);  // as the program's start-up hands it over
        ASSERT_EQ(nicadapter_initPortTable(), 0);
        g_calls.clear();
        g_aliasAnswer = 0;
        cnainterface_calls().setLocalAdminAddress_V2 = [](CNA_HANDLE, CNA_MACADDR, CNA_BOOLEAN) -> CNA_STATUS {
            g_calls.emplace_back("setLocalAdminAddress_V2");
            return 0;
        };
        cnainterface_calls().setChimneyMode_V2 = [](CNA_HANDLE, CNA_UINT32, CNA_BOOLEAN) -> CNA_STATUS {
            g_calls.emplace_back("setChimneyMode_V2");
            return 0;
        };
        cnainterface_calls().setPortAlias = [](CNA_HANDLE, char*) -> CNA_STATUS {
            g_calls.emplace_back("setPortAlias");
            return g_aliasAnswer;
        };
        cnainterface_calls().getCNAParamSupportInfo = [](CNA_HANDLE, CNA_PARAM_SUPPORT* s) -> CNA_STATUS {
            *s = CNA_PARAM_SUPPORT{~0u, ~0u, 3, 3};
            return 0;
        };
    }
    void TearDown() override {
        cnainterface_reset_calls();
        for (int i = 0; i < PORTPARAM_END_ROW; ++i) cfi_FW_clearParam(PortParam, i);
        forget_selected_instance();
        cfi_setPortParamTable(nullptr);
        nicadapter_set_current_instance(-1);
        nicadapter_unloadAdapters();
    }
    // The argument function, then the action when the words were taken.
    static int run(std::vector<std::string> words, std::string* printed) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        testsupport::capture_stdout();
        testsupport::capture_stderr();
        int rc = cl2_SETCNAPORTCFG_params(static_cast<int>(argv.size()), argv.data());
        if (rc == 0) rc = cl2_SETCNAPORTCFG();
        tracen_flush_console();
        *printed = testsupport::captured_stdout() + testsupport::captured_stderr();
        return rc;
    }
};

TEST_F(SetSwitch, OnlyTheCommitWritesTheAddress) {
    std::string printed;
    // Every pair is checked before anything is written; the frame size fails.
    EXPECT_EQ(run({"1", "LOCAL_Administered_Address_MAC", "02:00:00:00:00:01", "Frame_Size", "abc"}, &printed), 100);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(run({"1", "LOCAL_Administered_Address_MAC", "03:00:00:00:00:01"}, &printed), 100);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(printed.find("Parameter LOCAL_Administered_Address_MAC is invalid."), std::string::npos) << printed;
    EXPECT_EQ(run({"1", "LOCAL_Administered_Address_MAC", "02:00:00:00:00:01"}, &printed), 0) << printed;
    EXPECT_EQ(g_calls, std::vector<std::string>{"setLocalAdminAddress_V2"});
}

TEST_F(SetSwitch, AFailedStepEndsThePortsSteps) {
    g_aliasAnswer = 1;
    std::string printed;
    EXPECT_EQ(run({"1", "Port_Alias", "X", "Chimney_Mode", "1"}, &printed), 198);
    // The alias failed: no put, no commit.
    EXPECT_EQ(g_calls, std::vector<std::string>{"setPortAlias"});
    EXPECT_NE(printed.find("Failed to save one or all values for 1. CNA Port Index ==="), std::string::npos) << printed;

    g_aliasAnswer = 0;
    g_calls.clear();
    EXPECT_EQ(run({"1", "Port_Alias", "X", "Chimney_Mode", "1"}, &printed), 0) << printed;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"setPortAlias", "setChimneyMode_V2"}));
}

// The ring counts the port allows shrink between the checks and the put:
// the put fails, and the port is not committed.
int g_capsReads = 0;

TEST_F(SetSwitch, AFailedPutMakesNoCommit) {
    g_capsReads = 0;
    cnainterface_calls().getRSSRingCountCaps = [](CNA_HANDLE, CNA_PROPERTY_CAPS* caps) -> CNA_STATUS {
        *caps = CNA_PROPERTY_CAPS{};
        caps->type = CNA_PROPERTY_CAPS_RANGE;
        caps->min = 1;
        caps->max = ++g_capsReads <= 3 ? 16 : 2;  // the argument check, the validation, the put walk's check
        return 0;
    };
    cnainterface_calls().setRSSRingCount_V2 = [](CNA_HANDLE, CNA_UINT32, CNA_BOOLEAN) -> CNA_STATUS {
        g_calls.emplace_back("setRSSRingCount_V2");
        return 0;
    };
    std::string printed;
    EXPECT_EQ(run({"1", "Receive_Side_Scaling_Ring", "8"}, &printed), 198);
    EXPECT_EQ(g_capsReads, 4);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(printed.find("About to save configured values"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Failed to save one or all values for 1. CNA Port Index ==="), std::string::npos) << printed;
}

// The real program on the executable's simulated host.
class SetSwitchE2E : public ::testing::Test {
protected:
    static testsupport::RunResult lanvora(const std::vector<std::string>& args) {
        return testsupport::run_program("lanvora", args, testsupport::sim_host());
    }
};

TEST_F(SetSwitchE2E, FrameSizeReachesTheInterface) {
    testsupport::reset_sim_host();
    const auto r = lanvora({"-n", "1", "Frame_Size", "9000"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"=== Changing Values for 1. CNA Port Index ===",
                                         "About to save configured values ... Please wait ...",
                                         "Successfully saved configured values.", "Frame_Size                : 9000",
                                         "Successfully saved configured value(s) for 1. CNA Port Index ==="});
    EXPECT_EQ(testsupport::sim_read("/sys/class/net/eth1/mtu"), "9000\n");
}

TEST_F(SetSwitchE2E, EveryPortInTurnWithASecondBetween) {
    // A run that stops before any port is changed, one run of one port, then
    // the same on both ports of the host: the second port adds one port's
    // part, and the second waited before it.
    const auto elapsed = [&](const std::vector<std::string>& args, testsupport::RunResult* r) {
        testsupport::reset_sim_host({"--adapters", "r4v"});
        const uint64_t before = std::stoull(testsupport::sim_read("sim/clock"));
        *r = lanvora(args);
        return std::stoull(testsupport::sim_read("sim/clock")) - before;
    };
    testsupport::RunResult none, one, both;
    const uint64_t load = elapsed({"-n", "1", "Frame_Size", "9601"}, &none);
    const uint64_t onePort = elapsed({"-n", "1", "Frame_Size", "9000"}, &one);
    const uint64_t twoPorts = elapsed({"-n", "Frame_Size", "9000"}, &both);
    EXPECT_EQ(none.exit_code, 100);
    EXPECT_EQ(one.exit_code, 0) << one.out << one.err;
    EXPECT_EQ(both.exit_code, 0) << both.out << both.err;
    testsupport::expect_in_order(both.out, {"=== Changing Values for 1. CNA Port Index ===",
                                            "Successfully saved configured value(s) for 1. CNA Port Index ===",
                                            "=== Changing Values for 2. CNA Port Index ===",
                                            "Successfully saved configured value(s) for 2. CNA Port Index ==="});
    EXPECT_EQ(testsupport::count_of(both.out, "=== Changing Values for"), 2);
    EXPECT_EQ(twoPorts - onePort, onePort - load + 1000) << load << " " << onePort;
}

TEST_F(SetSwitchE2E, APortThatFailsLeavesTheTypedWordsToThePortsAfterIt) {
    // Port 1 (eth1) refuses the frame size; ports 2 to 4 get what was typed.
    testsupport::reset_sim_host({"--adapters", "r4v,kestra", "--fault", "eth1 ioctl SIOCSIFMTU errno=EPERM"});
    const auto r = lanvora({"-n", "Frame_Size", "9000", "Flow_Control", "Rx"});
    EXPECT_EQ(r.exit_code, 198) << r.out << r.err;
    testsupport::expect_in_order(r.out, {"=== Changing Values for 1. CNA Port Index ===", "Frame_Size                : 1500",
                                         "Failed to save one or all values for 1. CNA Port Index ==="});
    for (int port = 2; port <= 4; ++port) {
        const std::string n = std::to_string(port);
        SCOPED_TRACE(n);
        const size_t at = r.out.find("=== Changing Values for " + n + ". CNA Port Index ===");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string part = r.out.substr(at, r.out.find("CNA Port Index ===\n", at + 40) - at);
        EXPECT_NE(part.find("Frame_Size                : 9000\n"), std::string::npos) << part;
        EXPECT_NE(part.find("Flow_Control              : Rx\n"), std::string::npos) << part;
        EXPECT_NE(part.find("Successfully saved configured value(s) for " + n + "."), std::string::npos) << part;
        EXPECT_EQ(testsupport::sim_read("/sys/class/net/eth" + n + "/mtu"), "9000\n");
    }
    EXPECT_EQ(testsupport::sim_read("/sys/class/net/eth1/mtu"), "1500\n");
    // What the ports now show: the failed one its old frame size, the others the new.
    const auto shown = lanvora({"-c"});
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    testsupport::expect_in_order(shown.out, {"Frame_Size", "1500", "Frame_Size", "9000", "Frame_Size", "9000",
                                             "Frame_Size", "9000"});
}

// Ports 1-2 Tazmir, 3-4 R4V, 5-6 Kestra, 7-10 the functions of the Vintra
// adapter (listed when the tool library is asked to).
void four_families_host(const std::string& fault = "") {
    std::vector<std::string> options{"--adapters", "r4v,kestra,vintra,tazmir"};
    if (!fault.empty()) options.insert(options.end(), {"--fault", fault});
    testsupport::reset_sim_host(options);
    testsupport::sim_write("install/lanvora.cfg", "net.cli.trace.param.vntools.mask.1.bit.4 = L64-1\n");
}

TEST_F(SetSwitchE2E, RestoreDefaultsOnEveryFamily) {
    four_families_host();
    const struct {
        const char* port;
        const char* family;
        const char* ifname;  // where the restored frame size shows, if the restore sets one
    } ports[] = {
        {"1", "Tazmir", nullptr}, {"2", "Tazmir", nullptr}, {"3", "R4V", "eth1"},    {"4", "R4V", "eth2"},
        {"5", "Kestra", "eth3"},  {"6", "Kestra", "eth4"},  {"7", "Vintra", "eth5"}, {"10", "Vintra", "eth8"},
    };
    for (const auto& p : ports) {
        SCOPED_TRACE(std::string(p.family) + " port " + p.port);
        if (p.ifname != nullptr) {
            ASSERT_EQ(lanvora({"-n", p.port, "Frame_Size", "9000"}).exit_code, 0);
            ASSERT_EQ(testsupport::sim_read(std::string("/sys/class/net/") + p.ifname + "/mtu"), "9000\n");
        }
        const auto r = lanvora({"-rd", p.port});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        testsupport::expect_in_order(r.out, {"Restoring port default values...", "Refreshing CNA data ...",
                                             "Successfully restored port default values."});
        EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
        if (p.ifname != nullptr) {
            EXPECT_EQ(testsupport::sim_read(std::string("/sys/class/net/") + p.ifname + "/mtu"), "1500\n");
        }
    }
}

TEST_F(SetSwitchE2E, RestoreDefaultsStillFailsOnARealFailure) {
    // The frame size cannot be written (an I/O error): that restore fails.
    four_families_host("eth3 ioctl SIOCSIFMTU errno=EIO");
    const auto r = lanvora({"-rd", "5"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("Successfully restored port default values."), std::string::npos) << r.out;
    EXPECT_EQ(lanvora({"-rd", "6"}).exit_code, 0);
}

}  // namespace
