// Identity, link state and MAC address of a port through the NIC driver.
#include "driver/vn_flash.h"
#include "driver/vn_text.h"
#include "driver/vn_read_once.h"
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include "platform/platform.h"
#include "vn_reply_parse.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>

namespace {

// ETHTOOL_GSET; a driver without it reads as all zeros.
VN_STATUS get_settings(VN_ADAPTER_HANDLE device, ethtool_cmd& c) {
    // Zeroed before the request so that fields the driver does not fill read as zero.
    std::memset(&c, 0, sizeof c);
    c.cmd = ETHTOOL_GSET;
    int rc = vn::ethtool(device, &c);
    // Cleared again because cmd was set for the request. The caller sees success and zero fields,
    // whereas other errors are passed on as a failed call.
    if (rc == -EOPNOTSUPP) {
        std::memset(&c, 0, sizeof c);
        return VN_STATUS_SUCCESS;
    }
    return rc == 0 ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_FAILED;
}

// One field of ETHTOOL_GSET into *out.
template <class T, class Pick>
VN_STATUS settings_field(VN_ADAPTER_HANDLE device, T* out, Pick pick) {
    // Shared body of the port number, speed, duplex and connector getters: pick chooses and
    // converts the field. *out is written only on success, so a failed call leaves the caller's
    // value alone.
    if (!out) return VN_STATUS_INVALID_PARAM;
    ethtool_cmd c;
    VN_STATUS st = get_settings(device, c);
    if (st == VN_STATUS_SUCCESS) *out = pick(c);
    return st;
}

// The driver offers "beacon" exactly when it serves the current address.
bool has_beacon(const char* device) {
    // Which attributes a driver offers stays as it is while the driver is
    // loaded: within a pass over the adapters it is looked at once.
    const std::string key = std::string("has_beacon/") + (device ? device : "");
    char offered = 0;
    // The kept byte holds either answer, so a missing attribute is remembered just like a present
    // one. A null device bypasses the store on both sides, because its key would be the same as
    // that of an empty name.
    if (device && vn::read_once::kept(key, &offered, 1)) return offered != 0;
    offered = plat::open_device_attr(device, "beacon", O_RDONLY).ok() ? 1 : 0;
    if (device) vn::read_once::keep(key, &offered, 1);
    return offered != 0;
}

// Copies the interface's current six-byte hardware address; mac stays untouched when the request
// fails.
bool hwaddr(const char* device, unsigned char mac[6]) {
    ifreq ifr{};
    if (vn::if_request(device, SIOCGIFHWADDR, ifr) != 0) return false;
    std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
    return true;
}

// Returns -1 for everything else, including ':' and the terminating NUL, which is how parse_mac
// notices text that ends too early.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Six bytes of one or two hex digits, optionally separated by one ':'.
bool parse_mac(const char* p, unsigned char mac[6]) {
    for (int i = 0; i < 6; ++i) {
        // Only one separator is skipped, and none before the first byte; a second ':' then fails
        // as a digit.
        if (i > 0 && *p == ':') ++p;
        int hi = hex_digit(*p);
        if (hi < 0) return false;
        // p[1] is within the string because *p was a hex digit and therefore not the terminator.
        int lo = hex_digit(p[1]);
        if (lo >= 0) {
            // Two digits are always taken as one byte when possible: "1B" gives 1 * 16 + 11 = 27.
            mac[i] = static_cast<unsigned char>(hi * 16 + lo);
            p += 2;
        } else if (p[1] == ':' || p[1] == '\0') {
            // A lone digit counts only before a separator or the end, so "5:" gives 5 while "5x"
            // is refused.
            mac[i] = static_cast<unsigned char>(hi);
            p += 1;
        } else {
            return false;
        }
    }
    // Anything left after the sixth byte, even a trailing ':', makes the text invalid.
    return *p == '\0';
}

}  // namespace

VN_STATUS vn_get_port_number(VN_ADAPTER_HANDLE device, VN_UINT32* portnum) {
    // The PHY address the driver reports serves as the port number.
    return settings_field(device, portnum, [](const ethtool_cmd& c) { return c.phy_address; });
}

VN_STATUS vn_get_link_speed(VN_ADAPTER_HANDLE device, VN_UINT32* speed) {
    return settings_field(device, speed, [](const ethtool_cmd& c) {
        // ethtool gives Mb/s, so the result is in units of 100 bit/s: 1000 becomes 10000000. The
        // value 0xFFFF means an unknown speed and is reported as 0.
        return c.speed == 0xFFFF ? 0 : static_cast<VN_UINT32>(c.speed) * 10000;
    });
}

VN_STATUS vn_get_duplex_settings(VN_ADAPTER_HANDLE device, VN_UINT32* duplex) {
    return settings_field(device, duplex, [](const ethtool_cmd& c) { return c.duplex; });
}

// Hands out the ethtool port type as it stands; the last parameter is not used.
VN_STATUS vn_get_connector_type(VN_ADAPTER_HANDLE device, VN_UINT8* type, void*) {
    return settings_field(device, type, [](const ethtool_cmd& c) { return c.port; });
}

VN_STATUS vn_get_driver_version(VN_ADAPTER_HANDLE device, char* driver_version) {
    if (!driver_version) return VN_STATUS_INVALID_PARAM;
    ethtool_drvinfo d;
    if (vn::drvinfo(device, d) != 0) return VN_STATUS_DRVINFO_FAILED;
    // The limit of 32 is fixed, so the caller's buffer must have at least that much room;
    // vn_elb_test passes exactly 32.
    vn::copy_field(driver_version, 32, d.version, sizeof d.version);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_active_fw_version(VN_ADAPTER_HANDLE device, char* active_fw_version) {
    if (!active_fw_version) return VN_STATUS_INVALID_PARAM;
    ethtool_drvinfo d;
    if (vn::drvinfo(device, d) != 0) return VN_STATUS_DRVINFO_FAILED;
    // A driver that reports no statistics gets its own status here, before the caller's buffer is
    // touched.
    if (d.n_stats == 0) return VN_STATUS_NO_STATISTICS;
    vn::copy_field(active_fw_version, 32, d.fw_version, sizeof d.fw_version);
    return VN_STATUS_SUCCESS;
}

// The answer is reversed from what the driver reports: 0 stands for link up and 1 for link down.
VN_STATUS vn_get_link_status(VN_ADAPTER_HANDLE device, VN_INT32* status) {
    if (!status) return VN_STATUS_INVALID_PARAM;
    ethtool_value v{};
    v.cmd = ETHTOOL_GLINK;
    if (vn::ethtool(device, &v) != 0) return VN_STATUS_SYSCALL_FAILED;
    if (v.data == 1) *status = 0;
    else if (v.data == 0) *status = 1;
    return VN_STATUS_SUCCESS;
}

// Writes the location as text in the form that vn_get_functn_id parses again. A text that does not
// fit is cut and terminated, but the status still says OUT_OF_RANGE, so that status can come with
// a filled buffer or, for a size below 32, with an untouched one.
VN_STATUS vn_get_pci_location(VN_ADAPTER_HANDLE Netcfgid, PVN_PINT8 pci_loc, VN_SIZE size) {
    if (!pci_loc) return VN_STATUS_INVALID_PARAM;
    if (size < 32) return VN_STATUS_OUT_OF_RANGE;
    ethtool_drvinfo d;
    if (vn::drvinfo(Netcfgid, d) != 0) return VN_STATUS_SYSCALL_FAILED;
    // One byte more than the driver's field, so that a completely filled field still has room for
    // a terminator.
    char bus_info[sizeof d.bus_info + 1];
    vn::copy_field(bus_info, sizeof bus_info, d.bus_info, sizeof d.bus_info);
    std::string text = vn::reply::pci_location_text(bus_info);
    auto cap = static_cast<size_t>(size);
    // The strict comparison reserves the NUL: "PCI bus 05, device 01, function 3" has 33
    // characters and needs a size of 34. With 32, the first 31 are stored.
    if (text.size() < cap) {
        std::memcpy(pci_loc, text.c_str(), text.size() + 1);
        return VN_STATUS_SUCCESS;
    }
    std::memcpy(pci_loc, text.data(), cap - 1);
    pci_loc[cap - 1] = '\0';
    return VN_STATUS_OUT_OF_RANGE;
}

// Gets the function number by way of the location text rather than from the bus information
// itself, so a change to that wording affects this result too.
VN_STATUS vn_get_functn_id(VN_ADAPTER_HANDLE hDevice, VN_UINT32* functionID) {
    if (!functionID) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 family = 0;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    // Each part is cut to 15 characters, which limits the text to 73, so it cannot be truncated
    // here.
    char loc[128] = {};
    st = vn_get_pci_location(hDevice, loc, sizeof loc);
    if (st != VN_STATUS_SUCCESS) return st;
    unsigned bus = 0, dev = 0;
    int fn = 0;
    // Also catches parts left empty because the driver's bus information was incomplete.
    if (!vn::reply::parse_pci_location(loc, bus, dev, fn)) return VN_STATUS_OUT_OF_RANGE;
    *functionID = family == VN_FAMILY_VINTRA ? ((dev << 3) | static_cast<unsigned>(fn)) : static_cast<unsigned>(fn);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_ip_address(VN_ADAPTER_HANDLE device, char* ifaddr) {
    if (!ifaddr) return VN_STATUS_INVALID_PARAM;
    ifreq ifr{};
    if (vn::if_request(device, SIOCGIFADDR, ifr) != 0) return VN_STATUS_ADDRESS_REQUEST_FAILED;
    // For an IPv4 address sa_data begins with the two port bytes, and the four address bytes
    // follow them.
    const auto* b = reinterpret_cast<const unsigned char*>(ifr.ifr_addr.sa_data);
    // Six numbers of up to three digits and five colons make 23 characters, which with the NUL
    // fill the 24 exactly.
    std::snprintf(ifaddr, 24, "%d:%d:%d:%d:%d:%d", b[0], b[1], b[2], b[3], b[4], b[5]);
    return VN_STATUS_SUCCESS;
}

// Appends to mac_str instead of replacing it, so the caller must pass a terminated string,
// normally an empty one. R4V adapters take the address from flash, chosen by PCI function; other
// families take the permanent address.
VN_STATUS vn_internal_construct_mac_address(char* device, char* mac_str) {
    if (!mac_str) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 family = 0;
    VN_STATUS st = vn_internal_get_device(device, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    char text[32] = {};
    if (family == VN_FAMILY_R4V) {
        VN_UINT8 macs[48] = {};
        st = vn_r4v_read_flashed_mac(device, macs);
        if (st != VN_STATUS_SUCCESS) return st;
        VN_UINT32 fn = 0;
        st = vn_get_functn_id(device, &fn);
        if (st != VN_STATUS_SUCCESS) return st;
        // Eight board addresses, one per PCI function.
        if (fn > 7) return VN_STATUS_OUT_OF_RANGE;
        // Addresses lie six bytes apart, so function 2 starts at offset 12; the check above keeps
        // the last one, at 42, within the 48 bytes.
        const VN_UINT8* m = macs + 6 * fn;
        vn::text::put_hex_bytes(text, m, 6, ':', vn::text::Case::upper);
    } else {
        st = vn_get_permanent_mac(device, text, 0);
        if (st != VN_STATUS_SUCCESS) return st;
        // Forces an end inside the buffer before strcat scans it.
        text[sizeof text - 1] = '\0';
    }
    std::strcat(mac_str, text);
    return VN_STATUS_SUCCESS;
}

// With the beacon attribute present the address comes from the interface; otherwise it is the one
// built by vn_internal_construct_mac_address. The size argument is ignored, so the caller has to
// provide the room.
VN_STATUS vn_get_current_mac(VN_ADAPTER_HANDLE device, char* mac_addr, VN_SIZE) {
    if (!mac_addr) return VN_STATUS_INVALID_PARAM;
    if (!has_beacon(device)) {
        char text[32] = {};
        VN_STATUS st = vn_internal_construct_mac_address(device, text);
        // Built in a local buffer first, so that a failure leaves mac_addr unchanged.
        if (st == VN_STATUS_SUCCESS) std::memcpy(mac_addr, text, std::strlen(text) + 1);
        return st;
    }
    unsigned char m[6];
    if (!hwaddr(device, m)) return VN_STATUS_ADDRESS_REQUEST_FAILED;
    vn::text::put_hex_bytes(mac_addr, m, 6, ':', vn::text::Case::upper);
    return VN_STATUS_SUCCESS;
}

// Chooses its source as vn_get_current_mac does, but wraps the address in a labelled answer line.
// The line is limited by kAnswerSize, not by the size argument, so the buffer must be that large.
VN_STATUS vn_get_current_mac_str(VN_ADAPTER_HANDLE device, char* mac_addr, VN_SIZE) {
    if (!mac_addr) return VN_STATUS_INVALID_PARAM;
    char text[32] = {};
    if (!has_beacon(device)) {
        VN_STATUS st = vn_internal_construct_mac_address(device, text);
        if (st != VN_STATUS_SUCCESS) return st;
    } else {
        unsigned char m[6];
        if (!hwaddr(device, m)) return VN_STATUS_ADDRESS_REQUEST_FAILED;
        vn::text::put_hex_bytes(text, m, 6, '\0', vn::text::Case::upper);
    }
    std::snprintf(mac_addr, vn::kAnswerSize, "LocallyAdministeredAddress [%s]", text);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_change_mac_address(char* hDevice, char* mac) {
    // Twelve characters are six bytes of two digits without separators. The text is parsed
    // completely before any request is made, so a malformed address never reaches the driver.
    if (!mac || std::strlen(mac) < 12) return VN_STATUS_INVALID_PARAM;
    unsigned char m[6];
    if (!parse_mac(mac, m)) return VN_STATUS_INVALID_PARAM;
    ifreq ifr{};
    // The kernel refuses a new address whose family differs from the interface's own hardware
    // type.
    ifr.ifr_hwaddr.sa_family = 1;  // Ethernet
    std::memcpy(ifr.ifr_hwaddr.sa_data, m, 6);
    if (vn::if_request(hDevice, SIOCSIFHWADDR, ifr) != 0) return VN_STATUS_SYSCALL_FAILED;
    return VN_STATUS_SUCCESS;
}
