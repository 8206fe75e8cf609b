// The refresh's later steps: the host's interfaces merged into the cache
// records (and a record of their own for the maker's interfaces no back end
// claimed), then per record the driver, linkage alias, port snapshot and
// adapter record; ports without a driver leave the cache.
#include "cna/cna_refresh.h"

#include "cna/cna_adapter.h"
#include "cna/cna_demo.h"
#include "cna/cna_flash.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_snapshot.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include <cstring>
#include <string>

namespace {

// Text copied into a zeroed field of this size uses 31 bytes, so that the last one stays as the
// terminator.
constexpr size_t kSerialSize = 32;
constexpr char kIntermediateDriverPrefix[] = "Velnor VT-IM";
constexpr CNA_UINT16 kNicOnlyDeviceID = 0x8000;

bool zero_mac(const CNA_MACADDR& m) {
    static const CNA_MACADDR kZero{};
    return std::memcmp(m.Data, kZero.Data, 6) == 0;
}

// Clears the whole array, then copies at most the smaller of max and N - 1 bytes, so the result is
// terminated even when src is longer. src must not point into dest, because dest is wiped before
// src is read.
template <size_t N>
void put(char (&dest)[N], const void* src, size_t max = N - 1) {
    std::memset(dest, 0, N);
    std::memcpy(dest, src, strnlen(static_cast<const char*>(src), std::min(max, N - 1)));
}
// The same bounded copy for byte buffers whose size is passed in. n must be at least 1, since n -
// 1 would wrap around on zero.
void put_bytes(WQ_UINT8* dest, size_t n, const char* src, size_t max) {
    std::memset(dest, 0, n);
    std::memcpy(dest, src, strnlen(src, std::min(max, n - 1)));
}

// A serial may fill all 32 bytes without a terminator, so the length is bounded instead of
// trusting strlen.
std::string serial_of(const CacheCNAPort* p) {
    const char* s = reinterpret_cast<const char*>(p->DeviceNodeProperty.SerialNumber);
    return std::string(s, strnlen(s, kSerialSize));
}

void log_interface(const char* what, const CNA_INTERFACE_ATTR& i) {
    if (!cnaLogKeeps(CNA_LOG_LEVEL_DEBUG)) return;
    // Each address is copied into its own string first, so the two MAC arguments of the log call
    // point to separate storage.
    std::string cur = cnaMACAddrToStr(i.MacAddr), phys = cnaMACAddrToStr(i.PhysicalMacAddr);
    CNA_LOG_DEBUG("%s: **IF=%s;Ifidx=%d;Stat=%x;FStat=%x;OSFlg=%x;Port=%x;iQ=%d;iT=%d;iV=%d;iS=%d;Vid=%d;IfType=%d;"
                  "MTU=%d;CurMac=%s;PhMac=%s;Alias=%s;Desc=%s",
                  what, i.Name, static_cast<int>(i.IfIndex), i.Status, i.FullOperStatus, i.OSFlags, i.Port,
                  i.IsVelnor, i.IsTeam, i.IsVLAN, i.IsSlave, i.VLAN_ID, static_cast<int>(i.IfType),
                  static_cast<int>(i.MTU), cur.c_str(), phys.c_str(), i.Alias, i.Description);
}

// Binds a record to the first interface that reaches it. If eth2 arrives first and eth3 later
// matches the same record, the record keeps the name and interface data of eth2; eth3 can at most
// supply a current MAC that was still zero.
void merge_into(CacheCNAPort* rec, const CNA_INTERFACE_ATTR& iface) {
    if (zero_mac(rec->CnaCurrentMacAddr)) rec->CnaCurrentMacAddr = iface.MacAddr;
    const char* bound = reinterpret_cast<const char*>(rec->WMI_GuidInstName);
    if (bound[0] == '\0') {
        put_bytes(rec->WMI_GuidInstName, sizeof rec->WMI_GuidInstName, iface.Name, 127);
        rec->PortInterface = iface;
    } else if (std::strncmp(bound, iface.Name, sizeof rec->WMI_GuidInstName) == 0) {
        // The interface the record is already bound to: its name stays and its data is renewed.
        rec->PortInterface = iface;
    }
    log_interface("Add To Existing", iface);
}

// A record for a maker's interface that no back end claimed, numbered
// after the last adapter.
void add_nic_only(const CNA_INTERFACE_ATTR& iface) {
    // The numbers of the current last record are the base for the new one: after adapter 2 with
    // port index 5 comes adapter 3 with port index 6.
    const CacheCNAPort* last = GetCacheCNAPortList()->lastCacheCNAPort;
    CacheCNAPort* rec = CreateNewCacheCNAPort();
    // With no last record there is nothing to number from, and a record already created has to be
    // deleted here because no list owns it yet.
    if (!rec || !last) {
        if (rec) DeleteCacheCNAPort(rec);
        return;
    }
    rec->PortType = CNA_CACHE_PORT_TYPE_NIC_ONLY;
    // The whole interface name: the shared file registers the port under
    // it, and a name cut short ("th5" for eth5) is no name a user knows.
    const char* serial = iface.Name;
    put_bytes(rec->DeviceNodeProperty.SerialNumber, sizeof rec->DeviceNodeProperty.SerialNumber, serial, 31);
    // The port name is made from at most seven bytes of the interface name: "eth5" gives 65 74 68
    // 35 in hex, followed by zeros.
    put_bytes(rec->CnaFlashPortWWN.Data, sizeof rec->CnaFlashPortWWN.Data, serial, 7);
    rec->AdapterNumber = last->AdapterNumber + 1;
    rec->CNAPortIndex = last->CNAPortIndex + 1;
    rec->PortNumber = 0;
    rec->PortCount = 1;
    put_bytes(rec->WMI_GuidInstName, sizeof rec->WMI_GuidInstName, iface.Name, 127);
    put_bytes(rec->WMI_InstName, sizeof rec->WMI_InstName, iface.Description, 127);
    rec->CnaFlashMacAddr = iface.MacAddr;
    rec->CnaCurrentMacAddr = iface.MacAddr;
    rec->PortInterface = iface;

    // The structure starts zeroed, so the 31 bytes copied into the serial are followed by a zero.
    cna_port_data pd{};
    std::memcpy(pd.serialNo, rec->DeviceNodeProperty.SerialNumber, kSerialSize - 1);
    pd.portPhysAddr = iface.PhysicalMacAddr;
    pd.portCurrAddr = iface.PhysicalMacAddr;
    pd.wwpn = rec->CnaFlashPortWWN;
    pd.demoAdapterIndex = rec->AdapterNumber;
    pd.deviceID = kNicOnlyDeviceID;
    pd.accessMode = CNA_ACCESS_MODE_NONE;
    // A failed handle does not cost the record its place in the cache. The kCacheNoHandle mark
    // tells the later steps to create a handle or to leave the closing out.
    if (cnaCreatePortHandle(&rec->handle_Port, &pd) != CNA_STATUS_SUCCESS) rec->handle_Port = kCacheNoHandle;
    cna_adapter_data ad{};
    std::memcpy(ad.serialNo, rec->DeviceNodeProperty.SerialNumber, kSerialSize - 1);
    ad.demoIndex = rec->AdapterNumber;
    ad.deviceID = kNicOnlyDeviceID;
    ad.accessMode = CNA_ACCESS_MODE_NONE;
    if (cnaCreateAdapterHandle(&rec->handle_Adapter, &ad) != CNA_STATUS_SUCCESS) rec->handle_Adapter = kCacheNoHandle;
    if (AddCacheCNAPortToCacheCNAPortList(rec) != 0) {
        DeleteCacheCNAPort(rec);
        return;
    }
    log_interface("Add To New", iface);
}

// The close of a port nobody serves (access mode 0) keeps its handle, so
// the handle is deleted afterwards whatever the close did.
void close_handles(CacheCNAPort* rec) {
    if (rec->handle_Port != kCacheNoHandle) {
        cnaClosePort(rec->handle_Port);
        cnaDeleteHandle(rec->handle_Port);
    }
    if (rec->handle_Adapter != kCacheNoHandle) {
        cnaCloseAdapter(rec->handle_Adapter);
        cnaDeleteHandle(rec->handle_Adapter);
    }
    // The reset makes a second call do nothing, and it lets linkage_and_driver create a new port
    // handle when the record is processed again.
    rec->handle_Port = kCacheNoHandle;
    rec->handle_Adapter = kCacheNoHandle;
}

// The alias of the port's FCoE linkage entry, from the properties store.
void linkage_alias(CacheCNAPort* rec) {
    // The demo file describes demo ports only: a real port looked up there
    // would be registered in it as another demo adapter.
    if (rec->PortNumber > 1 || cna::demo_mode()) return;
    CNA_UINT32 a = 0, p = 0;
    CNA_STATUS st = demoGetPortIndex(rec->handle_Port, &a, &p);
    // The check on PortNumber above keeps this index to the first two linkage entries.
    CNA_FCOE_LINKAGE& link = rec->CnaPortFCoELinkageProperty[rec->PortNumber];
    if (st == CNA_STATUS_FILE_ACCESS) {
        CNA_LOG_WARNING("Alias Data not found as properties file is missing");
        link.Alias[0] = '\0';
        return;
    }
    // Other failures leave the alias as it was, unlike a missing file, which clears it.
    if (st != CNA_STATUS_SUCCESS) return;
    char mac[16] = {};
    cnaMACAddrToPropertyStr(link.MACAddr, mac, sizeof mac);
    std::string key = cna::demo::adapter_key(a, (std::string("mac.address.") + mac + ".alias").c_str());
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return;
    // A failed read clears the alias, so no partial or earlier text is taken for the stored one.
    if (cnaDemoGetString(store.get(), key.c_str(), link.Alias, sizeof link.Alias) != CNA_STATUS_SUCCESS)
        link.Alias[0] = '\0';
}

// Fills the driver fields through the port's interface. If the interface or its driver cannot be
// found, DriverVersion is not written, and addAdditionalData removes a record whose DriverVersion
// is empty; a failure logged here can therefore cost the port its place in the cache.
void linkage_and_driver(CacheCNAPort* rec) {
    // The interface and linkage lookups below identify the port by its handle, so a record without
    // one gets a handle built from its own data.
    if (rec->handle_Port == kCacheNoHandle) {
        cna_port_data pd = cna::cache_port_identity(*rec, CNA_ACCESS_MODE_NONE);
        if (cnaCreatePortHandle(&rec->handle_Port, &pd) != CNA_STATUS_SUCCESS) rec->handle_Port = kCacheNoHandle;
    }
    cna_port_data id{};
    cnaCopyPortHandleData(rec->handle_Port, &id);
    CNA_ADAPTER_PROPERTIES& ap = rec->CnaAdapterProperty;
    // For this access mode the firmware version comes from the back end, and a failure is logged
    // without stopping the driver lookup.
    if (id.accessMode == CNA_ACCESS_MODE_WQ) {
        if (CNA_STATUS st = wqGetMPIFWVersion(rec->handle_Port, ap.MPIFirmwareVersion, sizeof ap.MPIFirmwareVersion))
            CNA_LOG_ERROR("addCacheCNAPortLinkageData() wqGetMPIFWVersionreturns returned status=%u - %s", st,
                          cnaGetStatusDescription(st));
    }
    CNA_INTERFACE_ATTR iface{};
    if (getPortInterface(rec->handle_Port, &iface, 0) != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("getPortInterface() failed, is NIC driver missing?");
    } else {
        CNA_IF_DRIVER driver{};
        if (cnaGetIfDriver(iface.Name, &driver) == CNA_STATUS_SUCCESS) {
            put(ap.DriverVersion, driver.Version);
            put(ap.DriverDescription, driver.FileName);
            put(ap.DriverName, driver.Name);
        }
        // The interface's firmware version is a fallback for the other access modes and does not
        // replace a version the record already has.
        if (id.accessMode != CNA_ACCESS_MODE_WQ && ap.MPIFirmwareVersion[0] == '\0') {
            char fw[32] = {};
            if (cnaGetIfFWVersion(iface.Name, fw, sizeof fw) == CNA_STATUS_SUCCESS)
                put(ap.MPIFirmwareVersion, cna::formatFirmwareVersion(fw).c_str());
        }
    }
    linkage_alias(rec);
}

// The adapter record from the record's own data.
void addAdapterProperties(CacheCNAPort* rec) {
    // This must run after linkage_and_driver, since the firmware step further down tests whether
    // that function has already found a version.
    CNA_ADAPTER_PROPERTIES& ap = rec->CnaAdapterProperty;
    const DEVICENODEPROPERTY& node = rec->DeviceNodeProperty;
    const CHIPPROPERTY& chip = rec->DeviceChipProperty;
    const bool wq = rec->PortType == CNA_CACHE_PORT_TYPE_WQ;
    put(ap.SerialNumber, node.SerialNumber);
    ap.PhysicalPortIDCount = rec->PortCount;
    ap.EthernetPortCount = rec->PortCount;
    // The number the adapter calls give the adapter outside the cache too;
    // without it every cached adapter would read as adapter 0.
    ap.AdapterID = getAdapterID(ap.SerialNumber);
    std::memcpy(ap.NodeWWN.Data, node.WWN, 8);
    put(ap.Manufacturer, node.Manufacturer);
    put(ap.Model, node.Model);
    put(ap.OptionRomVersion, node.OptionRomVersion);
    if (wq) {
        // Chip type 1 gives "A0" and code 1, type 2 gives "A1" and code 2; other types give an
        // empty text and code 0.
        const char* version = chip.ChipType == 1 ? "A0" : chip.ChipType == 2 ? "A1" : "";
        put(ap.ChipVersion, version);
        CNA_UINT16 code = chip.ChipType == 1 || chip.ChipType == 2 ? chip.ChipType : 0;
        std::memcpy(ap.reserved1, &code, sizeof code);
    }
    // The one size passed stands for all three buffers. On failure each of them is overwritten
    // with "N/A", so no half-filled set remains.
    if (cnaGetCachedNicBootVersions(ap.SerialNumber, rec->handle_Port, ap.PXEVersion, ap.FCodeVersion, ap.EFIVersion,
                                    sizeof ap.PXEVersion) != CNA_STATUS_SUCCESS) {
        put(ap.PXEVersion, "N/A");
        put(ap.FCodeVersion, "N/A");
        put(ap.EFIVersion, "N/A");
    }
    // Ports of another type also get the FCoE versions when the WQM driver is installed for them;
    // the rest show "N/A".
    if (wq || (rec->DriversInstalled & CNA_DRIVERS_INSTALLED_WQM)) {
        put(ap.FCoEDriverVersion, node.DriverVersion, 31);
        put(ap.FCoEFWVersion, node.FirmwareVersion, 31);
        char version[64] = {};
        WQ_UINT32 st = wqWQGetVersion(reinterpret_cast<WQ_PINT8>(version), sizeof version);
        if (st != WQ_STATUS_SUCCESS) {
            CNA_LOG_INFO("wqWQGetVersion returned error %d:%s", static_cast<int>(st),
                         reinterpret_cast<const char*>(wqWQGetErrorString(st)));
            // After an error the buffer's content is not relied on, so the field ends up empty.
            version[0] = '\0';
        }
        RTrim(version);
        put(ap.FCWQMAPIVersion, version);
    } else {
        put(ap.FCoEDriverVersion, "N/A");
        put(ap.FCoEFWVersion, "N/A");
        put(ap.FCWQMAPIVersion, "N/A");
    }
    ap.VendorID = chip.VendorID;
    ap.SubVendorID = chip.SubVendorID;
    cna::report_device_ids(chip.DeviceID, chip.SubVendorID, chip.SubSystemID, ap.DeviceID, ap.SubSystemID);
    // ChipModel is the device ID in upper-case hex without a prefix, so 0x8000 reads "8000". It
    // uses ap.DeviceID and has to follow the call that is given that field.
    std::snprintf(ap.ChipModel, sizeof ap.ChipModel, "%X", ap.DeviceID);
    if (!wq) {
        // The device node's firmware version is the last resort. Whatever the source, the text
        // then goes through the formatter, so a version linkage_and_driver took from the interface
        // is formatted a second time.
        if (ap.MPIFirmwareVersion[0] == '\0') put(ap.MPIFirmwareVersion, node.FirmwareVersion);
        put(ap.MPIFirmwareVersion, cna::formatFirmwareVersion(ap.MPIFirmwareVersion).c_str());
    }
    const CNA_VTDRIVER_PROPERTIES& vt = GetCacheHostInfo()->VT_DriverProperties;
    // Version, file and date are replaced together, so the three describe the same driver.
    auto copy_vt = [&](const char* version, const char* file, const char* date) {
        put(ap.VTDriverVersion, version);
        put(ap.VTDriverFileName, file);
        put(ap.VTDriverDate, date);
    };
    const bool r4 = vt.IsR4DriverLoaded != 0;
    // Chooses which VT driver to report. A WQ port takes the R4 driver if it is loaded and
    // supports Tazmir, but an empty R4 version leaves the fields as they were; otherwise it takes
    // the VT driver. A port of another type takes the R4 driver when loaded, and without it the
    // fields stay untouched.
    if (wq && r4 && vt.R4DriverSupportsTazmir) {
        if (vt.R4DriverVersion[0]) copy_vt(vt.R4DriverVersion, vt.R4DriverFileName, vt.R4DriverDate);
    } else if (wq) {
        copy_vt(vt.VTDriverVersion, vt.VTDriverFileName, vt.VTDriverDate);
    } else if (r4) {
        copy_vt(vt.R4DriverVersion, vt.R4DriverFileName, vt.R4DriverDate);
    }
}

void read_ip_block(CacheCNAPort* rec, CNA_STATUS& status) {
    // The record owns this block, so the old one is freed before a new read. Clearing the pointer
    // keeps a failed read from leaving it aimed at freed memory.
    if (rec->pCnaIFIPProperty) cnaFreeMem(rec->pCnaIFIPProperty);
    rec->pCnaIFIPProperty = nullptr;
    status = cnaGetIPPropertiesV2(reinterpret_cast<const char*>(rec->WMI_GuidInstName), &rec->pCnaIFIPProperty, 1);
}

}  // namespace

namespace cna {
// Decides which host interfaces take no part in the merge. mark_converged_ports and
// buildCacheNicCNAPortList both ask it, so a change here affects the marking and the cache alike.
bool merge_skips(const CNA_INTERFACE_ATTR& i) {
    static const CNA_MACADDR kZero{};
    if (i.Name[0] == '\0') return true;
    // One non-zero address is enough to go on, because the record lookup tries both.
    if (std::memcmp(i.MacAddr.Data, kZero.Data, 6) == 0 && std::memcmp(i.PhysicalMacAddr.Data, kZero.Data, 6) == 0)
        return true;
    if (i.IsVLAN || i.IsTeam || !i.IsVelnor) return true;
    // The terminator is left out of the length, so this compares the first 12 characters: "Velnor
    // VT-IM Adapter" is skipped as well.
    return std::strncmp(i.Description, kIntermediateDriverPrefix, sizeof kIntermediateDriverPrefix - 1) == 0;
}
}  // namespace cna

namespace {
// The record a host interface stands for: by its physical MAC, then its
// current MAC, then its name.
CacheCNAPort* record_of_interface(const CNA_INTERFACE_ATTR& iface, bool log) {
    CacheCNAPort* rec = FindCacheCNAPortByMacAddr(iface.PhysicalMacAddr);
    if (!rec) rec = FindCacheCNAPortByMacAddr(iface.MacAddr);
    if (rec) {
        if (log) CNA_LOG_DEBUG("Physical Port Match: GUID-%s", iface.Name);
        return rec;
    }
    if (log) {
        CNA_LOG_DEBUG("FindeCacheNCAPortByMacAddr() failed with physmac=%s", cnaMACAddrToStr(iface.PhysicalMacAddr));
        CNA_LOG_DEBUG("FindeCacheNCAPortByMacAddr() failed with currmac=%s", cnaMACAddrToStr(iface.MacAddr));
    }
    // The result may be null, which callers take to mean that no record stands for the interface.
    return FindCacheCNAPortByIFGuid(iface.Name);
}
}  // namespace

// Sets IsCNA in the caller's own list for interfaces whose record has the WQM driver installed.
// The flag is not cleared for the others, and a null list is accepted.
void cna::mark_converged_ports(CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
    for (CNA_UINT32 i = 0; list && i < count; ++i) {
        if (merge_skips(list[i])) continue;
        const CacheCNAPort* rec = record_of_interface(list[i], false);
        if (rec && (rec->DriversInstalled & CNA_DRIVERS_INSTALLED_WQM)) list[i].IsCNA = 1;
    }
}

// Goes once through the host's interfaces and either merges each into its record or gives it a new
// one. addAdditionalData relies on the result, because its IP read uses the interface name bound
// here.
CNA_STATUS buildCacheNicCNAPortList(void) {
    CNA_INTERFACE_ATTR* list = nullptr;
    CNA_UINT32 count = 0;
    if (CNA_STATUS st = cnaGetInterfacesV2(&list, &count, 1)) return st;
    if (!list) return CNA_STATUS_SYSTEM_ERROR;
    for (CNA_UINT32 i = 0; i < count; ++i) {
        const CNA_INTERFACE_ATTR& iface = list[i];
        if (cna::merge_skips(iface)) continue;
        CacheCNAPort* rec = record_of_interface(iface, true);
        // add_nic_only numbers its record after the last one, so with an empty cache an unclaimed
        // interface is passed over.
        if (rec)
            merge_into(rec, iface);
        else if (GetCacheCNAPortList()->count > 0)
            add_nic_only(iface);
    }
    // The records took the interface data by assignment, so the list can be freed once the loop is
    // done.
    cnaFreeMem(list);
    return CNA_STATUS_SUCCESS;
}

// Completes the records in three passes whose order matters. The first fills each record or
// removes it, the second copies between siblings and so needs the first to be finished, and the
// last closes the handles once no back end has to be asked.
CNA_STATUS addAdditionalData(void) {
    if (!cnaIsCacheDataMode()) return CNA_STATUS_CONFLICT;
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec;) {
        // Taken now because the record may be deleted before the loop moves on.
        CacheCNAPort* next = rec->next;
        CNA_LOG_ERROR("addAdditionalData() Port %u, %u PortProperties.PhysicalAddr=%s", rec->AdapterNumber,
                      rec->PortNumber, cnaMACAddrToStr(rec->CnaFlashMacAddr));
        linkage_and_driver(rec);
        if (rec->CnaAdapterProperty.DriverVersion[0] == '\0') {
            CNA_LOG_ERROR("removing port %u, %u PortProperties.PhysicalAddr=%s with NODRIVER", rec->AdapterNumber,
                          rec->PortNumber, cnaMACAddrToStr(rec->CnaFlashMacAddr));
            // The record leaves the list first, then its handles are closed while it still holds
            // them, and then it is freed.
            RemoveCacheCNAPortFromCacheCNAPortList(rec);
            close_handles(rec);
            DeleteCacheCNAPort(rec);
            rec = next;
            continue;
        }
        if (rec->handle_Port != kCacheNoHandle) {
            if (rec->PortType == CNA_CACHE_PORT_TYPE_WQ) getCacheWolFlashParams(rec);
            rec->CnaPortProperties.PortIndex = rec->PortIndex;
            // The last argument forces a read from the back end. With 0 in cache data mode, the
            // call could answer with this record's own properties, which are just being filled.
            cnaGetPortPropertiesV2(rec->handle_Port, &rec->CnaPortProperties, 1);
            // This must come after the snapshot, which clears and rereads the field. A known
            // current MAC from the merge takes precedence over the one read.
            if (!zero_mac(rec->CnaCurrentMacAddr)) rec->CnaPortProperties.LocalAdminAddr = rec->CnaCurrentMacAddr;
            rec->CnaPortProperties.isReconstructedFCoEPort = rec->isReconstructedFCoEPort;
        }
        addAdapterProperties(rec);
        read_ip_block(rec, status);
        rec = next;
    }
    // A port without a driver name takes the adapter record of its sibling.
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec; rec = rec->next) {
        // Ends the name within its first 32 bytes before it is tested.
        rec->CnaAdapterProperty.DriverName[31] = '\0';
        if (rec->CnaAdapterProperty.DriverName[0] != '\0') continue;
        std::string serial = serial_of(rec);
        // Flips between the two ports of an adapter: port 0 looks for port 1, and port 1 for port
        // 0.
        if (const CacheCNAPort* sib = FindCacheCNAPortBySNAndPortNumber(serial.c_str(), (rec->PortNumber + 1) & 1)) {
            rec->CnaAdapterProperty = sib->CnaAdapterProperty;
            // These flags go along with the copied adapter record so that they describe the data
            // now held.
            rec->SubsysIDsRead = sib->SubsysIDsRead;
            rec->ModelRead = sib->ModelRead;
        }
    }
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec; rec = rec->next) close_handles(rec);
    return status;
}
