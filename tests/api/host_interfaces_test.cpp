// Host network interfaces: the interface-table and bus-text parsers, the
// discovery on a simulated host, look-ups and the per-interface extras.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_status.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The fields are hexadecimal, so 0a:1f.7 gives bus 10, device 31, function 7. The leading domain
// may be absent and is not reported: 0001:81:00.3 yields just bus 0x81, device 0, function 3. A
// bus of one digit is refused.
TEST(HostParsers, BusInfoTexts) {
    struct Case {
        const char* text;
        int ok;
        CNA_UINT32 bus, dev, fn;
    } cases[] = {
        {"0000:05:00.1", 1, 5, 0, 1},  {"05:00.1", 1, 5, 0, 1},      {"0000:0a:1f.7", 1, 10, 31, 7},
        {"0001:81:00.3", 1, 0x81, 0, 3}, {"5:00.1", 0, 0, 0, 0},     {"", 0, 0, 0, 0},
        {"garbage", 0, 0, 0, 0},        {"0000:05-00.1", 0, 0, 0, 0}, {"virtual bus", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Preset to 99 so that the zeros expected for a refused text show the parser cleared all
        // three outputs.
        CNA_UINT32 b = 99, d = 99, f = 99;
        EXPECT_EQ(cnaParseBusInfoStr(c.text, &b, &d, &f), c.ok) << c.text;
        EXPECT_EQ(b, c.bus) << c.text;
        EXPECT_EQ(d, c.dev) << c.text;
        EXPECT_EQ(f, c.fn) << c.text;
    }
    std::string long_text(300, '0');
    CNA_UINT32 b = 1, d = 1, f = 1;
    EXPECT_EQ(cnaParseBusInfoStr(long_text.c_str(), &b, &d, &f), 0);
}

// The first two lines are skipped as headings, whatever they hold. After that a name is the text
// before the colon without its leading blanks, and a line with no colon or nothing before it gives
// no entry.
TEST(HostParsers, InterfaceTableNames) {
    const std::string head =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes\n";
    struct Case {
        std::string body;
        std::vector<std::string> names;
    } cases[] = {
        {"    lo: 1 2 3\n  eth0: 4 5\n", {"lo", "eth0"}},
        {"eth1:123 4\nbond0.100: 0\n", {"eth1", "bond0.100"}},
        {"averyveryverylongname0: 1\n", {"averyveryverylo"}},  // cut to 15 characters
        {"no colon here\n: 1\n\n", {}},
        {"  eth2: 1", {"eth2"}},  // last line without its end
        {std::string(300, ' ') + "eth3: 1\n", {}},  // the name lies past the line's 255 characters
    };
    for (const auto& c : cases) EXPECT_EQ(cna::proc_net_dev_names(head + c.body), c.names) << c.body;
    EXPECT_TRUE(cna::proc_net_dev_names("eth0: 1\n").empty());  // still a heading line
}

// The host is reset before the library loads, so the load meets the fresh host. TearDown drops
// cached data and turns cache mode off before the free, so a list cached by one test cannot answer
// in the next.
class HostInterfaces : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        cnaLoadLibrary();
    }
    void TearDown() override {
        cnaDeleteCacheData();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaFreeLibrary();
    }
    // Copies the entries and returns the library's array through cnaFreeMem, so the tests hold
    // plain values. An empty answer, with a null array and count 0, gives an empty vector.
    std::vector<CNA_INTERFACE_ATTR> list() {
        CNA_INTERFACE_ATTR* l = nullptr;
        CNA_UINT32 n = 0;
        EXPECT_EQ(cnaGetInterfaces(&l, &n), 0);
        std::vector<CNA_INTERFACE_ATTR> v(l, l + n);
        cnaFreeMem(l);
        return v;
    }
};

TEST_F(HostInterfaces, DiscoveryListsTheHostsInterfacesWithoutTheLoopback) {
    auto v = list();
    std::vector<std::string> names;
    std::map<std::string, CNA_INTERFACE_ATTR> by;
    for (const auto& i : v) {
        names.emplace_back(i.Name);
        by[i.Name] = i;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"eth0", "eth1", "eth2", "eth3", "eth4", "eth5", "eth6", "eth7", "eth8"}));
    const auto& e0 = by["eth0"];
    EXPECT_EQ(e0.IsVelnor, 0);  // another maker's driver
    EXPECT_EQ(std::memcmp(e0.MacAddr.Data, "\x02\x11\x22\x33\x44\x55", 6), 0);
    EXPECT_EQ(std::memcmp(e0.PhysicalMacAddr.Data, e0.MacAddr.Data, 6), 0);
    EXPECT_STREQ(e0.Alias, "eth0");
    EXPECT_EQ(e0.IfIndex, 2u);
    const auto& e1 = by["eth1"];
    EXPECT_EQ(e1.IsVelnor, 1);
    EXPECT_GT(e1.MTU, 0u);
    EXPECT_TRUE(e1.Status == 1 || e1.Status == 2);
    EXPECT_STRNE(e1.Description, "");
    EXPECT_EQ(by["eth3"].IsVelnor, 1);  // Kestra's driver is the maker's too

    CNA_INTERFACE_ATTR one{};
    // The look-ups share one record, and each successful one asks for a different interface from
    // the one before, so a result left over from the previous call cannot pass.
    EXPECT_EQ(findInterfaceFromIfIndex(e1.IfIndex, &one), 0);
    EXPECT_STREQ(one.Name, "eth1");
    EXPECT_EQ(findInterfaceFromIfName("eth2", &one), 0);
    EXPECT_EQ(one.IfIndex, by["eth2"].IfIndex);
    EXPECT_EQ(findInterfaceFromMACAddr(e0.MacAddr, &one), 0);
    EXPECT_STREQ(one.Name, "eth0");
    EXPECT_EQ(findInterfaceFromIfName("nosuch", &one), CNA_STATUS_NOT_FOUND);
    EXPECT_EQ(cnaGetInterface("eth4", &one), 0);
    EXPECT_STREQ(one.Name, "eth4");
    // eth4 exists and is a prefix of eth44, so this fails if names are compared by their
    // beginning.
    EXPECT_EQ(cnaGetInterface("eth44", &one), CNA_STATUS_NOT_FOUND);
}

// A port's interface: the first entry of its address (refused unless it is
// one of the maker's physical interfaces); failing that, an mk port's
// interface by name.
TEST_F(HostInterfaces, PortInterfaceByAddressThenByName) {
    std::map<std::string, CNA_INTERFACE_ATTR> by;
    for (const auto& i : list()) by[i.Name] = i;
    CNA_MACADDR none{};  // no interface's
    none.Data[0] = 0x0A;
    struct Case {
        const char* what;
        CNA_MACADDR phys;
        CNA_UINT8 mode;
        const char* name;
        CNA_STATUS st;
        const char* found;
    } cases[] = {
        {"by address", by["eth1"].PhysicalMacAddr, 0, "eth2", 0, "eth1"},
        {"another maker's address", by["eth0"].PhysicalMacAddr, CNA_ACCESS_MODE_MK, "eth2", CNA_STATUS_NOT_FOUND, ""},
        {"mk port by name", none, CNA_ACCESS_MODE_MK, "eth2", 0, "eth2"},
        {"name of another maker's", none, CNA_ACCESS_MODE_MK, "eth0", CNA_STATUS_NOT_FOUND, ""},
        {"other port by name", none, 0, "eth2", CNA_STATUS_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        cna_port_data data{};
        data.portPhysAddr = c.phys;
        data.accessMode = c.mode;
        // For the by-name route this field carries the interface name, despite what it is called.
        std::strcpy(data.netCfgGuid, c.name);
        CNA_HANDLE h = 0;
        ASSERT_EQ(cnaCreatePortHandle(&h, &data), 0) << c.what;
        // Zeroed for each case, so an empty name after a failure means the call left no partial
        // result.
        CNA_INTERFACE_ATTR found{};
        EXPECT_EQ(getPortInterface(h, &found, 0), c.st) << c.what;
        EXPECT_STREQ(found.Name, c.found) << c.what;
        cnaDeleteHandle(h);
    }
    EXPECT_EQ(getPortInterface(0, nullptr, 0), CNA_STATUS_INVALID_HANDLE);
}

TEST_F(HostInterfaces, CachedListIsServedUntilForced) {
    cnaSetCacheDataMode(CNA_TRUE);
    CNA_INTERFACE_ATTR* l = nullptr;
    CNA_UINT32 n = 0;
    ASSERT_EQ(cnaGetInterfacesV2(&l, &n, 0), 0);
    ASSERT_EQ(n, 9u);
    cnaFreeMem(l);
    // Without the interface table the cached copy still answers; a forced
    // rebuild sees the table gone.
    testsupport::sim_set_faults("* open /proc/net/dev absent\n");
    ASSERT_EQ(cnaGetInterfacesV2(&l, &n, 0), 0);
    EXPECT_EQ(n, 9u);
    cnaFreeMem(l);
    // The forced rebuild still returns 0, with no entries and a null list. The missing table shows
    // up as an error just from the direct call below, so an empty list alone does not tell a
    // caller that the read failed.
    ASSERT_EQ(cnaGetInterfacesV2(&l, &n, 1), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(l, nullptr);
    CNA_INTERFACE_ATTR* raw = nullptr;
    EXPECT_EQ(cnaGetInterfacesLinux(&raw, &n), CNA_STATUS_FILE_ACCESS);
    testsupport::sim_set_faults("");
}

// A size of 7 would hold 4.9.15 and its terminator, yet it is refused while 8 is accepted: the
// limit is on the size given, not on whether this text fits.
TEST_F(HostInterfaces, PerInterfaceExtras) {
    char fw[32];
    EXPECT_EQ(cnaGetIfFWVersion("eth1", fw, 7), CNA_STATUS_INVALID_PARAM);
    ASSERT_EQ(cnaGetIfFWVersion("eth1", fw, sizeof fw), 0);
    EXPECT_STREQ(fw, "4.9.15");
    ASSERT_EQ(cnaGetIfFWVersion("eth1", fw, 8), 0);
    EXPECT_STREQ(fw, "4.9.15");
    EXPECT_EQ(cnaGetIfFWVersion("nosuch", fw, sizeof fw), CNA_STATUS_NOT_FOUND);

    CNA_IF_DRIVER drv{};
    ASSERT_EQ(cnaGetIfDriver("eth1", &drv), 0);
    EXPECT_STREQ(drv.Name, "vncnic");
    EXPECT_STREQ(drv.Version, "5.3.57");
    EXPECT_STREQ(drv.FileName, "vncnic.ko");
    EXPECT_STREQ(drv.Provider, "");
    EXPECT_EQ(drv.Status, 1);

    CNA_IF_RESOURCES res{};
    ASSERT_EQ(cnaGetIfResources("eth2", &res), 0);
    EXPECT_EQ(res.BusNo, 5u);
    EXPECT_EQ(res.DeviceNo, 0u);
    EXPECT_EQ(res.FunctionNo, 1u);

    CNA_UINT32 wol = 0;
    EXPECT_EQ(cnaGetIfSupportsWOL("eth1", &wol), 0);
    EXPECT_EQ(cnaGetIfSupportsWOL(nullptr, &wol), CNA_STATUS_INVALID_PARAM);
    EXPECT_EQ(cnaSetInterfaceIPSettings("eth1", nullptr), CNA_STATUS_NOT_SUPPORTED);

    // Freed inside the test to show that these queries depend on a loaded library: the driver
    // query that succeeded above now gets a status of its own, not a not-found.
    cnaFreeLibrary();
    EXPECT_EQ(cnaGetIfDriver("eth1", &drv), CNA_STATUS_LIBRARY_NOT_LOADED);
    CNA_INTERFACE_ATTR* l = nullptr;
    CNA_UINT32 n = 0;
    EXPECT_EQ(cnaGetInterfaces(&l, &n), CNA_STATUS_LIBRARY_NOT_LOADED);
}

// Zeros are a real location (another function's): one that was not read
// comes back as a failure, with the zeros the record starts from.
TEST_F(HostInterfaces, ALocationNotReadIsAFailure) {
    CNA_IF_RESOURCES res{};
    // The fault hits a single driver query, so the second call reaches the driver again and shows
    // that the failure was not remembered.
    testsupport::sim_set_faults("eth2 ethtool GDRVINFO errno=EIO times=1\n");
    EXPECT_EQ(cnaGetIfResources("eth2", &res), CNA_STATUS_SYSTEM_ERROR);
    EXPECT_EQ(res.BusNo + res.DeviceNo + res.FunctionNo, 0u);
    ASSERT_EQ(cnaGetIfResources("eth2", &res), 0) << "the next read is the driver's answer";
    EXPECT_EQ(res.FunctionNo, 1u);

    cnaFreeLibrary();
    // Here the driver query succeeds but its bus text cannot be parsed, and that must fail in the
    // same way. The library is freed before the host is swapped and loaded again after it.
    testsupport::reset_sim_host({"--set", "eth2:bus_info=unknown"});
    cnaLoadLibrary();
    // The record still holds function 1 from the successful read, so it is cleared first; the zero
    // sum then shows that the failure filled nothing in.
    res = CNA_IF_RESOURCES{};
    EXPECT_EQ(cnaGetIfResources("eth2", &res), CNA_STATUS_SYSTEM_ERROR);
    EXPECT_EQ(res.BusNo + res.DeviceNo + res.FunctionNo, 0u);
}

}  // namespace
