// Command line of the host generator.
#include "simhost.h"
#include "gen_functions.h"

namespace plat::sim {

// Turns the generator's argument list into a HostOptions and a target folder, next to the help
// text for the same options. parse_host_options walks the arguments once, left to right, and
// checks the form of each value with the helpers here, while family names are looked up through
// host_family. Values are kept as text, with no check that an interface or counter exists. The
// first bad argument ends the parse with a message and leaves in opt what was stored before it.
const char* simhost_usage() {
    return "Usage: lanvora-simhost [options] DIR\n"
           "Writes a simulated host into DIR; run lanvora with LANVORA_SIM_ROOT=DIR to use it.\n"
           "\n"
           "Options:\n"
           "  --adapters LIST      adapter families, comma-separated, in order:\n"
           "                       r4v (0x8020), kestra (0x8030), vintra (0x8040, with\n"
           "                       partition functions), tazmir (0x8000); a family may\n"
           "                       repeat, FAMILY:N gives N adapters of it (kestra:32\n"
           "                       is 64 ports); at most 200 adapters; 'none' for no\n"
           "                       adapter (default r4v,kestra,vintra)\n"
           "                       vintra16 is a Vintra of sixteen NIC functions\n"
           "  --fault LINE         add a fault line, e.g. \"eth1 write diag_mode errno=EIO\",\n"
           "                       \"eth3 ethtool GSTRINGS unsupported\", \"* read config short\",\n"
           "                       \"eth1 ioctl SIOCSIFMTU errno=EPERM after=2\",\n"
           "                       \"eth3 ethtool TEST running=600\" (the driver's self-test\n"
           "                       lasts 600 s of the virtual clock; destroying the port\n"
           "                       test waits it out)\n"
           "  --without IF:ATTR    leave driver attribute ATTR of interface IF out\n"
           "  --set IF:KEY=VALUE   set a key of the interface's driver state\n"
           "                       (e.g. eth1:version=5.0.24, eth3:link=0)\n"
           "  --storage-without IF the storage library does not list the port of\n"
           "                       interface IF (its FCoE function is gone; the port is\n"
           "                       known only from its adapter's flash)\n"
           "  --stats-unsupplied IF:COUNTER\n"
           "                       the driver of IF reports statistics counter COUNTER\n"
           "                       (e.g. eth1:lro_pkts) as all ones: the adapter does\n"
           "                       not supply it\n"
           "  --vfs IF:N           the port of interface IF (a Kestra or Vintra port 1\n"
           "                       or 2) comes up with N active virtual functions (1 to\n"
           "                       64): SR-IOV on and N stored for the port in its\n"
           "                       adapter's flash, and N VFs in its driver, as freshly\n"
           "                       created (no MAC, VLAN 0, no rate, spoof checking on)\n"
           "  --virtual-ifs        add a VLAN eth1.100 and a bond bond0 of eth1 and eth2\n"
           "  --boot MODE,FCBFS    boot settings in every adapter's flash: iSCSI boot mode\n"
           "                       (hex byte, 0 none) and FCoE boot from SAN (0 or 1);\n"
           "                       by default the adapters boot from SAN\n"
           "  --force              clear DIR first when it is not empty\n"
           "  --help               show this text\n"
           "\n"
           "Interfaces: lo, eth0 (another maker's NIC), then the adapters' NIC\n"
           "functions as eth1, eth2, ... in the order given. Driver state lives in\n"
           "DIR/sim/if/<if>/ (driver, stats, selftests), faults in DIR/sim/faults,\n"
           "the virtual clock in DIR/sim/clock.\n";
}

namespace {

// Cuts at every separator and keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty
// string gives one empty piece. A stray comma in --adapters therefore reaches the family lookup as
// an empty name instead of being skipped.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// Checks the form IF:REST, cut at the first colon, so later colons belong to REST. Neither side
// may be empty, and the interface may hold no '/', as it names a folder under sim/if. With
// needs_eq the key must not be empty but the value may be: "eth1:link=" passes, "eth1:=0" does
// not.
bool valid_if_colon(const std::string& v, bool needs_eq) {
    size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= v.size()) return false;
    if (v.substr(0, colon).find('/') != std::string::npos) return false;
    std::string rest = v.substr(colon + 1);
    if (needs_eq) {
        size_t eq = rest.find('=');
        return eq != std::string::npos && eq > 0 && rest.find('\n') == std::string::npos;
    }
    // The rest must be a single path component, so "a/b", "." and ".." are refused.
    return rest.find('/') == std::string::npos && rest != "." && rest != "..";
}

// Each adapter takes a PCI bus and a byte of its MAC addresses of its own.
constexpr size_t kMaxAdapters = 200;

// "kestra" or "kestra:32" (that family 32 times).
bool family_and_repeat(const std::string& item, std::string& family, int& repeat, std::string& err) {
    const size_t colon = item.find(':');
    family = item.substr(0, colon);
    repeat = 1;
    if (colon == std::string::npos) return true;
    const std::string count = item.substr(colon + 1);
    // The tests run in this order so that stoi, which throws on text without a number, sees one to
    // three digits. "0" fails the last test; 999 passes here and is refused by the total check in
    // parse_host_options.
    if (count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(count) < 1) {
        err = "'" + item + "': the count after ':' is a number from 1 to " + std::to_string(kMaxAdapters);
        return false;
    }
    repeat = std::stoi(count);
    return true;
}

}  // namespace

// List options add to what opt already holds, --adapters replaces its list, and a repeated --boot
// keeps the last value. Only help and root are reset here, so the defaults apply when the caller
// passes a fresh opt.
bool parse_host_options(const std::vector<std::string>& args, HostOptions& opt, std::string& root, bool& help,
                        std::string& err) {
    help = false;
    root.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, so a value may begin with '-'. Advancing
        // i keeps the loop from reading the value as an option, while a still refers to the
        // option, so later messages name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                err = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // An IF:WHAT value (IF:KEY=VALUE with `needs_eq`), kept in `into`.
        auto if_colon = [&](bool needs_eq, const char* form, std::vector<std::string>& into) {
            std::string v;
            if (!value(v)) return false;
            if (!valid_if_colon(v, needs_eq)) {
                err = a + " takes " + form + ", not '" + v + "'";
                return false;
            }
            into.push_back(v);
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
            // Returns before the check for a folder, so root may be empty. Later arguments are not
            // read, but an error in an earlier one has already ended the parse.
            return true;
        } else if (a == "--force") {
            opt.force = true;
        } else if (a == "--virtual-ifs") {
            opt.virtual_ifs = true;
        } else if (a == "--adapters") {
            if (!value(v)) return false;
            // Drops the defaults, or the list of an earlier --adapters. The word none leaves it
            // empty only as the whole value; inside a list it is looked up as a family.
            opt.adapters.clear();
            if (v == "none") continue;
            for (const auto& item : split(v, ',')) {
                std::string f;
                int repeat = 0;
                if (!family_and_repeat(item, f, repeat, err)) return false;
                if (!host_family(f)) {
                    err = "unknown adapter family '" + f + "' (r4v, kestra, vintra, vintra16, tazmir)";
                    return false;
                }
                // Counts adapters, not ports, before inserting: kestra:150,vintra:60 stops at 150
                // + 60 = 210.
                if (opt.adapters.size() + static_cast<size_t>(repeat) > kMaxAdapters) {
                    err = "at most " + std::to_string(kMaxAdapters) + " adapters";
                    return false;
                }
                opt.adapters.insert(opt.adapters.end(), static_cast<size_t>(repeat), f);
            }
        } else if (a == "--fault") {
            if (!value(v)) return false;
            // A newline would turn one option into two lines of sim/faults.
            if (v.find('\n') != std::string::npos) {
                err = "a fault is one line";
                return false;
            }
            opt.faults.push_back(v);
        } else if (a == "--boot") {
            if (!value(v)) return false;
            const size_t comma = v.find(',');
            // The first character that is not a hex digit must be the comma, at index 1 or 2. So
            // "1a,1" passes, while "100,0" fails with its comma at index 3.
            if (comma == std::string::npos || comma == 0 || comma > 2 ||
                v.find_first_not_of("0123456789abcdefABCDEF") != comma || (v.substr(comma + 1) != "0" && v.substr(comma + 1) != "1")) {
                err = "--boot takes MODE,FCBFS (a hex byte and 0 or 1), not '" + v + "'";
                return false;
            }
            opt.boot = v;
        } else if (a == "--without") {
            if (!if_colon(false, "IF:ATTR", opt.without)) return false;
        } else if (a == "--set") {
            if (!if_colon(true, "IF:KEY=VALUE", opt.sets)) return false;
        } else if (a == "--storage-without") {
            if (!value(v)) return false;
            if (v.empty() || v.find_first_of("/\n") != std::string::npos) {
                err = "--storage-without takes an interface name, not '" + v + "'";
                return false;
            }
            opt.storage_without.push_back(v);
        } else if (a == "--stats-unsupplied") {
            if (!if_colon(false, "IF:COUNTER", opt.unsupplied)) return false;
        } else if (a == "--vfs") {
            if (!value(v)) return false;
            const size_t colon = v.find(':');
            const std::string n = colon == std::string::npos ? "" : v.substr(colon + 1);
            // valid_if_colon comes first because it refuses a value with no colon or no count,
            // which would make stoi throw. "eth1:64" passes, "eth1:65" does not.
            if (!valid_if_colon(v, false) || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(n) < 1 || std::stoi(n) > 64) {
                err = "--vfs takes IF:N with N from 1 to 64, not '" + v + "'";
                return false;
            }
            opt.vfs.push_back(v);
        } else if (!a.empty() && a[0] == '-') {
            err = "unknown option " + a;
            return false;
        } else if (root.empty()) {
            root = a;
        } else {
            err = "only one folder may be given";
            return false;
        }
    }
    // Tested after the loop because the folder may stand before, between or after the options.
    if (root.empty()) {
        err = "no folder given";
        return false;
    }
    return true;
}

}  // namespace plat::sim
