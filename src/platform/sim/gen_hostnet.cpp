// The simulated host's IP configuration files: the routing table with a
// default route, IPv6 addresses, a DHCP lease, the name servers and the
// interface scripts of the first converged-adapter port.
#include "generate.h"

#include <filesystem>
#include <fstream>

namespace plat::sim {

namespace {
void put(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
}  // namespace

void gen_hostnet(const std::string& root) {
    put(root + "/proc/net/route",
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth1\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth1\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n");
    put(root + "/proc/net/if_inet6",
        "fe800000000000000200c9fffe100000 03 40 20 80     eth1\n"
        "20010db8000000000000000000000010 03 40 00 80     eth1\n"
        "00000000000000000000000000000001 01 80 10 80       lo\n"
        "20010db8000000000000000000000002 02 40 00 80     eth0\n");
    put(root + "/etc/resolv.conf",
        "# name servers of the simulated host\n"
        "search sim.example\n"
        "nameserver 192.0.2.53\n"
        "nameserver 2001:db8::53\n"
        "nameserver 198.51.100.53\n");
    put(root + "/var/lib/dhclient/dhclient-eth1.leases",
        "lease {\n  interface \"eth1\";\n  fixed-address 192.0.2.10;\n"
        "  option dhcp-server-identifier 192.0.2.1;\n}\n"
        "lease {\n  interface \"eth1\";\n  fixed-address 192.0.2.10;\n"
        "  option dhcp-server-identifier 192.0.2.2;\n}\n");
    put(root + "/etc/sysconfig/network-scripts/ifcfg-eth1", "DEVICE=eth1\nBOOTPROTO=\"dhcp\"\nONBOOT=yes\n");
    put(root + "/etc/sysconfig/network-scripts/ifcfg-eth0", "DEVICE=eth0\nBOOTPROTO=static\n");
}

}  // namespace plat::sim
