// Identity, link and address queries of a port.
#include "driver/vntools.h"
#include "simhost_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_set_faults;

namespace {
// These tests check what the tool reports about a port and what it changes: link settings,
// versions, PCI location, addresses, pause and receive rings. Each starts from a fresh simulated
// host, and many reset it again with the port properties they need. Queries are judged by return
// code and output buffer, setters by the driver state or request log they leave behind. Several
// cases also pin what happens to the output when a query fails, because callers see the old
// contents then.
class ToolSettings : public ::testing::Test {
protected:
    void SetUp() override { reset_sim_host(); }
};
}  // namespace

TEST_F(ToolSettings, LinkQueriesReadTheDriversSettings) {
    reset_sim_host({"--set", "eth4:speed=65535", "--set", "eth4:link=0"});
    char eth2[] = "eth2", eth4[] = "eth4";
    // The value 9 is none of the expected answers, so a later 0 or 1 must have been written by the
    // call.
    VN_UINT32 port = 9, speed = 9, duplex = 9;
    VN_UINT8 type = 9;
    VN_INT32 link = 9;
    EXPECT_EQ(vn_get_port_number(eth2, &port), 0u);
    EXPECT_EQ(port, 1u);
    EXPECT_EQ(vn_get_link_speed(eth2, &speed), 0u);
    EXPECT_EQ(speed, 100000000u);
    EXPECT_EQ(vn_get_duplex_settings(eth2, &duplex), 0u);
    EXPECT_EQ(duplex, 1u);
    EXPECT_EQ(vn_get_connector_type(eth2, &type), 0u);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(vn_get_link_status(eth2, &link), 0u);
    // The sense is reversed from the driver's: 0 means link up, and eth4 with link=0 reads as 1.
    EXPECT_EQ(link, 0);
    EXPECT_EQ(vn_get_link_speed(eth4, &speed), 0u);
    // The setting 65535 is the 16-bit all-ones value for an unknown speed and is reported as 0.
    EXPECT_EQ(speed, 0u);
    EXPECT_EQ(vn_get_link_status(eth4, &link), 0u);
    EXPECT_EQ(link, 1);

    // A driver without the settings request reads as zeros.
    sim_set_faults("eth2 ethtool GSET unsupported\neth4 ethtool GSET errno=EIO\neth4 ethtool GLINK errno=EIO\n");
    EXPECT_EQ(vn_get_port_number(eth2, &port), 0u);
    EXPECT_EQ(port, 0u);
    EXPECT_EQ(vn_get_link_speed(eth2, &speed), 0u);
    EXPECT_EQ(speed, 0u);
    // Only an unsupported request reads as zeros; a real I/O error must come back as 14.
    EXPECT_EQ(vn_get_port_number(eth4, &port), 14u);
    EXPECT_EQ(vn_get_link_status(eth4, &link), 14u);
}

TEST_F(ToolSettings, DriverAndFirmwareVersions) {
    reset_sim_host({"--set", "eth0:version=3.2.6", "--fault", "eth2 ethtool GDRVINFO unsupported"});
    // The empty list drops the fault given to the reset, so eth2 fails only after the fault is set
    // again below.
    sim_set_faults("");
    testsupport::sim_write("sim/if/eth0/stats", "");
    char eth1[] = "eth1", eth0[] = "eth0", eth2[] = "eth2";
    char text[32];
    EXPECT_EQ(vn_get_driver_version(eth1, text), 0u);
    EXPECT_STREQ(text, "5.3.57");
    EXPECT_EQ(vn_get_active_fw_version(eth1, text), 0u);
    EXPECT_STREQ(text, "4.9.15");
    std::strcpy(text, "untouched");
    EXPECT_EQ(vn_get_active_fw_version(eth0, text), 94u);
    // On failure the caller's buffer keeps its old text.
    EXPECT_STREQ(text, "untouched");
    sim_set_faults("eth2 ethtool GDRVINFO unsupported\n");
    // Both version queries start from the driver information request, so both fail with the same
    // code.
    EXPECT_EQ(vn_get_driver_version(eth2, text), 71u);
    EXPECT_EQ(vn_get_active_fw_version(eth2, text), 71u);
}

TEST_F(ToolSettings, PciLocationAndFunctionNumber) {
    reset_sim_host({"--set", "eth5:bus_info=0000:07:02.1", "--set", "eth2:bus_info=0000:05:00.1"});
    char eth2[] = "eth2", eth5[] = "eth5", eth8[] = "eth8";
    char loc[64];
    EXPECT_EQ(vn_get_pci_location(eth2, loc, 64), 0u);
    EXPECT_STREQ(loc, "PCI bus 05, device 00, function 1");
    // The full text has 33 characters and needs 34 bytes with its terminator. A 32-byte buffer
    // gets the first 31 characters, which drops the space and the digit, and the cut is reported
    // as 9.
    EXPECT_EQ(vn_get_pci_location(eth2, loc, 32), 9u);
    EXPECT_STREQ(loc, "PCI bus 05, device 00, function");
    EXPECT_EQ(vn_get_pci_location(eth2, loc, 31), 9u);
    VN_UINT32 fn = 99;
    EXPECT_EQ(vn_get_functn_id(eth2, &fn), 0u);
    EXPECT_EQ(fn, 1u);
    EXPECT_EQ(vn_get_functn_id(eth5, &fn), 0u);
    // The number combines device and function as device * 8 + function: 02.1 gives 2 * 8 + 1 = 17,
    // while 00.1 gives 1.
    EXPECT_EQ(fn, 17u);
    EXPECT_EQ(vn_get_functn_id(eth8, &fn), 0u);
    EXPECT_EQ(fn, 3u);
}

TEST_F(ToolSettings, AddressesOfThePort) {
    char eth1[] = "eth1", eth2[] = "eth2", eth0[] = "eth0";
    char text[256];
    EXPECT_EQ(vn_get_ip_address(eth1, text), 0u);
    // The address is written as six decimal fields, two zeros and then the four octets.
    EXPECT_STREQ(text, "0:0:192:0:2:10");
    EXPECT_EQ(vn_get_ip_address(eth2, text), 97u);  // no address
    EXPECT_EQ(vn_get_current_mac(eth1, text, 0), 0u);
    EXPECT_STREQ(text, "02:4C:56:10:00:00");
    char eth3[] = "eth3";
    EXPECT_EQ(vn_get_current_mac_str(eth3, text, 0), 0u);
    // With the beacon attribute the labelled form has no colons; when the address comes from
    // flash, the next test expects them.
    EXPECT_STREQ(text, "LocallyAdministeredAddress [024C56110000]");
    // Another maker's port has no beacon attribute and no known chip.
    EXPECT_EQ(vn_get_current_mac_str(eth0, text, 0), 4u);
    sim_set_faults("eth1 ioctl SIOCGIFHWADDR errno=EIO\n");
    EXPECT_EQ(vn_get_current_mac(eth1, text, 0), 97u);
    EXPECT_EQ(vn_get_current_mac_str(eth1, text, 0), 97u);
}

TEST_F(ToolSettings, WithoutBeaconTheAddressComesFromFlash) {
    // eth2 is given a different interface address on purpose: if the query fell back to it instead
    // of flash, the checks would fail.
    reset_sim_host({"--without", "eth2:beacon", "--without", "eth4:beacon", "--set", "eth2:mac=02:00:00:00:00:01"});
    char eth2[] = "eth2", eth4[] = "eth4";
    char text[256];
    EXPECT_EQ(vn_get_current_mac(eth2, text, 0), 0u);
    EXPECT_STREQ(text, "02:4C:56:10:00:01");
    EXPECT_EQ(vn_get_current_mac_str(eth2, text, 0), 0u);
    EXPECT_STREQ(text, "LocallyAdministeredAddress [02:4C:56:10:00:01]");
    EXPECT_EQ(vn_get_current_mac(eth4, text, 0), 0u);
    EXPECT_STREQ(text, "02:4C:56:11:00:01");
    // The function appends to the text already there, so the buffer must hold a terminated string
    // with room for 17 more characters.
    char mac[32] = "pre:";
    EXPECT_EQ(vn_internal_construct_mac_address(eth2, mac), 0u);
    EXPECT_STREQ(mac, "pre:02:4C:56:10:00:01");
    EXPECT_EQ(vn_internal_construct_mac_address(eth2, nullptr), 1u);
}

TEST_F(ToolSettings, MacTextForms) {
    // Two forms are accepted: twelve digits in a row, or six colon-separated groups, where a group
    // may have one digit. Malformed text gives 1. The group address is well formed, so it gets as
    // far as the driver and gives 14 instead. The accepted rows all differ, so a value stored by
    // an earlier row cannot satisfy a later one.
    struct Case {
        const char* text;
        VN_STATUS status;
        const char* stored;
    } cases[] = {
        {"0A1B2C3D4E5F", 0, "mac=0a:1b:2c:3d:4e:5f"},
        {"0a:1b:2c:3d:4e:60", 0, "mac=0a:1b:2c:3d:4e:60"},
        {"2:1b:2c:3d:4e:61", 0, "mac=02:1b:2c:3d:4e:61"},
        {"0a:1b:2c:3d:4e", 1, nullptr},
        {"0a1b2c3d4e5f00", 1, nullptr},
        {"0a:1b:2c:3d:4e:5z", 1, nullptr},
        {"x0a1b2c3d4e5f", 1, nullptr},
        {"0a1b2c", 1, nullptr},
        {"01:00:5e:00:00:01", 14, nullptr},  // the driver refuses a group address
    };
    char eth3[] = "eth3";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        EXPECT_EQ(vn_change_mac_address(eth3, t.data()), c.status);
        if (c.stored) {
            // The line end in the search makes the whole address match, not just its beginning.
            EXPECT_NE(sim_read("sim/if/eth3/driver").find(std::string(c.stored) + "\n"), std::string::npos);
        }
    }
    EXPECT_EQ(vn_change_mac_address(eth3, nullptr), 1u);
}

TEST_F(ToolSettings, FlowControlKeepsTheR4vReceivePause) {
    reset_sim_host({"--set", "eth1:rx_pause=0", "--set", "eth3:rx_pause=0"});
    char eth1[] = "eth1", eth3[] = "eth3";
    EXPECT_EQ(vn_set_rx_tx_pause_settings(eth1, 2), 0u);
    EXPECT_NE(sim_read("sim/if/eth1/requests").find("SPAUSEPARAM rx_pause=0 tx_pause=0"), std::string::npos);
    EXPECT_EQ(vn_set_rx_tx_pause_settings(eth3, 2), 0u);
    // The same action 2 turns both directions off on eth1, but here receive pause goes out as 1
    // even though it was set to 0.
    EXPECT_NE(sim_read("sim/if/eth3/requests").find("SPAUSEPARAM rx_pause=1 tx_pause=0"), std::string::npos);
    // An action outside the list sends the record back unchanged.
    EXPECT_EQ(vn_set_rx_tx_pause_settings(eth3, 7), 0u);
    // Both requests must stand next to each other in the log, so the unknown action is still sent
    // and nothing comes between.
    EXPECT_NE(sim_read("sim/if/eth3/requests").find("SPAUSEPARAM rx_pause=1 tx_pause=0\nSPAUSEPARAM rx_pause=1 tx_pause=0"),
              std::string::npos);
}

TEST_F(ToolSettings, RssRingsFromTheDriverAttribute) {
    char eth1[] = "eth1";
    char answer[256] = "";
    testsupport::sim_write("/sys/class/net/eth1/device/max_rss", "16\n");
    // Sixteen is not among the listed choices 2, 4 and 8, so the query gives 9 and leaves the
    // answer empty.
    EXPECT_EQ(vn_get_rss_rings_count(eth1, answer), 9u);
    EXPECT_STREQ(answer, "");
    char two[16] = "2";
    EXPECT_EQ(vn_set_rss_rings_count(eth1, two, sizeof two), 0u);
    EXPECT_EQ(vn_get_rss_rings_count(eth1, answer), 0u);
    // The bracket holds the index of the current choice, not the ring count: 2 rings is entry 0.
    EXPECT_STREQ(answer, "Receive Side Scaling Rings  [0] { 0=2, 1=4,  2=8 }");
    sim_set_faults("eth1 read max_rss errno=EIO\neth1 write max_rss short\n");
    EXPECT_EQ(vn_get_rss_rings_count(eth1, answer), 0xFFFFFFFFu);
    // A short write counts as a failure just like a read error.
    EXPECT_EQ(vn_set_rss_rings_count(eth1, two, sizeof two), 0xFFFFFFFFu);
}
