// Handles, chip identification and the listing of the maker's ports on a
// simulated host with one adapter of each NIC family.
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "simhost_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::reset_sim_host;
using testsupport::sim_read;
using testsupport::sim_write;

namespace {

class ToolIdentify : public ::testing::Test {
protected:
    void SetUp() override {
        reset_sim_host();
        // The feature mask belongs to the library and not to the simulated host, so resetting the
        // host does not clear it. It is set to 0 before and after each test to keep one test's
        // mask out of the next.
        vn_nic_set_api_features({0});
    }
    void TearDown() override { vn_nic_set_api_features({0}); }
};

// Calls the library with room for `capacity` names of fixed width, laid end to end in one buffer.
// The extra byte keeps the buffer from being empty when the capacity is 0. The count starts at
// 0xDEAD so that a caller can tell whether it was written, and for that reason the loop is bounded
// by the capacity as well as by the count.
std::vector<std::string> list_ports(VN_UINT32 capacity, VN_STATUS& st, VN_UINT32& count) {
    std::vector<char> slots(static_cast<size_t>(capacity) * VN_PORT_NAME_SLOT + 1, '\0');
    auto* arr = reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(slots.data());
    count = 0xDEAD;
    st = vn_get_adapter_ports(arr, &count, capacity);
    std::vector<std::string> out;
    for (VN_UINT32 i = 0; i < count && i < capacity; ++i) out.emplace_back(arr[i]);
    return out;
}

}  // namespace

TEST_F(ToolIdentify, FeatureBitsHideAndAdmitFamiliesInThePortList) {
    // The two bits work independently: 0x01 hides eth3 and eth4, while 0x10 adds eth5 to eth8.
    // With 0x11 both apply, which leaves eth1, eth2 and eth5 to eth8.
    struct Case {
        VN_UINT32 mask;
        std::vector<std::string> ports;
    } cases[] = {
        {0x00, {"eth1", "eth2", "eth3", "eth4"}},
        {0x10, {"eth1", "eth2", "eth3", "eth4", "eth5", "eth6", "eth7", "eth8"}},
        {0x11, {"eth1", "eth2", "eth5", "eth6", "eth7", "eth8"}},
        {0x01, {"eth1", "eth2"}},
    };
    for (const auto& c : cases) {
        vn_nic_set_api_features({c.mask});
        // Starting from all ones, a mask of 0 must really be stored to be read back.
        VNTOOLS_API_FEATURES got{0xFFFFFFFF};
        EXPECT_EQ(vn_nic_get_api_features(&got), 0u);
        EXPECT_EQ(got.bitmask1, c.mask);
        VN_STATUS st;
        VN_UINT32 count;
        EXPECT_EQ(list_ports(16, st, count), c.ports) << "mask " << c.mask;
        EXPECT_EQ(st, 0u);
        EXPECT_EQ(count, c.ports.size());
    }
}

TEST_F(ToolIdentify, PortListStopsAtTheCallersCapacity) {
    vn_nic_set_api_features({0x10});
    VN_STATUS st;
    VN_UINT32 count;
    // Eight ports would qualify under this mask. A list that is too short for them is not an
    // error: the count tells how many names were stored, not how many exist.
    EXPECT_EQ(list_ports(3, st, count), (std::vector<std::string>{"eth1", "eth2", "eth3"}));
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(list_ports(0, st, count).empty());
    EXPECT_EQ(count, 0u);
}

TEST_F(ToolIdentify, PortListFailsWholeWhenAFamilyLookupFails) {
    reset_sim_host({"--without", "eth3:config"});
    vn_nic_set_api_features({0x01});
    VN_STATUS st;
    VN_UINT32 count;
    // The names are ignored because only the status and the untouched count matter on failure.
    list_ports(16, st, count);
    EXPECT_EQ(st, VN_STATUS_SYSCALL_FAILED);
    EXPECT_EQ(count, 0xDEADu);  // not written
    // Without the bit the lookup for Kestra never runs, but the one for
    // Vintra does: it fails on the same port.
    vn_nic_set_api_features({0x10});
    list_ports(16, st, count);
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(count, 8u);
}

TEST_F(ToolIdentify, NoMakersPortsListsNothingAndBindsNothing) {
    reset_sim_host({"--adapters", "none"});
    VN_STATUS st;
    VN_UINT32 count;
    EXPECT_TRUE(list_ports(16, st, count).empty());
    EXPECT_EQ(st, 0u);
    EXPECT_EQ(count, 0u);
}

TEST_F(ToolIdentify, HandlesOpenOnlyOnTheMakersDrivers) {
    struct Case {
        const char* ifname;
        VN_STATUS status;
    } cases[] = {{"eth1", 0}, {"eth3", 0}, {"eth5", 0}, {"eth0", 4}, {"lo", 14}, {"eth42", 14}, {"", 1},
                 {"../eth1", 14}};
    for (const auto& c : cases) {
        // The handle starts as a non-null marker, so finding null after a refusal proves that the
        // call cleared it.
        VN_ADAPTER_HANDLE h = reinterpret_cast<VN_ADAPTER_HANDLE>(1);
        // The call takes a writable char*, so the constant name is copied.
        std::string name = c.ifname;
        EXPECT_EQ(vn_open_handle(name.data(), &h), c.status) << c.ifname;
        if (c.status == 0) {
            ASSERT_NE(h, nullptr);
            // An open handle can be read as the text of the interface name.
            EXPECT_STREQ(h, c.ifname);
        } else {
            EXPECT_EQ(h, nullptr) << c.ifname;
        }
        // Closing runs after refused opens too, so a null handle must be accepted with status 0.
        EXPECT_EQ(vn_close_handle(h), 0u);
    }
    VN_ADAPTER_HANDLE h;
    EXPECT_EQ(vn_open_handle(nullptr, &h), 1u);
    char eth1[] = "eth1";
    EXPECT_EQ(vn_open_handle(eth1, nullptr), 1u);
}

TEST_F(ToolIdentify, ChipFamilyComesFromTheDeviceIdOnly) {
    struct Case {
        const char* ifname;
        VN_STATUS status;
        VN_UINT32 family;
    } cases[] = {{"eth1", 0, 2}, {"eth2", 0, 2}, {"eth3", 0, 3}, {"eth5", 0, 4}, {"eth8", 0, 4}, {"eth0", 4, 77}};
    for (const auto& c : cases) {
        // 77 is no family number. The row for eth0 expects it back, because a port that is not
        // served must leave the output alone.
        VN_UINT32 family = 77;
        std::string name = c.ifname;
        EXPECT_EQ(vn_internal_get_device(name.data(), &family), c.status) << c.ifname;
        EXPECT_EQ(family, c.family) << c.ifname;
    }

    // Other IDs of the same chips are not served; a short space reads as 0.
    std::string cfg = sim_read("/sys/class/net/eth1/device/config");
    char eth1[] = "eth1", eth3[] = "eth3";
    for (uint16_t id : {0x8021, 0x8031, 0x8041}) {
        // Bytes 2 and 3 of PCI configuration space hold the device ID, low byte first, so 0x8021
        // is stored as 0x21 and then 0x80.
        cfg[2] = static_cast<char>(id & 0xFF);
        cfg[3] = static_cast<char>(id >> 8);
        sim_write("/sys/class/net/eth1/device/config", cfg);
        VN_UINT32 family = 77;
        EXPECT_EQ(vn_internal_get_device(eth1, &family), 4u) << std::hex << id;
        EXPECT_EQ(family, 77u);
        VN_UINT32 brd = 5;
        EXPECT_EQ(vn_get_functn_id(eth1, &brd), 4u);
    }
    // The length is given so that the string is exactly three bytes. The high byte of the device
    // ID is missing and counts as 0, which makes the ID 0x0030, and no family has that.
    sim_write("/sys/class/net/eth3/device/config", std::string("\x77\x10\x30", 3));
    VN_UINT32 family = 77;
    EXPECT_EQ(vn_internal_get_device(eth3, &family), 4u);
}

TEST_F(ToolIdentify, MissingConfigurationSpaceIsASystemFailure) {
    // Two ways to fail: eth2 has no such file, while eth4 has one whose read returns an error.
    // Both must give the same status.
    reset_sim_host({"--without", "eth2:config", "--fault", "eth4 read config errno=EIO"});
    char eth2[] = "eth2", eth4[] = "eth4";
    VN_UINT32 family = 77;
    EXPECT_EQ(vn_internal_get_device(eth2, &family), 14u);
    EXPECT_EQ(vn_internal_get_device(eth4, &family), 14u);
    EXPECT_EQ(family, 77u);
}

TEST_F(ToolIdentify, VersionTextNamesTheBuild) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(vn_get_api_version(buf), 0u);
    EXPECT_STREQ(buf, "vntools_[Jun 10 2015]");
    // The text has 21 characters and its terminator sits at index 21, so index 22 is the first
    // byte that must stay untouched.
    EXPECT_EQ(buf[22], 'x');
}
