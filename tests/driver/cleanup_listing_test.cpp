// The clean-up handed the listing its caller made: the listed ports'
// diagnostic mode goes off without a second round of device checks, unless
// the listing no longer stands (another listing came since, the feature
// bits changed, the interfaces changed); then it lists again.
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_path;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

std::string diag_log(const std::string& ifname) { return sim_read("sim/if/" + ifname + "/diag_mode_log"); }
std::string diag_mode(const std::string& ifname) { return sim_read("/sys/class/net/" + ifname + "/device/diag_mode"); }

std::vector<std::string> list_ports(VN_UINT32 features) {
    vn_nic_set_api_features({features});
    std::vector<char> slots(256 * VN_PORT_NAME_SLOT, '\0');
    auto* names = reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(slots.data());
    VN_UINT32 count = 0;
    EXPECT_EQ(vn_get_adapter_ports(names, &count, 256), 0u);
    return std::vector<std::string>(names, names + count);
}

class CleanupListing : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
    void TearDown() override { vn_nic_set_api_features({0}); }
};

}  // namespace

TEST_F(CleanupListing, TheListedPortsGoOffWithoutBeingCheckedAgain) {
    const std::vector<std::string> ports = list_ports(0x10);
    ASSERT_GE(ports.size(), 2u);
    const VN_UINT64 listing = vn_adapter_ports_listing();
    ASSERT_NE(listing, 0u);
    std::vector<std::string> before;
    for (const std::string& p : ports) before.push_back(diag_log(p));

    ASSERT_EQ(vn_module_cleanup_listed(listing), 0u);
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(diag_log(ports[i]), before[i] + "0") << ports[i];
        EXPECT_EQ(diag_mode(ports[i]), "0\n") << ports[i];
    }
}

TEST_F(CleanupListing, AListingThatNoLongerStandsIsMadeAgain) {
    const std::vector<std::string> shown = list_ports(0x10);
    const std::vector<std::string> hidden = list_ports(0);
    ASSERT_GT(shown.size(), hidden.size()) << "no Vintra port on the host";
    std::string vintra;
    for (const std::string& p : shown)
        if (std::find(hidden.begin(), hidden.end(), p) == hidden.end()) vintra = p;
    const std::string first = hidden.front();

    struct Case {
        const char* what;
        void (*change)();
        VN_UINT32 features_at_cleanup;
        bool vintra_off;  // the new listing holds the Vintra port
    };
    const Case cases[] = {
        {"another listing since", [] { list_ports(0); }, 0, false},
        {"feature bits changed", [] {}, 0x10, true},
        {"an interface went", [] { std::filesystem::remove_all(sim_path("/sys/class/net/eth6")); }, 0, false},
    };
    for (const Case& c : cases) {
        reset_sim_host();
        list_ports(0);
        const VN_UINT64 listing = vn_adapter_ports_listing();
        ASSERT_NE(listing, 0u);
        sim_write("/sys/class/net/" + vintra + "/device/diag_mode", "1\n");
        c.change();
        vn_nic_set_api_features({c.features_at_cleanup});
        const std::string log = diag_log(first);
        ASSERT_EQ(vn_module_cleanup_listed(listing), 0u) << c.what;
        // Listing again checks the first port: its mode goes on, then off
        // as the next is checked, then off by the clean-up.
        EXPECT_EQ(diag_log(first), log + "100") << c.what;
        if (c.vintra_off) {
            EXPECT_EQ(diag_mode(vintra), "0\n") << c.what;
        }
    }
}

TEST_F(CleanupListing, NoListingMeansTheFullCleanup) {
    list_ports(0x10);
    const std::string log = diag_log("eth1");
    ASSERT_EQ(vn_module_cleanup_listed(0), 0u);
    EXPECT_EQ(diag_log("eth1"), log + "100");
}
