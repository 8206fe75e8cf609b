// The NIC driver's partitioning records moved through sysfs, the interface
// checks, the host's partitioning functions and the driver's partitioning
// version from its register dump.
#include "driver/vn_flash.h"
#include "driver/vn_read_once.h"
#include "npar_internal.h"
#include "npar_sys.h"
#include "vn_dispatch_families.h"
#include "vn_reply_parse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <new>

namespace {

// Moves driver records through sysfs attributes, finds and checks the adapter's interfaces, and
// takes version and counter data from ethtool requests. The record getters and setters are thin
// calls of transfer, which turns open, size and short-transfer problems into status codes.
// Discovery takes names from /proc/net/dev, runs them through one of two interface checks and
// packs those that pass into fixed slots. The chip family comes from PCI config space and decides
// whether the function count is a table value or is read from the register dump. The npar helpers
// at the end wrap these steps with presets and string types.
constexpr size_t kVendorBytes = 8;
// Holds the newline after the value and a closing NUL because vendor_check compares all eight
// bytes, so a longer text with the same beginning does not match.
const char kVelnorVendor[kVendorBytes] = {'0', 'x', '1', '0', '7', '7', '\n', '\0'};
constexpr uint32_t kRegsLen = 156;
constexpr uint32_t kPartitionMark = 0xCAFE;
constexpr size_t kMaxLine = 1024;
constexpr size_t kNameBuffer = 31;
// Width of ethtool's bus_info field; a copy needs one byte more for the terminator.
constexpr size_t kBusInfo = 32;

// One record transfer. Zero bytes asked or moved is never a success: the
// caller's records would stay as they were.
VN_STATUS transfer(const char* ifname, const char* attr, int flags, bool checked, void* data, size_t len,
                   uint64_t offset, bool write) {
    if (len == 0) return VN_NPAR_BAD_VALUE;
    if (!data || !ifname) return VN_NPAR_NO_MEMORY;
    // The interface check opens npar_config and esw_config and makes an ethtool call of its own.
    // Whatever it fails on, a foreign vendor included, comes back from here as
    // VN_NPAR_NO_ATTRIBUTE.
    if (checked) {
        VN_UINT32 port = 0;
        if (check_velnor_interface(ifname, &port) != 0) return VN_NPAR_NO_ATTRIBUTE;
    }
    plat::Fd f(plat::open_device_attr(ifname, attr, flags));
    if (!f.ok()) return VN_NPAR_NO_ATTRIBUTE;
    ssize_t n = write ? plat::pwrite(f.get(), data, len, offset) : plat::pread(f.get(), data, len, offset);
    if (n == static_cast<ssize_t>(len)) return VN_NPAR_SUCCESS;
    if (n < 0) return VN_NPAR_BAD_VALUE;
    if (n == 0) return VN_NPAR_SYSCALL_FAILED;
    // A short transfer returns its byte count negated: 8 bytes moved of 32 asked gives 0xFFFFFFF8.
    // The rest is not retried, so after a short read part of the caller's buffer may already be
    // filled.
    return static_cast<VN_STATUS>(0u - static_cast<VN_UINT32>(n));
}

VN_STATUS vendor_check(const char* if_name) {
    plat::Fd f(plat::open_device_attr(if_name, "vendor", O_RDONLY));
    if (!f.ok()) return VN_NPAR_NO_VENDOR;
    char buf[kVendorBytes] = {};
    // Only a negative result counts as a failed read. A short one leaves zeros in the buffer,
    // fails the comparison below and is reported as a foreign vendor.
    if (plat::pread(f.get(), buf, sizeof buf, 0) < 0) return VN_NPAR_NO_VENDOR;
    return std::memcmp(buf, kVelnorVendor, kVendorBytes) == 0 ? VN_NPAR_SUCCESS : VN_NPAR_FOREIGN_VENDOR;
}

// The open is the whole test, with nothing read or written: it shows that the attribute exists and
// that this process may write it.
bool opens_rw(const char* if_name, const char* attr) {
    plat::Fd f(plat::open_device_attr(if_name, attr, O_RDWR));
    return f.ok();
}

// The interface names of /proc/net/dev, in its order.
VN_STATUS net_dev_names(std::vector<std::string>& names) {
    std::string text;
    if (plat::read_file("/proc/net/dev", text) < 0) return VN_NPAR_SYSCALL_FAILED;
    size_t pos = 0;
    int line_no = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        // A last line without a newline is still handled, then pos reaches the end and the loop
        // stops.
        pos = eol == std::string::npos ? text.size() : eol + 1;
        // The first two lines of /proc/net/dev are column headings.
        if (line_no++ < 2) continue;
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        size_t start = line.find_first_not_of(' ');
        size_t colon = line.find(':');
        // The name lies between the leading blanks and the first colon: "  eth0: 12" has start 2
        // and colon 6, giving four characters. A line with nothing before the colon is dropped.
        if (start == std::string::npos || colon == std::string::npos || colon <= start) continue;
        std::string name = line.substr(start, colon - start);
        // Skipped rather than shortened, since a cut name would stand for a different interface.
        if (name.size() > kNameBuffer || name.find('/') != std::string::npos) continue;
        names.push_back(name);
    }
    return VN_NPAR_SUCCESS;
}

// Fills the 64-byte slots; 60 when more entries than slots.
VN_STATUS fill_slots(char* buf, VN_UINT32 capacity, const std::vector<std::string>& entries, VN_UINT32* count) {
    VN_UINT32 n = 0;
    for (const auto& e : entries) {
        // Entries beyond the capacity are counted but not copied. Three entries for two slots fill
        // both, store 3 and return VN_NPAR_BUFFER_TOO_SMALL, so a caller that walks the slots must
        // also stop at its own capacity.
        if (n < capacity) vnsys::copy_text(buf + static_cast<size_t>(n) * VN_NPAR_SLOT, VN_NPAR_SLOT, e);
        ++n;
    }
    *count = n;
    return n > capacity ? VN_NPAR_BUFFER_TOO_SMALL : VN_NPAR_SUCCESS;
}

// GDRVINFO then the register dump's partitioning header.
VN_STATUS partition_header(const char* interface, bool need_vncnic, uint32_t words[3]) {
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(interface, &info) < 0) return VN_NPAR_SYSCALL_FAILED;
    // Compares up to the width of the field, terminator included, so a driver name that merely
    // begins with this text is refused.
    if (need_vncnic && std::strncmp(info.driver, "vncnic", sizeof info.driver) != 0) return VN_NPAR_NOT_SUPPORTED;
    std::vector<uint8_t> req;
    try {
        // ethtool_regs ends in an open data array, so the dump's bytes must follow the header in
        // the same block.
        req.assign(sizeof(ethtool_regs) + kRegsLen, 0);
    } catch (const std::bad_alloc&) {
        return VN_NPAR_SYSCALL_FAILED;
    }
    auto* regs = reinterpret_cast<ethtool_regs*>(req.data());
    regs->cmd = ETHTOOL_GREGS;
    regs->len = kRegsLen;
    if (plat::ethtool(interface, regs) < 0) return VN_NPAR_SYSCALL_FAILED;
    // Word 0 carries the mark in its upper half, word 1 the version and word 2 a function count.
    // The lower half of word 0 is not tested, so 0xCAFE0001 passes.
    for (int i = 0; i < 3; ++i) words[i] = vnsys::le32(regs->data + 4 * i);
    if ((words[0] >> 16) != kPartitionMark) return VN_NPAR_NO_MARK;
    return VN_NPAR_SUCCESS;
}

}  // namespace

// ---- record transfers ---------------------------------------------------------------------

VN_STATUS vn_get_npar_config_lnx(const char* interface, vncnic_npar_func_cfg* data, VN_UINT32 max_npar) {
    // A null data pointer is fine in sizeof, which does not evaluate it, and is caught in
    // transfer. If the driver delivers fewer than max_npar records, the status is the negated byte
    // count, not success.
    return transfer(interface, "npar_config", O_RDWR, true, data, sizeof *data * max_npar, 0, false);
}
VN_STATUS vn_set_npar_config_lnx(const char* interface, const vncnic_npar_func_cfg* data, VN_UINT32 count_npar) {
    // The cast only serves the shared signature: with write set, transfer hands the data to pwrite
    // alone.
    return transfer(interface, "npar_config", O_RDWR, true, const_cast<vncnic_npar_func_cfg*>(data),
                    sizeof *data * count_npar, 0, true);
}
VN_STATUS vn_get_pci_function_config_lnx(const char* interface, vncnic_pci_func_cfg* data, VN_UINT32 max_npar) {
    // Opened read-only and without the interface check, so a function that lacks npar_config or
    // esw_config can still be asked.
    return transfer(interface, "pci_config", O_RDONLY, false, data, sizeof *data * max_npar, 0, false);
}
VN_STATUS vn_get_eswitch_config_lnx(const char* interface, vncnic_esw_func_cfg* data, VN_UINT32 max_npar) {
    return transfer(interface, "esw_config", O_RDWR, true, data, sizeof *data * max_npar, 0, false);
}
VN_STATUS vn_set_eswitch_config_lnx(const char* interface, const vncnic_esw_func_cfg* data, VN_UINT32 npar_count) {
    return transfer(interface, "esw_config", O_RDWR, false, const_cast<vncnic_esw_func_cfg*>(data),
                    sizeof *data * npar_count, 0, true);
}
VN_STATUS vn_get_port_mirror_config_lnx(const char* interface, vncnic_pm_func_cfg* data, VN_UINT32 max_npar) {
    return transfer(interface, "pm_config", O_RDWR, true, data, sizeof *data * max_npar, 0, false);
}
VN_STATUS vn_set_port_mirror_config_lnx(const char* interface, const vncnic_pm_func_cfg* data) {
    // Sends a single record, whereas the getter above fills max_npar of them.
    return transfer(interface, "pm_config", O_RDWR, true, const_cast<vncnic_pm_func_cfg*>(data), sizeof *data, 0,
                    true);
}
// The counter attributes take the eSwitch or function number as the offset.
VN_STATUS vn_get_eswitch_glb_stats_lnx(const char* interface, vncnic_esw_statistics* data, VN_UINT32 eswitch_id) {
    // The number goes in unscaled: eSwitch 1 is read at offset 1, not one record further on.
    return transfer(interface, "esw_stats", O_RDWR, true, data, sizeof *data, eswitch_id, false);
}
VN_STATUS vn_clear_eswitch_glb_stats_lnx(const char* interface, const vncnic_esw_statistics* data,
                                         VN_UINT32 eswitch_id) {
    // Clearing is a write of the caller's whole record to the attribute that the getter reads.
    return transfer(interface, "esw_stats", O_RDWR, true, const_cast<vncnic_esw_statistics*>(data), sizeof *data,
                    eswitch_id, true);
}
VN_STATUS vn_get_eswitch_vport_stats_lnx(const char* interface, vncnic_esw_statistics* data, VN_UINT32 port_id) {
    return transfer(interface, "port_stats", O_RDWR, true, data, sizeof *data, port_id, false);
}
VN_STATUS vn_clear_eswitch_vport_stats_lnx(const char* interface, const vncnic_esw_statistics* data,
                                           VN_UINT32 port_id) {
    return transfer(interface, "port_stats", O_RDWR, true, const_cast<vncnic_esw_statistics*>(data), sizeof *data,
                    port_id, true);
}

// ---- interface checks and discovery ---------------------------------------------------------

VN_STATUS check_velnor_interface(const char* if_name, VN_UINT32* port) {
    if (!if_name) return VN_NPAR_NO_MEMORY;
    // The vendor comes first so that the read-write opens below touch only devices of the expected
    // maker.
    VN_STATUS st = vendor_check(if_name);
    if (st != VN_NPAR_SUCCESS) return st;
    if (!opens_rw(if_name, "npar_config") || !opens_rw(if_name, "esw_config")) return VN_NPAR_NO_ATTRIBUTE;
    ethtool_cmd cmd{};
    cmd.cmd = ETHTOOL_GSET;
    if (plat::ethtool(if_name, &cmd) < 0) return VN_NPAR_SYSCALL_FAILED;
    // Stored only after every check has passed, so a refused interface leaves the caller's port
    // alone.
    if (port) *port = cmd.phy_address;
    return VN_NPAR_SUCCESS;
}

// Asks for crb and mem in place of the two partitioning attributes and makes no ethtool call, so
// functions that cannot manage partitions may be listed too. The port argument is ignored.
VN_STATUS check_velnor_interface_for_listing(const char* if_name, VN_UINT32* /*port*/) {
    if (!if_name) return VN_NPAR_NO_MEMORY;
    VN_STATUS st = vendor_check(if_name);
    if (st != VN_NPAR_SUCCESS) return st;
    if (!opens_rw(if_name, "crb") || !opens_rw(if_name, "mem")) return VN_NPAR_NO_ATTRIBUTE;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_npar_check_mgmt_function(const char* interface) {
    if (!interface) return VN_NPAR_NO_MEMORY;
    plat::Fd f(plat::open_device_attr(interface, "npar_config", O_RDONLY));
    return f.ok() ? VN_NPAR_SUCCESS : VN_NPAR_SYSCALL_FAILED;
}

VN_STATUS vn_npar_get_mgmt_func(char* management_buf, VN_UINT32* port, VN_UINT32* npar_mgmt_func_count,
                                VN_UINT32 capacity) {
    if (!management_buf || !npar_mgmt_func_count) return VN_NPAR_NO_MEMORY;
    // Every port of a listing asks for the same list, and each answer checks
    // every interface of the host: within a pass the host is checked once.
    // Kept as the port of the last passing interface, then the names, each
    // after its length in one byte (a name is at most 31 bytes).
    static const std::string kKey = "npar.mgmt_functions";
    std::vector<std::string> passing;
    std::vector<unsigned char> kept;
    // Anything shorter than the four port bytes counts as not kept, and the host is scanned again.
    if (vn::read_once::kept(kKey, kept) && kept.size() >= 4) {
        VN_UINT32 p = 0;
        std::memcpy(&p, kept.data(), 4);
        for (size_t at = 4; at < kept.size();) {
            // Limits a name to the bytes that remain, so a wrong length cannot read past the end.
            // For "eth0" the length byte at 4 is followed by four characters, and the next entry
            // starts at 9.
            const size_t len = std::min<size_t>(kept[at], kept.size() - at - 1);
            passing.emplace_back(reinterpret_cast<const char*>(kept.data() + at + 1), len);
            at += len + 1;
        }
        // With no passing interface the port stays untouched, just as after a fresh scan.
        if (port && !passing.empty()) *port = p;
        return fill_slots(management_buf, capacity, passing, npar_mgmt_func_count);
    }
    std::vector<std::string> names;
    VN_STATUS st = net_dev_names(names);
    if (st != VN_NPAR_SUCCESS) return st;
    // Tracked apart from the port argument, which may be null now while a later call answered from
    // the kept copy asks for it.
    VN_UINT32 last_port = 0;
    for (const auto& n : names) {
        VN_UINT32 p = 0;
        if (check_velnor_interface(n.c_str(), &p) != VN_NPAR_SUCCESS) continue;
        if (port) *port = p;
        last_port = p;
        passing.push_back(n);
    }
    // Kept before the slots are filled, so the full list is stored even when this caller's
    // capacity is too small. An empty list is kept as well, as the four port bytes alone.
    if (vn::read_once::active()) {
        kept.assign(4, 0);
        std::memcpy(kept.data(), &last_port, 4);
        for (const auto& n : passing) {
            kept.push_back(static_cast<unsigned char>(n.size()));
            kept.insert(kept.end(), n.begin(), n.end());
        }
        vn::read_once::keep(kKey, kept.data(), kept.size());
    }
    return fill_slots(management_buf, capacity, passing, npar_mgmt_func_count);
}

VN_STATUS vn_npar_get_vnc_pci_funcs(char* management_buf, VN_UINT32* count_mgmt_port, VN_UINT32 capacity) {
    if (!management_buf || !count_mgmt_port) return VN_NPAR_NO_MEMORY;
    std::vector<std::string> names;
    VN_STATUS st = net_dev_names(names);
    if (st != VN_NPAR_SUCCESS) return st;
    std::vector<std::string> entries;
    for (const auto& n : names) {
        if (check_velnor_interface_for_listing(n.c_str(), nullptr) != VN_NPAR_SUCCESS) continue;
        std::string bdf;
        // An interface without a readable bus address is left out instead of failing the whole
        // listing.
        if (npar::bus_address(n.c_str(), bdf) != VN_NPAR_SUCCESS) continue;
        std::string entry = n + ":" + bdf;
        // A 31-byte name, the colon and a 32-byte address make 64 characters, one too many for a
        // slot with its terminator.
        if (entry.size() > VN_NPAR_SLOT - 1) entry.resize(VN_NPAR_SLOT - 1);
        entries.push_back(entry);
    }
    return fill_slots(management_buf, capacity, entries, count_mgmt_port);
}

VN_STATUS vn_npar_get_pci_busid(const char* interface, char* pci_busid) {
    if (!interface || !pci_busid) return VN_NPAR_NO_MEMORY;
    std::string bdf;
    VN_STATUS st = npar::bus_address(interface, bdf);
    if (st != VN_NPAR_SUCCESS) return st;
    // The caller's buffer must have room for 33 bytes, the capacity passed here.
    vnsys::copy_text(pci_busid, kBusInfo + 1, bdf);
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_get_pf_bdf(char* pci_id, int pci_func_number, char* new_id) {
    if (!pci_id || !new_id) return VN_NPAR_NO_MEMORY;
    // Splits the address in place, so pci_id must be writable and is changed for the caller:
    // "0000:05:00.1" becomes "0000 05 00 1".
    for (char* p = pci_id; *p; ++p)
        if (*p == ':' || *p == '.') *p = ' ';
    char domain[16] = {}, bus[16] = {}, slot[16] = {};
    // Takes the first three parts and ignores the old function number. With function 3 the example
    // above gives "0000:05:00.3". The width of 15 leaves room for the terminator in each array.
    if (std::sscanf(pci_id, "%15s %15s %15s", domain, bus, slot) != 3) return VN_NPAR_BAD_VALUE;
    std::snprintf(new_id, VN_NPAR_SLOT, "%s:%s:%s.%d", domain, bus, slot, pci_func_number);
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_get_pf_ifname(const char* db, const char* pf_bdf, char* if_name) {
    // An empty address is refused because the substring search below would find it in the first
    // slot.
    if (!db || !pf_bdf || !if_name || !*pf_bdf) return VN_NPAR_NO_MEMORY;
    // VN_NPAR_SLOT is both the slot width and the number of slots searched, so db must be readable
    // for that many slots unless a match comes earlier.
    for (int i = 0; i < VN_NPAR_SLOT; ++i) {
        const char* slot = db + static_cast<size_t>(i) * VN_NPAR_SLOT;
        std::string entry(slot, strnlen(slot, VN_NPAR_SLOT));
        if (entry.find(pf_bdf) == std::string::npos) continue;
        vnsys::copy_text(if_name, VN_NPAR_SLOT, npar::ifname_of(entry));
        break;
    }
    // No match is also a success and leaves if_name as it was, so the caller should preset it to
    // tell the two apart.
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_napr_get_serial_id(char* hDevice, char* serial_number) { return vn_get_serial_id(hDevice, serial_number); }

VN_STATUS vn_npar_get_camram_macaddr(char* hDevice, VN_UINT8* mac_list) { return vn_get_camram_macaddr(hDevice, mac_list); }

// ---- driver version and chip family ------------------------------------------------------------

VN_STATUS vn_get_npar_interface_info(const char* interface, VN_UINT32* version, VN_UINT32* max_functions) {
    if (!interface || !version || !max_functions) return VN_NPAR_NO_MEMORY;
    uint32_t w[3];
    VN_STATUS st = partition_header(interface, true, w);
    // Versions below 3 mean 8 functions, whatever word 2 holds. From version 3 on, word 2 is the
    // count, and zero there stands for 16: version 3 with word 2 at 4 gives 4.
    if (st != VN_NPAR_SUCCESS) return st;
    *version = w[1];
    *max_functions = w[1] < 3 ? 8 : (w[2] == 0 ? 16 : w[2]);
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_get_interface_version(const char* interface, vncnic_npar_ifvers_t* data) {
    if (!interface || !data) return VN_NPAR_NO_MEMORY;
    uint32_t w[3];
    // Passes false, so the driver's name is not tested here; the mark in the dump is still
    // required.
    VN_STATUS st = partition_header(interface, false, w);
    if (st != VN_NPAR_SUCCESS) return st;
    data->version = w[1];
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_npar_internal_get_device(const char* interface, VN_UINT32* device_id) {
    if (!interface || !device_id) return VN_NPAR_NO_MEMORY;
    // The same read as the tool library's family look-up, so one pass over
    // the adapters reads the space once.
    uint8_t raw[64] = {};
    vn::read_once::AttrRead r = vn::read_once::attr(interface, "config", O_RDONLY, raw, sizeof raw, 0, false);
    if (!r.opened || r.n < 0) return VN_NPAR_SYSCALL_FAILED;
    // The first config word has the vendor in its lower half and the device in its upper: bytes 34
    // 12 78 56 give 0x56781234 and device 0x5678. A device not in the table returns success with
    // device_id unwritten, which the preset in npar::family relies on.
    if (const vn::family::Row* row = vn::family::by_device_id(static_cast<VN_UINT16>(vnsys::le32(raw) >> 16)))
        *device_id = row->family;
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_npar_internal_get_max_func_count(const char* device, VN_UINT32* max_pci_func_count) {
    if (!device || !max_pci_func_count) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    const vn::family::Row* row = vn::family::by_family(fam);
    // A non-zero count in the family table answers without asking the driver. An unlisted family
    // or a zero count falls through to the register dump, which requires the vncnic driver.
    if (row && row->npar_functions) {
        *max_pci_func_count = row->npar_functions;
        return VN_NPAR_SUCCESS;
    }
    VN_UINT32 version = 0;
    return vn_get_npar_interface_info(device, &version, max_pci_func_count);
}

VN_STATUS vn_get_eswitch_stats_v2(const char* device, esw_statistics_v2* qstats) {
    if (!device || !qstats) return VN_NPAR_NO_MEMORY;
    // Three requests in a fixed order: this one announces the number of statistics, which sizes
    // the buffers for the names and then the values.
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(device, &info) < 0) return VN_NPAR_SYSCALL_FAILED;
    const uint32_t n = info.n_stats;
    if (n == 0) return VN_NPAR_SYSCALL_FAILED;
    std::vector<uint8_t> names, values;
    try {
        // The cast widens the product to size_t, so a large announced count does not wrap in 32
        // bits.
        names.assign(sizeof(ethtool_gstrings) + static_cast<size_t>(n) * ETH_GSTRING_LEN, 0);
        values.assign(sizeof(ethtool_stats) + static_cast<size_t>(n) * 8, 0);
    } catch (const std::bad_alloc&) {
        return VN_NPAR_NO_MEMORY;
    }
    auto* gs = reinterpret_cast<ethtool_gstrings*>(names.data());
    gs->cmd = ETHTOOL_GSTRINGS;
    gs->string_set = ETH_SS_STATS;
    gs->len = n;
    if (plat::ethtool(device, gs) < 0) return VN_NPAR_SYSCALL_FAILED;
    auto* st = reinterpret_cast<ethtool_stats*>(values.data());
    st->cmd = ETHTOOL_GSTATS;
    st->n_stats = n;
    if (plat::ethtool(device, st) < 0) return VN_NPAR_SYSCALL_FAILED;

    struct Field {
        const char* name;
        VN_UINT64 esw_statistics_v2::*field;
    };
    static const Field kFields[] = {
        {"eswitch_frames", &esw_statistics_v2::eswitch_frames},
        {"eswitch_bytes", &esw_statistics_v2::eswitch_bytes},
        {"eswitch_multicast_frames", &esw_statistics_v2::eswitch_multicast_frames},
        {"eswitch_broadcast_frames", &esw_statistics_v2::eswitch_broadcast_frames},
        {"eswitch_unicast_frames", &esw_statistics_v2::eswitch_unicast_frames},
        {"eswitch_error_free_frames", &esw_statistics_v2::eswitch_error_free_frames},
        {"eswitch_error_free_bytes", &esw_statistics_v2::eswitch_error_free_bytes},
    };
    // The driver may answer with fewer entries than it announced.
    const uint32_t got = std::min({n, gs->len, st->n_stats});
    const std::vector<std::string> seen =
        vn::reply::stat_names(gs->data, static_cast<size_t>(n) * ETH_GSTRING_LEN, got, ETH_GSTRING_LEN);
    // Names and values share an index, so the value at i belongs to the name at i. Counters are
    // found by name, not position, and a field whose name the driver does not report keeps the
    // caller's value.
    for (size_t i = 0; i < seen.size(); ++i)
        for (const auto& f : kFields)
            if (seen[i] == f.name) qstats->*(f.field) = st->data[i];
    return VN_NPAR_SUCCESS;
}

VN_STATUS npar_nic_set_api_features(VNNPAR_API_FEATURES /*mask*/) { return VN_NPAR_SUCCESS; }
VN_STATUS npar_nic_get_api_features(VNNPAR_API_FEATURES* /*mask*/) { return VN_NPAR_SUCCESS; }

// ---- shared steps ----------------------------------------------------------------------------------

namespace npar {

VN_STATUS family(const char* ifname, VN_UINT32 preset, VN_UINT32& fam) {
    // Set before the look-up because an unknown device succeeds without writing. A caller that
    // presets 0xFFFFFFFF then sees a number that matches no family it tests for.
    fam = preset;
    return vn_npar_internal_get_device(ifname, &fam);
}

VN_STATUS bus_address(const char* ifname, std::string& bdf) {
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(ifname, &info) < 0) return VN_NPAR_SYSCALL_FAILED;
    // Bounded by the field width, since a full field need not end in a terminator.
    bdf.assign(info.bus_info, strnlen(info.bus_info, kBusInfo));
    return VN_NPAR_SUCCESS;
}

VN_STATUS pci_functions(std::vector<std::string>& list) {
    std::vector<char> buf(static_cast<size_t>(VN_NPAR_LIST_SLOTS) * VN_NPAR_SLOT, '\0');
    VN_UINT32 count = 0;
    VN_STATUS st = vn_npar_get_vnc_pci_funcs(buf.data(), &count, VN_NPAR_LIST_SLOTS);
    // A full list is accepted with the entries that fitted. The count may then exceed the slots,
    // which is why the loop below tests both limits.
    if (st != VN_NPAR_SUCCESS && st != VN_NPAR_BUFFER_TOO_SMALL) return st;
    // Cleared only once the listing has worked, so an error leaves the caller's list intact.
    list.clear();
    for (VN_UINT32 i = 0; i < count && i < VN_NPAR_LIST_SLOTS; ++i) {
        const char* slot = buf.data() + static_cast<size_t>(i) * VN_NPAR_SLOT;
        list.emplace_back(slot, strnlen(slot, VN_NPAR_SLOT));
    }
    return VN_NPAR_SUCCESS;
}

// Cuts at the first colon, as the bus address has colons of its own: "eth0:0000:05:00.1" gives
// "eth0". Text without a colon comes back whole.
std::string ifname_of(const std::string& entry) { return entry.substr(0, entry.find(':')); }

}  // namespace npar
