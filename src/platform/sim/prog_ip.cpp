// The host's `ip` tool, as far as virtual functions go: "link show IF" and
// "link set IF vf N SETTING VALUE ...", on the same state "sriov_numvfs"
// keeps.
#include "host_fs.h"
#include "models.h"
#include "programs.h"

#include <cstdio>
#include <sys/stat.h>

namespace plat::sim {

namespace {

// `norm` is written only once the whole text has passed, so `set` can hand in the field it is
// changing. Short bytes are padded and letters lowered: "2:0:0:0:0:A" gives "02:00:00:00:00:0a".
bool parse_mac(const std::string& text, std::string& norm) {
    unsigned b[6];
    char tail = 0;
    // The last %c catches anything after the sixth byte: with a tail the count is 7, not 6, and
    // the text is refused.
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
        return false;
    char buf[32];
    // %x takes more than two digits, so "1ff" arrives here as 511. Refusing it also keeps the text
    // below at 17 characters.
    for (unsigned v : b)
        if (v > 0xFF) return false;
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    norm = buf;
    return true;
}

// Digits only: a sign, a space or "0x" is refused before parse_u64 sees it. `max` must fit an
// unsigned, as the value is narrowed to one; `out` keeps its old value on failure.
bool parse_num(const std::string& text, uint64_t max, unsigned& out) {
    uint64_t v = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !parse_u64(text, v) || v > max)
        return false;
    out = static_cast<unsigned>(v);
    return true;
}

// The return value stays 0 even here: the command's failure travels in `exit_status`, its message
// in `output`.
int fail(std::string& output, int& exit_status, const std::string& msg, int code) {
    output = msg + "\n";
    exit_status = code;
    return 0;
}

int show(const DevCtx& dev, std::string& output, int& exit_status) {
    std::string mac, mtu, index;
    file_read(dev.root + "/sys/class/net/" + dev.ifname + "/address", mac);
    file_read(dev.root + "/sys/class/net/" + dev.ifname + "/mtu", mtu);
    // A line end left on a value would split the line it is put into.
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    };
    output = if_get(dev, "ifindex", "2") + ": " + dev.ifname + ": <BROADCAST,MULTICAST,UP,LOWER_UP> mtu " +
             (trim(mtu).empty() ? "1500" : trim(mtu)) + " qdisc mq state UP mode DEFAULT group default qlen 1000\n";
    output += "    link/ether " + trim(mac) + " brd ff:ff:ff:ff:ff:ff\n";
    std::vector<SimVf> vfs = sim_vfs_load(dev);
    // A function's place in the list is its number, the same one `set` takes after "vf".
    for (size_t i = 0; i < vfs.size(); ++i) {
        const SimVf& vf = vfs[i];
        output += "    vf " + std::to_string(i) + " MAC " + vf.mac;
        // Zero means not set for vlan and rate: "vlan 0" is accepted by `set` and takes the entry
        // out of this listing.
        if (vf.vlan) output += ", vlan " + std::to_string(vf.vlan);
        if (vf.rate) output += ", tx rate " + std::to_string(vf.rate) + " (Mbps)";
        output += std::string(", spoof checking ") + (vf.spoofchk ? "on" : "off") + ", link-state auto\n";
    }
    exit_status = 0;
    return 0;
}

// All or nothing: the pairs are applied to a copy, and one bad pair returns before anything is
// saved. When a key comes twice the later value stays.
int set(const DevCtx& dev, const std::vector<std::string>& argv, std::string& output, int& exit_status) {
    // link set IF vf N KEY VALUE [KEY VALUE ...]
    if (argv.size() < 8 || argv[4] != "vf" || (argv.size() - 6) % 2 != 0)
        return fail(output, exit_status, "Command line is not complete. Try option \"help\"", 255);
    unsigned n = 0;
    if (!parse_num(argv[5], 0xFFFFFFFFull, n)) return fail(output, exit_status, "Error: Invalid \"vf\" value", 255);
    std::vector<SimVf> vfs = sim_vfs_load(dev);
    // With four functions 3 is the last number taken; with none every number is refused.
    if (n >= vfs.size()) return fail(output, exit_status, "RTNETLINK answers: Invalid argument", 2);
    SimVf vf = vfs[n];
    for (size_t i = 6; i + 1 < argv.size(); i += 2) {
        const std::string& key = argv[i];
        const std::string& val = argv[i + 1];
        if (key == "mac") {
            if (!parse_mac(val, vf.mac)) return fail(output, exit_status, "Error: \"" + val + "\" is not a MAC", 255);
        } else if (key == "vlan") {
            if (!parse_num(val, 4095, vf.vlan)) return fail(output, exit_status, "Error: Invalid \"vlan\" value", 255);
        } else if (key == "rate") {
            if (!parse_num(val, 0xFFFFFFFFull, vf.rate))
                return fail(output, exit_status, "Error: Invalid \"rate\" value", 255);
        } else if (key == "spoofchk") {
            if (val != "on" && val != "off")
                return fail(output, exit_status, "Error: argument of \"spoofchk\" must be \"on\" or \"off\"", 255);
            vf.spoofchk = val == "on";
        } else {
            return fail(output, exit_status, "Error: unknown vf setting \"" + key + "\"", 255);
        }
    }
    vfs[n] = vf;
    if (!sim_vfs_save(dev, vfs)) return fail(output, exit_status, "RTNETLINK answers: Input/output error", 2);
    std::string line = "ip link set vf " + std::to_string(n);
    // The words are logged as they were given, so a MAC keeps its typed form here while the saved
    // state has the normalized one. A request refused or not saved never gets this far.
    for (size_t i = 6; i < argv.size(); ++i) line += " " + argv[i];
    log_request(dev, line);
    output.clear();
    exit_status = 0;
    return 0;
}

}  // namespace

int sim_prog_ip(const std::string& root, const std::vector<std::string>& argv, std::string& output, int& exit_status) {
    output.clear();
    if (argv.size() < 4 || argv[1] != "link" || (argv[2] != "show" && argv[2] != "set"))
        return fail(output, exit_status, "Object or command not known to this host's ip", 255);
    const std::string& ifname = argv[3];
    struct stat st;
    // An empty name would find the net folder itself, and one with a slash a path that is no
    // interface's own folder.
    if (ifname.empty() || ifname.find('/') != std::string::npos ||
        hostfs::stat(root + "/sys/class/net/" + ifname, st) != 0)
        return fail(output, exit_status, "Cannot find device \"" + ifname + "\"", 1);
    DevCtx dev = dev_ctx(root, ifname);
    if (argv[2] == "show") {
        if (argv.size() != 4) return fail(output, exit_status, "Error: either \"dev\" is duplicate, or garbage", 255);
        return show(dev, output, exit_status);
    }
    return set(dev, argv, output, exit_status);
}

}  // namespace plat::sim
