// The simulated host's IP configuration files: the routing table with a
// default route, IPv6 addresses, a DHCP lease, the name servers and the
// interface scripts of the first converged-adapter port.
#include "generate.h"
#include "sim.h"

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <net/if.h>

namespace plat::sim {

namespace {
// Always a new file: a test host may share the old one with a pristine host.
void put(const std::string& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::filesystem::remove(path, ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// An interface with only what the kernel shows of it: its address files,
// its driver state and a line in the interface table.
void add_interface(const std::string& root, const std::string& name, const KvList& driver) {
    std::string net = root + "/sys/class/net/" + name;
    put(net + "/address", kv_get(driver, "mac") + "\n");
    put(net + "/mtu", kv_get(driver, "mtu", "1500") + "\n");
    put(net + "/ifindex", kv_get(driver, "ifindex") + "\n");
    put(net + "/operstate", "up\n");
    std::filesystem::create_directories(root + "/sim/if/" + name);
    kv_save(root + "/sim/if/" + name + "/driver", driver);
    put(root + "/sim/if/" + name + "/stats", "");
    put(root + "/sim/if/" + name + "/selftests", "");
    char line[256];
    std::snprintf(line, sizeof line, "%6s: %7d %7d %4d %4d %4d %5d %10d %9d %8d %7d %4d %4d %4d %5d %7d %10d\n",
                  name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    put(root + "/proc/net/dev", read(root + "/proc/net/dev") + line);
}

}  // namespace

void gen_hostnet_virtual(const std::string& root) {
    const std::string first = root + "/sim/if/eth1/driver", second = root + "/sim/if/eth2/driver";
    if (!std::filesystem::exists(first)) return;
    KvList eth1 = kv_load(first);
    const std::string mac = kv_get(eth1, "mac");
    // A VLAN on the first port: the kernel's VLAN driver, the port's address.
    KvList vlan;
    kv_set(vlan, "driver", "802.1Q VLAN Support");
    kv_set(vlan, "version", "1.8");
    kv_set(vlan, "mac", mac);
    kv_set(vlan, "ifindex", "100");
    kv_set(vlan, "ifflags", std::to_string(IFF_UP | IFF_RUNNING));
    kv_set(vlan, "link", "1");
    add_interface(root, "eth1.100", vlan);
    // The kernel's VLAN table names the interface each VLAN sits on.
    std::filesystem::create_directories(root + "/proc/net/vlan");
    put(root + "/proc/net/vlan/config",
        "VLAN Dev name    | VLAN ID\nName-Type: VLAN_NAME_TYPE_RAW_PLUS_VID_NO_PAD\neth1.100       | 100  | eth1\n");
    put(root + "/proc/net/vlan/eth1.100",
        "eth1.100  VID: 100\t REORDER_HDR: 1  dev->priv_flags: 1001\n"
        "         total frames received            0\n"
        "          total bytes received            0\n"
        "      Broadcast/Multicast Rcvd            0\n"
        "\n"
        "      total frames transmitted            0\n"
        "       total bytes transmitted            0\n"
        "Device: eth1\n"
        "INGRESS priority mappings: 0:0  1:0  2:0  3:0  4:0  5:0  6:0  7:0\n"
        " EGRESS priority mappings: \n");
    if (!std::filesystem::exists(second)) return;
    // A bond of the first two ports, which takes the first one's address.
    KvList bond;
    kv_set(bond, "driver", "bonding");
    kv_set(bond, "version", "3.7.1");
    kv_set(bond, "mac", mac);
    kv_set(bond, "ifindex", "101");
    kv_set(bond, "ifflags", std::to_string(IFF_UP | IFF_RUNNING | IFF_MASTER));
    kv_set(bond, "link", "1");
    add_interface(root, "bond0", bond);
    for (const std::string& path : {first, second}) {
        KvList slave = kv_load(path);
        kv_set(slave, "ifflags", std::to_string(IFF_UP | IFF_RUNNING | IFF_SLAVE | IFF_BROADCAST | IFF_MULTICAST));
        kv_save(path, slave);
    }
}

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
