// Discovery of the maker's NIC ports through the hardware tool library: one
// cache record per interface, with the adapter's identity, versions and
// PCI location; and the one-entry version caches that spare the second port
// of an adapter the same flash reads.
#include "cna/cna_refresh.h"

#include "cna/cna_adapter.h"
#include "cna/cna_features.h"
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_read_once.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "cna/cna_vpd.h"

#include "driver/vn_board_words.h"
#include "driver/vn_device_ids.h"
#include "driver/vn_flash.h"
#include "driver/vntools.h"

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <sys/utsname.h>
#include <unordered_map>
#include <vector>

namespace {

// The serial number keys and version texts below share this size, so the comparisons on kText - 1
// characters cover all that a stored key can hold before its terminator.
constexpr size_t kText = 32;
constexpr VN_UINT32 kMaxMkPorts = 128;

// Two independent one-entry caches. lcnaFlashSerialNo is the key of the firmware version alone,
// and lcnaBootSerialNo is the key of the three boot versions. With one shared key, filling the
// first cache would make the second look filled for that adapter while it still held another's
// texts.
char lcnaFlashSerialNo[kText];
char lcnaFlashFirmwareVersion[kText];
char lcnaBootSerialNo[kText];
char lcnaPXEVersion[kText], lcnaFCodeVersion[kText], lcnaEFIVersion[kText];

// Copies text into a fixed array, cut to N - 1 characters. Because the whole array is zeroed
// first, the result is terminated and keeps no tail of a longer earlier value.
template <size_t N>
void put(char (&dest)[N], const std::string& text) {
    std::memset(dest, 0, N);
    std::memcpy(dest, text.data(), std::min(text.size(), N - 1));
}

// The same copy for byte arrays of the storage library's structures, whose size must be passed. It
// has to be at least 1, since n - 1 would wrap around at 0.
void put_bytes(WQ_UINT8* dest, size_t n, const std::string& text) {
    std::memset(dest, 0, n);
    std::memcpy(dest, text.data(), std::min(text.size(), n - 1));
}

// Stops at the terminator or at max, whichever comes first, so the library's fixed-width fields
// may be full and unterminated.
std::string text_of(const char* s, size_t max) { return std::string(s, strnlen(s, max)); }

// Whether the host's kernel lists an extra first column in its PCI device
// list (the maker's hypervisor kernels from release 5 on).
bool device_list_has_extra_column() {
    struct utsname u {};
    // If the system cannot be identified, the list is read in its ordinary layout, without an
    // extra column.
    if (plat::host_uname(&u) != 0) return false;
    std::string lower;
    for (const char* c = u.sysname; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    // atoi takes just the leading number of the release: "5.1.0" gives 5 and counts, "4.1.0" gives
    // 4 and does not.
    return lower == "vmkernel" && std::atoi(u.release) > 4;
}

void log_failure(const char* what, const char* name, VN_STATUS st) {
    CNA_LOG_DEBUG("buildCacheMkCNAPortList() %s(%s) failed with error %d", what, name, static_cast<int>(st));
}

// The adapter's flash version from its VPD: the last "RM" or "V9" entry;
// empty when the VPD cannot be read or holds neither.
std::string vpd_version(VN_ADAPTER_HANDLE h) {
    auto info = std::make_unique<CNA_VPD_INFO>();
    if (mkGetVPDInfo2(h, info.get()) != CNA_STATUS_SUCCESS) return {};
    std::string found;
    // The entry count comes from the data that was read, so it is held to the array's size before
    // it bounds the loop.
    const CNA_UINT32 n = std::min<CNA_UINT32>(info->NumEntries, std::size(info->Entries));
    for (CNA_UINT32 i = 0; i < n; ++i) {
        const CNA_VPD_ENTRY& e = info->Entries[i];
        if (std::strncmp(e.Tag, "RM", sizeof e.Tag) == 0 || std::strncmp(e.Tag, "V9", sizeof e.Tag) == 0)
            found = text_of(e.FieldData, std::min(sizeof e.FieldData, kText - 1));
    }
    // A six-digit field is turned into dotted form by vpd_flash_version(); other texts come back
    // as they were stored.
    return found.empty() ? found : cna::vpd_flash_version(found);
}

// Fills one record from an open tool-library handle; false when the port's
// number or serial number cannot be read.
bool load_mk_port(char* name, VN_ADAPTER_HANDLE h, CacheCNAPort& rec) {
    // Only the port number and the serial number are required. A failure further down leaves its
    // field as the new record had it and the load goes on. The caller keeps ownership of both the
    // handle and the record, whatever the answer.
    VN_UINT32 portnum = 0;
    char serial[VN_VPD_FIELD_SIZE] = {};
    if (VN_STATUS st = vn_get_port_number(h, &portnum)) {
        log_failure("vn_get_port_number", name, st);
        return false;
    }
    if (VN_STATUS st = vn_get_serial_id(h, serial)) {
        log_failure("vn_get_serial_id", name, st);
        return false;
    }
    rec.PortType = CNA_CACHE_PORT_TYPE_MK;
    rec.DriversInstalled |= CNA_DRIVERS_INSTALLED_NIC;
    rec.CnaPortProperties.PhysPortNo = portnum;
    // The serial goes to two places. The copy in the node property is the one the storage-library
    // discovery compares to find the NIC ports of the same adapter.
    put_bytes(rec.DeviceNodeProperty.SerialNumber, sizeof rec.DeviceNodeProperty.SerialNumber, serial);
    put(rec.CnaAdapterProperty.SerialNumber, serial);

    VN_UINT32 model = 0, ssys = 0;
    if (VN_STATUS st = vn_get_chip_model(h, &model))
        log_failure("vn_get_chip_model", name, st);
    else
        rec.DeviceChipProperty.DeviceID = static_cast<WQ_UINT16>(model);
    if (VN_STATUS st = vn_get_ssys_id(h, &ssys)) {
        log_failure("vn_get_ssys_id", name, st);
    } else {
        cna::put_mk_subsystem_ids(rec, ssys);
        // A first value for the vendor, taken from the subsystem IDs. It stands unless the host's
        // PCI list names a vendor for this function below, so this step has to come before that
        // lookup.
        rec.DeviceChipProperty.VendorID = rec.DeviceChipProperty.SubVendorID;
    }
    // Taken after the chip model was stored, because the port numbering and the default MAC step
    // below depend on it.
    const CNA_UINT16 device = rec.DeviceChipProperty.DeviceID;

    // PCI location and port number.
    char loc[128] = {};
    VN_UINT32 fn = 0;
    cna::PciLocation pci;
    // The location text is the preferred source, as it alone gives the bus and device needed for
    // the vendor lookup. Without a usable text the function comes from the library, and failing
    // that the port number stands in for it.
    if (vn_get_pci_location(h, loc, sizeof loc) == VN_STATUS_SUCCESS) {
        if (cna::parse_pci_location(loc, pci)) {
            rec.DeviceChipProperty.PciBusNumber = static_cast<WQ_UINT16>(pci.bus);
            rec.CnaPortProperties.FunctionID = pci.function;
            rec.PortNumber = cna::mk_port_number(device, pci.function);
            WQ_UINT16 vendor = 0;
            if (getLinuxVendorID(pci.bus, pci.device, pci.function, &vendor) == VENDOR_FOUND)
                rec.DeviceChipProperty.VendorID = vendor;
            else
                CNA_LOG_WARNING("getLinuxVendorID failed");
        } else {
            CNA_LOG_WARNING("Unable to parse string [%s]", loc);
            // The text was there but did not have the expected form. A function number from the
            // library still goes through mk_port_number(), while the substitute port number is
            // used unchanged.
            bool have = vn_get_functn_id(h, &fn) == VN_STATUS_SUCCESS;
            rec.CnaPortProperties.FunctionID = have ? fn : portnum;
            rec.PortNumber = have ? cna::mk_port_number(device, fn) : portnum;
        }
    } else {
        // No location text at all: the function number, or else the library's port number, serves
        // as both function and port, with no mapping by device.
        bool have = vn_get_functn_id(h, &fn) == VN_STATUS_SUCCESS;
        rec.CnaPortProperties.FunctionID = have ? fn : portnum;
        rec.PortNumber = have ? fn : portnum;
    }

    // Versions.
    char text[VN_VPD_FIELD_SIZE] = {};
    if (vn_get_active_fw_version(h, text) == VN_STATUS_SUCCESS) {
        // Rewriting through %d drops leading zeros, so "04.08.02" is stored as "4.8.2". A text of
        // another form is kept as read.
        std::string fw = cna::format_three_numbers(text_of(text, kText), "%d.%d.%d");
        put_bytes(reinterpret_cast<WQ_UINT8*>(rec.DeviceNodeProperty.FirmwareVersion),
                  sizeof rec.DeviceNodeProperty.FirmwareVersion, fw);
        if (!fw.empty()) put(rec.CnaAdapterProperty.MPIFirmwareVersion, fw);
    }
    // The buffer is used for several reads, so it is cleared before the next one to keep an
    // earlier version out of the result.
    std::memset(text, 0, sizeof text);
    // The serial is the cache key: when the ports of one adapter follow each other, the second
    // gets the version without a flash read. The format pads the last two numbers, so "4.8.2"
    // becomes "4.08.02".
    if (cna_get_cached_fw_flash_version(serial, h, text, kText) == CNA_STATUS_SUCCESS)
        put(rec.CnaAdapterProperty.FlashFWVersion,
            cna::format_three_numbers(text_of(text, kText), "%d.%2.2d.%2.2d"));
    put(rec.CnaAdapterProperty.FlashVersion, vpd_version(h));
    std::memset(text, 0, sizeof text);
    if (vn_get_driver_version(h, text) == VN_STATUS_SUCCESS) {
        std::string v = text_of(text, kText);
        // Only the first word is kept. Without white space ws is npos, and substr then takes the
        // whole text.
        size_t ws = v.find_first_of(" \t\r\n");
        put(rec.CnaAdapterProperty.DriverVersion, v.substr(0, ws));
    }
    VN_UINT32 rev = 0;
    if (vn_get_chip_revision_bin(h, &rev) == VN_STATUS_SUCCESS) {
        put(rec.CnaAdapterProperty.ChipVersion, cna::chip_revision_text(rev));
        // The low 16 bits of the revision are also kept in binary form at the start of reserved1,
        // in the host's byte order. They are copied with memcpy because reserved1 is addressed as
        // raw bytes.
        auto code = static_cast<CNA_UINT16>(rev);
        std::memcpy(rec.CnaAdapterProperty.reserved1, &code, sizeof code);
    }
    VN_UINT8 adapter_model[VN_VPD_FIELD_SIZE] = {};
    if (VN_STATUS st = vn_get_adapter_model(h, adapter_model))
        log_failure("vn_get_adapter_model", name, st);
    else
        cna::put_mk_model(rec, adapter_model, sizeof adapter_model);
    if (VN_STATUS st = cna_get_permanent_mac(h, rec.CnaFlashMacAddr.Data, 6))
        log_failure("cna_get_permanent_mac", name, st);

    // An R4V function's default MAC from the board data: the hi word gives
    // bytes 0-1 (its low 16 bits), the lo word bytes 2-5, high byte first.
    if (device == vn::devid::nic_id(vn::devid::Family::R4V) && rec.CnaPortProperties.FunctionID <= 7) {
        // Only the function's two words of the record are read.
        const auto at = static_cast<VN_UINT32>(offsetof(tkr_board_info_t, mac_address) +
                                               sizeof(tkr_board_info_t::mac_address[0]) * rec.CnaPortProperties.FunctionID);
        // The read starts at the function's own entry: for function 2, the table's offset plus two
        // entry sizes.
        VN_UINT32 m[2] = {};  // lo, hi
        if (vn_get_board_words(name, at, 2, m) == VN_STATUS_SUCCESS) {
            CNA_MACADDR mac{};
            // With m[1] = 0x0102 and m[0] = 0x03040506, these two lines give the bytes 01 02 and
            // the loop, shifting by 24, 16, 8 and 0, gives 03 04 05 06.
            mac.Data[0] = static_cast<CNA_UINT8>(m[1] >> 8);
            mac.Data[1] = static_cast<CNA_UINT8>(m[1]);
            for (int i = 0; i < 4; ++i) mac.Data[2 + i] = static_cast<CNA_UINT8>(m[0] >> (24 - 8 * i));
            static const CNA_MACADDR kZero{};
            // An entry of zeros means no address was set, so the record's default address is then
            // left alone.
            if (std::memcmp(mac.Data, kZero.Data, 6) != 0) rec.CnaPortProperties.DefaultPhysicalAddr = mac;
        }
    }

    rec.bus_instance = 0;
    rec.isAnEthernetAdapter = 1;
    rec.isReconstructedFCoEPort = 0;
    put_bytes(reinterpret_cast<WQ_UINT8*>(rec.DeviceNodeProperty.Manufacturer),
              sizeof rec.DeviceNodeProperty.Manufacturer, "Velnor Corp.");
    // The library's port name is kept as the record's instance name, cut to the field if it is
    // longer.
    put_bytes(rec.WMI_GuidInstName, sizeof rec.WMI_GuidInstName, name);
    return true;
}

}  // namespace

namespace cna {

// The format must take exactly three ints. A text that is not three numbers and nothing more is
// returned unchanged, so callers never lose an unusual version.
std::string format_three_numbers(const std::string& text, const char* format) {
    int a = 0, b = 0, c = 0;
    char rest = 0;
    // The trailing %c detects leftovers: "4.8.2" converts three items and is formatted, while
    // "4.8.2b" converts four and "4.8" two, and both are returned as they are.
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &a, &b, &c, &rest) != 3) return text;
    char out[64];
    std::snprintf(out, sizeof out, format, a, b, c);
    return out;
}

std::string formatFirmwareVersion(const std::string& text) { return format_three_numbers(text, "%d.%d.%d"); }

std::string chip_revision_text(CNA_UINT32 revision) {
    struct Row {
        CNA_UINT32 value;
        const char* name;
    };
    // Matched on the whole value. Several values share a name, and one that is not listed is shown
    // in hex, so 0x60 gives "0x60".
    static constexpr Row kRows[] = {{0x01, "A0"}, {0x50, "A0"}, {0x02, "B0"}, {0x54, "B0"},
                                    {0x42, "B2"}, {0x55, "B1"}, {0x58, "C0"}, {0x5C, "D0"}};
    for (const Row& r : kRows)
        if (r.value == revision) return r.name;
    char out[16];
    std::snprintf(out, sizeof out, "0x%x", revision);
    return out;
}

std::string vpd_flash_version(const std::string& text) {
    // Exactly six digits are split in pairs: "040802" gives 4, 8 and 2 and is printed as "4.8.02".
    // The digit check also keeps std::stoi from throwing.
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return text;
    char out[32];
    std::snprintf(out, sizeof out, "%d.%d.%2.2d", std::stoi(text.substr(0, 2)), std::stoi(text.substr(2, 2)),
                  std::stoi(text.substr(4, 2)));
    return out;
}

bool parse_pci_location(const char* text, PciLocation& loc) {
    unsigned short bus = 0, device = 0, function = 0;
    // The bus is read as hex but device and function as decimal, so "PCI bus 1a, device 0,
    // function 1" gives bus 26. On a null or differing text loc is not touched.
    if (!text || std::sscanf(text, "PCI bus %hx, device %hu, function %hu", &bus, &device, &function) != 3)
        return false;
    loc = PciLocation{bus, device, function};
    return true;
}

// For device 0x0100 the function is the port number; for others its lowest bit is. Function 5 is
// thus port 5 in the first case and port 1 in the second.
CNA_UINT32 mk_port_number(CNA_UINT16 deviceID, CNA_UINT32 function) {
    return deviceID == 0x0100 ? function : (function & 1);
}

void put_mk_subsystem_ids(CacheCNAPort& rec, VN_UINT32 ssys) {
    // The high half is the subsystem and the low half its vendor: 0x12345678 splits into 0x1234
    // and 0x5678. The flag set afterwards tells readers that the two fields hold values that were
    // really read.
    rec.DeviceChipProperty.SubSystemID = static_cast<WQ_UINT16>(ssys >> 16);
    rec.DeviceChipProperty.SubVendorID = static_cast<WQ_UINT16>(ssys & 0xFFFF);
    rec.SubsysIDsRead = 1;
}

// The size bounds the read, so the model need not be terminated. ModelRead is set only here for
// NIC ports, so it stays unset when the library could not give the model.
void put_mk_model(CacheCNAPort& rec, const VN_UINT8* model, size_t size) {
    put_bytes(reinterpret_cast<WQ_UINT8*>(rec.DeviceNodeProperty.Model), sizeof rec.DeviceNodeProperty.Model,
              text_of(reinterpret_cast<const char*>(model), size));
    rec.ModelRead = 1;
}

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The four hex digits at `p` of `line`, or -1.
long hex4(std::string_view line, size_t p) {
    // Checked before any access, so a short line or a position at its end gives -1. Valid results
    // lie between 0 and 0xFFFF and cannot be mistaken for it.
    if (line.size() < p + 4) return -1;
    long v = 0;
    for (size_t i = 0; i < 4; ++i) {
        int d = hex_digit(line[p + i]);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

// The key (bus, then the device number shifted over the 3-bit function)
// and vendor of one line of the PCI device list.
bool pci_devices_line_entry(std::string_view line, bool skipFirstColumn, unsigned& key, WQ_UINT16& vendor) {
    // Walks the line from left to right: optional first column, key, vendor. The outputs are
    // written only once both numbers have been read.
    size_t p = 0;
    auto skip_space = [&] {
        while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
    };
    skip_space();
    if (skipFirstColumn) {
        while (p < line.size() && !std::isspace(static_cast<unsigned char>(line[p]))) ++p;
        skip_space();
    }
    const long k = hex4(line, p);
    if (k < 0) return false;
    // The four digits after the key are the vendor. In the list they run straight on into the
    // device ID, which is why exactly four are taken and not the whole word.
    p += 4;
    skip_space();
    const long v = hex4(line, p);
    if (v < 0) return false;
    key = static_cast<unsigned>(k);
    vendor = static_cast<WQ_UINT16>(v);
    return true;
}

unsigned pci_key(CNA_UINT32 bus, CNA_UINT32 device, CNA_UINT32 function) {
    // Must give the same number as the list's first column. Bus 2, device 3, function 1 gives
    // 0x0200 | 0x19 = 0x0219. The masks keep each part within its own bits.
    return (bus & 0xFF) << 8 | (((device & 0x1F) << 3 | (function & 7)) & 0xFF);
}

}  // namespace

// The one-line form of the lookup: vendor is written only if the line parses and its key is that
// of the wanted function.
bool pci_devices_line_vendor(std::string_view line, CNA_UINT32 bus, CNA_UINT32 device, CNA_UINT32 function,
                             bool skipFirstColumn, WQ_UINT16& vendor) {
    unsigned key = 0;
    WQ_UINT16 v = 0;
    if (!pci_devices_line_entry(line, skipFirstColumn, key, v) || key != pci_key(bus, device, function)) return false;
    vendor = v;
    return true;
}

}  // namespace cna

namespace {

// The PCI device list by key, first line of a key first, for one pass over
// the adapters: each port looks its function up in it.
struct PciIndex {
    // The read-once epoch in which the list was read; 0 stands for a list that must not be reused.
    uint64_t epoch = 0;
    int rc = 0;
    std::unordered_map<unsigned, WQ_UINT16> vendors;
};
// One index per thread, so lookups need no lock and one thread's pass cannot replace the list
// under another.
thread_local PciIndex t_pci;

}  // namespace

VendorLookup getLinuxVendorID(CNA_UINT32 bus, CNA_UINT32 device, CNA_UINT32 function, WQ_UINT16* vendor) {
    const uint64_t epoch = vn::read_once::epoch();
    // The list is read again when the epoch has changed, and on each call when there is no epoch
    // (0). Within an epoch a failed read is remembered too, through rc, and is not tried again.
    if (epoch == 0 || epoch != t_pci.epoch) {
        t_pci = PciIndex{};
        std::string text;
        t_pci.rc = cna::read_once::read_file("/proc/bus/pci/devices", text, 1 << 20);
        // Asked once for the whole list, since the layout is the same on each line.
        const bool extra = t_pci.rc == 0 && device_list_has_extra_column();
        size_t start = 0;
        while (t_pci.rc == 0 && start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // Only the leading columns matter, so a line is cut to 511 characters. The last line
            // may lack its newline; end is then the text's size, and start moves past it to end
            // the loop.
            const std::string_view line = std::string_view(text).substr(start, std::min<size_t>(end - start, 511));
            start = end + 1;
            unsigned key = 0;
            WQ_UINT16 v = 0;
            // emplace leaves an existing key alone, which makes the first line of a key win. Lines
            // that do not parse are skipped.
            if (cna::pci_devices_line_entry(line, extra, key, v)) t_pci.vendors.emplace(key, v);
        }
        t_pci.epoch = epoch;
    }
    if (t_pci.rc != 0) return VENDOR_LIST_UNREADABLE;
    auto it = t_pci.vendors.find(cna::pci_key(bus, device, function));
    if (it == t_pci.vendors.end()) return VENDOR_NOT_FOUND;
    // A null pointer is allowed for callers that only ask whether the function is listed.
    if (vendor) *vendor = it->second;
    return VENDOR_FOUND;
}

// Empties both version caches. An empty key matches nothing, because the lookups refuse to compare
// an empty serial, so the next request reads from the adapter again.
void cna_init_flash_sn(void) {
    std::memset(lcnaFlashSerialNo, 0, kText);
    std::memset(lcnaFlashFirmwareVersion, 0, kText);
    std::memset(lcnaBootSerialNo, 0, kText);
    std::memset(lcnaPXEVersion, 0, kText);
    std::memset(lcnaFCodeVersion, 0, kText);
    std::memset(lcnaEFIVersion, 0, kText);
}

CNA_STATUS cna_get_cached_fw_flash_version(const char* serial, VN_ADAPTER_HANDLE tool, char* text, size_t size) {
    if (!serial || !text || size == 0) return CNA_STATUS_INVALID_PARAM;
    // Serials are told apart by their first 31 characters, as much as the stored key holds. A port
    // with an empty serial always goes to the flash, so unrelated adapters without one cannot
    // share a version.
    if (serial[0] && std::strncmp(serial, lcnaFlashSerialNo, kText - 1) == 0) {
        safeStrCpy(text, lcnaFlashFirmwareVersion, size);
        return CNA_STATUS_SUCCESS;
    }
    char version[VN_VPD_FIELD_SIZE] = {};
    if (VN_STATUS st = vn_get_fw_flash_version(tool, version)) return cnaVNStatusToCNAStatus(st);
    // Stored only after a good read. A failure above leaves the previous adapter's entry whole,
    // with key and version still belonging together.
    safeStrCpy(lcnaFlashSerialNo, serial, kText);
    safeStrCpy(lcnaFlashFirmwareVersion, version, kText);
    safeStrCpy(text, version, size);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetCachedNicBootVersions(const char* serial, CNA_HANDLE portHandle, char* pxe, char* fcode, char* efi,
                                       size_t size) {
    if (!serial || !pxe || !fcode || !efi || size == 0) return CNA_STATUS_INVALID_PARAM;
    if (serial[0] && std::strncmp(serial, lcnaBootSerialNo, kText - 1) == 0) {
        safeStrCpy(pxe, lcnaPXEVersion, size);
        safeStrCpy(fcode, lcnaFCodeVersion, size);
        safeStrCpy(efi, lcnaEFIVersion, size);
        CNA_LOG_INFO("cnaGetCachedNicBootVersions( sn=%s ) -  returning CACHED values, pxeVersion=%s, "
                     "fcodeVersion=%s, efiVersion=%s",
                     serial, pxe, fcode, efi);
        return CNA_STATUS_SUCCESS;
    }
    // Read into local buffers first, so that on an error neither the cache nor the caller's texts
    // are changed.
    char p[kText] = {}, f[kText] = {}, e[kText] = {};
    CNA_STATUS st = cnaGetNicBootVersions(portHandle, p, f, e, kText);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("cnaGetCachedNicBootVersions( sn=%s ) - cnaGetNicBootVersions() returned error %u", serial, st);
        return st;
    }
    safeStrCpy(lcnaBootSerialNo, serial, kText);
    safeStrCpy(lcnaPXEVersion, p, kText);
    safeStrCpy(lcnaFCodeVersion, f, kText);
    safeStrCpy(lcnaEFIVersion, e, kText);
    safeStrCpy(pxe, p, size);
    safeStrCpy(fcode, f, size);
    safeStrCpy(efi, e, size);
    return CNA_STATUS_SUCCESS;
}

namespace cna {

void tell_ports_left_out(const char* what, unsigned limit) {
    CNA_LOG_WARNING("Discovery holds at most %u %s: ports past them are left out", limit, what);
    // One flag for the whole process and for all kinds of port: the console gets a single message,
    // even if a later call names other ports, while the log gets each one. The exchange lets only
    // one of several threads print.
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    plat::console_printf(2, "Some ports were left out: only the first %u %s are listed.\n", limit, what);
}

}  // namespace cna

CNA_STATUS buildCacheMkCNAPortList(void) {
    if (!cnaIsCacheDataMode()) return CNA_STATUS_CONFLICT;
    CNA_API_FEATURES features{};
    cnaGetAPIFeatures(&features);
    // Versions may have changed in flash since the last build, so each build starts with empty
    // caches and shares reads only among its own ports.
    cna_init_flash_sn();
    // One slot more than are used: a name in it means ports were left out,
    // where a full list may be just as many ports as slots.
    std::vector<char> slots((kMaxMkPorts + 1) * VN_PORT_NAME_SLOT, '\0');
    // The flat buffer is viewed as an array of fixed-width names, the form the library call takes.
    // The names stay valid as long as slots does.
    auto* names = reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(slots.data());
    VN_UINT32 count = 0;
    if (VN_STATUS st = vn_get_adapter_ports(names, &count, kMaxMkPorts + 1)) {
        CNA_LOG_ERROR("vn_get_adapter_ports() failed with error %d", static_cast<int>(st));
        return cnaVNStatusToCNAStatus(st);
    }
    // A count of 129 is cut to 128, so the extra slot is never turned into a record.
    if (count > kMaxMkPorts) {
        count = kMaxMkPorts;
        cna::tell_ports_left_out("network ports", kMaxMkPorts);
    }
    bool inserted = false;
    for (VN_UINT32 i = 0; i < count; ++i) {
        char* name = names[i];
        VN_ADAPTER_HANDLE h = nullptr;
        // A port that cannot be opened is skipped, and the others are still listed.
        if (VN_STATUS st = cna_open_handle(name, &h)) {
            log_failure("cna_open_handle", name, st);
            continue;
        }
        CacheCNAPort* rec = CreateNewCacheCNAPort();
        // The record belongs to this function until the list accepts it with 0. On every other
        // path it is deleted here.
        if (rec && load_mk_port(name, h, *rec)) {
            // Tested after the load, because the device ID is known only then.
            if (rec->DeviceChipProperty.DeviceID == vn::devid::nic_id(vn::devid::Family::Kestra) &&
                (features.bitmask1 & CNA_API_FEATURE_BM1_SUPPRESS_KESTRA)) {
                CNA_LOG_DEBUG("buildCacheMkCNAPortList() CNA_API_FEATURE_BM1_SUPPRESS_KESTRA - dropping kestra adapter");
                DeleteCacheCNAPort(rec);
            } else if (AddCacheCNAPortToCacheCNAPortList(rec) != 0) {
                DeleteCacheCNAPort(rec);
            } else {
                inserted = true;
            }
        } else if (rec) {
            DeleteCacheCNAPort(rec);
        }
        // Reached for each opened port, also when no record could be made.
        cna_close_handle(h);
    }
    // Finding no port is not an error: the answer is still success.
    if (!inserted) CNA_LOG_DEBUG("buildCacheMkCNAPortList() no R4 adapters found");
    return CNA_STATUS_SUCCESS;
}
