// The host side of a converged-adapter port: link, MAC statistics, wake on
// LAN, MTU and the interface name through the port's NIC driver, and the
// settings this back end does not serve.
#include "driver/vn_read_once.h"
#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_port_records.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <map>
#include <net/if.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Answers host-side requests for a port by turning its handle into an interface name and asking
// the kernel about that interface. port_ifname copies the port's two addresses out of the handle
// and tries them in turn with find_interface_by_mac, which walks /sys/class/net or reuses what
// this thread found earlier in the same pass. Link, wake-on-LAN and MTU requests then go out as
// ioctls through vn::read_once. The netwqm_lnx_ functions take an interface name directly, so they
// need no port handle. The address getters stop at the data copied from the handle.
constexpr CNA_UINT32 kWakeMagic = WAKE_MAGIC;  // 0x20

// The MTUs the port accepts, as wqGetMTUCaps lists them.
constexpr CNA_UINT32 kMtuOptions[] = {1500, 9000};

bool same_mac(const CNA_UINT8* a, const CNA_UINT8* b) { return std::memcmp(a, b, 6) == 0; }
bool zero_mac(const CNA_UINT8* a) {
    static const CNA_UINT8 kZero[6] = {};
    return same_mac(a, kZero);
}

// The interface name of an open port: the identity's flash MAC first, its
// current MAC second.
CNA_STATUS port_ifname(CNA_HANDLE portHandle, std::string& ifname, const char* caller) {
    cna_port_data port;
    if (CNA_STATUS s = cnaCopyPortHandleData(portHandle, &port)) {
        CNA_LOG_ERROR("%s() invalid port handle - error %d:%s", caller, static_cast<int>(s), cnaGetStatusDescription(s));
        return s;
    }
    CNA_STATUS s = cna::wq::find_interface_by_mac(port.portPhysAddr, ifname);
    // Only a clean miss leads to the second address. Another error, such as a failed listing of
    // /sys/class/net, is returned at once, because a second walk could not be relied on either.
    if (s == CNA_STATUS_NOT_FOUND) {
        CNA_LOG_DEBUG("findInterfaceFromMACAddr( %s ) failed", cnaMACAddrToStr(port.portPhysAddr));
        s = cna::wq::find_interface_by_mac(port.portCurrAddr, ifname);
        if (s == CNA_STATUS_NOT_FOUND) CNA_LOG_DEBUG("findInterfaceFromMACAddr( %s ) failed", cnaMACAddrToStr(port.portCurrAddr));
    }
    // Here s belongs to whichever lookup ran last, so a miss on both addresses comes back as
    // NOT_FOUND.
    if (s) CNA_LOG_ERROR("findInterfaceFromMACAddr() returned error %u:%s", s, cnaGetStatusDescription(s));
    return s;
}

// Passes on only the listed speeds and turns the rest into 0. That covers the all-ones value
// ethtool gives for an unknown speed, which would otherwise look like a huge number.
CNA_UINT64 link_speed(CNA_UINT32 reported) {
    switch (reported) {
    case 10: case 100: case 1000: case 2500: case 10000: return reported;
    default: return 0;
    }
}

// Half duplex becomes 2 and full duplex 3; whatever else the driver reports, including
// DUPLEX_UNKNOWN, becomes 1.
CNA_UINT32 link_duplex(CNA_UINT8 reported) {
    switch (reported) {
    case DUPLEX_HALF: return 2;
    case DUPLEX_FULL: return 3;
    default: return 1;
    }
}

}  // namespace

namespace cna::wq {

namespace {

// Interfaces found by address in the pass (vn::read_once::epoch()) that
// kept the answers they were found from: discovery asks for a port's
// interface five times, each a walk over every interface of the host.
struct FoundByMac {
    // Zero stands for no pass: find_interface_by_mac bypasses the map when the current epoch is 0,
    // so this starting value cannot be taken for a live pass.
    uint64_t epoch = 0;
    std::map<std::array<CNA_UINT8, 6>, std::optional<std::string>> found;  // none: no interface has it
};
// One map per thread, so no lock is needed; a second thread in the same pass does its own walk.
thread_local FoundByMac t_found;

// The first interface in listing order that passes the checks wins, and ifname is written only on
// success. A failed listing is SYSTEM_ERROR, kept apart from NOT_FOUND so that the caller does not
// remember it as a miss.
CNA_STATUS walk_interfaces(const CNA_MACADDR& mac, std::string& ifname) {
    std::vector<std::string> names;
    if (plat::list_dir("/sys/class/net", names) != 0) return CNA_STATUS_SYSTEM_ERROR;
    for (const std::string& name : names) {
        if (!plat::valid_ifname(name)) continue;
        struct ifreq ifr {};
        // The copy takes the name's full length, so it depends on the valid_ifname check above;
        // the terminating zero comes from the cleared ifr.
        std::memcpy(ifr.ifr_name, name.c_str(), name.size());
        // An interface may disappear between the listing and this request, so a failure skips that
        // name and does not end the walk.
        if (vn::read_once::if_ioctl(SIOCGIFHWADDR, &ifr) < 0) continue;
        if (!same_mac(reinterpret_cast<const CNA_UINT8*>(ifr.ifr_hwaddr.sa_data), mac.Data)) continue;
        // A bond master and a VLAN interface carry their port's address; the
        // port is the interface of its own, never one stacked on it.
        CNA_INTERFACE_ATTR attr;
        // An interface is passed over only when its attributes were read and mark it as stacked.
        // If they cannot be read, the address match stands.
        if (cna::find_interface_by_name(name.c_str(), &attr) == CNA_STATUS_SUCCESS && (attr.IsTeam || attr.IsVLAN))
            continue;
        ifname = name;
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

}  // namespace

CNA_STATUS find_interface_by_mac(const CNA_MACADDR& mac, std::string& ifname) {
    // Loopback reports an all-zero address, so an unset port address would otherwise match it.
    if (zero_mac(mac.Data)) return CNA_STATUS_NOT_FOUND;
    const uint64_t epoch = vn::read_once::epoch();
    // With no pass open there is nothing to bound the age of an answer, so each call walks afresh
    // and stores nothing.
    if (epoch == 0) return walk_interfaces(mac, ifname);
    // A new epoch replaces the whole map. Answers found in pass 7, misses included, are gone at
    // the first lookup in pass 8.
    if (t_found.epoch != epoch) t_found = FoundByMac{epoch, {}};
    std::array<CNA_UINT8, 6> key;
    std::copy_n(mac.Data, 6, key.begin());
    if (auto it = t_found.found.find(key); it != t_found.found.end()) {
        // An entry without a name is a remembered miss. It spares port_ifname a repeated walk for
        // a flash address that no interface carries before it turns to the current one.
        if (!it->second) return CNA_STATUS_NOT_FOUND;
        ifname = *it->second;
        return CNA_STATUS_SUCCESS;
    }
    std::string name;
    CNA_STATUS s = walk_interfaces(mac, name);
    // The walk's own answers may have been dropped meanwhile (a setting
    // written): what it found holds only for the pass it began in.
    if ((s == CNA_STATUS_SUCCESS || s == CNA_STATUS_NOT_FOUND) && vn::read_once::epoch() == epoch)
        t_found.found.emplace(key, s == CNA_STATUS_SUCCESS ? std::optional<std::string>(name) : std::nullopt);
    // The move must come after the map has taken its copy, or an emptied name would be remembered.
    // On failure the caller's string stays as it was.
    if (s == CNA_STATUS_SUCCESS) ifname = std::move(name);
    return s;
}

}  // namespace cna::wq

CNA_STATUS wqGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* linkProperties) {
    if (!linkProperties) return CNA_STATUS_INVALID_PARAM;
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqGetLinkProperties")) {
        CNA_LOG_ERROR("getPortInterface failed with error %lu:%s", static_cast<unsigned long>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    // Both requests are made; a field that could not be read keeps the
    // caller's value, and the first failure is the answer.
    CNA_STATUS result = CNA_STATUS_SUCCESS;
    ethtool_cmd cmd{};
    cmd.cmd = ETHTOOL_GSET;
    if (int r = vn::read_once::ethtool(ifname, &cmd); r < 0) {
        CNA_LOG_WARNING("ioctl SIOCTHTOOL command ETHTOOL_GSET failed for iface %s with %d", ifname.c_str(), -r);
        result = CNA_STATUS_SYSTEM_ERROR;
    } else {
        // ethtool_cmd_speed joins the two 16-bit halves of the speed; the speed member alone would
        // cut off values above 65535.
        linkProperties->Speed = link_speed(ethtool_cmd_speed(&cmd));
        linkProperties->Duplex = link_duplex(cmd.duplex);
    }
    ethtool_value link{};
    link.cmd = ETHTOOL_GLINK;
    if (int r = vn::read_once::ethtool(ifname, &link); r < 0) {
        CNA_LOG_WARNING("ioctl SIOCTHTOOL command ETHTOOL_GLINK failed for iface %s with %d", ifname.c_str(), -r);
        if (result == CNA_STATUS_SUCCESS) result = CNA_STATUS_SYSTEM_ERROR;
    } else {
        CNA_LOG_INFO("ioctl SIOCTHTOOL command ETHTOOL_GLINK status = %lu", static_cast<unsigned long>(link.data));
        // Status is 1 with link and 2 without, so a caller must not test it as a boolean.
        linkProperties->Status = link.data ? 1 : 2;
    }
    return result;
}

CNA_STATUS wqGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* stats) {
    if (!stats) return CNA_STATUS_INVALID_PARAM;
    // Cleared before the port is looked up, so a bad handle leaves zeros and not old counters.
    std::memset(stats, 0, sizeof *stats);
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqGetXGMACStatistics")) return s;
    return cna::wq::read_xgmac_statistics(ifname.c_str(), stats);
}

CNA_STATUS wqGetNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* stats) {
    if (!stats) return CNA_STATUS_INVALID_PARAM;
    // All-ones is the starting value of each counter, unlike the zeros of wqGetXGMACStatistics. If
    // reading the MAC counters fails, the caller gets the error with the structure still all ones.
    std::memset(stats, 0xFF, sizeof *stats);
    CNA_XGMAC_STATISTICS mac{};
    if (CNA_STATUS s = wqGetXGMACStatistics(portHandle, &mac)) return s;
    cna::wq::derive_nic_statistics(mac, stats);
    return CNA_STATUS_SUCCESS;
}

// Looks at the magic-packet bit alone. A driver set to wake only on other events, say wolopts
// 0x01, gives status 0. The status is left unwritten when the request fails.
CNA_STATUS netwqm_lnx_check_wol_status(char* hDevice, CNA_UINT32* status) {
    if (!hDevice || !status) return CNA_STATUS_INVALID_PARAM;
    ethtool_wolinfo wol{};
    wol.cmd = ETHTOOL_GWOL;
    if (int r = vn::read_once::ethtool(hDevice, &wol); r < 0) {
        CNA_LOG_ERROR("Error %d calling ioctl(fd, SIOCETHTOOL, &ifr) for %s", -r, hDevice);
        return CNA_STATUS_SYSTEM_ERROR;
    }
    *status = (wol.wolopts & kWakeMagic) ? 1 : 0;
    return CNA_STATUS_SUCCESS;
}

// Reads the present options before writing, because ETHTOOL_SWOL replaces the whole set. Without
// that read, enabling would drop the other wake events. A failed read therefore ends the call with
// nothing changed.
CNA_STATUS netwqm_lnx_change_wol_status(char* hDevice, CNA_UINT32 enable) {
    if (!hDevice) return CNA_STATUS_INVALID_PARAM;
    ethtool_wolinfo wol{};
    wol.cmd = ETHTOOL_GWOL;
    if (int r = vn::read_once::ethtool(hDevice, &wol); r < 0) {
        CNA_LOG_ERROR("Error %d calling ioctl(fd, SIOCETHTOOL, &ifr) for %s", -r, hDevice);
        return CNA_STATUS_SYSTEM_ERROR;
    }
    // Enabling adds magic-packet wake to the options already set; disabling
    // turns wake-up off altogether.
    wol.cmd = ETHTOOL_SWOL;
    // With 0x01 already set, enabling writes 0x21. Disabling writes 0, so the 0x01 goes too and a
    // later enable does not bring it back.
    wol.wolopts = enable ? (wol.wolopts | kWakeMagic) : 0;
    if (int r = vn::read_once::ethtool(hDevice, &wol); r < 0) {
        CNA_LOG_ERROR("Error %d calling ioctl(fd, SIOCETHTOOL, &ifr) for %s", -r, hDevice);
        return CNA_STATUS_SYSTEM_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG* pConfig) {
    if (!pConfig) return CNA_STATUS_INVALID_PARAM;
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqGetWOLConfig")) return s;
    CNA_LOG_DEBUG("netwqm_lnx_check_wol_status() for %s", ifname.c_str());
    CNA_UINT32 enabled = 0;
    if (CNA_STATUS s = netwqm_lnx_check_wol_status(ifname.data(), &enabled)) {
        CNA_LOG_ERROR("Error %d netwqm_lnx_check_wol_status() for %s", static_cast<int>(s), ifname.c_str());
        return s;
    }
    pConfig->Enabled = enabled ? CNA_TRUE : CNA_FALSE;
    // Filled in even when Enabled is false: it names the event that Enabled speaks of, not the
    // events now active.
    pConfig->WakeUpEvents = CNA_WOL_MAGIC_PACKET;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqSetWOLConfig(CNA_HANDLE portHandle, CNA_WAKEONLAN_CFG config) {
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqSetWOLConfig")) return s;
    CNA_LOG_DEBUG("netwqm_lnx_change_wol_status() for %s", ifname.c_str());
    // Only Enabled is used. The WakeUpEvents the caller passes has no effect, since the change is
    // always about magic packets.
    if (CNA_STATUS s = netwqm_lnx_change_wol_status(ifname.data(), config.Enabled != 0)) {
        CNA_LOG_ERROR("Error %d netwqm_lnx_change_wol_status() for %s", static_cast<int>(s), ifname.c_str());
        return s;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetJumboFramesConfig(CNA_HANDLE portHandle, PCNA_JUMBOFRAMES_CFG config) {
    if (!config) return CNA_STATUS_INVALID_PARAM;
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqGetJumboFramesConfig")) return s;
    // Cleared after the lookup: a bad handle leaves the caller's structure untouched, while a
    // failed MTU request leaves it zeroed.
    std::memset(config, 0, sizeof *config);
    CNA_LOG_DEBUG("Linux WQ Interface ....%s", ifname.c_str());
    struct ifreq ifr {};
    // Copies at most one byte less than the field holds, so the cleared last byte still ends a
    // name that is too long.
    std::memcpy(ifr.ifr_name, ifname.c_str(), std::min(ifname.size(), sizeof ifr.ifr_name - 1));
    if (vn::read_once::if_ioctl(SIOCGIFMTU, &ifr) < 0) return CNA_STATUS_SYSTEM_ERROR;
    // An interface has a single MTU, so both directions report the same number.
    config->rxMaxSize = config->txMaxSize = static_cast<CNA_UINT32>(ifr.ifr_mtu);
    return CNA_STATUS_SUCCESS;
}

// Passes the size on as given; the check against kMtuOptions is made in wqSetMTU, so a direct
// caller gets only the driver's own verdict.
CNA_STATUS netwqm_lnx_set_mtu(char* device, CNA_UINT32 mtu) {
    if (!device) return CNA_STATUS_INVALID_PARAM;
    struct ifreq ifr {};
    std::memcpy(ifr.ifr_name, device, std::min(std::strlen(device), sizeof ifr.ifr_name - 1));
    ifr.ifr_mtu = static_cast<int>(mtu);
    if (vn::read_once::if_ioctl(SIOCSIFMTU, &ifr) < 0) {
        CNA_LOG_ERROR("Error calling ioctl(vn_fd, SIOCSIFMTU, &vn_request) for %s", device);
        return CNA_STATUS_SYSTEM_ERROR;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqSetMTU(CNA_HANDLE portHandle, CNA_UINT32 mtu, CNA_BOOLEAN /*needReset*/) {
    // Only the sizes wqGetMTUCaps lists reach the driver.
    if (std::find(std::begin(kMtuOptions), std::end(kMtuOptions), mtu) == std::end(kMtuOptions))
        return CNA_STATUS_OUT_OF_RANGE;
    // The size was judged before the handle, so an mtu of 4000 gives OUT_OF_RANGE even with an
    // invalid handle.
    std::string ifname;
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqSetMTU")) return s;
    CNA_LOG_DEBUG("netwqm_lnx_set_mtu() setting mtu %d for %s", static_cast<int>(mtu), ifname.c_str());
    if (CNA_STATUS s = netwqm_lnx_set_mtu(ifname.data(), mtu)) {
        CNA_LOG_ERROR("Error %d netwqm_lnx_set_mtu() while setting mtu %d for %s", static_cast<int>(s),
                      static_cast<int>(mtu), ifname.c_str());
        return s;
    }
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetMTUCaps(CNA_HANDLE /*portHandle*/, CNA_PROPERTY_CAPS* caps) {
    if (!caps) return CNA_STATUS_INVALID_PARAM;
    std::memset(caps, 0, sizeof *caps);
    caps->type = CNA_PROPERTY_CAPS_OPTIONS;
    // optionCount starts at 0 from the memset and serves as the index: options[0] becomes 1500,
    // options[1] 9000, and the count ends at 2. A size added to kMtuOptions is thus both listed
    // here and accepted by wqSetMTU, as long as the options array has room.
    for (CNA_UINT32 mtu : kMtuOptions) caps->options[caps->optionCount++] = mtu;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetIfName(CNA_HANDLE portHandle, char* ifName, CNA_UINT32 ifNameSize) {
    if (!ifName) return CNA_STATUS_INVALID_PARAM;
    // Clears the full ifNameSize bytes, so that size must not exceed the real buffer. It also
    // means a failed lookup leaves an empty string and not an old name.
    std::memset(ifName, 0, ifNameSize);
    std::string name;
    if (CNA_STATUS s = port_ifname(portHandle, name, "wqGetIfName")) return s;
    safeStrCpy(ifName, name.c_str(), ifNameSize);
    return CNA_STATUS_SUCCESS;
}

// Builds the masks from two sources: cached port and host data first, when cache mode is on, then
// the live interface. Bits are only ever added, so the order decides what a caller sees on
// failure, not the final result.
CNA_STATUS wqGetCNAParamSupportInfo(CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* paramsSupported) {
    if (!paramsSupported) return CNA_STATUS_INVALID_PARAM;
    std::memset(paramsSupported, 0, sizeof *paramsSupported);
    if (cnaIsCacheDataMode()) {
        if (const CacheCNAPort* c = FindCacheCNAPortByCNAPortHandle(portHandle)) {
            // Either flash setting is enough to report wake on LAN, before the driver has been
            // asked.
            if (c->PortFlashWolAttr.WOLModeAtBoot || c->PortFlashWolAttr.WOLModeAtPowerDown) {
                paramsSupported->GetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
                paramsSupported->SetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
            }
            if (const CacheHostInfo* host = GetCacheHostInfo(); host && host->IsVlanIDDriverSupported) {
                paramsSupported->GetSupportedMask |= CNA_PARAM_SUPPORTED_PORT_VLAN_ID;
                paramsSupported->SetSupportedMask |= CNA_PARAM_SUPPORTED_PORT_VLAN_ID;
            }
        }
    }
    std::string ifname;
    // From here a failure returns the error with the bits from the cache still in the masks, so
    // the status must be checked before they are used.
    if (CNA_STATUS s = port_ifname(portHandle, ifname, "wqGetCNAParamSupportInfo")) return s;
    CNA_UINT32 supported = 0;
    if (CNA_STATUS s = cnaGetIfSupportsWOL(ifname.c_str(), &supported)) return s;
    // A driver that lacks wake on LAN does not clear the bit the cache may have set; the two
    // sources are joined by or.
    if (supported) {
        paramsSupported->GetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
        paramsSupported->SetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
    }
    // Reached only when both the interface lookup and the wake-on-LAN query succeeded, so an early
    // return leaves this bit unset.
    paramsSupported->SetSupportedMask2 |= 0x4;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetPhysicalMACAddress(CNA_HANDLE portHandle, CNA_MACADDR* physicalAddress) {
    if (!physicalAddress) return CNA_STATUS_INVALID_PARAM;
    int device = 0;
    // The device number itself is not used. The call serves as a check that the handle leads to a
    // device of this back end, and the address then comes from the port data.
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &device)) {
        CNA_LOG_ERROR("cnaGetPhysicalMACAddress() invalid port handle - error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    cna_port_data port{};
    if (CNA_STATUS s = cnaCopyPortHandleData(portHandle, &port)) return s;
    *physicalAddress = port.portPhysAddr;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetCurrentAddress(CNA_HANDLE portHandle, CNA_MACADDR* macAddr) {
    if (!macAddr) return CNA_STATUS_INVALID_PARAM;
    cna_port_data port{};
    // Every failure of the copy is reported as INVALID_HANDLE, whereas wqGetPhysicalMACAddress
    // passes the original status on.
    if (cnaCopyPortHandleData(portHandle, &port) != CNA_STATUS_SUCCESS) return CNA_STATUS_INVALID_HANDLE;
    *macAddr = port.portCurrAddr;
    return CNA_STATUS_SUCCESS;
}

// Reading goes by adapter and port index, so the handle is resolved first; wqSetPortAlias hands
// its handle straight on. A null aliasBuf is not caught here.
CNA_STATUS wqGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize) {
    CNA_UINT32 adapter = 0, port = 0;
    if (CNA_STATUS s = demoGetPortIndex(portHandle, &adapter, &port)) return s;
    return demoGetPortAliasV2(adapter, port, aliasBuf, bufSize);
}

CNA_STATUS wqSetPortAlias(CNA_HANDLE portHandle, char* alias) { return demoSetPortAlias(portHandle, alias); }

// A fixed figure on the same scale as link_speed, where 10000 is the highest value. Neither the
// handle nor the link is consulted, so it does not drop when the link runs slower.
CNA_STATUS wqGetPortBandwidth(CNA_HANDLE /*portHandle*/, CNA_UINT32* bandwidth) {
    if (!bandwidth) return CNA_STATUS_INVALID_PARAM;
    *bandwidth = 10000;
    return CNA_STATUS_SUCCESS;
}

// ---- settings this back end does not serve ----

CNA_STATUS wqSetJumboFramesConfig(CNA_HANDLE, CNA_JUMBOFRAMES_CFG) { return CNA_STATUS_NOT_SUPPORTED; }

// Writes 0 along with the refusal, so a caller that ignores the status reads the offload as off.
CNA_STATUS wqGetLargeSendOffloadEnabled(CNA_HANDLE, CNA_UINT32* enabled) {
    if (enabled) *enabled = 0;
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS wqSetLargeSendOffloadEnabled(CNA_HANDLE, CNA_UINT32) { return CNA_STATUS_NOT_SUPPORTED; }

// Unlike its neighbours this one succeeds: a cleared structure says that no checksum offload is
// available. A null pointer is accepted and also gives success.
CNA_STATUS wqGetChecksumOffloadCapabilities(CNA_HANDLE, CNA_TOE_CAPABILITIES* capabilities) {
    if (capabilities) std::memset(capabilities, 0, sizeof *capabilities);
    return CNA_STATUS_SUCCESS;
}

// The getters from here on leave their output arguments unwritten, so a caller must look at the
// status before reading them.
CNA_STATUS wqGetChecksumOffloadConfig(CNA_HANDLE, CNA_TOE_CFG*, CNA_TOE_CFG*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqSetChecksumOffloadConfig(CNA_HANDLE, CNA_TOE_CFG) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqGetRSSModeEnabledV2(CNA_HANDLE, CNA_BOOLEAN*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqSetRSSModeEnabled(CNA_HANDLE, CNA_BOOLEAN) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqGetConfigLocalAdminAddress(CNA_HANDLE, CNA_MACADDR*) { return CNA_STATUS_NOT_SUPPORTED; }
// Nothing can be configured, so nothing is reported as done.
CNA_STATUS wqSetConfigLocalAdminAddress(CNA_HANDLE, CNA_MACADDR) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqGetHeaderDataSplitEnabledV2(CNA_HANDLE, CNA_BOOLEAN*, CNA_BOOLEAN) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqSetHeaderDataSplitEnabled(CNA_HANDLE, CNA_BOOLEAN) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqGetGiantSendOffloadEnabledV2(CNA_HANDLE, CNA_UINT32*, CNA_BOOLEAN) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqSetGiantSendOffloadEnabled(CNA_HANDLE, CNA_UINT32) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqGetPortVLANID(CNA_HANDLE, CNA_UINT32*) { return CNA_STATUS_NOT_SUPPORTED; }
CNA_STATUS wqSetPortVLANID(CNA_HANDLE, CNA_UINT32) { return CNA_STATUS_NOT_SUPPORTED; }
