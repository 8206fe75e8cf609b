// The API's glue to the hardware tool library on a simulated host.
#include "cna/cna_status.h"
#include "cna/cna_vnglue.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string mac_text(const VN_UINT8* m) {
    char t[18];
    std::snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
}

class VnGlue : public ::testing::Test {
protected:
    void SetUp() override { testsupport::reset_sim_host({"--adapters", "kestra"}); }
};

TEST_F(VnGlue, MacAddressesOfAFunction) {
    VN_ADAPTER_HANDLE h = nullptr;
    char ifname[] = "eth1";
    ASSERT_EQ(cna_open_handle(ifname, &h), 0u);
    std::string address = testsupport::sim_read("/sys/class/net/eth1/address").substr(0, 17);
    VN_UINT8 mac[8];
    std::memset(mac, 0x77, sizeof mac);
    EXPECT_EQ(cna_get_current_mac(h, mac, sizeof mac), 0u);
    EXPECT_EQ(mac_text(mac), address);
    EXPECT_EQ(mac[6] | mac[7], 0);  // the rest of the buffer is zeroed
    std::memset(mac, 0x77, sizeof mac);
    EXPECT_EQ(cna_get_permanent_mac(h, mac, sizeof mac), 0u);
    EXPECT_EQ(mac_text(mac), address);
    EXPECT_EQ(cna_get_permanent_mac(h, mac, 5), 2u);
    EXPECT_EQ(cna_get_current_mac(h, mac, 5), 2u);
    EXPECT_EQ(cna_close_handle(h), 0u);
}

TEST_F(VnGlue, FailedFactoryReadIsReported) {
    VN_ADAPTER_HANDLE h = nullptr;
    char ifname[] = "eth1";
    ASSERT_EQ(cna_open_handle(ifname, &h), 0u);
    std::string address = testsupport::sim_read("/sys/class/net/eth1/address").substr(0, 17);
    // No CAM-RAM address to override the factory one.
    testsupport::sim_write("sim/adapters/kestra0/crb_regs", "");
    VN_UINT8 mac[6];
    EXPECT_EQ(cna_get_permanent_mac(h, mac, sizeof mac), 0u);
    EXPECT_EQ(mac_text(mac), address);

    // The factory read fails: the failure comes back, not a zero address
    // with success.
    testsupport::sim_set_faults("eth1 read flash errno=EIO\n");
    std::memset(mac, 0x77, sizeof mac);
    VN_STATUS st = cna_get_permanent_mac(h, mac, sizeof mac);
    EXPECT_NE(st, 0u);
    EXPECT_EQ(mac_text(mac), "00:00:00:00:00:00");
    testsupport::sim_set_faults("");
    cna_close_handle(h);
}

}  // namespace
