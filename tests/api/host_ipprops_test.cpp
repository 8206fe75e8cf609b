// IP, DHCP and DNS properties: the parsers of the host's files, the block's
// layout on a simulated host and its copies out of the port cache.
#include "cna/cna_cache.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_read_once.h"
#include "cna/cna_status.h"

#include "simhost_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how a host's network files become address lists and one IP properties block. The parser
// tests feed literal texts to the cna::parse_* functions; the IpProperties fixture then asks the
// library for blocks built on a simulated host. Addresses are compared as the text made here, so
// one expected list can hold both IPv4 and IPv6. The fixture's later tests change the host between
// calls to tell a fresh read from an answer kept by the port cache or a read-once pass.
std::string text_of(const CNA_IPADDR& a) {
    char buf[64] = {};
    // Type 1 is IPv4 and 2 is IPv6. With another Type buf stays all zero and the result is an
    // empty string, which the cases below expect where no address was parsed.
    if (a.Type == 1) inet_ntop(AF_INET, a.Data, buf, sizeof buf);
    if (a.Type == 2) inet_ntop(AF_INET6, a.Data, buf, sizeof buf);
    return buf;
}

std::vector<std::string> texts(const std::vector<CNA_IPADDR>& v) {
    std::vector<std::string> out;
    for (const auto& a : v) out.push_back(text_of(a));
    return out;
}

TEST(IpParsers, DefaultGatewayIsTheFirstGatewayRouteToAnywhere) {
    const std::string route =
        "Iface\tDestination\tGateway \tFlags\n"
        "eth1\t000200C0\t00000000\t0001\n"
        "eth1\t00000000\t00000000\t0001\n"     // no gateway flag
        "eth1\t00000000\tzz\t0003\n"           // malformed gateway
        "eth1\t00000000\t010200C0\t0003\n"
        "eth1\t00000000\t020200C0\t0003\n"
        "eth2\t00000000\t01010101";            // too few fields
    // Flags 0001 lack the gateway bit 0002, and of the two complete rows the first wins. A
    // little-endian host prints the address word with its bytes reversed, so 010200C0 is C0 00 02
    // 01, or 192.0.2.1.
    const auto gateways = cna::parse_default_gateways(route);
    ASSERT_EQ(gateways.size(), 1u);
    ASSERT_EQ(gateways.count("eth1"), 1u);
    EXPECT_EQ(text_of(gateways.at("eth1")), "192.0.2.1");
    EXPECT_TRUE(cna::parse_default_gateways("eth1\t00000000\t010200C0\t0003\n").empty());  // heading
}

TEST(IpParsers, Ipv6TableLinesByInterface) {
    const std::string table =
        "fe800000000000000200c9fffe100000 03 40 20 80     eth1\n"
        "20010db8000000000000000000000010 03 40 00 80     eth1\n"
        "20010db800000000000000000000001 03 40 00 80     eth1\n"   // 31 digits
        "20010db8000000000000000000000002 02 40 00 80     eth10\n"
        "garbage\n";
    // A row without a full 32-digit address is dropped without spoiling the others. The interface
    // name is matched whole, so eth10 gets an entry of its own and does not mix with eth1.
    const auto addresses = cna::parse_if_inet6(table);
    ASSERT_EQ(addresses.size(), 2u);
    const auto& v = addresses.at("eth1");
    EXPECT_EQ(texts(v), (std::vector<std::string>{"fe80::200:c9ff:fe10:0", "2001:db8::10"}));
    ASSERT_EQ(v.size(), 2u);
    // Prefix and scope are hexadecimal columns: 40 is a prefix of 64 bits, 20 the link-local scope
    // of the fe80 address.
    EXPECT_EQ(v[0].Prefix, 0x40);
    EXPECT_EQ(v[0].ScopeID, 0x20u);
    EXPECT_EQ(texts(addresses.at("eth10")), (std::vector<std::string>{"2001:db8::2"}));
}

TEST(IpParsers, DhcpServerFromLeaseAndInformationFiles) {
    CNA_IPADDR s;
    EXPECT_TRUE(cna::parse_dhclient_leases(
        "lease {\n option dhcp-server-identifier 10.0.0.1;\n}\nlease {\n\toption dhcp-server-identifier 10.0.0.2;\n}\n", s));
    EXPECT_EQ(text_of(s), "10.0.0.2");  // the later lease
    EXPECT_FALSE(cna::parse_dhclient_leases("lease {\n fixed-address 10.0.0.9;\n}\n", s));
    EXPECT_TRUE(cna::parse_dhclient_leases("option dhcp-server-identifier server.example;\n", s));
    EXPECT_EQ(s.Type, 0);  // named, though not by an address
    EXPECT_FALSE(cna::parse_dhclient_leases("option dhcp-server-identifier ;\n", s));
    EXPECT_FALSE(cna::parse_dhclient_leases(std::string(600, 'x') + "option dhcp-server-identifier 1.2.3.4;\n", s));

    // Status and found are separate results: a line without an equals sign is an error, while an
    // empty or absent DHCPSID is a readable file that names no server. Quotes and blanks around
    // the value are optional.
    struct Case {
        const char* text;
        CNA_STATUS st;
        bool found;
        const char* server;
    } cases[] = {
        {"IPADDR='10.0.0.5'\nDHCPSID='10.0.0.1'\n", 0, true, "10.0.0.1"},
        {"  DHCPSID = 10.0.0.3 \n", 0, true, "10.0.0.3"},
        {"DHCPSID='fe80::1'\n", 0, true, "fe80::1"},
        {"DHCPSID 10.0.0.1\n", CNA_STATUS_SYSTEM_ERROR, false, ""},
        {"DHCPSID=''\n", 0, false, ""},
        {"IPADDR='10.0.0.5'\n", 0, false, ""},
    };
    for (const auto& c : cases) {
        // found starts true and s still holds the previous case's address, so the cases without a
        // server also prove that the parser resets both, even when it returns an error.
        bool found = true;
        EXPECT_EQ(cna::parse_dhcpcd_info(c.text, s, found), c.st) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(text_of(s), c.server) << c.text;
    }
}

TEST(IpParsers, NameServersAndBootProtocol) {
    // The comment, the host name and the bare keyword are passed over. File order is kept because
    // a resolver tries its servers in the order listed.
    EXPECT_EQ(texts(cna::parse_resolv_conf("# nameserver 9.9.9.9\nsearch x\nnameserver 192.0.2.53\n"
                                           "nameserver dns.example\n  nameserver\t2001:db8::53 # v6\nnameserver\n")),
              (std::vector<std::string>{"192.0.2.53", "2001:db8::53"}));
    // The first BOOTPROTO line decides, so static followed by dhcp is not DHCP. Quotes must pair
    // up, and a missing key has its own status.
    struct Case {
        const char* text;
        CNA_STATUS st;
        bool dhcp;
    } cases[] = {
        {"BOOTPROTO=dhcp\n", 0, true},      {"BOOTPROTO=DHCP\n", 0, true},
        {"BOOTPROTO=\"dhcp\"\n", 0, true},  {"BOOTPROTO='dhcp'\n", 0, true},
        {" BOOTPROTO = dhcp \n", 0, true},  {"BOOTPROTO=static\nBOOTPROTO=dhcp\n", 0, false},
        {"BOOTPROTO=\"dhcp\n", 0, false},   {"BOOTPROTO=dhcpx\n", 0, false},
        {"DEVICE=eth1\n", CNA_STATUS_NOT_FOUND, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a parser that leaves it unset fails
        // the case.
        bool dhcp = !c.dhcp;
        EXPECT_EQ(cna::parse_ifcfg_bootproto(c.text, dhcp), c.st) << c.text;
        EXPECT_EQ(dhcp, c.dhcp) << c.text;
    }
}

class IpProperties : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::reset_sim_host();
        cnaLoadLibrary();
    }
    // Deletes the cached data with cache mode on and leaves the mode off, so that a port cached by
    // one test does not answer the next test's queries.
    void TearDown() override {
        cnaSetCacheDataMode(CNA_TRUE);
        cnaDeleteCacheData();
        cnaSetCacheDataMode(CNA_FALSE);
        cnaFreeLibrary();
    }
    // The block is one piece of memory: the header, then seven addresses in the order two IPv6,
    // one DHCP, three DNS, one IPv4, which puts the lists at offsets 0, 2, 3 and 6. Pointers are
    // compared with this block's own tail, so a copy still pointing into its source would fail.
    static void expect_eth1_block(const CNA_IF_IP_PROPERTIES* b) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Length, sizeof(CNA_IF_IP_PROPERTIES) + 7 * sizeof(CNA_IPADDR));
        auto* first = reinterpret_cast<const CNA_IPADDR*>(b + 1);
        EXPECT_EQ(b->IPv6Addresses, first);
        EXPECT_EQ(b->DHCPServers, first + 2);
        EXPECT_EQ(b->DNSServers, first + 3);
        EXPECT_EQ(b->IPv4Addresses, first + 6);
        EXPECT_EQ(texts({b->IPv6Addresses, b->IPv6Addresses + b->IPv6AddressCount}),
                  (std::vector<std::string>{"fe80::200:c9ff:fe10:0", "2001:db8::10"}));
        EXPECT_EQ(texts({b->DHCPServers, b->DHCPServers + b->DHCPServerCount}),
                  (std::vector<std::string>{"192.0.2.2"}));
        EXPECT_EQ(texts({b->DNSServers, b->DNSServers + b->DNSServerCount}),
                  (std::vector<std::string>{"192.0.2.53", "2001:db8::53", "198.51.100.53"}));
        ASSERT_EQ(b->IPv4AddressCount, 1u);
        EXPECT_EQ(text_of(b->IPv4Addresses[0]), "192.0.2.10");
        EXPECT_EQ(b->IPv4Addresses[0].Prefix, 24);
        EXPECT_EQ(text_of(b->IPv4Address), "192.0.2.10");
        EXPECT_EQ(text_of(b->IPv4SubnetMask), "255.255.255.0");
        EXPECT_EQ(text_of(b->IPv4GatewayAddr), "192.0.2.1");
        EXPECT_STREQ(b->InterfaceScopeID, "eth1");
        EXPECT_EQ(b->IPv4DHCPEnabled, 1);  // its script says "dhcp" in quotes
    }
};

TEST_F(IpProperties, HostBlockLayout) {
    CNA_IF_IP_PROPERTIES* b = nullptr;
    ASSERT_EQ(cnaGetIPProperties("eth1", &b), 0);
    expect_eth1_block(b);
    cnaFreeMem(b);

    // eth0: no lease, a static script, only a global IPv6 address.
    ASSERT_EQ(cnaGetIPProperties("eth0", &b), 0);
    EXPECT_EQ(b->IPv6AddressCount, 1u);
    EXPECT_STREQ(b->InterfaceScopeID, "");
    EXPECT_EQ(b->DHCPServerCount, 0u);
    EXPECT_EQ(b->IPv4DHCPEnabled, 0);
    // The resolver's list belongs to the host, so eth0 reports as many servers as eth1.
    EXPECT_EQ(b->DNSServerCount, 3u);
    cnaFreeMem(b);

    // Down: no addresses and no lists, DHCP state still from the script.
    testsupport::reset_sim_host({"--set", "eth1:ifflags=0x1002"});
    ASSERT_EQ(cnaGetIPProperties("eth1", &b), 0);
    EXPECT_EQ(b->Length, sizeof(CNA_IF_IP_PROPERTIES));
    EXPECT_EQ(b->IPv4Address.Type, 0);
    EXPECT_EQ(b->DNSServerCount, 0u);
    EXPECT_EQ(b->IPv4DHCPEnabled, 1);
    cnaFreeMem(b);

    EXPECT_EQ(cnaGetIPProperties("eth1", nullptr), CNA_STATUS_INVALID_PARAM);
    ASSERT_EQ(cnaGetIPProperties("../../etc", &b), 0);  // no file of the host is named by it
    EXPECT_EQ(b->Length, sizeof(CNA_IF_IP_PROPERTIES));
    cnaFreeMem(b);
}

TEST_F(IpProperties, CacheCopyOutlivesARebuild) {
    cnaSetCacheDataMode(CNA_TRUE);
    CacheCNAPort* port = CreateNewCacheCNAPort();
    ASSERT_NE(port, nullptr);
    std::strcpy(reinterpret_cast<char*>(port->WMI_GuidInstName), "eth1");
    // The last argument, 1, asks the host past the cache, so the port holds a block read before
    // resolv.conf is emptied below.
    ASSERT_EQ(cnaGetIPPropertiesV2("eth1", &port->pCnaIFIPProperty, 1), 0);
    ASSERT_EQ(AddCacheCNAPortToCacheCNAPortList(port), 0);
    // The host changes; the cache still answers.
    testsupport::sim_write("/etc/resolv.conf", "");
    CNA_IF_IP_PROPERTIES* copy = nullptr;
    ASSERT_EQ(cnaGetIPProperties("eth1", &copy), 0);
    ASSERT_NE(copy, port->pCnaIFIPProperty);
    ASSERT_EQ(RemoveAllCacheCNAPortsFromCacheCNAPortList(), 0);
    expect_eth1_block(copy);
    cnaFreeMem(copy);
    // Forced: the host again.
    ASSERT_EQ(cnaGetIPPropertiesV2("eth1", &copy, 1), 0);
    EXPECT_EQ(copy->DNSServerCount, 0u);
    cnaFreeMem(copy);
}

// Within a pass the routing, address and resolver tables are parsed once
// for every interface; what was parsed goes when the read-once layer drops
// the texts, and outside a pass every block reads the host afresh.
TEST_F(IpProperties, HostTablesStandForThePassAndGoWithTheirTexts) {
    // Boils a block down to what the three rewritten files feed: the gateway, the number of IPv6
    // addresses, then each name server. The forced read keeps the port cache out, so only a pass
    // can make an answer old.
    auto block = [](const char* name) {
        CNA_IF_IP_PROPERTIES* b = nullptr;
        EXPECT_EQ(cnaGetIPPropertiesV2(name, &b, 1), 0);
        std::vector<std::string> out;
        if (!b) return out;
        out.push_back(text_of(b->IPv4GatewayAddr));
        out.push_back(std::to_string(b->IPv6AddressCount));
        for (CNA_UINT32 i = 0; i < b->DNSServerCount; ++i) out.push_back(text_of(b->DNSServers[i]));
        cnaFreeMem(b);
        return out;
    };
    const std::vector<std::string> before = {"192.0.2.1", "2", "192.0.2.53", "2001:db8::53", "198.51.100.53"};
    const std::vector<std::string> after = {"192.0.2.9", "0", "203.0.113.53"};
    auto change_host = [] {
        testsupport::sim_write("/etc/resolv.conf", "nameserver 203.0.113.53\n");
        testsupport::sim_write("/proc/net/route", "Iface\tDestination\tGateway\tFlags\n"
                                                  "eth1\t00000000\t090200C0\t0003\n");
        testsupport::sim_write("/proc/net/if_inet6", "");
    };
    {
        cna::ReadOnce pass;
        EXPECT_EQ(block("eth1"), before);
        change_host();
        EXPECT_EQ(block("eth1"), before) << "the pass's texts stand for the host";
        // Five entries are the gateway, the count and three name servers; the changed resolv.conf
        // names one server and would give three.
        EXPECT_EQ(block("eth0").size(), 5u) << "the other interfaces read the same texts";
        // Announces the change inside the pass: the texts are dropped, and the tables parsed from
        // them have to go as well.
        cna::read_once::files_changed();
        EXPECT_EQ(block("eth1"), after) << "parsed tables outlived their texts";
    }
    testsupport::reset_sim_host();
    EXPECT_EQ(block("eth1"), before);
    change_host();
    EXPECT_EQ(block("eth1"), after) << "kept outside a pass";
}

}  // namespace
