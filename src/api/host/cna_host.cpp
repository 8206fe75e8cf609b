// The host's network interfaces: the list from the kernel's interface table
// and interface requests (or from the demo store), the cached copy, and the
// look-ups by name, index, MAC address and open port.
#include "cna/cna_host.h"

#include "cna/cna_cache.h"
#include "cna/cna_descfile.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_port_records.h"
#include "cna/cna_pref.h"
#include "cna/cna_read_once.h"
#include "cna/cna_refresh.h"
#include "cna/cna_vnglue.h"

#include "driver/vn_flash.h"
#include "driver/vn_text.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace {

// Builds records of the host's network interfaces and answers look-ups over them. Names come from
// /proc/net/dev and are filled in by ioctl and ethtool requests, or in demo mode whole records
// come from the demo store; either way the result is one allocated array. A process-wide copy sits
// behind a mutex, and a single helper decides when it is rebuilt and lends it to a callback.
// Look-ups by index and findInterfaceFromIfName build and free a list of their own instead. The
// parser of PCI bus locations at the end does not touch the list.
constexpr size_t kMaxIfName = IFNAMSIZ - 1;
// The driver name that the kernel's VLAN module reports through ethtool; cnaGetInterfacesLinux
// drops interfaces by comparing with it.
constexpr const char kVlanDriver[] = "802.1Q VLAN Support";

// Cuts the text to fit and terminates it: a 16-byte array takes at most 15 characters. Bytes after
// the terminator keep their old values.
template <size_t N>
void put_text(char (&dst)[N], const std::string& src) {
    size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// An all-zero address stands for "not known" in this file: discover then tries another source, and
// getPortInterface skips the comparison.
bool mac_zero(const CNA_MACADDR& m) {
    for (auto b : m.Data)
        if (b) return false;
    return true;
}

// Two all-zero addresses compare equal, so a caller whose address may be unset has to test
// mac_zero first.
bool mac_equal(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(a.Data, b.Data, 6) == 0; }

// Callers pass `info` uninitialised, so its fields may be read only after a true result.
bool drvinfo(const std::string& ifname, ethtool_drvinfo& info) {
    return cna::read_once::drvinfo(ifname.substr(0, kMaxIfName), info) == 0;
}

// Reads a fixed-size character array that may be full and so lack a terminator; the scan stops at
// `max`.
std::string field(const char* text, size_t max) { return std::string(text, strnlen(text, max)); }

// Gives a fresh request for each ioctl. The members behind the name share one union, so an answer
// overwrites whatever was there before.
ifreq request_for(const std::string& ifname) {
    ifreq ifr{};
    // At most 15 characters are copied into the zeroed 16-byte name, which leaves its last byte as
    // the terminator.
    std::string cut = ifname.substr(0, kMaxIfName);
    std::memcpy(ifr.ifr_name, cut.data(), cut.size());
    return ifr;
}

// The adapter description of one of the maker's interfaces; empty when the
// description file has none.
std::string description_of(const std::string& ifname, const std::string& driver) {
    CNA_UINT16 sub_vendor = 0, sub_system = 0, device = 0;
    // Each driver family has its own source for the PCI identifiers. Any other driver, or an empty
    // driver name, yields an empty text, and discover then shows the interface name instead.
    if (driver == "vncnic" || driver == "kestra_nic") {
        VN_ADAPTER_HANDLE h{};
        std::string name = ifname;
        if (cna_open_handle(name.data(), &h) != 0) return {};
        VN_UINT32 ssys = 0, model = 0;
        // Both reads finish before the handle is closed, and the result is tested only afterwards,
        // so the handle is released on failure too.
        bool ok = vn_get_ssys_id(h, &ssys) == 0 && vn_get_chip_model(h, &model) == 0;
        cna_close_handle(h);
        if (!ok) return {};
        // One 32-bit value carries both identifiers: 0x00A11234 splits into sub_system 0x00A1 and
        // sub_vendor 0x1234.
        sub_system = static_cast<CNA_UINT16>(ssys >> 16);
        sub_vendor = static_cast<CNA_UINT16>(ssys & 0xFFFF);
        device = static_cast<CNA_UINT16>(model & 0xFFFF);
    } else if (driver == "vnge") {
        std::string cfg;
        // The last word used starts at offset 46, so at least 48 bytes of configuration space must
        // have been read.
        if (plat::read_file(plat::device_attr_path(ifname.c_str(), "config"), cfg, 4096) != 0 || cfg.size() < 48)
            return {};
        // Configuration space is little-endian: bytes 0x34 0x12 give 0x1234. The casts to unsigned
        // char keep bytes of 0x80 and above from being sign-extended into the upper half.
        auto word = [&](size_t off) {
            return static_cast<CNA_UINT16>(static_cast<unsigned char>(cfg[off]) |
                                           static_cast<unsigned char>(cfg[off + 1]) << 8);
        };
        // Offsets 2, 44 and 46 are the device, subsystem vendor and subsystem identifiers of a
        // standard PCI device header.
        device = word(2);
        sub_vendor = word(44);
        sub_system = word(46);
    } else {
        return {};
    }
    char desc[256] = {};
    if (!cnaGetInterfaceDescription(sub_vendor, sub_system, device, desc, sizeof desc)) {
        LogInfo(__FILE__, __LINE__, "cnaGetInterfaceDescription( %4.4x %4.4x %4.4x ) failed", sub_vendor, sub_system,
                device);
        return {};
    }
    return field(desc, sizeof desc);
}

// One interface's record; false when it is left out of the list.
bool discover(const std::string& name, CNA_INTERFACE_ATTR& rec) {
    rec = CNA_INTERFACE_ATTR{};
    ifreq ifr = request_for(name);
    // Without an index the interface is left out. The MTU, flags, link and driver requests further
    // down are not fatal: a failure is logged and the record is still listed.
    if (vn::read_once::if_ioctl(SIOCGIFINDEX, &ifr) != 0) {
        LogError(__FILE__, __LINE__, "Error %d calling ioctl(SIOCGIFINDEX) for %s", errno, name.c_str());
        return false;
    }
    rec.IfIndex = static_cast<CNA_UINT32>(ifr.ifr_ifindex);
    put_text(rec.Name, name);
    put_text(rec.Alias, name);

    // The index answer has overwritten the union, so the request is built anew; the same holds
    // before the MTU and flags requests.
    ifr = request_for(name);
    if (vn::read_once::if_ioctl(SIOCGIFHWADDR, &ifr) == 0)
        std::memcpy(rec.MacAddr.Data, ifr.ifr_hwaddr.sa_data, 6);
    else
        LogError(__FILE__, __LINE__, "Error %d calling ioctl(SIOCGIFHWADDR) for %s", errno, name.c_str());
    // Reached both when the ioctl failed and when it returned zeros. If the tool library has no
    // address either, the interface is left out.
    if (mac_zero(rec.MacAddr)) {
        // Some functions report their address only through the tool library.
        VN_ADAPTER_HANDLE h{};
        std::string n = name;
        bool ok = cna_open_handle(n.data(), &h) == 0;
        if (ok) {
            ok = cna_get_current_mac(h, rec.MacAddr.Data, 6) == 0 && !mac_zero(rec.MacAddr);
            cna_close_handle(h);
        }
        if (!ok) {
            // Wipes the index and names already stored, so the unused slot in the caller's array
            // holds nothing half-filled.
            rec = CNA_INTERFACE_ATTR{};
            return false;
        }
    }
    // Only one address is known here, so both fields get it; in demo mode the two are read
    // separately and may differ.
    rec.PhysicalMacAddr = rec.MacAddr;

    ifr = request_for(name);
    if (vn::read_once::if_ioctl(SIOCGIFMTU, &ifr) == 0)
        rec.MTU = static_cast<CNA_UINT32>(ifr.ifr_mtu);
    else
        LogError(__FILE__, __LINE__, "Error %u %s calling iotcl(SIOCGIFMTU) on %s", errno, std::strerror(errno),
                 name.c_str());
    ifr = request_for(name);
    if (vn::read_once::if_ioctl(SIOCGIFFLAGS, &ifr) == 0) {
        // These are the kernel's bonding flags: a bond's member has IFF_SLAVE and the bond itself
        // IFF_MASTER. IsVLAN stays 0, since VLAN interfaces were filtered out before this call.
        rec.IsSlave = (ifr.ifr_flags & IFF_SLAVE) ? 1 : 0;
        rec.IsTeam = (ifr.ifr_flags & IFF_MASTER) ? 1 : 0;
    } else {
        LogError(__FILE__, __LINE__, "Error %d calling ioctl(SIOCGIFFLAGS) for %s", errno, name.c_str());
    }

    ethtool_value link{};
    link.cmd = ETHTOOL_GLINK;
    if (vn::read_once::ethtool(name.substr(0, kMaxIfName), &link) == 0) {
        // Status is 1 with link, 2 without link, and 4 when the link request itself failed.
        rec.Status = link.data ? 1 : 2;
    } else {
        rec.Status = 4;
        LogError(__FILE__, __LINE__, "ioctl SIOCTHTOOL command ETHTOOL_GLINK failed for iface %s with %d-%s",
                 name.c_str(), errno, std::strerror(errno));
    }

    ethtool_drvinfo info;
    // Stays empty if the driver request fails; IsVelnor then stays 0 and the description falls
    // back to the name.
    std::string driver;
    if (drvinfo(name, info)) {
        driver = field(info.driver, sizeof info.driver);
        // The tool library serves Kestra's driver as the maker's too; its
        // ports are discovered, merged and opened by name like the others.
        if (driver == "vnge" || driver == "vncnic" || driver == "kestra_nic")
            rec.IsVelnor = 1;
        else
            LogDebug(__FILE__, __LINE__, "cnaGetInterfacesLinux: iface %s driver %s is not recognized as Velnor",
                     name.c_str(), driver.c_str());
    } else {
        LogError(__FILE__, __LINE__, "ioctl SIOCTHTOOL command ETHTOOL_GDRVINFO failed for iface %s with %d-%s",
                 name.c_str(), errno, std::strerror(errno));
    }
    std::string desc = description_of(name, driver);
    put_text(rec.Description, desc.empty() ? name : desc);
    return true;
}

CNA_STATUS demo_interfaces(CNA_INTERFACE_ATTR** out, CNA_UINT32* count) {
    cna::DemoStore store = cna::open_demo_store();
    // No store counts as an empty list. The outputs are not written here, so the caller must have
    // set them to null and 0, as cnaGetInterfaces does.
    if (!store) return CNA_STATUS_SUCCESS;
    CNA_UINT32 adapters = 0;
    if (CNA_STATUS st = cnaDemoGetUINT32(store.get(), "host.cna.ethernet.hba.count", &adapters); st != 0) return st;
    // With at most 32 adapters of at most 32 ports, the list cannot exceed 1024 records, which
    // also keeps the allocation size from overflowing.
    adapters = std::min<CNA_UINT32>(adapters, 32);
    // The counts are kept from the first pass and reused in the second, so the records written are
    // exactly the `total` that was allocated.
    std::vector<CNA_UINT32> ports(adapters, 0);
    CNA_UINT32 total = 0;
    for (CNA_UINT32 a = 0; a < adapters; ++a) {
        char key[96];
        std::snprintf(key, sizeof key, "host.cna.ethernet.hba.%u.port.count", a);
        cnaDemoGetUINT32(store.get(), key, &ports[a]);
        ports[a] = std::min<CNA_UINT32>(ports[a], 32);
        total += ports[a];
    }
    if (total == 0) return CNA_STATUS_SUCCESS;
    // Zeroed memory matters: fields not taken from the store, such as MTU, stay 0.
    auto* list = static_cast<CNA_INTERFACE_ATTR*>(cnaZMalloc(total * sizeof(CNA_INTERFACE_ATTR)));
    if (!list) return CNA_STATUS_MALLOC_ERROR;
    CNA_UINT32 n = 0;
    for (CNA_UINT32 a = 0; a < adapters; ++a) {
        for (CNA_UINT32 p = 0; p < ports[a]; ++p, ++n) {
            CNA_INTERFACE_ATTR& r = list[n];
            // Adapter 0, port 1 and leaf "Status" give "host.cna.ethernet.hba.0.port.1.Status".
            // The returned string is a temporary that lives until the end of the read call using
            // its c_str().
            auto key = [&](const char* leaf) {
                char k[128];
                std::snprintf(k, sizeof k, "host.cna.ethernet.hba.%u.port.%u.%s", a, p, leaf);
                return std::string(k);
            };
            auto* fp = store.get();
            cnaDemoGetMACADDR(fp, key("assigned.mac.address").c_str(), &r.MacAddr);
            cnaDemoGetMACADDR(fp, key("mac.address").c_str(), &r.PhysicalMacAddr);
            cnaDemoGetString(fp, key("Name").c_str(), r.Name, sizeof r.Name);
            cnaDemoGetString(fp, key("Description").c_str(), r.Description, sizeof r.Description);
            cnaDemoGetString(fp, key("port.alias").c_str(), r.Alias, sizeof r.Alias);
            cnaDemoGetUINT32(fp, key("ifindex").c_str(), &r.IfIndex);
            cnaDemoGetUINT32(fp, key("Status").c_str(), &r.Status);
            cnaDemoGetUINT32(fp, key("IfType").c_str(), &r.IfType);
            // The port number is the position within its adapter, so it starts again at 0 for each
            // adapter.
            r.Port = p;
            r.IsVelnor = 1;
            cnaDemoGetBOOLEAN(fp, key("IsTeam").c_str(), &r.IsTeam);
            cnaDemoGetBOOLEAN(fp, key("IsVLAN").c_str(), &r.IsVLAN);
            cnaDemoGetBOOLEAN(fp, key("IsSlave").c_str(), &r.IsSlave);
        }
    }
    // Ordered by interface index; a stable sort keeps adapter and port order among records with
    // equal indexes.
    std::stable_sort(list, list + total,
                     [](const CNA_INTERFACE_ATTR& x, const CNA_INTERFACE_ATTR& y) { return x.IfIndex < y.IfIndex; });
    *out = list;
    *count = total;
    return CNA_STATUS_SUCCESS;
}

// The cached host interface list.
CNA_INTERFACE_ATTR* g_interfaces = nullptr;
// Changes together with g_interfaces, under g_interfacesLock; it is 0 whenever the pointer is
// null.
CNA_UINT32 g_interfaceCount = 0;
// What a pass over the adapters kept when the list was built: a pass asks
// for the list once a port, and all it holds comes from kept answers.
uint64_t g_interfacesEpoch = 0;
// Port calls on several threads ask for copies while one may rebuild it.
std::mutex g_interfacesLock;

// The caller must hold g_interfacesLock. The epoch need not be reset, because a null pointer alone
// makes with_cached_interfaces rebuild.
void release_cached_interfaces_locked() {
    if (g_interfaces) cnaFreeMem(g_interfaces);
    g_interfaces = nullptr;
    g_interfaceCount = 0;
}

// Takes the lock itself and is the function registered as the release hook. Code already holding
// the mutex must use the _locked form, as the mutex is not recursive.
void release_cached_interfaces() {
    std::lock_guard<std::mutex> hold(g_interfacesLock);
    release_cached_interfaces_locked();
}

// The caller must hold g_interfacesLock. If cnaGetInterfaces fails it has already set the outputs
// to null and 0, so readers then see an empty list.
void rebuild_cached_interfaces_locked() {
    // A static initialiser runs once, so the hook is registered at the first rebuild and not
    // again.
    static const bool hooked = (cnaSetCachedInterfacesRelease(release_cached_interfaces), true);
    (void)hooked;
    release_cached_interfaces_locked();
    cnaGetInterfaces(&g_interfaces, &g_interfaceCount);
    // Done on the shared list before a reader can see it. Lists taken straight from
    // cnaGetInterfaces do not go through this step.
    cna::mark_converged_ports(g_interfaces, g_interfaceCount);
}

// Keeps the last entry of `list` that `match` accepts.
template <typename Match>
CNA_STATUS last_match(const CNA_INTERFACE_ATTR* list, CNA_UINT32 count, CNA_INTERFACE_ATTR* iface, Match match) {
    // `iface` may be null to test for presence only, and it is left untouched when nothing
    // matches.
    CNA_STATUS st = CNA_STATUS_NOT_FOUND;
    for (CNA_UINT32 i = 0; i < count; ++i) {
        if (!match(list[i])) continue;
        if (iface) *iface = list[i];
        st = CNA_STATUS_SUCCESS;
    }
    return st;
}

// The same over a fresh list.
template <typename Match>
CNA_STATUS find_in(CNA_INTERFACE_ATTR* iface, Match match) {
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    // On failure there is no list to free. An empty list is a success here and ends as
    // CNA_STATUS_NOT_FOUND.
    if (CNA_STATUS st = cnaGetInterfaces(&list, &count); st != 0) return st;
    const CNA_STATUS st = last_match(list, count, iface, match);
    // The match was copied out by value, so the list can go.
    if (list) cnaFreeMem(list);
    return st;
}

// Calls `use(list, count)` with the cached list, rebuilt first as
// cnaGetInterfacesV2 rebuilds it, while no other thread can change it: a
// look-up of one entry needs no copy of the whole list.
template <typename Use>
void with_cached_interfaces(CNA_BOOLEAN forceNonCache, Use&& use) {
    // The lock is held while `use` runs, so the callback must not call anything that takes it
    // again, such as cnaGetInterfacesV2, and must not keep the list pointer afterwards.
    std::lock_guard<std::mutex> hold(g_interfacesLock);
    const uint64_t epoch = vn::read_once::epoch();
    // Within one pass the list is reused even when forceNonCache is set. Epoch 0 never counts as
    // the same pass.
    const bool same_pass = epoch != 0 && epoch == g_interfacesEpoch && g_interfaces;
    // Outside a pass, a held list is served only if cache mode is on and no refresh is forced. An
    // empty result is held as null, so the next call builds again.
    if (!same_pass && (forceNonCache || !cnaIsCacheDataMode() || !g_interfaces)) {
        rebuild_cached_interfaces_locked();
        // A list built at epoch 0 stores 0, which no later pass can match, so it is not taken for
        // that pass's own list.
        g_interfacesEpoch = epoch;
    }
    use(static_cast<const CNA_INTERFACE_ATTR*>(g_interfaces), g_interfaces ? g_interfaceCount : 0);
}

}  // namespace

namespace cna {

std::vector<std::string> proc_net_dev_names(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    int line_no = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Only the first 255 characters of a line are kept; the name stands at its start, ahead of
        // the counters.
        std::string line = text.substr(at, std::min<size_t>(end - at, 255));
        at = end + 1;
        // The first two lines of /proc/net/dev are column headings.
        if (line_no++ < 2) continue;
        size_t begin = line.find_first_not_of(" \t");
        // For a blank line the search starts at the end of the line, so it finds no colon and the
        // line is skipped below.
        size_t colon = line.find(':', begin == std::string::npos ? line.size() : begin);
        if (begin == std::string::npos || colon == std::string::npos || colon == begin) continue;
        // In "  eth0: 1234" the name begins at 2 and the colon is at 6, which gives "eth0".
        names.push_back(line.substr(begin, std::min(colon - begin, kMaxIfName)));
    }
    return names;
}

}  // namespace cna

// On success the caller owns the array and releases it with cnaFreeMem. The outputs are cleared
// first, so an error after the pointer check leaves null and 0.
CNA_STATUS cnaGetInterfacesLinux(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount) {
    if (!interfaces || !interfaceCount) return CNA_STATUS_INVALID_PARAM;
    *interfaces = nullptr;
    *interfaceCount = 0;
    std::string text;
    if (plat::read_file("/proc/net/dev", text, 1u << 20) != 0) return CNA_STATUS_FILE_ACCESS;
    std::vector<std::string> names;
    for (auto& n : cna::proc_net_dev_names(text)) {
        // VLAN interfaces and those without driver information (the
        // loopback) are not listed.
        ethtool_drvinfo info;
        if (!drvinfo(n, info) || field(info.driver, sizeof info.driver) == kVlanDriver) continue;
        names.push_back(n);
    }
    if (names.empty()) {
        LogDebug(__FILE__, __LINE__, "cnaGetInterfacesLinux() early exit - no ifnames found");
        return CNA_STATUS_SUCCESS;
    }
    // Sized for all the names; discover may reject some, so the array can be longer than the count
    // returned.
    auto* list = static_cast<CNA_INTERFACE_ATTR*>(cnaZMalloc(names.size() * sizeof(CNA_INTERFACE_ATTR)));
    if (!list) return CNA_STATUS_MALLOC_ERROR;
    CNA_UINT32 kept = 0;
    // The slot advances only on success, which keeps the records contiguous: if the second of
    // three names is rejected, the third goes into slot 1.
    for (const auto& n : names)
        if (discover(n, list[kept])) ++kept;
    // An empty result is returned as null, not as an array with count 0; the cache relies on null
    // meaning "nothing held".
    if (kept == 0) {
        cnaFreeMem(list);
        return CNA_STATUS_SUCCESS;
    }
    *interfaces = list;
    *interfaceCount = kept;
    return CNA_STATUS_SUCCESS;
}

// Builds a new list on each call and never reads the cached one; rebuild_cached_interfaces_locked
// fills the cache through it.
CNA_STATUS cnaGetInterfaces(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount) {
    if (!interfaces || !interfaceCount) return CNA_STATUS_INVALID_PARAM;
    *interfaces = nullptr;
    *interfaceCount = 0;
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (cna::demo_mode()) return demo_interfaces(interfaces, interfaceCount);
    return cnaGetInterfacesLinux(interfaces, interfaceCount);
}

// Hands out a private copy, which the caller frees, because another thread may release the shared
// list as soon as the lock is dropped.
CNA_STATUS cnaGetInterfacesV2(CNA_INTERFACE_ATTR** interfaces, CNA_UINT32* interfaceCount,
                              CNA_BOOLEAN forceNonCache) {
    if (!interfaces || !interfaceCount) return CNA_STATUS_INVALID_PARAM;
    *interfaces = nullptr;
    *interfaceCount = 0;
    CNA_STATUS st = CNA_STATUS_SUCCESS;
    with_cached_interfaces(forceNonCache, [&](const CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
        // An empty list returns success with null and 0, without allocating.
        if (count == 0) return;
        auto* copy = static_cast<CNA_INTERFACE_ATTR*>(cnaMalloc(count * sizeof(CNA_INTERFACE_ATTR)));
        if (!copy) {
            st = CNA_STATUS_MALLOC_ERROR;
            return;
        }
        std::memcpy(copy, list, count * sizeof(CNA_INTERFACE_ATTR));
        *interfaces = copy;
        *interfaceCount = count;
    });
    return st;
}

// Takes the first entry of that name from the cached list, whereas findInterfaceFromIfName takes
// the last one from a fresh list. When nothing matches, `attributes` is left zeroed.
CNA_STATUS cnaGetInterfaceV2(const char* ifName, CNA_INTERFACE_ATTR* attributes, CNA_BOOLEAN forceNonCache) {
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (!ifName || !attributes) return CNA_STATUS_INVALID_PARAM;
    *attributes = CNA_INTERFACE_ATTR{};
    CNA_STATUS st = CNA_STATUS_NOT_FOUND;
    with_cached_interfaces(forceNonCache, [&](const CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
        for (CNA_UINT32 i = 0; i < count; ++i) {
            if (strncmp(list[i].Name, ifName, sizeof list[i].Name) == 0) {
                *attributes = list[i];
                st = CNA_STATUS_SUCCESS;
                return;
            }
        }
    });
    return st;
}

CNA_STATUS cnaGetInterface(const char* ifName, CNA_INTERFACE_ATTR* attributes) {
    return cnaGetInterfaceV2(ifName, attributes, 0);
}

// Works on a fresh list, so it sees interfaces added since the cache was filled, at the price of a
// full discovery.
CNA_STATUS findInterfaceFromIfIndex(CNA_UINT32 ifIndex, CNA_INTERFACE_ATTR* iface) {
    return find_in(iface, [&](const CNA_INTERFACE_ATTR& e) { return e.IfIndex == ifIndex; });
}

CNA_STATUS findInterfaceFromIfName(const char* name, CNA_INTERFACE_ATTR* iface) {
    if (!name) return CNA_STATUS_INVALID_PARAM;
    return find_in(iface,
                   [&](const CNA_INTERFACE_ATTR& e) { return strncmp(e.Name, name, sizeof e.Name) == 0; });
}

// Accepts either the current or the physical address. Where several entries share an address, the
// last in the list is returned.
CNA_STATUS findInterfaceFromMACAddr(CNA_MACADDR macAddr, CNA_INTERFACE_ATTR* iface) {
    CNA_STATUS st = CNA_STATUS_NOT_FOUND;
    with_cached_interfaces(0, [&](const CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
        st = last_match(list, count, iface, [&](const CNA_INTERFACE_ATTR& e) {
            return mac_equal(e.MacAddr, macAddr) || mac_equal(e.PhysicalMacAddr, macAddr);
        });
    });
    return st;
}

CNA_STATUS getPortInterface(CNA_HANDLE portHandle, CNA_INTERFACE_ATTR* iface, CNA_BOOLEAN forceNonCache) {
    cna_port_data port{};
    if (cnaCopyPortHandleData(portHandle, &port) != 0) return CNA_STATUS_INVALID_HANDLE;
    // One byte longer than the field, so the copy is terminated even when the serial number fills
    // it.
    char serial[sizeof port.serialNo + 1] = {};
    std::memcpy(serial, port.serialNo, sizeof port.serialNo);
    CacheCNAPort* cached = mac_zero(port.portPhysAddr) ? nullptr : FindCacheCNAPortByMacAddr(port.portPhysAddr);
    const bool mk = port.accessMode == CNA_ACCESS_MODE_MK;
    // The first entry of the port's address; else, for an mk port, the last
    // of the maker's physical entries of the port's interface name.
    CNA_INTERFACE_ATTR by_mac{}, by_name{};
    bool stopped = false, named = false;
    // Matches are copied into locals, so the decisions and logging that follow run without the
    // lock.
    with_cached_interfaces(forceNonCache, [&](const CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
        for (CNA_UINT32 i = 0; i < count && !stopped; ++i) {
            const CNA_INTERFACE_ATTR& e = list[i];
            // The port's two addresses are compared with the entry's physical address, the cached
            // port's current address with the entry's current one. Each is tested for zero first;
            // otherwise an unset address would match an entry without one.
            stopped = (!mac_zero(port.portPhysAddr) && mac_equal(port.portPhysAddr, e.PhysicalMacAddr)) ||
                      (!mac_zero(port.portCurrAddr) && mac_equal(port.portCurrAddr, e.PhysicalMacAddr)) ||
                      (cached && !mac_zero(cached->CnaCurrentMacAddr) && mac_equal(cached->CnaCurrentMacAddr, e.MacAddr));
            if (stopped) by_mac = e;
        }
        // Runs only when no address matched. It does not stop at a hit, so a later entry of the
        // same name replaces an earlier one.
        for (CNA_UINT32 i = 0; i < count && !stopped && mk; ++i) {
            const CNA_INTERFACE_ATTR& e = list[i];
            if (!e.IsVelnor || e.IsTeam || e.IsVLAN) continue;
            if (strncmp(e.Name, port.netCfgGuid, std::min(sizeof e.Name, sizeof port.netCfgGuid)) != 0) continue;
            by_name = e;
            named = true;
        }
    });
    if (stopped) {
        // An address match is final: if it is a team, a VLAN or another maker's interface, the
        // call fails without using the name.
        if (!by_mac.IsVelnor || by_mac.IsTeam || by_mac.IsVLAN) {
            LogError(__FILE__, __LINE__, "getPortInterface(%s) fails with NOT PHYS PORT", serial);
            return CNA_STATUS_NOT_FOUND;
        }
        if (iface) *iface = by_mac;
        return CNA_STATUS_SUCCESS;
    }
    // Starting empty lets the warning below tell whether the debug branch has already formatted
    // the address.
    char phys[32] = {}, curr[32] = {};
    auto fmt = [](const CNA_MACADDR& m, char* out) {
        vn::text::put_hex_bytes(out, m.Data, 6, '-', vn::text::Case::upper);
    };
    if (cnaLogKeeps(CNA_LOG_LEVEL_DEBUG)) {
        fmt(port.portPhysAddr, phys);
        fmt(port.portCurrAddr, curr);
        LogDebug(__FILE__, __LINE__, "getPortInterface(%s) interface not found by portPhysAddr %s", serial, phys);
        LogDebug(__FILE__, __LINE__, "getPortInterface(%s) interface not found by portCurrAddr %s", serial, curr);
    }
    if (named) {
        if (iface) *iface = by_name;
        return CNA_STATUS_SUCCESS;
    }
    if (cnaLogKeeps(CNA_LOG_LEVEL_WARNING)) {
        // With debug logging off but warnings on, the text has not been made yet.
        if (!phys[0]) fmt(port.portPhysAddr, phys);
        LogWarning(__FILE__, __LINE__, "getPortInterface() - port macaddr [%s] not found", phys);
    }
    return CNA_STATUS_NOT_FOUND;
}

// Scans from the right, so a leading PCI domain is ignored: "0000:3b:00.1" gives function 1,
// device 0 and bus 0x3b, logged as 59, 0, 1. Returns 1 or 0, not a CNA_STATUS.
int cnaParseBusInfoStr(const char* busInfo, CNA_UINT32* bus, CNA_UINT32* device, CNA_UINT32* function) {
    CNA_UINT32 b = 0, d = 0, f = 0;
    bool have_f = false, have_d = false, have_b = false;
    // The limit of 256 lets an over-long text show up as length 256, which the next test rejects.
    size_t len = busInfo ? strnlen(busInfo, 256) : 0;
    // Seven characters is the shortest full form, such as "3b:00.1".
    if (len >= 7 && len <= 255) {
        // The "X" is a stop that is not a hex digit: without a domain, nothing else would precede
        // the bus number and end the scan.
        std::string text = "X" + std::string(busInfo, len);
        auto hex_after = [&](size_t pos) {
            return static_cast<CNA_UINT32>(std::strtoul(text.c_str() + pos + 1, nullptr, 16));
        };
        for (size_t i = text.size(); i-- > 0;) {
            char c = text[i];
            if (std::isxdigit(static_cast<unsigned char>(c))) continue;
            // Separators must appear from the right as '.', then ':', then any non-hex character;
            // a wrong one ends the scan with the location incomplete.
            if (!have_f) {
                if (c != '.') break;
                f = hex_after(i);
                have_f = true;
            } else if (!have_d) {
                if (c != ':') break;
                d = hex_after(i);
                have_d = true;
            } else {
                b = hex_after(i);
                have_b = true;
                break;
            }
            text.resize(i);
        }
    }
    bool ok = have_f && have_d && have_b;
    // A partly parsed location is not passed on: all three numbers become 0. Each output pointer
    // may be null.
    if (!ok) b = d = f = 0;
    if (bus) *bus = b;
    if (device) *device = d;
    if (function) *function = f;
    if (ok)
        LogDebug(__FILE__, __LINE__, "bus_info=%s, resolves to %u, %u, %u", busInfo, b, d, f);
    else
        LogError(__FILE__, __LINE__, "unable to parse bus_info=%s", busInfo ? busInfo : "(null)");
    return ok ? 1 : 0;
}
