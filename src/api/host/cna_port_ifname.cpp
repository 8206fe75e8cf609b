// One host interface by name, as the opens by interface name need it.
#include "cna/cna_port.h"
#include "cna/cna_status.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <cstring>
#include <linux/ethtool.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>

namespace {

// Looks up one interface by name and fills its attributes from ethtool and interface ioctls. The
// driver name comes first: it shows that the interface exists, and it decides whether this is a
// VLAN and whether the maker's hardware is behind it. For a VLAN, that last question goes to the
// interface beneath it, found through the kernel's VLAN table.
constexpr const char kVlanDriver[] = "802.1Q VLAN Support";

bool driver_of(const std::string& ifname, std::string& driver) {
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(ifname, &info) != 0) return false;
    // The length is bounded because a name that fills the field may have no terminator.
    driver.assign(info.driver, strnlen(info.driver, sizeof info.driver));
    return true;
}

// The maker's NIC drivers: the converged adapter's, and the two that the
// hardware tool library serves.
bool makers_driver(const std::string& driver) {
    return driver == "vnge" || driver == "vncnic" || driver == "kestra_nic";
}

// The interface a VLAN interface sits on, from the kernel's VLAN table.
std::string vlan_lower(const std::string& ifname) {
    std::string text;
    if (plat::read_file("/proc/net/vlan/" + ifname, text, 1 << 16) != 0) return {};
    size_t at = text.find("Device:");
    if (at == std::string::npos) return {};
    // Steps over "Device:", its 7 characters, and the blanks after it: "Device: eth0" gives
    // "eth0".
    at += 7;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = text.find_first_of(" \t\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

namespace cna {

CNA_STATUS find_interface_by_name(const char* name, CNA_INTERFACE_ATTR* iface) {
    if (!name || !iface) return CNA_STATUS_INVALID_PARAM;
    *iface = CNA_INTERFACE_ATTR{};
    if (!plat::valid_ifname(name)) return CNA_STATUS_NOT_FOUND;
    std::string ifname(name);
    std::string driver;
    if (!driver_of(ifname, driver)) return CNA_STATUS_NOT_FOUND;  // no such interface, or no driver behind it

    // The structure was zeroed above, so the copied name needs no terminator of its own.
    std::memcpy(iface->Name, name, ifname.size());
    std::memcpy(iface->Alias, name, ifname.size());
    // Stays when the link query at the end fails; otherwise it becomes 1 for link up or 2 for link
    // down.
    iface->Status = 4;
    if (driver == kVlanDriver) {
        iface->IsVLAN = CNA_TRUE;
        std::string lower = vlan_lower(ifname), lower_driver;
        // A VLAN interface reports the kernel's VLAN driver, so the lower interface's driver has
        // to be asked.
        iface->IsVelnor = !lower.empty() && lower != ifname && driver_of(lower, lower_driver) &&
                                  makers_driver(lower_driver)
                              ? CNA_TRUE
                              : CNA_FALSE;
    } else {
        iface->IsVelnor = makers_driver(driver) ? CNA_TRUE : CNA_FALSE;
    }

    ifreq ifr{};
    std::memcpy(ifr.ifr_name, name, ifname.size());
    // One ifreq serves all four requests: answers overwrite the union but keep the name. A failed
    // request leaves its fields at zero.
    if (plat::if_ioctl(SIOCGIFINDEX, &ifr) == 0) iface->IfIndex = static_cast<CNA_UINT32>(ifr.ifr_ifindex);
    if (plat::if_ioctl(SIOCGIFHWADDR, &ifr) == 0) std::memcpy(iface->MacAddr.Data, ifr.ifr_hwaddr.sa_data, 6);
    iface->PhysicalMacAddr = iface->MacAddr;
    if (plat::if_ioctl(SIOCGIFMTU, &ifr) == 0) iface->MTU = static_cast<CNA_UINT32>(ifr.ifr_mtu);
    if (plat::if_ioctl(SIOCGIFFLAGS, &ifr) == 0) {
        iface->IsSlave = (ifr.ifr_flags & IFF_SLAVE) ? CNA_TRUE : CNA_FALSE;
        iface->IsTeam = (ifr.ifr_flags & IFF_MASTER) ? CNA_TRUE : CNA_FALSE;
    }
    ethtool_value link{};
    link.cmd = ETHTOOL_GLINK;
    if (plat::ethtool(ifname, &link) == 0) iface->Status = link.data ? 1 : 2;
    return CNA_STATUS_SUCCESS;
}

}  // namespace cna
