// Interface requests of the simulated host (name, flags, addresses, MTU).
#include "sim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <sys/stat.h>

namespace plat::sim {


namespace {

// Answers the interface ioctls of the simulated host from its stored state. sim_if_ioctl names the
// request, lets an injected fault end it or raise a signal, and then reads or changes the state,
// with helpers converting addresses between text and the kernel's structs. The two setters, for
// MTU and hardware address, save the state, then update the matching sysfs file, then log, so that
// all three agree on the new value.
struct ReqName {
    unsigned long req;
    const char* name;
};
constexpr ReqName kReqNames[] = {
    {SIOCGIFFLAGS, "SIOCGIFFLAGS"},     {SIOCGIFADDR, "SIOCGIFADDR"},   {SIOCGIFNETMASK, "SIOCGIFNETMASK"},
    {SIOCGIFHWADDR, "SIOCGIFHWADDR"},   {SIOCSIFHWADDR, "SIOCSIFHWADDR"}, {SIOCGIFMTU, "SIOCGIFMTU"},
    {SIOCSIFMTU, "SIOCSIFMTU"},         {SIOCGIFINDEX, "SIOCGIFINDEX"}, {SIOCGIFMAP, "SIOCGIFMAP"},
};

std::string req_name(unsigned long req) {
    for (const auto& r : kReqNames)
        if (r.req == req) return r.name;
    return std::to_string(req);
}

// Needs six hex fields, or mac is left untouched. A field above 255 also fails, but by then the
// bytes before it have been written.
bool parse_mac(const std::string& text, uint8_t mac[6]) {
    unsigned b[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
    for (int i = 0; i < 6; ++i) {
        if (b[i] > 255) return false;
        mac[i] = static_cast<uint8_t>(b[i]);
    }
    return true;
}

std::string mac_text(const uint8_t* m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

// Builds the address in a zeroed sockaddr_in, so port and padding are 0, and copies it over the
// equally large sockaddr. When the key is missing or is no IPv4 address, sa is left as it was.
int get_ipv4(const KvView& kv, const char* key, sockaddr* sa) {
    std::string text = kv_get(kv, key);
    in_addr a{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &a) != 1) return -EADDRNOTAVAIL;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr = a;
    std::memcpy(sa, &sin, sizeof sin);
    return 0;
}

// Keeps the plain sysfs files of the interface in step with the driver.
void sync_sysfs(const DevCtx& dev, const char* file, const std::string& value) {
    file_write(dev.root + "/sys/class/net/" + dev.ifname + "/" + file, value + "\n");
}

}  // namespace

// Unlike the ethtool requests, most reads here still answer when the interface has no state, using
// defaults such as an MTU of 1500. The setters refuse in that case.
int sim_if_ioctl(const DevCtx& dev, unsigned long request, struct ifreq* ifr) {
    std::string name = req_name(request);
    uint64_t sig = 0;
    const int fault = fault_for(dev, "ioctl", name, sig);
    if (fault < 0) return fault;
    raise_signal_of(fault, sig);
    auto kept = if_view(dev);
    const KvView& kv = *kept;
    uint64_t v = 0;

    switch (request) {
    case SIOCGIFFLAGS:
        // Without a stored value the interface counts as up and running. The cast is needed
        // because ifr_flags is a short.
        ifr->ifr_flags = static_cast<short>(parse_u64(kv_get(kv, "ifflags"), v) ? v : (IFF_UP | IFF_RUNNING));
        return 0;
    case SIOCGIFINDEX:
        ifr->ifr_ifindex = parse_u64(kv_get(kv, "ifindex"), v) ? static_cast<int>(v) : 0;
        return 0;
    case SIOCGIFADDR:
        return get_ipv4(kv, "ipv4", &ifr->ifr_addr);
    case SIOCGIFNETMASK:
        return get_ipv4(kv, "netmask", &ifr->ifr_netmask);
    case SIOCGIFMAP:
        std::memset(&ifr->ifr_map, 0, sizeof ifr->ifr_map);
        return 0;
    case SIOCGIFMTU:
        ifr->ifr_mtu = parse_u64(kv_get(kv, "mtu"), v) ? static_cast<int>(v) : 1500;
        return 0;
    case SIOCSIFMTU: {
        // The maker's driver takes frames of 576 to 9600 bytes.
        int mtu = ifr->ifr_mtu;
        if (kv.empty()) return -EOPNOTSUPP;
        if (mtu < 576 || mtu > 9600) return -EINVAL;
        KvList changed = kv.list();
        kv_set(changed, "mtu", std::to_string(mtu));
        if_state_save(dev, changed);
        sync_sysfs(dev, "mtu", std::to_string(mtu));
        log_request(dev, "SIOCSIFMTU mtu=" + std::to_string(mtu));
        return 0;
    }
    case SIOCGIFHWADDR: {
        uint8_t mac[6] = {};
        // The result is not checked: mac starts as zeros, so a missing address is reported as all
        // zeros.
        parse_mac(kv_get(kv, "mac"), mac);
        std::memset(&ifr->ifr_hwaddr, 0, sizeof ifr->ifr_hwaddr);
        // No driver state marks the loopback interface, which has no Ethernet address.
        ifr->ifr_hwaddr.sa_family = kv.empty() ? ARPHRD_LOOPBACK : ARPHRD_ETHER;
        std::memcpy(ifr->ifr_hwaddr.sa_data, mac, 6);
        return 0;
    }
    case SIOCSIFHWADDR: {
        if (kv.empty()) return -EOPNOTSUPP;
        if (ifr->ifr_hwaddr.sa_family != ARPHRD_ETHER) return -EINVAL;
        const auto* m = reinterpret_cast<const uint8_t*>(ifr->ifr_hwaddr.sa_data);
        // A multicast or all-zero address is no station address.
        bool zero = !(m[0] | m[1] | m[2] | m[3] | m[4] | m[5]);
        // The lowest bit of the first byte marks a multicast address: 01:00:5e:00:00:01 is
        // refused, 02:00:00:00:00:01 passes.
        if ((m[0] & 1) || zero) return -EADDRNOTAVAIL;
        std::string text = mac_text(m);
        KvList changed = kv.list();
        kv_set(changed, "mac", text);
        if_state_save(dev, changed);
        sync_sysfs(dev, "address", text);
        log_request(dev, "SIOCSIFHWADDR mac=" + text);
        return 0;
    }
    default:
        return -EOPNOTSUPP;
    }
}

}  // namespace plat::sim
