// IP, DHCP and DNS properties of an interface: one self-contained block
// assembled from interface requests and the host's files, the demo store or
// a copy of the port cache's block.
#include "cna/cna_host.h"

#include "cna/cna_cache.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"

#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <utility>
#include <vector>

namespace {

// Builds the IP properties of one interface as a single allocation: a head followed by its IPv6,
// DHCP, DNS and IPv4 address lists. cnaGetIPPropertiesV2 picks the source: the demo store, a copy
// of the cached port's block, or host_block, which joins ioctl answers with parsed system files.
// The parsers take a file's text rather than its path, so the reading stays in host_block and its
// helpers. Within a pass the parsed routing, IPv6 and resolver tables are kept per thread in
// t_tables and serve one port after another. assemble_ip_block lays out a fresh block, and
// copy_ip_block depends on the same list order.
constexpr size_t kMaxLine = 511;
constexpr const char kWhite[] = " \t\r\n\v\f";

std::string trim_left(const std::string& s) {
    size_t b = s.find_first_not_of(kWhite);
    return b == std::string::npos ? std::string() : s.substr(b);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The routing and IPv6 address tables are read for every port and hold a
// line or more for every port: they are scanned in place, without a copy of
// each line and word.

// Calls `each` with every line of `text`, each cut to kMaxLine characters,
// until it answers false.
template <class Each>
void for_each_line(std::string_view text, Each&& each) {
    // An empty text gives no line, and a newline at the very end adds no empty one after it;
    // "a\n\nb" gives "a", "" and "b".
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (!each(text.substr(at, std::min(end - at, kMaxLine)))) return;
        // Moves on from the real line end, not from the cut, so what lies beyond kMaxLine is
        // dropped instead of turning up as a line of its own.
        at = end + 1;
    }
}

// Lines of a text, cut as for_each_line cuts them.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for_each_line(text, [&out](std::string_view line) {
        out.emplace_back(line);
        return true;
    });
    return out;
}

// The first N words of a line (split at white space), and how many it has.
template <size_t N>
struct Fields {
    // Views into the line that was split: they are valid only as long as the text under that line
    // is.
    std::array<std::string_view, N> w{};
    size_t count = 0;
};

template <size_t N>
Fields<N> fields_of(std::string_view line) {
    Fields<N> f;
    size_t at = 0;
    while ((at = line.find_first_not_of(kWhite, at)) != std::string_view::npos) {
        const size_t end = line.find_first_of(kWhite, at);
        if (f.count < N) f.w[f.count] = line.substr(at, end == std::string_view::npos ? end : end - at);
        // Words past N are counted but not stored, so a caller can test for "at least N words"
        // before it reads w.
        ++f.count;
        if (end == std::string_view::npos) break;
        at = end;
    }
    return f;
}

// Takes plain hex digits only, with no sign, blank or "0x". Callers pass at most 8 as max_digits,
// which keeps the value within 32 bits. v is left alone when the answer is false.
bool hex_number(std::string_view s, size_t max_digits, unsigned long& v) {
    if (s.empty() || s.size() > max_digits || s.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return false;
    v = 0;
    // OR with 0x20 turns an upper-case letter into its lower-case form, so one subtraction serves
    // both: "1F" gives 1 * 16 + 15 = 31.
    for (const char c : s) v = v * 16 + static_cast<unsigned long>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    return true;
}

// Calls `each(interface, gateway)` with every well-formed default route of
// the routing table, in the table's order, until it answers false.
template <class Each>
void each_default_route(std::string_view route, Each&& each) {
    bool heading = true;
    for_each_line(route, [&](std::string_view line) {
        // The first line holds the column titles; exchange drops it once and lets the later lines
        // through.
        if (std::exchange(heading, false)) return true;
        const auto f = fields_of<4>(line);
        unsigned long dest = 0, gw = 0, flags = 0;
        if (f.count < 4) return true;
        if (!hex_number(f.w[1], 8, dest) || !hex_number(f.w[2], 8, gw) || !hex_number(f.w[3], 4, flags)) return true;
        // Flag 0x2 marks a route that goes through a gateway, and destination 0 is the default
        // route. Routes to directly attached networks fail one test or both.
        if (!(flags & 0x2) || dest != 0) return true;
        // The table prints the address as a host-order number.
        CNA_IPADDR gateway{};
        uint32_t v = static_cast<uint32_t>(gw);
        // Copying the number's bytes as they lie in memory gives back network order: on a
        // little-endian host "0100A8C0" becomes the bytes C0 A8 00 01, which is 192.168.0.1.
        std::memcpy(gateway.Data, &v, 4);
        gateway.Type = 1;
        return each(f.w[0], gateway);
    });
}

// Calls `each(interface, address)` with every well-formed line of the IPv6
// address table, in the table's order.
template <class Each>
void each_inet6_address(std::string_view text, Each&& each) {
    for_each_line(text, [&](std::string_view line) {
        const auto f = fields_of<6>(line);
        // The address is written as 32 hex digits without colons, and the interface name is the
        // sixth word.
        if (f.count < 6 || f.w[0].size() != 32) return true;
        CNA_IPADDR a{};
        bool ok = true;
        for (size_t i = 0; i < 16 && ok; ++i) {
            unsigned long b = 0;
            // Two digits make one byte, so digits 0 and 1 fill Data[0]. The first bad pair ends
            // the loop, and the whole line is then skipped.
            ok = hex_number(f.w[0].substr(i * 2, 2), 2, b);
            a.Data[i] = static_cast<CNA_UINT8>(b);
        }
        unsigned long prefix = 0, scope = 0;
        if (!ok || !hex_number(f.w[2], 2, prefix) || !hex_number(f.w[3], 8, scope)) return true;
        a.Type = 2;
        // The prefix length is in hex as well: "40" means 64.
        a.Prefix = static_cast<CNA_UINT8>(prefix);
        a.ScopeID = static_cast<CNA_UINT32>(scope);
        each(f.w[5], a);
        return true;
    });
}

// Type tells the family: 1 for IPv4, 2 for IPv6, and 0, with all bytes clear, for no address. The
// text must be a numeric address and nothing else, so host names and trailing characters are
// refused.
bool text_to_addr(const std::string& text, CNA_IPADDR& addr) {
    addr = CNA_IPADDR{};
    if (text.empty() || text.size() > 63) return false;
    if (inet_pton(AF_INET, text.c_str(), addr.Data) == 1) {
        addr.Type = 1;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), addr.Data) == 1) {
        addr.Type = 2;
        return true;
    }
    addr = CNA_IPADDR{};
    return false;
}

// A name that can stand in a file name of the host's configuration.
bool usable_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Copies into a sockaddr_in first instead of casting the reference, which avoids reading the
// object through another type. An address of another family leaves Type 0, which host_block takes
// as "none".
void ipv4_from(const sockaddr& sa, CNA_IPADDR& addr) {
    addr = CNA_IPADDR{};
    if (sa.sa_family != AF_INET) return;
    sockaddr_in in{};
    std::memcpy(&in, &sa, sizeof in);
    std::memcpy(addr.Data, &in.sin_addr, 4);
    addr.Type = 1;
}

// The dhcpcd file is consulted only when the dhclient file can't be read. A readable lease file
// without a server ends the search with success and leaves the list empty, so callers must look at
// the list and not just at the status.
CNA_STATUS dhcp_servers(const std::string& name, std::vector<CNA_IPADDR>& out) {
    std::string text;
    if (cna::read_once::read_file("/var/lib/dhclient/dhclient-" + name + ".leases", text, 1u << 20) == 0) {
        CNA_IPADDR server;
        if (cna::parse_dhclient_leases(text, server)) out.push_back(server);
        return CNA_STATUS_SUCCESS;
    }
    LogDebug(__FILE__, __LINE__, "Unable to open file %s", ("/var/lib/dhclient/dhclient-" + name + ".leases").c_str());
    if (cna::read_once::read_file("/var/lib/dhcpcd/dhcpcd-" + name + ".info", text, 1u << 20) != 0) return CNA_STATUS_FILE_ACCESS;
    CNA_IPADDR server;
    bool found = false;
    CNA_STATUS st = cna::parse_dhcpcd_info(text, server, found);
    if (st == 0 && found) out.push_back(server);
    return st;
}

// The first directory with a readable ifcfg file decides. If that file has no BOOTPROTO line, the
// answer is "not found" and the later directories are not tried.
CNA_STATUS dhcp_enabled(const std::string& name, bool& dhcp) {
    for (const char* dir : {"/etc/sysconfig/network-scripts/", "/etc/sysconfig/network/", "/etc/opt/krz/platform/"}) {
        std::string path = std::string(dir) + "ifcfg-" + name, text;
        if (cna::read_once::read_file(path, text, 1u << 20) != 0) {
            LogDebug(__FILE__, __LINE__, "getRedHatDHCPEnabled() - Unable to open file %s", path.c_str());
            continue;
        }
        LogDebug(__FILE__, __LINE__, "getRedHatDHCPEnabled() - opened file %s", path.c_str());
        return cna::parse_ifcfg_bootproto(text, dhcp);
    }
    return CNA_STATUS_NOT_FOUND;
}

// What was made of the host's tables within a pass. There a file's text
// stands for the file until the read-once layer drops it (cna_read_once.h),
// and so does what was parsed from it: every port's block asks the same
// three tables, and each is parsed once for all ports.
template <class T>
struct Parsed {
    bool made = false;
    int rc = 0;  // the read's
    T value;
};

struct HostTables {
    std::pair<uint64_t, uint64_t> state{};
    Parsed<cna::GatewayTable> routes;
    Parsed<cna::Inet6Table> inet6;
    Parsed<std::vector<CNA_IPADDR>> dns;
};

// One set per thread, so it is used without a lock, and each thread parses for itself.
thread_local HostTables t_tables;

// The table at `path` as `parse` makes it: read (through the read-once
// layer) and parsed at every call outside a pass, once within one.
template <class T>
const Parsed<T>& host_table(Parsed<T> HostTables::*slot, const char* path, T (*parse)(const std::string&)) {
    const auto state = cna::read_once::kept_state();
    // A changed state means the kept texts no longer stand for the files, so all three parsed
    // tables go together.
    if (state != t_tables.state) t_tables = HostTables{state, {}, {}, {}};
    Parsed<T>& table = t_tables.*slot;
    // A first part of 0 means no pass is running: the slot is then refilled even though made is
    // set. Within a pass a failed read is kept too, with its code in rc and an empty value.
    if (state.first != 0 && table.made) return table;
    std::string text;
    table.rc = cna::read_once::read_file(path, text, 1u << 20);
    table.value = table.rc == 0 ? parse(text) : T{};
    table.made = true;
    return table;
}

// Parts that can't be read stay zeroed or empty and do not fail the call; the one error returned
// is a failed allocation. IPv6GatewayAddr is not filled from the host.
CNA_STATUS host_block(const std::string& name, CNA_IF_IP_PROPERTIES** out) {
    CNA_IF_IP_PROPERTIES head{};
    cna::IpLists lists;
    ifreq ifr{};
    // Copies no terminator: ifr is zeroed, and the caller has cut the name to IFNAMSIZ - 1
    // characters, so a zero byte always follows it.
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    bool enabled = true;
    if (vn::read_once::if_ioctl(SIOCGIFFLAGS, &ifr) == 0) {
        LogInfo(__FILE__, __LINE__, "IPv4 interface %s flags=0x%X", name.c_str(), static_cast<unsigned>(ifr.ifr_flags));
        // An interface that is down or enslaved gets no addresses, gateway or servers. If the
        // flags can't be read, enabled stays true and the other requests are still tried.
        enabled = (ifr.ifr_flags & IFF_UP) && !(ifr.ifr_flags & IFF_SLAVE);
    } else {
        LogError(__FILE__, __LINE__, "Error %u %s calling ioctl(SIOCGIFFLAGS) for  %s", errno, std::strerror(errno),
                 name.c_str());
    }
    if (enabled) {
        // The requests answer in a union shared with the flags, so the structure is cleared and
        // named again before each one.
        ifr = ifreq{};
        std::memcpy(ifr.ifr_name, name.data(), name.size());
        if (vn::read_once::if_ioctl(SIOCGIFADDR, &ifr) == 0)
            ipv4_from(ifr.ifr_addr, head.IPv4Address);
        else
            LogError(__FILE__, __LINE__, "Error %u %s calling ioctl(SIOCGIFADDR) for %s", errno, std::strerror(errno),
                     name.c_str());
        const auto& routes = host_table(&HostTables::routes, "/proc/net/route", cna::parse_default_gateways);
        if (auto it = routes.value.find(name); it != routes.value.end()) head.IPv4GatewayAddr = it->second;
        ifr = ifreq{};
        std::memcpy(ifr.ifr_name, name.data(), name.size());
        if (vn::read_once::if_ioctl(SIOCGIFNETMASK, &ifr) == 0)
            ipv4_from(ifr.ifr_netmask, head.IPv4SubnetMask);
        else
            LogError(__FILE__, __LINE__, "Error %u %s calling ioctl(SIOCGIFNETMASK) for %s", errno,
                     std::strerror(errno), name.c_str());
        if (head.IPv4Address.Type && head.IPv4SubnetMask.Type) {
            CNA_IPADDR a = head.IPv4Address;
            a.Prefix = cnaSubNetMaskToPrefixLen(head.IPv4SubnetMask);
            lists.ipv4.push_back(a);
        }
        const auto& inet6 = host_table(&HostTables::inet6, "/proc/net/if_inet6", cna::parse_if_inet6);
        if (auto it = inet6.value.find(name); it != inet6.value.end()) lists.ipv6 = it->second;
        for (const auto& a : lists.ipv6) {
            // Matches the link-local range fe80::/10, where the second byte's top two bits are 10:
            // 0x80 to 0xBF pass and 0xC0 does not. One such address is enough to name the
            // interface as the scope.
            if (a.Data[0] == 0xFE && (a.Data[1] & 0xC0) == 0x80) {
                std::snprintf(head.InterfaceScopeID, sizeof head.InterfaceScopeID, "%s", name.c_str());
                break;
            }
        }
        // The status is dropped on purpose of the test further down: an empty list already says
        // that no server was found.
        dhcp_servers(name, lists.dhcp);
        const auto& dns = host_table(&HostTables::dns, "/etc/resolv.conf", cna::parse_resolv_conf);
        if (dns.rc == 0)
            lists.dns = dns.value;
        else
            LogError(__FILE__, __LINE__, "Unable to open file /etc/resolv.conf");
    }
    bool dhcp = false;
    // The configuration file has the first word. Without a usable BOOTPROTO setting, a recorded
    // DHCP server counts as a sign that DHCP is in use.
    head.IPv4DHCPEnabled = dhcp_enabled(name, dhcp) == 0 ? dhcp : !lists.dhcp.empty();
    *out = cna::assemble_ip_block(head, lists);
    return *out ? CNA_STATUS_SUCCESS : CNA_STATUS_MALLOC_ERROR;
}

// Finds the port by its Name and then reads the values under that port's key prefix. Failed
// address reads don't end the call. The IPv4 address goes into the head alone, so the IPv4 list of
// a demo block is empty.
CNA_STATUS demo_block(const std::string& name, CNA_IF_IP_PROPERTIES** out) {
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    auto* fp = store.get();
    CNA_UINT32 adapters = 0;
    if (CNA_STATUS st = cnaDemoGetUINT32(fp, "host.cna.ethernet.hba.count", &adapters); st != 0) return st;
    std::string prefix;
    char key[160];
    // Both loops stop at 32 whatever the store's counts say. The inner break leaves only the port
    // loop; the prefix being set is what ends this one.
    for (CNA_UINT32 a = 0; a < std::min<CNA_UINT32>(adapters, 32) && prefix.empty(); ++a) {
        CNA_UINT32 ports = 0;
        std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.count", a);
        cnaDemoGetUINT32(fp, key, &ports);
        for (CNA_UINT32 p = 0; p < std::min<CNA_UINT32>(ports, 32); ++p) {
            char port_name[128] = {};
            std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.%u.Name", a, p);
            if (cnaDemoGetString(fp, key, port_name, sizeof port_name) != 0 || name != port_name) continue;
            std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.%u.", a, p);
            // The final dot belongs to the prefix, so leaves can be appended directly: adapter 1,
            // port 0 gives "host.cna.ethernet.hba.1.port.0." and then "if.ipv4.mask".
            prefix = key;
            break;
        }
    }
    if (prefix.empty()) return CNA_STATUS_NOT_FOUND;
    CNA_IF_IP_PROPERTIES head{};
    cnaDemoGetIPADDR(fp, (prefix + "if.ipv4.address").c_str(), &head.IPv4Address);
    cnaDemoGetIPADDR(fp, (prefix + "if.ipv4.mask").c_str(), &head.IPv4SubnetMask);
    cnaDemoGetIPADDR(fp, (prefix + "if.ipv4.gateway").c_str(), &head.IPv4GatewayAddr);
    cnaDemoGetIPADDR(fp, (prefix + "if.ipv6.gateway").c_str(), &head.IPv6GatewayAddr);
    cna::IpLists lists;
    auto read_list = [&](const char* count_key, const char* entry_fmt, std::vector<CNA_IPADDR>& list) {
        CNA_UINT32 n = 0;
        cnaDemoGetUINT32(fp, (prefix + count_key).c_str(), &n);
        for (CNA_UINT32 i = 0; i < std::min<CNA_UINT32>(n, 32); ++i) {
            char leaf[64];
            std::snprintf(leaf, sizeof leaf, entry_fmt, i);
            CNA_IPADDR addr{};
            cnaDemoGetIPADDR(fp, (prefix + leaf).c_str(), &addr);
            // Added whatever the read answered, so entry i of the list stays entry i of the store
            // and the length matches the count, up to 32.
            list.push_back(addr);
        }
    };
    read_list("if.ipv6.IPv6AddressCount", "if.ipv6.address.%u", lists.ipv6);
    read_list("if.DHCPServerCount", "if.dhcp.server.%u", lists.dhcp);
    read_list("if.DNSServerCount", "if.dns.server.%u", lists.dns);
    *out = cna::assemble_ip_block(head, lists);
    return *out ? CNA_STATUS_SUCCESS : CNA_STATUS_MALLOC_ERROR;
}

}  // namespace

namespace cna {

// An interface without a default route through a gateway has no entry, and host_block then leaves
// its gateway at Type 0.
GatewayTable parse_default_gateways(const std::string& route) {
    GatewayTable table;
    each_default_route(route, [&](std::string_view name, const CNA_IPADDR& gw) {
        table.emplace(name, gw);  // a later route of the same interface is not its gateway
        return true;
    });
    return table;
}

Inet6Table parse_if_inet6(const std::string& text) {
    Inet6Table table;
    each_inet6_address(text, [&](std::string_view name, const CNA_IPADDR& a) {
        auto it = table.find(name);
        // The name is copied into a string only for an interface's first address; later lines find
        // the entry by the view. Addresses keep the order of the table.
        if (it == table.end()) it = table.emplace(std::string(name), std::vector<CNA_IPADDR>{}).first;
        it->second.push_back(a);
    });
    return table;
}

// False means that no server is named at all. True with server.Type 0 means that one is named but
// its text is not a numeric address, and dhcp_servers still lists it.
bool parse_dhclient_leases(const std::string& text, CNA_IPADDR& server) {
    std::string kept;
    bool any = false;
    for (const auto& raw : lines_of(text)) {
        std::string line = trim_left(raw);
        static constexpr char kKey[] = "option dhcp-server-identifier";
        if (!starts_with(line, kKey)) continue;
        // Overwritten by each match, so the last lease in the file wins; dhclient appends newer
        // leases at the end.
        kept = line.substr(sizeof kKey - 1, 127);
        any = true;
    }
    server = CNA_IPADDR{};
    if (!any) return false;
    kept = trim_left(kept);
    std::string token = kept.substr(0, kept.find_first_of(std::string(kWhite) + ";"));
    LogDebug(__FILE__, __LINE__, "Parsing [%s]", token.c_str());
    if (token.empty()) return false;
    text_to_addr(token, server);  // a server named by no address is still the one reported
    return true;
}

// The first line that starts with DHCPSID decides. No such line, or an empty value, is a success
// with found false; a line without "=" after the key is an error.
CNA_STATUS parse_dhcpcd_info(const std::string& text, CNA_IPADDR& server, bool& found) {
    server = CNA_IPADDR{};
    found = false;
    for (const auto& raw : lines_of(text)) {
        std::string line = trim_left(raw);
        if (!starts_with(line, "DHCPSID")) continue;
        std::string rest = trim_left(line.substr(7));
        if (rest.empty() || rest[0] != '=') return CNA_STATUS_SYSTEM_ERROR;
        rest = trim_left(rest.substr(1));
        if (!rest.empty() && rest[0] == '\'') rest.erase(0, 1);
        std::string token = rest.substr(0, rest.find_first_of(std::string(kWhite) + "'"));
        LogDebug(__FILE__, __LINE__, "Parsing [%s]", token.c_str());
        if (!token.empty()) {
            text_to_addr(token, server);
            found = true;
        }
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_SUCCESS;
}

// Keeps the file's order. Unlike the DHCP parsers, it drops a server whose text is not a plain
// numeric address, such as "fe80::1%eth0".
std::vector<CNA_IPADDR> parse_resolv_conf(const std::string& text) {
    std::vector<CNA_IPADDR> out;
    for (const auto& raw : lines_of(text)) {
        std::string line = trim_left(raw);
        if (line.empty() || line[0] == '#' || !starts_with(line, "nameserver")) continue;
        std::string rest = trim_left(line.substr(10));
        std::string token = rest.substr(0, rest.find_first_of(kWhite));
        CNA_IPADDR a;
        if (text_to_addr(token, a)) out.push_back(a);
    }
    return out;
}

CNA_STATUS parse_ifcfg_bootproto(const std::string& text, bool& dhcp) {
    dhcp = false;
    for (const auto& raw : lines_of(text)) {
        std::string line;
        // Drops white space anywhere in the line, so "BOOTPROTO = dhcp" matches the key too. A
        // commented line still starts with "#" and does not.
        for (char c : raw)
            if (!std::isspace(static_cast<unsigned char>(c))) line += c;
        LogDebug(__FILE__, __LINE__, "getRedHatDHCPEnabled() - sline=[%s]", line.c_str());
        if (!starts_with(line, "BOOTPROTO=")) continue;
        LogDebug(__FILE__, __LINE__, "getRedHatDHCPEnabled() - found [%s]", line.c_str());
        std::string value = line.substr(10);
        // The scripts' shell syntax allows the value in either kind of quotes.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // The first BOOTPROTO line settles it: "dhcp" in any letter case is true, and another
        // value such as "static" is false with success.
        dhcp = strcasecmp(value.c_str(), "dhcp") == 0;
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

// Head and lists share one allocation, so the list pointers must not be freed by themselves. The
// pointers, counts and Length in the caller's head are replaced. Returns null when memory runs
// out.
CNA_IF_IP_PROPERTIES* assemble_ip_block(const CNA_IF_IP_PROPERTIES& head, const IpLists& lists) {
    size_t entries = lists.ipv6.size() + lists.dhcp.size() + lists.dns.size() + lists.ipv4.size();
    size_t length = sizeof(CNA_IF_IP_PROPERTIES) + entries * sizeof(CNA_IPADDR);
    auto* block = static_cast<CNA_IF_IP_PROPERTIES*>(cnaZMalloc(length));
    if (!block) return nullptr;
    *block = head;
    block->Length = static_cast<CNA_UINT32>(length);
    auto* at = reinterpret_cast<CNA_IPADDR*>(block + 1);
    auto put = [&](const std::vector<CNA_IPADDR>& list, CNA_IPADDR*& start, CNA_UINT32& count) {
        // An empty list gets a count of 0 but not a null pointer: its start is where the next list
        // begins, so readers must go by the count.
        start = at;
        count = static_cast<CNA_UINT32>(list.size());
        std::copy(list.begin(), list.end(), at);
        at += list.size();
    };
    // This order is a contract with copy_ip_block, which works out the pointers again from the
    // counts alone.
    put(lists.ipv6, block->IPv6Addresses, block->IPv6AddressCount);
    put(lists.dhcp, block->DHCPServers, block->DHCPServerCount);
    put(lists.dns, block->DNSServers, block->DNSServerCount);
    put(lists.ipv4, block->IPv4Addresses, block->IPv4AddressCount);
    return block;
}

CNA_IF_IP_PROPERTIES* copy_ip_block(const CNA_IF_IP_PROPERTIES* block) {
    if (!block) return nullptr;
    size_t entries = static_cast<size_t>(block->IPv6AddressCount) + block->DHCPServerCount + block->DNSServerCount +
                     block->IPv4AddressCount;
    // The counts must account for the whole length; otherwise the pointers set below could run
    // past the copy.
    if (block->Length != sizeof(CNA_IF_IP_PROPERTIES) + entries * sizeof(CNA_IPADDR)) return nullptr;
    auto* copy = static_cast<CNA_IF_IP_PROPERTIES*>(cnaMalloc(block->Length));
    if (!copy) return nullptr;
    std::memcpy(copy, block, block->Length);
    // The lists lie back to back after the head, in a fixed order.
    auto* at = reinterpret_cast<CNA_IPADDR*>(copy + 1);
    // The copied pointers still lead into the source block and are set anew. With counts of 2
    // IPv6, 1 DHCP and 3 DNS, the lists start at entries 0, 2, 3 and 6.
    copy->IPv6Addresses = at;
    copy->DHCPServers = at += copy->IPv6AddressCount;
    copy->DNSServers = at += copy->DHCPServerCount;
    copy->IPv4Addresses = at += copy->DNSServerCount;
    return copy;
}

}  // namespace cna

CNA_STATUS strToCNA_IPADDR(const char* str, CNA_IPADDR* addr) {
    if (!addr) return CNA_STATUS_INVALID_PARAM;
    *addr = CNA_IPADDR{};
    if (!str) {
        LogWarning(__FILE__, __LINE__, "strToCNA_IPADDR() error - NULL str param");
        return CNA_STATUS_INVALID_PARAM;
    }
    // Success says that the arguments were usable, not that the text was an address: callers check
    // addr->Type. Reading up to 64 characters lets text_to_addr refuse an overlong string, where a
    // cut at 63 could pass a shortened one.
    text_to_addr(std::string(str, strnlen(str, 64)), *addr);
    return CNA_STATUS_SUCCESS;
}

// On success the caller owns the block, including one that came from the cache. *properties is
// cleared before the other checks, so it is null after a failure that follows.
CNA_STATUS cnaGetIPPropertiesV2(const char* rawIFName, CNA_IF_IP_PROPERTIES** properties, CNA_BOOLEAN forceNonCache) {
    if (!properties) return CNA_STATUS_INVALID_PARAM;
    *properties = nullptr;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (!rawIFName) return CNA_STATUS_INVALID_PARAM;
    // Longer names are cut to what the kernel's name field holds beside its terminator; host_block
    // relies on this bound.
    std::string name(rawIFName, strnlen(rawIFName, IFNAMSIZ - 1));
    if (cna::demo_mode()) return demo_block(name, properties);
    // A port that is not in the cache, or has no block there, is read from the host instead.
    if (cnaIsCacheDataMode() && !forceNonCache) {
        CacheCNAPort* port = FindCacheCNAPortByIFGuid(name.c_str());
        if (port && port->pCnaIFIPProperty) {
            *properties = cna::copy_ip_block(port->pCnaIFIPProperty);
            return *properties ? CNA_STATUS_SUCCESS : CNA_STATUS_MALLOC_ERROR;
        }
    }
    if (!usable_name(name)) {
        // Nothing of the host can be read for it; an empty block.
        *properties = cna::assemble_ip_block(CNA_IF_IP_PROPERTIES{}, {});
        return *properties ? CNA_STATUS_SUCCESS : CNA_STATUS_MALLOC_ERROR;
    }
    return host_block(name, properties);
}

CNA_STATUS cnaGetIPProperties(const char* ifName, CNA_IF_IP_PROPERTIES** properties) {
    // Passing 0 allows an answer from the cache.
    return cnaGetIPPropertiesV2(ifName, properties, 0);
}
