// An adapter's identity record, its ports, VPD and chip family.
#include "cna/cna_adapter.h"

#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_snapshot.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "cna/cna_wq.h"
#include "cna_adapter_scan.h"

#include "driver/vn_device_ids.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

using cna::adapters::copy_serial;
using cna::adapters::Instance;
using cna::adapters::same_serial;
using cna::adapters::Visit;

namespace {

// Clears the whole array first, so the text always ends in a zero and no old bytes remain. The
// copy stops at the source's terminator, at max or at N - 1, whichever comes first, so a
// fixed-width source without a terminator is not read past that limit. With N = 32, a 40-character
// source yields 31 characters plus the terminator. A null src is not handled.
template <size_t N>
void put_text(char (&dest)[N], const void* src, size_t max = N - 1) {
    std::memset(dest, 0, N);
    std::memcpy(dest, src, strnlen(static_cast<const char*>(src), std::min(max, N - 1)));
}

// Demo keys of the identity record: adapter keys, port-0 keys, the FC node WWN.
enum class KeyKind { Adapter, Port0 };
// Ties one demo key to one text field of the record. The field is addressed by byte offset, so the
// compiler cannot check the type or the size here.
struct DemoTextRow {
    KeyKind kind;
    const char* suffix;
    size_t offset;
    size_t size;
};

// Each offset must name a plain char array and each size must not exceed that array, because the
// loop in demo_properties writes through a raw pointer. The Adapter rows are looked up under the
// adapter's key, the Port0 rows under port 0 of the same adapter.
constexpr DemoTextRow kDemoTexts[] = {
    {KeyKind::Port0, "DriverProvider", offsetof(CNA_ADAPTER_PROPERTIES, Manufacturer), 64},
    {KeyKind::Port0, "Name", offsetof(CNA_ADAPTER_PROPERTIES, Model), 32},
    {KeyKind::Port0, "DriverDescription", offsetof(CNA_ADAPTER_PROPERTIES, DriverDescription), 128},
    {KeyKind::Port0, "DriverName", offsetof(CNA_ADAPTER_PROPERTIES, DriverName), 32},
    {KeyKind::Port0, "DriverVersion", offsetof(CNA_ADAPTER_PROPERTIES, DriverVersion), 32},
    {KeyKind::Adapter, "hba.FirmwareVersion", offsetof(CNA_ADAPTER_PROPERTIES, MPIFirmwareVersion), 32},
    {KeyKind::Adapter, "hba.OptionRomVersion", offsetof(CNA_ADAPTER_PROPERTIES, OptionRomVersion), 32},
};

// Builds the record from the demo store instead of hardware. It relies on the caller having zeroed
// the record: chip fields such as DeviceID are not set here and stay zero.
CNA_STATUS demo_properties(CNA_HANDLE adapterHandle, CNA_ADAPTER_PROPERTIES* p) {
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = getAdapterDemoIndex(adapterHandle, &a)) return st;
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_PROP_FILE* fp = store.get();
    // Missing keys leave their fields empty.
    cnaDemoGetWWN(fp, cna::demo::fc_key(a, 0, "wwnn").c_str(), &p->NodeWWN);
    for (const DemoTextRow& r : kDemoTexts) {
        std::string key = r.kind == KeyKind::Adapter ? cna::demo::adapter_key(a, r.suffix)
                                                     : cna::demo::port_key(a, 0, r.suffix);
        cnaDemoGetString(fp, key.c_str(), reinterpret_cast<char*>(p) + r.offset, r.size);
    }
    // fp belongs to the store, so every read through it has to come before this line.
    store.reset();
    // A demo adapter has as many physical ports as Ethernet ports; without
    // the physical count the port list of the adapter would be empty.
    CNA_UINT32 ports = 0;
    demoGetAdapterPortCount(a, &ports);
    p->PhysicalPortIDCount = ports;
    p->EthernetPortCount = ports;
    // The serial comes from the handle's data, not from the demo store. It has to be in place
    // before the next line, which derives AdapterID from it.
    put_text(p->SerialNumber, d->serialNo);
    p->AdapterID = getAdapterID(p->SerialNumber);
    return CNA_STATUS_SUCCESS;
}

// Physical ports of an adapter: the distinct port MACs its instances report.
CNA_UINT32 count_physical_ports(const char* serial) {
    std::vector<CNA_MACADDR> macs;
    // Tells whether a MAC is already in the list. An all-zero MAC is never reported as present, so
    // ports that answer with zeros are each counted instead of being merged into one.
    auto present = [&](const CNA_MACADDR& m) {
        static const CNA_MACADDR kZero{};
        if (std::memcmp(m.Data, kZero.Data, 6) == 0) return false;
        for (const auto& e : macs)
            if (std::memcmp(e.Data, m.Data, 6) == 0) return true;
        return false;
    };
    // Every instance is visited, since the callback never ends the scan early. Several instances
    // can belong to one adapter and report the same ports: if two of them both return MACs A and
    // B, the list ends with two entries and the count is 2.
    cna::adapters::scan_instances([&](Instance& i) {
        if (!same_serial(i.serial, serial)) return Visit::Next;
        // Both port numbers are tried on each instance. A port that does not exist or cannot be
        // read leaves a status other than success and is skipped without an error.
        for (CNA_UINT32 port = 0; port < 2; ++port) {
            CNA_MACADDR m{};
            CNA_STATUS st = CNA_STATUS_NOT_FOUND;
            // In cache mode the lookup depends on the serial and port alone, so each matching
            // instance finds the same record and the duplicate check absorbs the repeats.
            if (cnaIsCacheDataMode()) {
                if (CacheCNAPort* rec = FindCacheCNAPortBySNAndPortNumber(serial, port))
                    st = getCachePhysMacAddrFromCNAPort(rec, port, &m);
            } else {
                st = wqGetDevicePhysMacAddr(i.device, port, &m);
            }
            if (st == CNA_STATUS_SUCCESS && !present(m) && macs.size() < 128) macs.push_back(m);
        }
        return Visit::Next;
    });
    return static_cast<CNA_UINT32>(macs.size());
}

// Fills the record from the live device in independent steps: node properties, FRU, chip, then the
// NIC driver seen through port 0. A failed step does not stop the later ones, so the record can be
// partly filled even when an error is returned. The caller must have zeroed it.
CNA_STATUS wq_properties(CNA_HANDLE adapterHandle, cna_adapter_data& d, CNA_ADAPTER_PROPERTIES* p) {
    int device = 0;
    if (CNA_STATUS st = wqGetAdapterDeviceHandle(adapterHandle, &device)) return st;
    // The handle's serial is needed now for counting ports. If the node query below succeeds it is
    // replaced by the serial read from the node; if not, this one stays in the record.
    put_text(p->SerialNumber, d.serialNo);
    p->PhysicalPortIDCount = count_physical_ports(p->SerialNumber);

    CNA_STATUS result = CNA_STATUS_SUCCESS;
    DEVICENODEPROPERTY node{};
    WQ_UINT32 wq = wqWQGetHbaDeviceNodeProperty(device, &node);
    if (wq != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("wqWQGetHbaDeviceNodeProperty returned error %d:%s", static_cast<int>(wq),
                      reinterpret_cast<const char*>(wqWQGetErrorString(wq)));
        result = CNA_STATUS_SYSTEM_ERROR;
    } else {
        std::memcpy(p->NodeWWN.Data, node.WWN, 8);
        put_text(p->Manufacturer, node.Manufacturer, 63);
        put_text(p->Model, node.Model);
        put_text(p->SerialNumber, wqGetNodeSerialNo(device, &node));
        put_text(p->OptionRomVersion, node.OptionRomVersion);
        p->EthernetPortCount = node.NumberOfPorts;
        p->AdapterID = getAdapterID(p->SerialNumber);
        put_text(p->FCoEDriverVersion, node.DriverVersion);
        put_text(p->FCoEFWVersion, node.FirmwareVersion);
        // The flash version is written when bit 0 of BIValid is set, and otherwise stays empty.
        // The minor parts are padded to two digits, so 1, 2, 3 becomes "1.02.03".
        if (node.BIValid & 1)
            std::snprintf(p->FlashFWVersion, sizeof p->FlashFWVersion, "%u.%2.2u.%2.2u", node.BIFwVersion[0],
                          node.BIFwVersion[1], node.BIFwVersion[2]);
        char version[64] = {};
        wqWQGetVersion(reinterpret_cast<WQ_PINT8>(version), sizeof version);
        put_text(p->FCWQMAPIVersion, version);
    }

    // The buffer starts zeroed, so a read that fails without writing to it gives an empty FRU,
    // which fru_text accepts. FRU problems are logged but do not change the returned status.
    char fru[256] = {};
    if (wqGetVPDField2(device, "FN", fru, sizeof fru) != CNA_STATUS_SUCCESS)
        CNA_LOG_WARNING("cnaGetAdapterProperties() mkGetVPDField2(FN) failed");
    if (!cna::fru_text(fru, sizeof fru, p->FRU))
        CNA_LOG_WARNING("cnaGetAdapterProperties() mkGetVPDField2(FN) invalid data");

    CHIPPROPERTY chip{};
    if (wqWQGetHbaDeviceChipProperty(device, &chip) == WQ_STATUS_SUCCESS) cna::fill_chip_fields(chip, *p);

    // Port 0 stands in for the whole adapter when looking up the NIC driver. Failing to open it
    // counts as an error of the call, while a missing interface or driver is just logged and
    // leaves the driver fields empty. All three outcomes after a successful open reach
    // cnaClosePort.
    CNA_HANDLE port = 0;
    CNA_STATUS st = cnaOpenPortByAdapter(adapterHandle, 0, &port);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("cnaOpenPortByAdapter() failed with error %u:%s", st, cnaGetStatusDescription(st));
    } else {
        CNA_INTERFACE_ATTR iface{};
        CNA_IF_DRIVER driver{};
        if (getPortInterface(port, &iface, 1) != CNA_STATUS_SUCCESS) {
            CNA_LOG_ERROR("getPortInterface() failed, is NIC driver missing?");
        } else if (CNA_STATUS ds = cnaGetIfDriver(iface.Name, &driver)) {
            CNA_LOG_DEBUG("cnaGetIfDriver(%s) failed with error %u", iface.Name, ds);
        } else {
            put_text(p->DriverVersion, driver.Version);
            put_text(p->DriverDescription, driver.FileName, 127);
            put_text(p->DriverName, driver.Name);
        }
        cnaClosePort(port);
    }
    // The node query's error takes precedence; the port-open status is returned when the node
    // query succeeded.
    if (result == CNA_STATUS_SUCCESS) result = st;
    // Replaces the node's own port count, so both counts in the finished record come from the
    // distinct MACs.
    p->EthernetPortCount = p->PhysicalPortIDCount;
    return result;
}

// The device ID of the adapter, from the handle or else the cache.
CNA_STATUS family_device_id(const char* call, CNA_HANDLE adapterHandle, CNA_UINT16& device) {
    cna_adapter_data* d = nullptr;
    CNA_STATUS st = validateAdapterHandle(adapterHandle, &d);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("%s() validateAdapterHandle() failed with error %u:%s", call, st, cnaGetStatusDescription(st));
        return st;
    }
    // A device ID of zero in the handle's data means it is not known there, and the cache is then
    // asked by serial number.
    device = d->deviceID;
    if (device != 0) return CNA_STATUS_SUCCESS;
    CNA_UINT16 vendor = 0, subVendor = 0, subSystem = 0;
    st = getCacheAdapterDeviceID(d->serialNo, &vendor, &device, &subVendor, &subSystem);
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_ERROR("%s() getCacheAdapterDeviceID() failed with error %u:%s", call, st,
                      cnaGetStatusDescription(st));
    return st;
}

// Shared body of the generated family queries. call is the public function's name, used in log
// lines, and is() is the device ID test. On any failure *answer is left untouched, so a caller
// that ignores the status must initialise it.
CNA_STATUS family_query(const char* call, CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer, int (*is)(CNA_UINT16)) {
    if (!answer) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    CNA_UINT16 device = 0;
    if (CNA_STATUS st = family_device_id(call, adapterHandle, device)) return st;
    *answer = is(device) ? CNA_TRUE : CNA_FALSE;
    return CNA_STATUS_SUCCESS;
}

}  // namespace

namespace cna {

// Maps the raw IDs to the ones shown to callers. Device 0x8001 is reported as 0x8000 and its
// subsystem ID moves with it: 0x1137/0x0069 gives 0x0068, while any other pair goes up by one, for
// example 0x0010 to 0x0011. Other devices pass through unchanged.
void report_device_ids(CNA_UINT16 device, CNA_UINT16 subVendor, CNA_UINT16 subSystem, CNA_UINT16& reportedDevice,
                       CNA_UINT16& reportedSubSystem) {
    reportedDevice = device;
    reportedSubSystem = subSystem;
    if (device != 0x8001) return;
    reportedDevice = 0x8000;
    reportedSubSystem = (subVendor == 0x1137 && subSystem == 0x0069) ? static_cast<CNA_UINT16>(subSystem - 1)
                                                                     : static_cast<CNA_UINT16>(subSystem + 1);
}

// Extracts the leading printable text of a VPD field, at most 31 characters. A zero or a byte with
// the high bit set ends the text normally. Any other unprintable byte rejects the whole field:
// "AB" followed by 0x01 returns false and leaves fru empty, not "AB".
bool fru_text(const char* data, size_t size, char (&fru)[32]) {
    std::memset(fru, 0, sizeof fru);
    size_t n = std::min<size_t>(size, 31);
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (c == 0 || (c & 0x80)) break;
        if (!std::isprint(c)) {
            std::memset(fru, 0, sizeof fru);
            return false;
        }
        fru[i] = static_cast<char>(c);
    }
    return true;
}

// ChipModel keeps the raw device ID in hex while DeviceID holds the mapped one, so a 0x8001 chip
// shows "8001" as its model and 0x8000 as its ID.
void fill_chip_fields(const CHIPPROPERTY& chip, CNA_ADAPTER_PROPERTIES& p) {
    std::snprintf(p.ChipModel, sizeof p.ChipModel, "%X", chip.DeviceID);
    const char* version = chip.ChipType == 1 ? "A0" : chip.ChipType == 2 ? "A1" : "";
    put_text(p.ChipVersion, version);
    // The chip type is also stored as a 16-bit code at the start of reserved1. Types other than 1
    // and 2 are stored as 0, matching the empty version text.
    CNA_UINT16 code = chip.ChipType == 1 || chip.ChipType == 2 ? chip.ChipType : 0;
    std::memcpy(p.reserved1, &code, sizeof code);
    p.VendorID = chip.VendorID;
    p.SubVendorID = chip.SubVendorID;
    report_device_ids(chip.DeviceID, chip.SubVendorID, chip.SubSystemID, p.DeviceID, p.SubSystemID);
}

}  // namespace cna

// Picks the source of the record in a fixed order: demo store, cache, live device. The record is
// zeroed before any source is tried, so fields a source does not supply read as zero or empty.
CNA_STATUS cnaGetAdapterProperties(CNA_HANDLE adapterHandle, CNA_ADAPTER_PROPERTIES* properties) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!properties) return CNA_STATUS_INVALID_PARAM;
    std::memset(properties, 0, sizeof *properties);
    if (cna::demo_mode()) return demo_properties(adapterHandle, properties);
    cna_adapter_data* d = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &d) != CNA_STATUS_SUCCESS || !d) return CNA_STATUS_INVALID_HANDLE;
    // A cache miss is not an error; it falls through to the live query, which requires WQ access.
    if (cnaIsCacheDataMode()) {
        if (const CacheCNAPort* rec = FindCacheCNAAdapterBySN(d->serialNo)) {
            *properties = rec->CnaAdapterProperty;
            return CNA_STATUS_SUCCESS;
        }
    }
    if (d->accessMode != CNA_ACCESS_MODE_WQ) return CNA_STATUS_NOT_FOUND;
    return wq_properties(adapterHandle, *d, properties);
}

// Returns an array of port records that the caller owns on success or on CNA_STATUS_PARTIAL_PORTS.
// In every other outcome *ports stays null and *portCount stays 0, including an adapter with no
// physical ports, which is reported as success.
CNA_STATUS cnaGetAdapterPorts(CNA_HANDLE adapterHandle, CNA_UINT32* portCount, CNA_PORT_PROPERTIES** ports) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!portCount || !ports) return CNA_STATUS_INVALID_PARAM;
    *ports = nullptr;
    *portCount = 0;
    CNA_ADAPTER_PROPERTIES props{};
    if (CNA_STATUS st = cnaGetAdapterProperties(adapterHandle, &props)) return st;
    const CNA_UINT32 expected = props.PhysicalPortIDCount;
    if (expected == 0) return CNA_STATUS_SUCCESS;
    auto* list = static_cast<CNA_PORT_PROPERTIES*>(cnaZMalloc(expected * sizeof(CNA_PORT_PROPERTIES)));
    if (!list) return CNA_STATUS_MALLOC_ERROR;
    // Used as a flag: the per-port cache lookup is tried when the adapter itself is cached. A port
    // missing from the cache is then opened live like any other.
    const CacheCNAPort* first = cnaIsCacheDataMode() ? FindCacheCNAAdapterBySN(props.SerialNumber) : nullptr;
    CNA_UINT32 filled = 0;
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    for (CNA_UINT32 i = 0; i < expected; ++i) {
        if (first) {
            if (const CacheCNAPort* rec = FindCacheCNAPortBySNAndPortIndex(props.SerialNumber, i)) {
                // Records are packed at filled, not at i, so a failed port leaves no gap: if port
                // 0 fails and port 1 succeeds, port 1 lands in list[0].
                list[filled++] = rec->CnaPortProperties;
                continue;
            }
            status = CNA_STATUS_NOT_FOUND;
        }
        CNA_HANDLE port = 0;
        CNA_STATUS st = cnaOpenPortByAdapter(adapterHandle, i, &port);
        if (st != CNA_STATUS_SUCCESS) {
            CNA_LOG_ERROR("cnaOpenPortByAdapter( h, %u ) failed with error %u:%s", i, st,
                          cnaGetStatusDescription(st));
            status = st;
            continue;
        }
        st = cnaGetPortProperties(port, &list[filled]);
        // "Not supported" only says that a getter is not offered: every
        // getter that ran succeeded, so the record is the port's.
        if (st == CNA_STATUS_SUCCESS || st == CNA_STATUS_NOT_SUPPORTED) {
            ++filled;
        } else {
            CNA_LOG_ERROR("cnaGetPortProperties( h, %u ) failed with error %u:%s", i, st,
                          cnaGetStatusDescription(st));
            // The failed call may have written part of the record. Clearing it matters because the
            // next port reuses this slot.
            std::memset(&list[filled], 0, sizeof list[filled]);
            status = st;
        }
        cnaClosePort(port);
    }
    // With no usable record the list is freed here and the most recent failure is returned.
    if (filled == 0) {
        cnaFreeMem(list);
        return status;
    }
    *ports = list;
    *portCount = expected;
    return filled == expected ? CNA_STATUS_SUCCESS : CNA_STATUS_PARTIAL_PORTS;
}

CNA_STATUS cnaGetAdapterVPDInfo(CNA_HANDLE adapterHandle, CNA_VPD_INFO* pVPDInfo) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!pVPDInfo) return CNA_STATUS_INVALID_PARAM;
    cna_adapter_data* d = nullptr;
    CNA_STATUS st = validateAdapterHandle(adapterHandle, &d);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("cnaGetAdapterVPDInfo() validateAdapterHandle() failed with error %u:%s", st,
                      cnaGetStatusDescription(st));
        return st;
    }
    if (d->accessMode == CNA_ACCESS_MODE_WQ) {
        int device = 0;
        if ((st = wqGetAdapterDeviceHandle(adapterHandle, &device))) {
            CNA_LOG_ERROR("wqGetAdapterDeviceHandle() failed with error %u:%s", st, cnaGetStatusDescription(st));
            return st;
        }
        st = wqGetVPDInfo2(device, pVPDInfo);
    } else if (d->accessMode == CNA_ACCESS_MODE_MK) {
        VN_ADAPTER_HANDLE tool = nullptr;
        // The tool handle is owned by this branch and is closed after the read, whether or not the
        // read worked.
        if ((st = mkGetAdapterDeviceHandle(adapterHandle, &tool))) {
            CNA_LOG_ERROR("mkGetAdapterDeviceHandle() failed with error %u:%s", st, cnaGetStatusDescription(st));
            return st;
        }
        st = mkGetVPDInfo2(tool, pVPDInfo);
        cna_close_handle(tool);
    } else {
        return CNA_STATUS_NOT_SUPPORTED;
    }
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_ERROR("cnaGetAdapterVPDInfo() failed with error %u:%s", st, cnaGetStatusDescription(st));
    return st;
}

// Answers with three values: 1 for yes, 0 for no, and 2 when the device ID matches none of the
// tested ones or the properties could not be read. It compares the mapped DeviceID, and any error
// from cnaGetAdapterProperties becomes CNA_STATUS_NOT_FOUND.
CNA_STATUS IsR4Adapter(CNA_HANDLE adapterHandle, CNA_UINT32* Is_R4) {
    if (!Is_R4) return CNA_STATUS_INVALID_PARAM;
    *Is_R4 = 2;
    CNA_ADAPTER_PROPERTIES p{};
    if (cnaGetAdapterProperties(adapterHandle, &p) != CNA_STATUS_SUCCESS) return CNA_STATUS_NOT_FOUND;
    using vn::devid::Family;
    if (p.DeviceID == vn::devid::kOlderR4) *Is_R4 = 1;
    if (p.DeviceID == vn::devid::nic_id(Family::R4V) || p.DeviceID == vn::devid::nic_id(Family::Kestra)) *Is_R4 = 0;
    return CNA_STATUS_SUCCESS;
}

// Generates two functions per family: one that returns a status and writes the answer, and a
// shorthand that returns the answer directly. The shorthand gives CNA_FALSE on any error, so it
// cannot tell "not this family" from a bad handle.
#define CNA_FAMILY_PAIR(Family, predicate)                                                        \
    CNA_STATUS cnaGetIs##Family##Adapter(CNA_HANDLE adapterHandle, CNA_BOOLEAN* answer) {         \
        return family_query("cnaGetIs" #Family "Adapter", adapterHandle, answer, predicate);      \
    }                                                                                             \
    CNA_BOOLEAN cnaIs##Family##Adapter(CNA_HANDLE adapterHandle) {                                \
        CNA_BOOLEAN answer = CNA_FALSE;                                                           \
        return cnaGetIs##Family##Adapter(adapterHandle, &answer) == CNA_STATUS_SUCCESS ? answer   \
                                                                                       : CNA_FALSE; \
    }

// This line, for instance, defines cnaGetIsTazmirAdapter and cnaIsTazmirAdapter, both deciding
// through isTazmirDevice.
CNA_FAMILY_PAIR(Tazmir, isTazmirDevice)
CNA_FAMILY_PAIR(R4V, isR4VDevice)
CNA_FAMILY_PAIR(Kestra, isKestraDevice)
CNA_FAMILY_PAIR(Vintra, isVintraDevice)
CNA_FAMILY_PAIR(R4VGeneration, isR4VGenerationDevice)

#undef CNA_FAMILY_PAIR
