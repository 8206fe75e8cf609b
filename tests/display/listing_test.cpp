// The port list in process on the simulated host: filters, the count and
// list it hands back, the 802.3ad exclusion of converged ports, and the
// all-ports forms over real ports.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/dsp_ports.h"
#include "display/dsp_print.h"
#include "framework/cfgn.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "report_capture.h"
#include "simhost_fixture.h"
#include "test_upper.h"
#include "testsupport.h"

#include "portmodel/cnainterface.h"

namespace {

using report_test::captured;

// Counts the filter's calls, so that a test can tell whether the list asked it about each port.
// The test that reads it sets it to zero first.
int g_accept_odd_calls = 0;
// A filter answers non-zero to keep a port. This one refuses whatever it is asked.
int accept_none(int) { return 0; }
// Instances count from 0 while the printed numbers count from 1, so the ports kept here appear as
// 2, 4 and so on: instance 1 is shown as " 2. CNA: ".
int accept_odd(int instance) {
    ++g_accept_odd_calls;
    return instance % 2;
}

// Loads the port table for each test and wires the real list function into the model's services.
// The tests may change port entries freely, because TearDown unloads the table and the next SetUp
// builds a new one.
class Listing : public ::testing::Test {
protected:
    // The default host, whatever an earlier suite made of this process's
    // host; the tests here change only the model in memory.
    static void SetUpTestSuite() { testsupport::reset_sim_host(); }
    void SetUp() override {
        tracen_init_glob_vars();
        cfgn_init_trace_cfg_values();
        NICADAPTER_UPPER_SERVICES services = test_model_services();
        // Only the list entry is replaced; the other services stay as the test set provides them.
        services.listPorts = &dsp_list_selectable_ports;
        bind_test_model_services(services);
        nicadapter_initPortTable();
        ports_ = nicadapter_get_number_of_active_ports();
        // The tests dereference instances 0 and 2 without a null check, so at least three ports
        // are needed. A fatal failure here keeps the test body from running.
        ASSERT_GT(ports_, 2);
    }
    void TearDown() override {
        nicadapter_unloadAdapters();
        // Binds again without the services built in SetUp, so that the list function put there is
        // not handed on to the next suite.
        bind_test_model_services();
    }
    // Runs the list and returns what it printed.
    std::string list(int (*filter)(int), int* count, int* slots, int teamType, int& rc) {
        // The return code goes out through the reference because captured() gives back only the
        // text. A null filter is allowed, and so are null slots when the caller wants no list.
        return captured([&] { rc = dsp_display_all_active_ports(filter, 1, count, slots, 0, teamType); });
    }
    // Active ports found by SetUp. The expected counts are worked out from it, so the tests do not
    // depend on one fixed host size.
    int ports_ = 0;
};

TEST_F(Listing, FilterThatAcceptsNoneGives103AndPrintsNothing) {
    // Starts at -1 so that the 0 checked below must have been written by the list itself, even
    // though it ends with 103.
    int count = -1;
    int rc = 0;
    const std::string out = list(accept_none, &count, nullptr, 0, rc);
    EXPECT_EQ(rc, 103);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.find(" CNA: "), std::string::npos) << out;
}

TEST_F(Listing, CountAndListHoldTheShownInstancesInOrder) {
    // One slot for each active port, the most the list can have to store. The -1 filler is no
    // valid instance, so an unwritten slot shows up in the comparison.
    std::vector<int> slots(static_cast<size_t>(ports_), -1);
    int count = -1;
    int rc = 0;
    g_accept_odd_calls = 0;
    const std::string out = list(accept_odd, &count, slots.data(), 0, rc);
    EXPECT_EQ(rc, 0) << out;
    // The filter is asked exactly once per port, whether it keeps the port or not.
    EXPECT_EQ(g_accept_odd_calls, ports_);
    // With instances 0 to 3 the odd ones are 1 and 3, and 4 / 2 = 2; a fifth port, instance 4, is
    // even and leaves the count at 2. The check is fatal because the loop below indexes slots by
    // count.
    ASSERT_EQ(count, ports_ / 2);
    for (int i = 0; i < count; ++i) EXPECT_EQ(slots[static_cast<size_t>(i)], 2 * i + 1);
    EXPECT_NE(out.find(" 2. CNA: "), std::string::npos) << out;
    EXPECT_EQ(out.find(" 1. CNA: "), std::string::npos) << out;
}

TEST_F(Listing, ConvergedPortsLeaveDynamicTeamsWhileTheSettingIsOff) {
    // Ports 1 and 3 converged (the interface record the model keeps says so).
    nicadapter_get_instance_port(0)->interace_attr.IsCNA = 1;
    // Instance 2 is the port printed as 3.
    nicadapter_get_instance_port(2)->interace_attr.IsCNA = 1;
    std::vector<int> slots(static_cast<size_t>(ports_), -1);
    int count = -1;
    int rc = 0;
    // Fail-over teams take every port.
    list(nullptr, &count, slots.data(), 1, rc);
    // Team type 1 leaves both converged ports in the list, which shows that the mark alone does
    // not exclude a port.
    EXPECT_EQ(count, ports_);
    // The expectations below hold only while this setting is 0, so the test stops here if the host
    // says otherwise.
    ASSERT_EQ(allow802_3adTeamOverCNA(), 0);  // the setting is off on this host
    for (int type : {3, 4, 5}) {
        const std::string out = list(nullptr, &count, slots.data(), type, rc);
        EXPECT_EQ(rc, 0) << "team type " << type;
        ASSERT_EQ(count, ports_ - 2) << "team type " << type;
        // Instances 0 and 2 are gone, so the list closes up and starts 1, 3. The run for type 1
        // filled the same slots from instance 0 on, so the first pass also proves that they are
        // written anew.
        EXPECT_EQ(slots[0], 1);
        EXPECT_EQ(slots[1], 3);
        EXPECT_EQ(out.find(" 1. CNA: "), std::string::npos) << out;
        EXPECT_EQ(out.find(" 3. CNA: "), std::string::npos) << out;
        EXPECT_NE(out.find(" 2. CNA: "), std::string::npos) << out;
    }
}

// Instance 1 is the first to fail. With four ports instance 3 fails too, and adding the codes up
// would give 226 instead of 113.
int fails_on_odd(int instance) { return instance % 2 ? 113 : 0; }
int succeeds(int) { return 0; }

TEST_F(Listing, AllPortsFormsBannerEveryPortAndKeepTheFirstFailure) {
    int rc = 0;
    const std::string out = captured(
        [&] { rc = dsp_for_all_ports("=== Test for %lld. CNA Port Index ===\n", fails_on_odd, DSP_ALL_FIRST_FAILURE); });
    EXPECT_EQ(rc, 113);  // never the sum of the failures
    // Banners are expected for the ports after the failing one as well: a failure does not end the
    // walk.
    for (int i = 1; i <= ports_; ++i)
        EXPECT_NE(out.find("=== Test for " + std::to_string(i) + ". CNA Port Index ===\n"), std::string::npos) << i;
    // In this mode the port's own code 113 is replaced by 187; the next line shows that 187 comes
    // only when a port has failed.
    EXPECT_EQ(dsp_for_all_ports("%lld\n", fails_on_odd, DSP_ALL_STATS_187), 187);
    EXPECT_EQ(dsp_for_all_ports("%lld\n", succeeds, DSP_ALL_STATS_187), 0);
}

TEST_F(Listing, ShowZeroPrintsNothing) {
    // The inner check covers the return code and the outer one the text: with 0 as the second
    // argument the summary succeeds silently.
    EXPECT_EQ(captured([] { EXPECT_EQ(dsp_display_active_port_summary(0, 0), 0); }), "");
}

}  // namespace

namespace {

// A port whose address block the model could not read, and the same port
// enslaved to a team.
class NoAddressBlock : public Listing {
protected:
    void SetUp() override {
        Listing::SetUp();
        // A skip in the base set-up only returns from that call, so it must be looked for here
        // before the port is touched.
        if (IsSkipped()) return;
        port_ = nicadapter_get_instance_port(0);
        ASSERT_NE(port_, nullptr);
        // The block is released first and the pointer cleared next. Left in place, the pointer
        // would send the reports to freed memory; cleared without the release, the block would
        // leak.
        if (port_->if_ip_properties) cnainterface_cnaFreeMem(port_->if_ip_properties);
        port_->if_ip_properties = nullptr;
    }
    // Runs a report on instance 0, the port that lost its address block, and demands success: a
    // missing block is something to show, not an error.
    std::string run(int (*fn)(int)) {
        return captured([&] { EXPECT_EQ(fn(0), 0); });
    }
    // Points at the entry kept by the port model. It is not freed here and must not be used once
    // TearDown has unloaded the adapters.
    NICADAPTER_PORT_ENTRY* port_ = nullptr;
};

// Gives the summary the one-argument shape that run() takes, with the second argument at 1 so that
// it prints.
int summary(int instance) { return dsp_display_active_port_summary(instance, 1); }

TEST_F(NoAddressBlock, PortInformationSaysNotAvailable) {
    const std::string out = run(dsp_display_port_info_for_current_instance);
    testsupport::expect_in_order(out, {"IPv4 Address                : Not Available\n",
                                       "IPv4 Subnet Mask            : Not Available\n",
                                       "IPv4 Default Gateway        : Not Available\n",
                                       "IPv4 DHCP Enabled           : No\n",
                                       "DHCP Servers                : Not Available\n",
                                       "DNS Servers                 : Not Available\n",
                                       "IPv6 Addresses              : Not Available\n",
                                       "IPv6 Default Router         : Not Available\n",
                                       "Interface Scope ID          : Not Available\n",
                                       "HBA (NIC) Instance          : 1\n"});
}

TEST_F(NoAddressBlock, SummaryHasNoAddressLines) {
    std::string out = run(summary);
    EXPECT_EQ(out.find("IPv4"), std::string::npos) << out;
    // Output with no text at all would pass the check above, so this line proves that the summary
    // was really printed.
    EXPECT_NE(out.find("    CNA Port: "), std::string::npos) << out;
    // The slave mark must not bring back address lines or add a note when there is no block to
    // read from.
    port_->interace_attr.IsSlave = 1;
    out = run(summary);
    EXPECT_EQ(out.find("IPv4"), std::string::npos) << out;
    EXPECT_EQ(out.find("NOTE"), std::string::npos) << out;
}

}  // namespace
