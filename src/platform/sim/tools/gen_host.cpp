// Lays out a simulated host: interfaces, PCI functions with their driver
// attributes and per-interface driver state; the flash, partitioning and
// storage-library state come from their own hooks.
#include "simhost.h"
#include "gen_functions.h"

#include "../generate.h"
#include "../models.h"
#include "../sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat::sim {

namespace {

// Statistics the maker's NIC driver publishes, in its order.
const char* const kNicStats[] = {
    "xmit_called", "xmit_finished", "rx_pkts", "lro_pkts", "tx_bytes", "rx_bytes", "lrobytes",
    "lso_frames", "xmit_on", "xmit_off", "skb_alloc_failure", "null rxbuf", "rx dma map error",
    "tx dma map error", "rx_dropped", "tx_dropped", "csummed", "RE1_FBQ_error",
    "ctx_tx_bytes", "ctx_tx_pkts", "ctx_tx_errors", "ctx_tx_dropped_pkts", "ctx_tx_num_buffers",
    "ctx_rx_bytes", "ctx_rx_pkts", "ctx_lro_pkt_cnt", "ctx_ip_csum_error", "ctx_rx_pkts_wo_ctx",
    "ctx_rx_pkts_dropped_wo_sts", "ctx_rx_osized_pkts", "ctx_rx_pkts_dropped_wo_rds",
    "ctx_rx_unexpected_mcast_pkts", "ctx_rx_rds_ring_prim_attemoted", "ctx_rx_rds_ring_prim_success",
    "ctx_num_lro_flows_added", "ctx_num_lro_flows_removed", "ctx_num_lro_flows_active",
    "ctx_pkts_dropped_unknown", "ctx_invalid_mac_address", "switch_pkt_cnt", "tx_switch_pkt_cnt",
    "mac_tx_frames", "mac_tx_bytes", "mac_tx_mcast_pkts", "mac_tx_bcast_pkts", "mac_tx_pause_cnt",
    "mac_tx_ctrl_pkt", "mac_tx_lt_64b_pkts", "mac_tx_lt_127b_pkts", "mac_tx_lt_255b_pkts",
    "mac_tx_lt_511b_pkts", "mac_tx_lt_1023b_pkts", "mac_tx_lt_1518b_pkts", "mac_tx_gt_1518b_pkts",
    "mac_rx_frames", "mac_rx_bytes", "mac_rx_mcast_pkts", "mac_rx_bcast_pkts", "mac_rx_pause_cnt",
    "mac_rx_ctrl_pkt", "mac_rx_lt_64b_pkts", "mac_rx_lt_127b_pkts", "mac_rx_lt_255b_pkts",
    "mac_rx_lt_511b_pkts", "mac_rx_lt_1023b_pkts", "mac_rx_lt_1518b_pkts", "mac_rx_gt_1518b_pkts",
    "mac_rx_length_error", "mac_rx_length_small", "mac_rx_length_large", "mac_rx_jabber",
    "mac_rx_dropped", "mac_FCS_error", "mac_crc_error", "mac_align_error",
    // Counters the tools do not know.
    "tx_timeout_cnt", "fw_resets",
};

// Per-priority MAC counters of the partitioning-capable chips.
std::vector<std::string> xgmac_stats() {
    // The order matters: stats_text derives each value from a name's place in the list, so a name
    // put in the middle shifts the value of every counter behind it.
    std::vector<std::string> v = {
        "xgmac_tx_pkts", "xgmac_tx_octets", "xgmac_tx_multicast_pkts", "xgmac_tx_broadcast_pkts",
        "xgmac_tx_unicast_pkts", "xgmac_tx_control_pkts", "xgmac_tx_pause_pkts", "xgmac_tx_pkts_64_octets",
        "xgmac_tx_pkts_65to127_octets", "xgmac_tx_pkts_128to255_octets", "xgmac_tx_pkts_256to511_octets",
        "xgmac_tx_pkts_512to1023_octets", "xgmac_tx_pkts_1024to1518_octets", "xgmac_tx_pkts_1519toMax_octets",
        "xgmac_tx_undersize_pkts", "xgmac_tx_oversize_pkts"};
    for (int i = 0; i < 8; ++i) v.push_back("xgmac_tx_CBFC_pause_frames_" + std::to_string(i));
    v.push_back("xgmac_tx_FCoE_pkts");
    v.push_back("xgmac_tx_mgmt_pkts");
    for (int i = 0; i < 8; ++i) v.push_back("xgmac_tx_pkts_priority" + std::to_string(i));
    for (const char* n :
         {"xgmac_rx_octets", "xgmac_rx_octets_ok", "xgmac_rx_pkts", "xgmac_rx_pkts_ok", "xgmac_rx_broadcast_pkts",
          "xgmac_rx_multicast_pkts", "xgmac_rx_unicast_pkts", "xgmac_rx_undersize_pkts", "xgmac_rx_oversize_pkts",
          "xgmac_rx_jabber_pkts", "xgmac_rx_undersize_FCS_err_pkts", "xgmac_rx_control_pkts",
          "xgmac_rx_pause_pkts", "xgmac_rx_pkts64_octets", "xgmac_rx_pkts_65to127_octets",
          "xgmac_rx_pkts_128to255_octets", "xgmac_rx_pkts_256to511_octets", "xgmac_rx_pkts_512to1023_octets",
          "xgmac_rx_pkts_1024to1518_octets", "xgmac_rx_pkts_1519toMax_octets"})
        v.push_back(n);
    for (int i = 0; i < 8; ++i) v.push_back("xgmac_rx_CBFC_pause_frames_" + std::to_string(i));
    v.push_back("xgmac_rx_FCoE_pkts");
    v.push_back("xgmac_rx_mgmt_pkts");
    for (int i = 0; i < 8; ++i) v.push_back("xgmac_rx_pkts_priority" + std::to_string(i));
    for (int i = 0; i < 8; ++i) v.push_back("xgmac_rx_pkts_discard_priority_" + std::to_string(i));
    return v;
}

// The two lists differ in the fourth name, the loopback test. generate_host picks one by the
// family's kestra_selftests flag, and write_iface writes each name with a result of 0.
const char* const kVncnicTests[] = {"Register_Test_on_offline", "Link_Test_on_offline", "Interrupt_Test_offline",
                                    "Internal_Loopback_offline", "External_Loopback_offline"};
const char* const kKestraTests[] = {"Register_Test_on_offline", "Link_Test_on_offline", "Interrupt_Test_offline",
                                    "Loopback_Test_offline", "External_Loopback_offline"};

// Collects the outcome of many writes so that the caller can test ok once at the end. After the
// first failure file and link do nothing, while dir still tries, and err keeps the message of the
// first failure.
struct Writer {
    std::string err;
    bool ok = true;

    // The result of create_directories is not looked at: without the parent folder the stream does
    // not open, and the test after close reports it. The close has to come before that test, since
    // buffered data may fail only when it is flushed.
    void file(const std::string& path, const std::string& data) {
        if (!ok) return;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << data;
        f.close();
        if (!f) fail("cannot write " + path + ": " + std::strerror(errno));
    }
    // The target is stored as given and need not exist yet; a relative one is resolved from the
    // folder that holds the link. Something already present at the link's place counts as a
    // failure.
    void link(const std::string& target, const std::string& at) {
        if (!ok) return;
        std::error_code ec;
        fs::create_directories(fs::path(at).parent_path(), ec);
        fs::create_symlink(target, at, ec);
        if (ec) fail("cannot link " + at + ": " + ec.message());
    }
    void dir(const std::string& path) {
        std::error_code ec;
        fs::create_directories(path, ec);
        if (ec) fail("cannot create " + path + ": " + ec.message());
    }
    // Only the first message is kept, because later failures are often just its consequences.
    void fail(const std::string& m) {
        if (ok) err = m;
        ok = false;
    }
};

// Little-endian, as PCI configuration space is laid out: 0x1077 is stored as 77 10. Nothing checks
// the range, so off + 1 must lie inside the string.
void put16(std::string& b, size_t off, uint16_t v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// PCI configuration space of one function.
std::string config_space(const GenAdapter& a, const GenFunction& f, bool sriov) {
    // 4096 bytes is the whole PCI Express configuration space of a function. It starts as zeros,
    // so a register not set below reads as 0.
    std::string b(4096, '\0');
    put16(b, 0x00, 0x1077);
    put16(b, 0x02, f.device_id);
    put16(b, 0x04, 0x0406);
    put16(b, 0x06, 0x0010);  // capability list present
    b[0x08] = static_cast<char>(a.chip_revision);
    // The 24-bit class code follows the personality and is stored lowest byte first at 0x09 to
    // 0x0B: 0x0C0400 for FCoE becomes 00 04 0C.
    uint32_t cls = f.personality == 2 ? 0x0C0400 : f.personality == 3 ? 0x028000 : 0x020000;
    b[0x09] = static_cast<char>(cls & 0xFF);
    b[0x0A] = static_cast<char>((cls >> 8) & 0xFF);
    b[0x0B] = static_cast<char>(cls >> 16);
    b[0x0E] = static_cast<char>(0x80);  // multi-function device
    // Each function's address lies 1 MiB above that of the one before: function 3 gets 0xF0300004.
    put32(b, 0x10, 0xF0000004u + (f.pci_function << 20));
    put16(b, 0x2C, a.subsys_vendor);
    put16(b, 0x2E, a.subsys_device);
    // Start of the capability list. The entry at 0x40 begins with its ID, 0x10, and the 0x00 after
    // it is the pointer to the next entry, which ends the list.
    b[0x34] = 0x40;
    // PCI Express capability: x8 link.
    b[0x40] = 0x10;
    b[0x41] = 0x00;
    put16(b, 0x42, 0x0002);
    // The link status word, 0x12 into the capability at 0x40. Bits 4 to 9 hold the link width, and
    // 0x1082 has 8 there.
    put16(b, 0x52, 0x1082);
    // Extended capabilities: advanced error reporting, then SR-IOV on the
    // physical functions that offer virtual functions.
    put32(b, 0x100, 0x0001u | (1u << 16) | ((sriov ? 0x140u : 0u) << 20));
    // The header at 0x100 carries the offset of the next capability in its top 12 bits: 0x14010001
    // with SR-IOV, 0x00010001 without, where offset 0 ends the list. The pointer and this block
    // must hang on the same flag, or a reader would follow the chain into zeros or miss the
    // capability.
    if (sriov) {
        put32(b, 0x140, 0x0010u | (1u << 16));
        put16(b, 0x14C, 64);  // InitialVFs
        put16(b, 0x14E, 64);  // TotalVFs
    }
    return b;
}

// Reads exactly six bytes from m; the text is 17 characters long.
std::string mac_text(const uint8_t* m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

// What write_iface needs to lay down one interface. tests points to one of the static lists above
// and is not owned; an interface that leaves it null with ntests 0 gets an empty selftests file.
struct Iface {
    std::string name;
    KvList driver;
    std::vector<std::string> stats;
    const char* const* tests = nullptr;
    size_t ntests = 0;
    std::string mac;
};

// Made-up values that differ by counter and by interface, so that a mixed-up name or port shows.
// The salt is the interface index: at index 3 the first counter is 1003 and the second 2003.
std::string stats_text(const std::vector<std::string>& names, unsigned salt) {
    std::string t;
    for (size_t i = 0; i < names.size(); ++i)
        t += names[i] + "=" + std::to_string((i + 1) * 1000 + salt) + "\n";
    return t;
}

// Writes both sides of an interface: the files under /sys/class/net that any program may read, and
// the folder under /sim/if that holds the simulated driver's state. Address, mtu and operstate are
// taken from the same Iface as that state, so the two sides agree when the host is new.
void write_iface(Writer& w, const std::string& root, const Iface& i, int ifindex) {
    std::string net = root + "/sys/class/net/" + i.name;
    w.dir(net);
    w.file(net + "/address", i.mac + "\n");
    w.file(net + "/mtu", kv_get(i.driver, "mtu", "1500") + "\n");
    w.file(net + "/ifindex", std::to_string(ifindex) + "\n");
    // A state without a link entry, such as the loopback's, counts as up.
    w.file(net + "/operstate", kv_get(i.driver, "link", "1") == "1" ? "up\n" : "down\n");
    std::string ifdir = root + "/sim/if/" + i.name;
    w.dir(ifdir);
    // A copy, since the interface index is known only here and i is const.
    KvList kv = i.driver;
    kv_set(kv, "ifindex", std::to_string(ifindex));
    // kv_save writes through file_write and not through the Writer, so its failure has to be
    // handed over. file_write makes no folders either, which is why ifdir is created first.
    if (w.ok && !kv_save(ifdir + "/driver", kv)) w.fail("cannot write " + ifdir + "/driver");
    w.file(ifdir + "/stats", stats_text(i.stats, static_cast<unsigned>(ifindex)));
    std::string tests;
    for (size_t t = 0; t < i.ntests; ++t) tests += std::string(i.tests[t]) + "=0\n";
    w.file(ifdir + "/selftests", tests);
}

// Builds the starting driver state of a NIC port: 10000 speed, link up, the same ring sizes and
// offloads for every family. Only the driver name and the two versions come from the family row.
// With ip_host 0 the port gets neither an address nor a netmask; otherwise ip_host is the last
// number of its 192.0.2.x address.
KvList nic_state(const SimFamily& fam, const GenFunction& f, const std::string& mac, int ip_host) {
    KvList kv;
    kv_set(kv, "driver", fam.driver);
    kv_set(kv, "version", fam.version);
    kv_set(kv, "fw_version", fam.fw_version);
    kv_set(kv, "bus_info", f.bdf);
    kv_set(kv, "speed", "10000");
    kv_set(kv, "duplex", "1");
    kv_set(kv, "port", "3");  // fibre
    kv_set(kv, "phy_address", std::to_string(f.port));
    kv_set(kv, "autoneg", "0");
    kv_set(kv, "link", "1");
    for (const char* k : {"rx_csum", "tx_csum", "sg", "tso", "gso"}) kv_set(kv, k, "1");
    kv_set(kv, "ufo", "0");
    kv_set(kv, "flags", "0");
    kv_set(kv, "rx_pending", "1024");
    kv_set(kv, "rx_jumbo_pending", "256");
    kv_set(kv, "rx_mini_pending", "0");
    kv_set(kv, "tx_pending", "512");
    kv_set(kv, "rx_max_pending", "8192");
    kv_set(kv, "rx_jumbo_max_pending", "1024");
    kv_set(kv, "tx_max_pending", "1024");
    kv_set(kv, "autoneg_pause", "0");
    kv_set(kv, "rx_pause", "1");
    kv_set(kv, "tx_pause", "1");
    kv_set(kv, "mtu", "1500");
    kv_set(kv, "mac", mac);
    if (ip_host) {
        kv_set(kv, "ipv4", "192.0.2." + std::to_string(ip_host));
        kv_set(kv, "netmask", "255.255.255.0");
    }
    kv_set(kv, "ifflags", "0x1043");
    kv_set(kv, "wol_supported", "32");  // magic packet
    kv_set(kv, "wolopts", "0");
    kv_set(kv, "regdump_len", "0");
    kv_set(kv, "eedump_len", "0");
    return kv;
}

// Sixteen zero columns per interface, eight for each direction, under the two header lines the
// kernel prints. Names are set right in six places, so eth1 gets two blanks in front; a longer
// name is not cut.
std::string proc_net_dev(const std::vector<std::string>& names) {
    std::string t =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
        "carrier compressed\n";
    for (const auto& n : names) {
        char line[256];
        std::snprintf(line, sizeof line, "%6s: %7d %7d %4d %4d %4d %5d %10d %9d %8d %7d %4d %4d %4d %5d %7d %10d\n",
                      n.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        t += line;
    }
    return t;
}

// On success root exists and is empty. The checks run from the cheapest refusal to the deletion:
// the kind of file, then the owner, then whether it holds anything, so that force cannot get past
// the first two.
bool clear_dir(const std::string& root, bool force, std::string& err) {
    std::error_code ec;
    // Reads ec by reference, so it must be called before another file system call overwrites the
    // error.
    const auto failed = [&](const std::string& what) {
        err = "cannot " + what + " " + root + ": " + ec.message();
        return false;
    };
    const fs::file_status st = fs::status(root, ec);
    // Tested before ec, because status may also set ec for a path that does not exist; the other
    // order would refuse a new folder.
    if (st.type() == fs::file_type::not_found) {
        ec.clear();
        fs::create_directories(root, ec);
        return ec ? failed("create") : true;
    }
    if (ec) return failed("reach");
    if (st.type() != fs::file_type::directory) {
        err = root + " is not a folder";
        return false;
    }
    // A host is one machine user's: its folder's.
    if (unsigned owner = 0; host_of_another(root, ::getuid(), owner)) {
        err = root + " belongs to " + machine_user_named(owner) + ": only that user may write a host there";
        return false;
    }
    fs::directory_iterator it(root, ec);
    if (ec) return failed("read");
    if (it == fs::directory_iterator()) return true;
    if (!force) {
        err = root + " is not empty (use --force to rewrite it)";
        return false;
    }
    // The entries are gathered before the first one is removed, as a directory iterator gives no
    // promise about entries that go away during the walk.
    std::vector<fs::path> entries;
    // On an error increment sets ec and turns the iterator into the end iterator, so the loop
    // stops and the test behind it reports the error.
    for (; it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
    if (ec) return failed("read");
    for (const auto& e : entries) {
        // The folder itself stays, and with it its owner and mode. remove_all deletes a symbolic
        // link without following it.
        fs::remove_all(e, ec);
        if (ec) {
            err = "cannot clear " + root + ": " + e.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

// Clears the folder, writes the common files and the two fixed interfaces, then numbers and writes
// each adapter's functions, and last calls the hooks and the overrides. Names, PCI lines and
// interface indexes gather along the way, and the files listing them are written after the adapter
// loop. A false return leaves what was written so far in place.
bool generate_host(const std::string& root_in, const HostOptions& opt, std::string& err) {
    // Trailing slashes go because every path below is made by appending text that starts with one:
    // "host//" becomes "host".
    std::string root = root_in;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) {
        err = "no folder given";
        return false;
    }
    if (!clear_dir(root, opt.force, err)) return false;
    std::error_code ec;
    // From here on the path is absolute, as it is stored in the adapters and functions that the
    // hooks receive later.
    root = fs::absolute(root, ec).string();

    Writer w;
    for (const char* d : {"/sys/class/net", "/sys/devices/pci0000:00", "/sys/bus/pci/devices", "/sys/module",
                          "/proc/net", "/proc/bus/pci", "/etc", "/opt", "/var", "/tmp", "/dev", "/sim/adapters",
                          "/sim/if", "/sim/lib", "/install"})
        w.dir(root + d);
    w.file(root + "/sim/clock", "0\n");
    w.file(root + "/etc/resolv.conf", "nameserver 192.0.2.53\n");
    w.file(root + "/etc/hosts", "127.0.0.1 localhost\n192.0.2.21 pingtarget pingtarget.sim.example\n");
    w.file(root + "/etc/redhat-release", "Simulated Linux release 8.0\n");
    gen_identity(root);

    std::vector<std::string> names;
    std::string pci_devices;
    // Given out in order of creation: lo is 1, eth0 is 2 and the first generated port is 3.
    int ifindex = 1;

    // Loopback.
    {
        Iface lo;
        lo.name = "lo";
        lo.mac = "00:00:00:00:00:00";
        kv_set(lo.driver, "unsupported", "all");
        kv_set(lo.driver, "mtu", "65536");
        kv_set(lo.driver, "ipv4", "127.0.0.1");
        kv_set(lo.driver, "netmask", "255.0.0.0");
        kv_set(lo.driver, "ifflags", "0x49");
        write_iface(w, root, lo, ifindex++);
        names.push_back("lo");
    }
    // Another maker's NIC.
    {
        GenFunction f;
        f.bdf = "0000:02:00.0";
        f.device_id = 0x10d3;
        // nic_state reads just the three texts set here from a family row, so the other members
        // can stay zero.
        SimFamily other{};
        other.driver = "othernic";
        other.version = "3.2.6";
        other.fw_version = "1.8.0";
        Iface e;
        e.name = "eth0";
        e.mac = "02:11:22:33:44:55";
        e.driver = nic_state(other, f, e.mac, 2);
        e.stats = {"rx_packets", "tx_packets", "rx_bytes", "tx_bytes"};
        write_iface(w, root, e, ifindex++);
        std::string dev = root + "/sys/devices/pci0000:00/" + f.bdf;
        w.file(dev + "/vendor", "0x1234\n");
        w.file(dev + "/device", "0x10d3\n");
        // Only the 256 bytes of conventional configuration space, with no extended part. The IDs
        // must agree with the vendor and device files and with the line added to pci_devices
        // below.
        std::string cfg(256, '\0');
        put16(cfg, 0, 0x1234);
        put16(cfg, 2, 0x10d3);
        w.file(dev + "/config", cfg);
        // Both links sit in a folder three levels below /sys, so the same relative target fits
        // both. Being relative, they still hold after the whole tree is copied or moved.
        w.link("../../../devices/pci0000:00/" + f.bdf, root + "/sys/class/net/eth0/device");
        w.link("../../../devices/pci0000:00/" + f.bdf, root + "/sys/bus/pci/devices/" + f.bdf);
        names.push_back("eth0");
        pci_devices += "0200\t123410d3\t10\n";
    }

    bool any_vncnic = false;
    // Starts at 1 because eth0 is taken, and runs on across the adapters. Storage functions use up
    // no number.
    int next_eth = 1;
    unsigned bus = 0x05;
    std::map<std::string, unsigned> counts;
    std::vector<GenAdapter> adapters;
    for (size_t ai = 0; ai < opt.adapters.size(); ++ai, ++bus) {
        const SimFamily* fam = host_family(opt.adapters[ai]);
        if (!fam) {
            err = "unknown adapter family '" + opt.adapters[ai] + "'";
            return false;
        }
        GenAdapter a;
        a.root = root;
        a.device_id = fam->nic_device_id;
        a.subsys_vendor = 0x1077;
        a.subsys_device = fam->subsys_device;
        a.chip_revision = fam->revision;
        a.family = fam;
        // Numbered per family: two "vintra" adapters become vintra0 and vintra1, and a "vintra16"
        // beside them vintra160. apply_boot later finds the family again by cutting the digits off
        // the end.
        a.id = std::string(fam->name) + std::to_string(counts[fam->name]++);
        a.adapter_dir = root + "/sim/adapters/" + a.id;
        char serial[32];
        // The position in the adapter list goes in twice, which keeps serials apart within a host:
        // the second adapter's ends in 1001001.
        std::snprintf(serial, sizeof serial, "SIM%02X%04u%03zu", a.device_id & 0xFF, 1000 + static_cast<unsigned>(ai), ai);
        a.serial = serial;
        w.dir(a.adapter_dir);

        // Functions: two ports; the partitioning chip adds two NIC and four
        // storage partitions.
        unsigned nfunc = fam->functions;
        // All functions are described before any file is written, and the complete list goes to
        // the family hooks with the adapter.
        for (unsigned fn = 0; fn < nfunc; ++fn) {
            GenFunction f;
            f.pci_function = fn;
            // Ports alternate: even functions are on port 0, odd ones on port 1.
            f.port = fn % 2;
            f.personality = function_personality(*fam, fn);
            // The storage functions use the IDs right after the NIC one: plus 1 for FCoE, plus 2
            // for iSCSI.
            f.device_id = f.personality == 1 ? fam->nic_device_id
                                             : static_cast<uint16_t>(fam->nic_device_id + (f.personality == 2 ? 1 : 2));
            f.bdf = function_bdf(bus, fn);
            f.mac[0] = kSimMacPrefix[0];
            f.mac[1] = kSimMacPrefix[1];
            f.mac[2] = kSimMacPrefix[2];
            // The adapter's position and the function number make the address unique: function 3
            // of the first adapter ends in 10:00:03. The byte wraps after 240 adapters.
            f.mac[3] = static_cast<uint8_t>(0x10 + ai);
            f.mac[4] = 0x00;
            f.mac[5] = static_cast<uint8_t>(fn);
            f.dev_dir = root + "/sys/devices/pci0000:00/" + f.bdf;
            // An empty ifname marks a storage function; the loop below relies on that.
            if (f.personality == 1) f.ifname = "eth" + std::to_string(next_eth++);
            a.functions.push_back(f);
        }

        for (const auto& f : a.functions) {
            // Only the first function of each port offers virtual functions; the further
            // partitions do not.
            bool sriov = fam->sriov && f.pci_function < 2;
            w.file(f.dev_dir + "/vendor", "0x1077\n");
            char id[16];
            std::snprintf(id, sizeof id, "0x%04x\n", f.device_id);
            w.file(f.dev_dir + "/device", id);
            w.file(f.dev_dir + "/config", config_space(a, f, sriov));
            // dev_ctx reads this file to get from an interface to its adapter folder, so it must
            // hold the folder's name. The newline is stripped there.
            w.file(f.dev_dir + "/sim_adapter", a.id + "\n");
            w.link("../../../devices/pci0000:00/" + f.bdf, root + "/sys/bus/pci/devices/" + f.bdf);
            char line[64];
            // The second byte packs device and function, and with eight functions per device that
            // is the plain function number: function 9 is device 1, function 1, written as 09.
            std::snprintf(line, sizeof line, "%02x%02x\t1077%04x\t%u\n", bus, f.pci_function, f.device_id,
                          32 + f.pci_function);
            pci_devices += line;
            // Storage functions show up on the PCI bus only; what follows belongs to network
            // interfaces.
            if (f.ifname.empty()) continue;
            if (fam->maker_attrs) {
                // The maker's NIC driver attributes.
                w.file(f.dev_dir + "/diag_mode", "0\n");
                w.file(f.dev_dir + "/crb", "");
                w.file(f.dev_dir + "/mem", "");
                w.file(f.dev_dir + "/beacon", "0\n");
                w.file(f.dev_dir + "/max_rss", "4\n");
                if (fam->elb_mode) w.file(f.dev_dir + "/elb_mode", "0\n");
            }
            if (std::strcmp(fam->driver, "vncnic") == 0) any_vncnic = true;
            Iface i;
            i.name = f.ifname;
            i.mac = mac_text(f.mac);
            i.driver = nic_state(*fam, f, i.mac, f.pci_function == 0 ? 10 + static_cast<int>(ai) : 0);
            i.stats.assign(std::begin(kNicStats), std::end(kNicStats));
            if (fam->xgmac_stats) {
                auto x = xgmac_stats();
                // Added at the end, so that the common counters keep their places and thus their
                // values on every family.
                i.stats.insert(i.stats.end(), x.begin(), x.end());
            }
            // The list and its length must be chosen by the same flag, or write_iface would read
            // past the end of the shorter list should the two ever differ in size.
            i.tests = fam->kestra_selftests ? kKestraTests : kVncnicTests;
            i.ntests = fam->kestra_selftests ? std::size(kKestraTests) : std::size(kVncnicTests);
            write_iface(w, root, i, ifindex++);
            w.link("../../../devices/pci0000:00/" + f.bdf, root + "/sys/class/net/" + f.ifname + "/device");
            names.push_back(f.ifname);
        }
        adapters.push_back(a);
    }
    if (any_vncnic) w.file(root + "/sys/module/vncnic/parameters/auto_fw_reset", "1\n");
    w.file(root + "/proc/net/dev", proc_net_dev(names));
    w.file(root + "/proc/net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
    w.file(root + "/proc/net/if_inet6", "");
    w.file(root + "/proc/bus/pci/devices", pci_devices);
    gen_modules(root);
    gen_hostnet(root);
    // The single check for all the Writer calls above; err receives the first failure.
    if (!w.ok) {
        err = w.err;
        return false;
    }

    // The families' own state.
    for (const auto& a : adapters) {
        // Runs once the plain files are in place. Families with a storage library keep their state
        // there; the others get a flash and partitioning state of their own.
        if (a.family->storage_library) {
            gen_tazmir(root, a);
        } else {
            gen_flash(a);
            gen_npar(a);
        }
    }

    // Has to be last, since the overrides edit the driver state, counters and flash written above.
    return apply_host_overrides(root, opt, err);
}

namespace {

// "--boot MODE,FCBFS" on every adapter with a flash of its own; the adapter
// folder's name is its family's name and a number.
bool apply_boot(const std::string& root, const std::string& boot, std::string& err) {
    // The mode is hexadecimal, so "1f,1" gives mode 0x1F with the second setting on; any text but
    // "1" after the comma turns it off. stoul throws if the text does not start with a number, so
    // the option must be well formed by now.
    const size_t comma = boot.find(',');
    const auto mode = static_cast<uint8_t>(std::stoul(boot.substr(0, comma), nullptr, 16));
    const bool fcbfs = boot.substr(comma + 1) == "1";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root + "/sim/adapters", ec)) {
        std::string name = entry.path().filename().string();
        // Cuts the number off: "vintra1" becomes "vintra". The folder "vintra160" of a
        // sixteen-function adapter also becomes "vintra", the row its own was copied from.
        name.erase(name.find_last_not_of("0123456789") + 1);
        const SimFamily* fam = sim_family(name);
        if (fam == nullptr || fam->storage_library || !fam->flash_content) continue;
        if (!set_flash_boot_settings(entry.path().string(), *fam, mode, fcbfs)) {
            err = "--boot: cannot rewrite the flash of " + entry.path().string();
            return false;
        }
    }
    return true;
}

// The storage library numbers its instances without gaps: the ones after
// the port that goes move down by one.
bool storage_forget_port(const std::string& root, const std::string& ifname, std::string& err) {
    const std::string base = root + "/sim/wqm/";
    const auto folder = [&](unsigned n) {
        char name[16];
        std::snprintf(name, sizeof name, "%03u", n);
        return base + name;
    };
    // Counts the instances from 000 up to the first folder without props.
    unsigned count = 0;
    while (fs::exists(folder(count) + "/props")) ++count;
    for (unsigned n = 0; n < count; ++n) {
        if (kv_get(kv_load(folder(n) + "/props"), "ifname") != ifname) continue;
        std::error_code ec;
        fs::remove_all(folder(n), ec);
        // Must go upwards, as each folder moves into the place just freed: with four instances and
        // 001 removed, 002 becomes 001 and then 003 becomes 002. The first error ends the moves.
        for (unsigned m = n + 1; m < count && !ec; ++m) fs::rename(folder(m), folder(m - 1), ec);
        if (ec) err = "--storage-without: " + ec.message();
        return !ec;
    }
    err = "--storage-without: the storage library lists no port of " + ifname;
    return false;
}

// "--vfs IF:N": what the host shows after a boot with N virtual functions
// stored for the port: the count in flash, and the driver's N fresh VFs.
bool bring_up_vfs(const std::string& root, const std::string& spec, std::string& err) {
    const size_t colon = spec.find(':');
    const std::string ifname = spec.substr(0, colon);
    const unsigned count = static_cast<unsigned>(std::stoul(spec.substr(colon + 1)));
    const DevCtx dev = dev_ctx(root, ifname);
    std::error_code ec;
    // Follows the interface's device link to the PCI folder, whose name is the bus address.
    const std::string bdf = fs::canonical(dev.dev_dir, ec).filename().string();
    if (ec || !fs::exists(dev.dev_dir + "/sriov_numvfs") || dev.adapter_dir.empty() || bdf.size() < 2) {
        err = "--vfs: " + ifname + " is no port that offers virtual functions";
        return false;
    }
    // The last character of the address is the function within its device: "0000:05:00.1" gives 1.
    const unsigned function = static_cast<unsigned>(bdf.back() - '0');
    if (!set_flash_vf_count(dev.adapter_dir, function, count)) {
        err = "--vfs: cannot rewrite the flash of " + dev.adapter_dir;
        return false;
    }
    // Each entry is a default SimVf; a count of 0 saves an empty list.
    if (!sim_vfs_save(dev, std::vector<SimVf>(count))) {
        err = "--vfs: cannot write the virtual functions of " + ifname;
        return false;
    }
    return true;
}

}  // namespace

// Works on a host already on disk, whether just generated or copied. The groups run in a fixed
// order, so an attribute taken away first is gone for the later ones. The first failure ends the
// run, and the overrides before it stay applied.
bool apply_host_overrides(const std::string& root, const HostOptions& opt, std::string& err) {
    // Overrides and faults last, so that they win over every default.
    std::error_code ec;
    // Each entry is interface:attribute, and the path leads through the device link into the PCI
    // folder. An attribute that is not there is no error, as ec is not looked at.
    for (const auto& s : opt.without) {
        size_t colon = s.find(':');
        fs::remove(root + "/sys/class/net/" + s.substr(0, colon) + "/device/" + s.substr(colon + 1), ec);
    }
    for (const auto& s : opt.sets) {
        // The '=' is looked for after the colon: "eth1:speed=1000" splits into eth1, speed and
        // 1000.
        size_t colon = s.find(':');
        size_t eq = s.find('=', colon);
        std::string ifname = s.substr(0, colon);
        // Needed because if_set creates a missing interface folder on its own, so a mistyped name
        // would otherwise add state for an interface that does not exist.
        if (!fs::exists(root + "/sim/if/" + ifname)) {
            err = "--set: no interface " + ifname;
            return false;
        }
        DevCtx dev = dev_ctx(root, ifname);
        if_set(dev, s.substr(colon + 1, eq - colon - 1), s.substr(eq + 1));
    }
    // A driver marks a counter it does not supply with all ones.
    for (const auto& s : opt.unsupplied) {
        const size_t colon = s.find(':');
        const std::string path = root + "/sim/if/" + s.substr(0, colon) + "/stats";
        KvList stats = kv_load(path);
        // The whole name must match, blanks included, as in "eth1:null rxbuf". Only a counter the
        // interface already lists can be marked; none is added.
        auto it = std::find_if(stats.begin(), stats.end(), [&](const auto& kv) { return kv.first == s.substr(colon + 1); });
        if (it == stats.end()) {
            err = "--stats-unsupplied: " + s.substr(0, colon) + " publishes no counter " + s.substr(colon + 1);
            return false;
        }
        it->second = "18446744073709551615";
        if (!kv_save(path, stats)) {
            err = "cannot write " + path;
            return false;
        }
    }
    for (const auto& ifname : opt.storage_without)
        if (!storage_forget_port(root, ifname, err)) return false;
    for (const auto& spec : opt.vfs)
        if (!bring_up_vfs(root, spec, err)) return false;
    if (opt.virtual_ifs) gen_hostnet_virtual(root);
    if (!opt.boot.empty() && !apply_boot(root, opt.boot, err)) return false;
    std::string faults;
    for (const auto& f : opt.faults) faults += f + "\n";
    // A new file: the host may share the old one with a pristine host. An
    // empty one that is to stay empty is left (every copy of a pristine host
    // comes here).
    struct stat st;
    const std::string path = root + "/sim/faults";
    // lstat does not follow links, so a symbolic link at this place is replaced below even if it
    // leads to an empty file.
    if (faults.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return true;
    // file_write renames a finished temporary file over the path. A hard link to the old file
    // elsewhere keeps its content, which writing in place would change.
    if (!file_write(path, faults)) {
        err = "cannot write " + root + "/sim/faults";
        return false;
    }
    return true;
}

}  // namespace plat::sim
