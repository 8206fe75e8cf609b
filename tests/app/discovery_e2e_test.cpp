// The port listing of the real binary on a host with every adapter family,
// a VLAN, a bond and another maker's NIC: which ports the discovery gives
// the program and which of them it shows as converged ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_host.h"
#include "testsupport.h"

namespace {

// One listed port: its interface (the "Description" line) and whether it
// is shown as a converged port.
struct Listed {
    std::string ifname;
    bool converged = false;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed_ports(const std::string& out) {
    std::vector<Listed> ports;
    for (const std::string& line : testsupport::split_lines(out)) {
        if (line.find(". CNA: ") != std::string::npos && line.find("CNA Port index:") != std::string::npos)
            ports.push_back({});
        if (ports.empty()) continue;
        if (auto at = line.find("Description: "); at != std::string::npos)
            ports.back().ifname = line.substr(at + 13);
        if (line.find("CNA Port: yes") != std::string::npos) ports.back().converged = true;
    }
    return ports;
}

TEST(DiscoveryE2E, EveryFamilysPortsAreListedAndTheConvergedOnesMarked) {
    const e2e::SimHost host({"--adapters", "r4v,kestra,vintra,tazmir", "--virtual-ifs"});
    const auto r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The converged adapter sorts first (its serial number); Vintra's ports
    // are left out by the tool library's default feature mask; the other
    // maker's NIC, the VLAN and the bond are no ports of the maker.
    const std::vector<Listed> expected = {
        {"eth9", true},   {"eth10", true}, {"eth1", false},
        {"eth2", false},  {"eth3", false}, {"eth4", false},
    };
    EXPECT_EQ(listed_ports(r.out + r.err), expected) << r.out << r.err;
}

TEST(DiscoveryE2E, ThirtyTwoConvergedAdaptersListEveryPort) {
    const e2e::SimHost host({"--adapters", "tazmir:32"});
    const auto r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<Listed> ports = listed_ports(r.out + r.err);
    EXPECT_EQ(ports.size(), 64u) << r.out << r.err;
    for (const Listed& p : ports) EXPECT_TRUE(p.converged) << p.ifname;
}

// Past the discovery's limit of 128 network ports or storage-library
// instances the listing goes on with the first 128 and says, once, that
// ports were left out.
TEST(DiscoveryE2E, PortsPastTheDiscoveryLimitAreLeftOutWithOneMessage) {
    // 130 NIC ports; 130 ports of converged adapters, each a storage-library
    // instance.
    for (const char* adapters : {"kestra:65", "tazmir:65"}) {
        const e2e::SimHost host({"--adapters", adapters});
        const auto r = host.lanvora({"-i"});
        EXPECT_EQ(r.exit_code, 0) << adapters << r.err;
        EXPECT_EQ(testsupport::count_of(r.err, "Some ports were left out: only the first 128 "), 1) << adapters << r.err;
        EXPECT_LE(listed_ports(r.out + r.err).size(), 128u) << adapters;
    }
}

TEST(DiscoveryE2E, PortsNoBackEndClaimsAreRegisteredUnderTheirInterfaceNames) {
    // The default host's Vintra NIC functions (eth5-eth8) are claimed by no
    // back end; the shared file gains an entry for each.
    const e2e::SimHost host({});
    testsupport::write_text(host.root() + "/etc/agent.properties", "");
    const auto r = host.lanvora({"-i"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string shared = testsupport::read_text(host.root() + "/etc/agent.properties");
    for (const char* name : {"eth5", "eth6", "eth7", "eth8"})
        EXPECT_NE(shared.find(std::string(".port.0.serial=") + name + "\n"), std::string::npos) << name << "\n" << shared;
}

}  // namespace
