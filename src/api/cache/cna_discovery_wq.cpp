// Discovery of the converged adapters' ports through the storage library:
// one record per converged function, the marks it leaves on the NIC ports of
// the same adapter, the second port of an adapter of which the library lists
// only one, and the FCoE data each port keeps in flash.
#include "cna/cna_refresh.h"

#include "cna/cna_adapter.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The storage library numbers its instances 0 to 127.
constexpr WQ_UINT32 kWqInstanceLimit = 128;

// Size of the serial number buffer; comparisons use one character less, leaving out the
// terminator.
constexpr size_t kSerialSize = 32;
// Load statuses of an instance.
constexpr CNA_STATUS kNotEthernet = 7;
// Kept apart from the real failures, because the builder does not report it as an error.
constexpr CNA_STATUS kNoSuchInstance = 10;
constexpr CNA_STATUS kLoadFailed = 38;

// Tells a blank address from a real one: the callers test for all 0x00 and, in flash data, for all
// 0xFF as well.
bool all_bytes(const CNA_MACADDR& m, CNA_UINT8 v) {
    for (CNA_UINT8 b : m.Data)
        if (b != v) return false;
    return true;
}

// Compares at most 31 characters, so a serial that fills its field without a terminator is not
// read past its end.
bool same_serial(const CacheCNAPort& a, const CacheCNAPort& b) {
    return std::strncmp(reinterpret_cast<const char*>(a.DeviceNodeProperty.SerialNumber),
                        reinterpret_cast<const char*>(b.DeviceNodeProperty.SerialNumber), kSerialSize - 1) == 0;
}

const char* wq_error(WQ_UINT32 st) { return reinterpret_cast<const char*>(wqWQGetErrorString(st)); }

// One FCoE data region of the open device, read whole.
CNA_STATUS fcoe_region(int device, CNA_UINT32 region, std::vector<CNA_UINT8>& data, const char* what) {
    CNA_STATUS st = cna::wq::read_region(device, region, data);
    if (st != CNA_STATUS_SUCCESS) CNA_LOG_ERROR("Error reading %s from Flash: %u:%s", what, st, cnaGetStatusDescription(st));
    return st;
}

// Port 0 has its own region; any other number selects that of port 1.
CNA_UINT32 fcoe_data_region(CNA_UINT32 port) { return port == 0 ? WQ_REGION_FCOE_DATA_PORT0 : WQ_REGION_FCOE_DATA_PORT1; }

// Closes the record's device and answers `status`.
CNA_STATUS give_up(CacheCNAPort* port, CNA_STATUS status) {
    // Also used for early exits that are successes, hence the status argument. The handle is reset
    // after closing, so the record never refers to a closed device and a second call closes
    // nothing.
    if (port->wqmgt_Handle != static_cast<int>(kCacheNoHandle)) wqWQCloseDevice(port->wqmgt_Handle);
    port->wqmgt_Handle = static_cast<int>(kCacheNoHandle);
    return status;
}

// These fields are extras: one that is missing or malformed leaves its property as it was and does
// not fail the load.
void read_vpd_fields(int device, CacheCNAPort* port) {
    char text[256] = {};
    if (wqGetVPDField2(device, "FN", text, sizeof text) == CNA_STATUS_SUCCESS &&
        !cna::fru_text(text, sizeof text, port->CnaAdapterProperty.FRU))
        CNA_LOG_ERROR("LoadFcoeCnaData() retrieveSpecificVpdField2(FN) invalid data");
    std::memset(text, 0, sizeof text);
    if (wqGetVPDField2(device, "RM", text, sizeof text) == CNA_STATUS_SUCCESS) {
        int a = 0, b = 0, c = 0;
        // The widths split the digits in pairs: "040802" gives 4, 8 and 2, printed as "4.8.02".
        // With fewer than three numbers the flash version stays unset.
        if (std::sscanf(text, "%2d%2d%2d", &a, &b, &c) == 3)
            std::snprintf(port->CnaAdapterProperty.FlashVersion, sizeof port->CnaAdapterProperty.FlashVersion,
                          "%d.%d.%2.2d", a, b, c);
    }
    std::memset(text, 0, sizeof text);
    if (wqGetVPDField2(device, "V3", text, sizeof text) == CNA_STATUS_SUCCESS)
        safeStrCpy(port->CnaAdapterProperty.FlashFWVersion, text, sizeof port->CnaAdapterProperty.FlashFWVersion);
}

// The second port of a converged adapter the library lists only once.
void reconstruct_missing_ports() {
    // Relies on PortCount having been filled in for the whole list beforehand. A record qualifies
    // when it came from the storage library, is not itself a reconstruction and has a count of at
    // most 1.
    CacheCNAPortList* list = GetCacheCNAPortList();
    for (CacheCNAPort* rec = list->firstCacheCNAPort; rec; rec = rec->next) {
        if (rec->PortType != CNA_CACHE_PORT_TYPE_WQ || rec->isReconstructedFCoEPort || rec->PortCount > 1) continue;
        // The two flash addresses must both be real. A blank one, all 0x00 or all 0xFF, leaves
        // nothing to build the second port from.
        bool valid = true;
        for (const CNA_MACADDR& m : rec->CnaFlashMacAddrList)
            if (all_bytes(m, 0) || all_bytes(m, 0xFF)) valid = false;
        if (!valid) continue;
        const CNA_UINT32 other = rec->PortNumber == 0 ? 1 : 0;
        // Raised before the record is copied, so original and copy both carry the new count, for
        // instance 2 instead of 1.
        rec->PortCount += 1;
        CacheCNAPort* copy = CreateNewCacheCNAPort();
        if (!copy) continue;
        *copy = *rec;
        // The structure copy also brought the original's list links, which must not be used for a
        // record that is not in the list yet.
        copy->next = copy->prev = nullptr;
        copy->PortType = CNA_CACHE_PORT_TYPE_WQ;
        copy->DriversInstalled |= CNA_DRIVERS_INSTALLED_WQM;
        // The copy holds no handles and no device of its own. Had it kept those of the original,
        // two records would refer to the same open resources, and the same goes for the pointer
        // cleared below.
        copy->handle_Port = kCacheNoHandle;
        copy->handle_Adapter = kCacheNoHandle;
        copy->wqmgt_Handle = static_cast<int>(kCacheNoHandle);
        copy->pCnaIFIPProperty = nullptr;
        // Marks the port as derived, and keeps this walk from building yet another port out of it.
        copy->isReconstructedFCoEPort = 1;
        copy->PortNumber = other;
        copy->CnaPortProperties.PhysPortNo = other;
        copy->CnaPortProperties.FunctionID = other;
        // The original's load read the flash data of both ports, so the other port's addresses and
        // WWN are already at hand. The current address is taken to be the flash address, as this
        // port has no device to ask.
        copy->CnaFlashMacAddr = rec->CnaFlashMacAddrList[other];
        copy->CnaCurrentMacAddr = rec->CnaFlashMacAddrList[other];
        copy->CnaFlashPortWWN = rec->CnaFlashPortWWNList[other];
        std::memset(copy->WMI_GuidInstName, 0, sizeof copy->WMI_GuidInstName);
        if (AddCacheCNAPortToCacheCNAPortList(copy) != 0) {
            DeleteCacheCNAPort(copy);
            continue;
        }
        CNA_LOG_DEBUG("Add Missing Port (Reconstructed) isReconstructedFCoEPort=TRUE, New_SN=%.32s; New_WWN=%s; "
                      "New_FlashMAC=%s; CNA#=%d CNA Port Index=%d; Port #=%d ",
                      reinterpret_cast<const char*>(copy->DeviceNodeProperty.SerialNumber),
                      cnaWWNToStr(copy->CnaFlashPortWWN), cnaMACAddrToStr(copy->CnaFlashMacAddr),
                      static_cast<int>(copy->AdapterNumber), static_cast<int>(copy->CNAPortIndex),
                      static_cast<int>(copy->PortNumber));
        // The copy goes before or after its original; the walk goes on after
        // whichever of the two comes later.
        if (copy->prev == rec) rec = copy;
    }
}

}  // namespace

// The address takes bytes 64 to 69 of the port's region, so at least 70 bytes are needed. mac is
// written only on success.
CNA_STATUS getDeviceFCoEPhysMacAddr(int device, CNA_UINT32 port, CNA_MACADDR* mac) {
    if (!mac) return CNA_STATUS_INVALID_PARAM;
    std::vector<CNA_UINT8> data;
    if (CNA_STATUS st = fcoe_region(device, fcoe_data_region(port), data, "FcOE data")) return st;
    if (data.size() < 64 + 6) return CNA_STATUS_FLASH_INVALID_DATA;
    std::memcpy(mac->Data, &data[64], 6);
    return CNA_STATUS_SUCCESS;
}

// The WWN takes bytes 20 to 27 of the same region, so at least 28 bytes are needed. The region is
// read anew on each call.
CNA_STATUS getDeviceFCoEFlashPortWWN(int device, CNA_UINT32 port, CNA_WWN* wwn) {
    if (!wwn) return CNA_STATUS_INVALID_PARAM;
    std::vector<CNA_UINT8> data;
    if (CNA_STATUS st = fcoe_region(device, fcoe_data_region(port), data, "FcOE data")) return st;
    if (data.size() < 20 + 8) return CNA_STATUS_FLASH_INVALID_DATA;
    std::memcpy(wwn->Data, &data[20], 8);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS getDeviceFCoELinkInfo(int device, CNA_UINT32 port, CNA_FCOE_LINKAGE* linkage) {
    if (!linkage) return CNA_STATUS_INVALID_PARAM;
    std::vector<CNA_UINT8> data;
    if (CNA_STATUS st = fcoe_region(device, WQ_REGION_MPI_PORT_CONFIG, data, "FCoE Port Linkage Config data"))
        return st;
    if (data.empty()) {
        CNA_LOG_ERROR("Error reading FCoE Port Linkage Config data from Flash: buffer is empty");
        return CNA_STATUS_SYSTEM_ERROR;
    }
    const CNA_UINT32 at = cna::wq::port_config_offset(port) + cna::wq::kCoSTagsInFCoEFIFO.word;
    // The whole four-byte word must lie within the data, although only its first byte is used as
    // the class of service.
    if (data.size() < at + 4) return CNA_STATUS_FLASH_INVALID_DATA;
    linkage->COS = data[at];
    // Fixed values, not read from flash. MACAddr is left alone, which lets the loader fill it in
    // the same structure before this call.
    linkage->IsTagged = 1;
    linkage->IsVirtualFCPort = 0;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS LoadFcoeCnaData(int instance, CacheCNAPort* port) {
    if (!port || instance < 0) return CNA_STATUS_INVALID_PARAM;
    // Cleared whole, holding no handle and no device.
    CacheCNAPort* next = port->next;
    // The links are saved around the clearing, so a record that is already in the list stays
    // linked.
    CacheCNAPort* prev = port->prev;
    std::memset(port, 0, sizeof *port);
    port->next = next;
    port->prev = prev;
    // After the clearing these fields are 0, which is not the value for "no handle", so they are
    // set explicitly.
    port->handle_Port = kCacheNoHandle;
    port->handle_Adapter = kCacheNoHandle;
    port->wqmgt_Handle = static_cast<int>(kCacheNoHandle);
    port->bus_instance = static_cast<WQ_UINT32>(instance);

    // Once the device is open, each failure has to leave through give_up(), or the device would
    // stay open. Only a full load returns with it open, held in wqmgt_Handle.
    int device = 0;
    WQ_UINT32 wq = wqWQOpenDevice(static_cast<WQ_UINT32>(instance), &device);
    if (wq != WQ_STATUS_SUCCESS) {
        CNA_LOG_DEBUG("wqWQOpenDevice( %u ) failed (0x%x) (%s)", static_cast<unsigned>(instance), wq, wq_error(wq));
        return wq == WQ_STATUS_NO_SUCH_INSTANCE ? kNoSuchInstance : CNA_STATUS_SYSTEM_ERROR;
    }
    port->wqmgt_Handle = device;
    if (wqWQGetHbaDeviceChipProperty(device, &port->DeviceChipProperty) != WQ_STATUS_SUCCESS)
        return give_up(port, kLoadFailed);
    port->PortType = CNA_CACHE_PORT_TYPE_WQ;
    port->DriversInstalled |= CNA_DRIVERS_INSTALLED_WQM;
    if (wqWQGetHbaDeviceDriverProperty(device, &port->DeviceDriverProperty) != WQ_STATUS_SUCCESS ||
        wqWQGetHbaDeviceNodeProperty(device, &port->DeviceNodeProperty) != WQ_STATUS_SUCCESS)
        return give_up(port, kLoadFailed);
    port->SubsysIDsRead = 1;
    port->ModelRead = 1;
    // The serial is copied out before the field in the node property is cleared, since the library
    // call was given that same structure. The copy has at most 31 characters, so what is written
    // back stays terminated.
    char serial[kSerialSize] = {};
    safeStrCpy(serial, wqGetNodeSerialNo(device, &port->DeviceNodeProperty), sizeof serial);
    std::memset(port->DeviceNodeProperty.SerialNumber, 0, sizeof port->DeviceNodeProperty.SerialNumber);
    std::memcpy(port->DeviceNodeProperty.SerialNumber, serial, std::strlen(serial));
    safeStrCpy(port->CnaAdapterProperty.SerialNumber, serial, sizeof port->CnaAdapterProperty.SerialNumber);
    if (wqWQGetHbaDevicePortProperty(device, 0, &port->DevicePortProperty) != WQ_STATUS_SUCCESS)
        return give_up(port, kLoadFailed);

    const CNA_UINT16 id = port->DeviceChipProperty.DeviceID;
    // These devices are accepted with what has been read so far. The record has its identity,
    // driver and port properties but no FCoE flash data, and its device is closed again.
    if (id == 0x8021 || id == 0x8031 || id == 0x8041) {
        port->isAnEthernetAdapter = 1;
        CNA_LOG_DEBUG("LoadFcoeCnaData() - early exit on non-tazmir adapter");
        return give_up(port, CNA_STATUS_SUCCESS);
    }
    // Of the remaining devices only 0x8001 goes on to the flash reads; others are refused, and the
    // builder drops their records.
    if (id != 0x8001) {
        port->isAnEthernetAdapter = 0;
        CNA_LOG_DEBUG("LoadFcoeCnaData() - skipping non-ethernet adapter");
        return give_up(port, kNotEthernet);
    }
    port->isAnEthernetAdapter = 1;
    // Both ports are read, though the record stands for only one: which one is known only by
    // comparing WWNs, and the other's data is needed if that port has to be reconstructed.
    for (CNA_UINT32 p = 0; p < 2; ++p) {
        // The calls run in order and the first non-zero status stops the chain. One unreadable
        // item of either port fails the whole load.
        if (wqGetDeviceFlashMacAddrs(device, p, &port->CnaFlashMacAddrList[p], &port->CnaFlashClpMacAddrList[p]) ||
            getDeviceFCoEPhysMacAddr(device, p, &port->CnaPortFCoELinkageProperty[p].MACAddr) ||
            getDeviceFCoEFlashPortWWN(device, p, &port->CnaFlashPortWWNList[p]) ||
            getDeviceFCoELinkInfo(device, p, &port->CnaPortFCoELinkageProperty[p]))
            return give_up(port, kLoadFailed);
        // The port whose flash WWN equals that of the open device is this record's own; its
        // addresses and number are then copied to the main fields.
        if (std::memcmp(port->DevicePortProperty.WWN, port->CnaFlashPortWWNList[p].Data, 8) != 0) continue;
        port->CnaFlashMacAddr = port->CnaFlashMacAddrList[p];
        // A CLP address, when there is one, is the address in use; all zeros means none was set,
        // and the flash address applies.
        port->CnaCurrentMacAddr =
            all_bytes(port->CnaFlashClpMacAddrList[p], 0) ? port->CnaFlashMacAddrList[p] : port->CnaFlashClpMacAddrList[p];
        port->CnaFlashPortWWN = port->CnaFlashPortWWNList[p];
        port->PortNumber = p;
    }
    // The field was zeroed at the start and is filled only on a match, so zeros here mean that
    // neither port could be taken as this one.
    if (all_bytes(port->CnaFlashMacAddr, 0)) {
        CNA_WWN w;
        std::memcpy(w.Data, port->DevicePortProperty.WWN, 8);
        CNA_LOG_DEBUG("LoadFcoeCnaData() - Unable to match WWPN %s to adapter flash - probably virtual - failout",
                      cnaWWNToStr(w));
        return give_up(port, kLoadFailed);
    }
    // A failure here does not end the load, and it is logged only for models with "23" in their
    // name. Missing statistics are tolerated too.
    if (wqWQGetBeaconControl(device, &port->BeaconControlFlags) != WQ_STATUS_SUCCESS &&
        std::strstr(reinterpret_cast<const char*>(port->DeviceNodeProperty.Model), "23"))
        CNA_LOG_ERROR("LoadFcoeCnaData() wqWQGetBeaconControl failed");
    if (WQ_UINT32 s = wqWQGetStatistics(device, 0, &port->DeviceStatistics))
        CNA_LOG_DEBUG("LoadFcoeCnaData() wqWQGetStatistics failed (0x%x)", s);
    port->DeviceFlashSequenceNumber = 0;
    port->DeviceNVRAMSequenceNumber = 0;
    // Mode 2 fills the initial copy and mode 1 the current one, 512 bytes each. Unlike the two
    // reads before, a failure here fails the load.
    for (auto [mode, buf] : {std::pair{2u, port->DeviceInitialNVRAM}, std::pair{1u, port->DeviceCurrentNVRAM}}) {
        if (WQ_UINT32 s = wqWQGetNVRam(device, 0, mode, buf, 512)) {
            CNA_LOG_ERROR("wqWQGetNVRam failed (0x%x) (%s)", s, wq_error(s));
            return give_up(port, kLoadFailed);
        }
    }
    read_vpd_fields(device, port);
    port->CnaPortProperties.PhysPortNo = port->PortNumber;
    port->CnaPortProperties.FunctionID = port->PortNumber;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS buildCacheFcoeCNAPortList(void) {
    if (!cnaIsCacheDataMode()) return CNA_STATUS_CONFLICT;
    WQ_UINT32 n = wqWQGetNumberOfAdapters();
    // The library answers -1 when it cannot give a count. All 128 instance numbers are then tried,
    // and those that do not exist are passed over without an error.
    if (n == static_cast<WQ_UINT32>(-1)) n = kWqInstanceLimit;
    if (n > kWqInstanceLimit) {
        CNA_LOG_WARNING("buildCacheFcoeCNAPortList() %u storage-library instances", n);
        cna::tell_ports_left_out("storage-library instances", kWqInstanceLimit);
    }
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    // The second bound holds when the library reports more instances than the limit; those past it
    // are never opened.
    for (WQ_UINT32 i = 0; i < n && i < kWqInstanceLimit; ++i) {
        CacheCNAPort* rec = CreateNewCacheCNAPort();
        if (!rec) continue;
        CNA_STATUS st = LoadFcoeCnaData(static_cast<int>(i), rec);
        // The load clears the record whole, so what the builder sets itself must come after it.
        rec->isReconstructedFCoEPort = 0;
        rec->bus_instance = i;
        if (st != CNA_STATUS_SUCCESS) {
            DeleteCacheCNAPort(rec);
            // The first failure is the step's answer; no such instance is
            // the end of the list, not a failure.
            if (status == CNA_STATUS_SUCCESS && st != kNoSuchInstance) status = st;
            continue;
        }
        // Looks only at records already in the list, so the NIC discovery has to run first for its
        // ports to be marked. It also has to come before the record is deleted or added below,
        // while this function still owns it.
        for (CacheCNAPort* mk = GetCacheCNAPortList()->firstCacheCNAPort; mk; mk = mk->next) {
            if (mk->PortType != CNA_CACHE_PORT_TYPE_MK || !same_serial(*mk, *rec)) continue;
            mk->DriversInstalled |= CNA_DRIVERS_INSTALLED_WQM;
            // The NIC port takes over the storage library's node and driver data in full,
            // replacing what its own discovery had put there, such as model and firmware version.
            mk->DeviceNodeProperty = rec->DeviceNodeProperty;
            mk->DeviceDriverProperty = rec->DeviceDriverProperty;
        }
        // For this generation the record serves only to mark the NIC ports above and is not listed
        // itself.
        if (isR4VGenerationDevice(rec->DeviceChipProperty.DeviceID)) {
            DeleteCacheCNAPort(rec);
        } else {
            CNA_LOG_DEBUG("buildCacheFcoeCNAPortList() Adding Port discovered via VNWQM");
            // The list owns the record once the call returns 0; otherwise it is still ours to
            // delete.
            if (AddCacheCNAPortToCacheCNAPortList(rec) != 0) DeleteCacheCNAPort(rec);
        }
    }
    // Counted after the last record has been added, since a count taken earlier would miss later
    // ports of the same adapter. The reconstruction that follows depends on these numbers.
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec; rec = rec->next)
        rec->PortCount = getNumCNAPorts(reinterpret_cast<const char*>(rec->DeviceNodeProperty.SerialNumber));
    reconstruct_missing_ports();
    CNA_LOG_DEBUG("Tazmir Ports Discovered");
    return status;
}
