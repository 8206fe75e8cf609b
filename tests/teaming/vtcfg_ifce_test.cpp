// The interface section of the state file, written from the IP settings the
// API reports, and read back by the state-file reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "portmodel/cnainterface_calls.h"
#include "portmodel/nicadapter.h"
#include "simhost_fixture.h"
#include "teaming/vtcfg.h"
#include "testsupport.h"

namespace {

// Checks that the interface section of the state file is written correctly from IP settings and
// can be read back. The fake read hands out one static block for each interface and the fake free
// only counts, so a test can compare reads with releases. The fixture fills the block with an IPv4
// address, a mask and two DNS servers; the tests write rows into a string, and the first also
// saves it and loads it into the reader's state.
struct Block {
    CNA_IF_IP_PROPERTIES props;
    CNA_IPADDR dns[2];
};
Block g_block;
int g_frees = 0;
// Names in the order they were asked for, each followed by a semicolon.
std::string g_asked;

// The name "gone" is the failing case, and it leaves the output pointer unset. Every other name
// gets the same block, so rows differ only in their VLAN ID.
CNA_STATUS fake_props(const char* name, CNA_IF_IP_PROPERTIES** out, CNA_BOOLEAN) {
    g_asked += std::string(name) + ";";
    if (std::strcmp(name, "gone") == 0) return CNA_STATUS_INVALID_PARAM;
    *out = &g_block.props;
    return CNA_STATUS_SUCCESS;
}
CNA_STATUS fake_free(void*) {
    ++g_frees;
    return CNA_STATUS_SUCCESS;
}

class InterfaceSection : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::sim_host();
        cnainterface_reset_calls();
        cnainterface_calls().getIPPropertiesV2 = &fake_props;
        cnainterface_calls().cnaFreeMem = &fake_free;
        // Has to come before the settings below. What stays zero, such as the gateways and the
        // DHCP count, is what the rows show as None or 0.
        std::memset(&g_block, 0, sizeof g_block);
        ASSERT_EQ(nicadapter_StrToIPv4("192.168.1.5", &g_block.props.IPv4Address), 0);
        ASSERT_EQ(nicadapter_StrToIPv4("255.255.255.0", &g_block.props.IPv4SubnetMask), 0);
        ASSERT_EQ(nicadapter_StrToIP("8.8.8.8", &g_block.dns[0]), 0);
        ASSERT_EQ(nicadapter_StrToIP("fe80::1", &g_block.dns[1]), 0);
        g_block.props.DNSServerCount = 2;
        // The server list lies in the same block as the properties, so one free covers both.
        g_block.props.DNSServers = g_block.dns;
        g_frees = 0;
        g_asked.clear();
        vtcfg_init_vtinfo_storage();
    }
    void TearDown() override {
        cnainterface_reset_calls();
        vtcfg_free_vtinfo_storage();
        // The lookups above load the API; the suites after this one meet it unloaded.
        if (gLibLoaded.load()) cnaFreeLibrary();
    }
};

TEST_F(InterfaceSection, WritesEachRowAndReadsBack) {
    const VTCFG_VLAN_IFCE_ROW rows[] = {{"eth1.10", 10}, {"eth1.20", 20}};
    std::string file = "port-count|1|\nport-inifo|0|00:11:22:33:44:77|10,20|\n";
    ASSERT_EQ(vtcfg_print_all_ip_props_info(&file, 2, rows), 0);
    EXPECT_EQ(g_asked, "eth1.10;eth1.20;");
    // Each successful read hands over a block that the writer must release, so two rows mean two
    // frees.
    EXPECT_EQ(g_frees, 2);
    // The text of the second DNS server is left open here; reading the file back shows that it
    // survived as an IPv6 address.
    testsupport::expect_in_order(
        file, {"ifce-count|2|\n",
               "# ifce-inifo|VLAN_ID|IPv4Address|IPv4SubnetMask|IPv4GatewayAddr|CHK-1|DHCPServerCount|"
               "IPv6GatewayAddr|CHK-2|IPv6AddressCount|CHK-3|DNSServerCount|pDNSServers-0|pDNSServers-1|\n",
               "ifce-inifo|10|192.168.1.5|255.255.255.0|None|CHK-1|0|None|CHK-2|0|CHK-3|2|8.8.8.8|", "|\n",
               "ifce-inifo|20|"});

    testsupport::TempDir dir;
    testsupport::write_text(dir.file("state.cfg"), file);
    ASSERT_EQ(vtcfg_collect_info(dir.file("state.cfg").c_str(), 0), 0);
    const VTCFG_STATE& s = *vtcfg_get_pstate();
    ASSERT_EQ(s.ifce_count, 2);
    EXPECT_EQ(s.ifces[1].vlan_id, 20u);
    ASSERT_EQ(s.ifces[0].DNSServerCount, 2u);
    EXPECT_EQ(s.ifces[0].DNSServers[1].Type, CNA_IPADDR_TYPE_IPV6);
}

TEST_F(InterfaceSection, FailuresAndEmptySections) {
    // A null row list is refused with 100 when the count is 1, but accepted when the count is 0,
    // where only the count line is written.
    EXPECT_EQ(vtcfg_print_all_ip_props_info(nullptr, 1, nullptr), 100);
    std::string file;
    EXPECT_EQ(vtcfg_print_all_ip_props_info(&file, 0, nullptr), 0);
    EXPECT_EQ(file, "ifce-count|0|\n");
    // A row whose settings cannot be read is still written, without them;
    // the last row's code is the result.
    const VTCFG_VLAN_IFCE_ROW rows[] = {{"eth1.10", 10}, {"gone", 30}};
    file.clear();
    // The failing row is deliberately the last one, since a later success would replace its code.
    EXPECT_NE(vtcfg_print_all_ip_props_info(&file, 2, rows), 0);
    EXPECT_EQ(testsupport::count_of(file, "ifce-inifo|30|None|None|None|CHK-1|0|None|CHK-2|0|CHK-3|0|\n"), 1) << file;

    VTCFG_IFACE_INFO rec{};
    EXPECT_EQ(vtcfg_populate_vtcfg_ip_props(&rec, nullptr), 100);
    EXPECT_EQ(vtcfg_populate_vtcfg_ip_props(nullptr, &g_block.props), 100);
    EXPECT_EQ(vtcfg_populate_vtcfg_ip_props_from_port(nullptr, 0), 100);
    // Port 99 is not in the port table and gives 103, distinct from the 100 for a null record.
    EXPECT_EQ(vtcfg_populate_vtcfg_ip_props_from_port(&rec, 99), 103);
    EXPECT_EQ(vtcfg_free_vtcfg_ip_props(nullptr), 0);
}

}  // namespace
