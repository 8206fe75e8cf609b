// The cache refresh: under the cross-process semaphore, the cache is
// rebuilt from nothing: discovery, sort, numbering with the handles the
// snapshot needs, the interface merge, IP data, the per-port and adapter
// snapshot; the handles are closed again at the end.
#include "cna/cna_refresh.h"

#include "cna/cna_adapter.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_read_once.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rebuilds the cached list of adapter ports and fills each record with numbers, handles, addresses
// and port counts. cnaRefreshCacheData prepares the list and the library on first use, takes the
// semaphore and runs rebuild, whose steps share the one global list and depend on their order:
// sorting makes numbering possible, and numbering creates the handles. A failed build step does
// not stop the ones after it; the first failure is reported at the end. getCacheWolFlashParams
// stands apart and reads one port's wake-up settings straight from flash.
constexpr size_t kSerialSize = 32;
// Bounds the IP pass: n runs from 0 to 128, and records after that are not visited by it.
constexpr CNA_UINT32 kMaxCacheRecords = 129;

// Cleared by the first refresh in cache mode, so the list and the handle table are set up once and
// later refreshes reuse them.
bool g_InitialLibraryLoad = true;

// Gives the serial bytes as text without promising a terminator, so its caller copies a fixed 32
// bytes.
const char* serial_of(const CacheCNAPort* p) { return reinterpret_cast<const char*>(p->DeviceNodeProperty.SerialNumber); }

void log_step(const char* step, CNA_STATUS st) {
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_DEBUG("Status from %s() is (0x%x): %s", step, st, cnaGetStatusDescription(st));
}

// Copies text into a fixed array and zeroes the rest. The length is capped at N - 1, whatever max
// says, so the result is terminated: a 12-character name put into an 8-byte array keeps 7
// characters. src must be readable up to its terminator or up to that cap.
template <size_t N>
void put(char (&dest)[N], const void* src, size_t max = N - 1) {
    std::memset(dest, 0, N);
    std::memcpy(dest, src, strnlen(static_cast<const char*>(src), std::min(max, N - 1)));
}

// Step 5: adapters numbered in sort order, ports within their adapter, and
// the handles the later steps use.
void number_and_open() {
    CacheCNAPort* previous = nullptr;
    CNA_UINT32 adapters = 0, ports = 0;
    CNA_UINT32 index = 0;
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec; rec = rec->next, ++index) {
        // Compares with the previous record alone, so ports of one adapter must stand next to each
        // other, which the sort before this call provides. Serials A, A, B give adapter numbers 0,
        // 0, 1 and port indexes 0, 1, 0.
        if (!previous || std::memcmp(previous->DeviceNodeProperty.SerialNumber, rec->DeviceNodeProperty.SerialNumber,
                                     kSerialSize) != 0) {
            ++adapters;
            ports = 0;
            CNA_LOG_DEBUG("New Adapter #%d Found.", static_cast<int>(adapters - 1));
        }
        previous = rec;
        rec->AdapterNumber = adapters - 1;
        rec->CNAPortIndex = 0;
        rec->PortIndex = ports++;

        cna_port_data pd = cna::cache_port_identity(*rec, static_cast<CNA_UINT8>(rec->PortType));
        pd.demoAdapterIndex = rec->AdapterNumber;
        // The record's library device passes to the handle.
        pd.deviceHandle = rec->wqmgt_Handle;
        rec->wqmgt_Handle = static_cast<int>(kCacheNoHandle);
        put(pd.netCfgGuid, rec->WMI_GuidInstName, 127);
        // The record has already given its device away, so if no handle takes it over, it must be
        // closed here or it would stay open.
        if (cnaCreatePortHandle(&rec->handle_Port, &pd) != CNA_STATUS_SUCCESS) {
            rec->handle_Port = kCacheNoHandle;
            if (pd.deviceHandle != static_cast<int>(kCacheNoHandle)) wqWQCloseDevice(pd.deviceHandle);
        }

        cna_adapter_data ad{};
        std::memcpy(ad.serialNo, rec->DeviceNodeProperty.SerialNumber, kSerialSize);
        // The last of the 32 bytes is given up for the terminator, leaving at most 31 characters
        // of serial.
        ad.serialNo[kSerialSize - 1] = '\0';
        ad.demoIndex = rec->AdapterNumber;
        ad.deviceInstance = rec->bus_instance;
        ad.deviceID = rec->DeviceChipProperty.DeviceID;
        ad.accessMode = static_cast<CNA_UINT8>(rec->PortType);
        put(ad.netCfgGuid, rec->WMI_GuidInstName, 127);
        if (cnaCreateAdapterHandle(&rec->handle_Adapter, &ad) != CNA_STATUS_SUCCESS)
            rec->handle_Adapter = kCacheNoHandle;

        CNA_LOG_DEBUG("Index=%d, Current_SN=%s; Current_WWN=%s; Current_FlashMAC=%s Adapter#=%d Port#=%d; "
                      "BusInstance=%d;  ",
                      static_cast<int>(index), ad.serialNo, cnaWWNToStr(rec->CnaFlashPortWWN),
                      cnaMACAddrToStr(rec->CnaFlashMacAddr), static_cast<int>(rec->AdapterNumber),
                      static_cast<int>(rec->PortNumber), static_cast<int>(rec->bus_instance));
    }
}

void refresh_ip_data() {
    CNA_UINT32 n = 0;
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec && n < kMaxCacheRecords;
         rec = rec->next, ++n) {
        if (rec->pCnaIFIPProperty) cnaFreeMem(rec->pCnaIFIPProperty);
        // Set to null between the free and the new lookup, so a lookup that stores nothing does
        // not leave a pointer to freed memory.
        rec->pCnaIFIPProperty = nullptr;
        cnaGetIPPropertiesV2(reinterpret_cast<const char*>(rec->WMI_GuidInstName), &rec->pCnaIFIPProperty, 1);
    }
}

CNA_STATUS rebuild() {
    // Emptied before the demo check, so a refresh in demo mode succeeds with an empty list.
    RemoveAllCacheCNAPortsFromCacheCNAPortList();
    // In demo mode every adapter and port comes from the demo file; the
    // host's own are neither listed nor looked up (and so registered) there.
    if (cna::demo_mode()) return CNA_STATUS_SUCCESS;
    buildCacheMkCNAPortList();  // its answer does not decide the refresh's
    const CNA_STATUS wq = buildCacheFcoeCNAPortList();
    log_step("buildCacheFcoeCNAPortList", wq);
    // Must come after both discovery steps and before numbering, which takes a change of serial as
    // the start of a new adapter.
    SortCacheCNAPortList();
    number_and_open();
    const CNA_STATUS merge = buildCacheNicCNAPortList();
    log_step("buildCacheNicCNAPortList", merge);
    refresh_ip_data();
    const CNA_STATUS additional = addAdditionalData();
    log_step("addAdditionalData", additional);
    const CNA_STATUS params = addVnNICWParamData();
    log_step("addVnNICWParamData", params);
    for (CacheCNAPort* rec = GetCacheCNAPortList()->firstCacheCNAPort; rec; rec = rec->next) {
        // One byte longer than the serial, so a serial that fills all 32 bytes is still
        // terminated.
        char serial[kSerialSize + 1] = {};
        std::memcpy(serial, serial_of(rec), kSerialSize);
        rec->PortCount = getNumCNAPorts(serial);
        rec->CnaAdapterProperty.PhysicalPortIDCount = rec->PortCount;
        rec->CnaAdapterProperty.EthernetPortCount = rec->PortCount;
    }
    // The first step that failed is the answer: an OR of statuses names
    // none of them.
    for (CNA_STATUS st : {wq, merge, additional, params})
        if (st != CNA_STATUS_SUCCESS) return st;
    return CNA_STATUS_SUCCESS;
}

}  // namespace

namespace cna {
// Leaves netCfgGuid, deviceHandle and demoAdapterIndex for the caller to fill, as number_and_open
// does.
cna_port_data cache_port_identity(const CacheCNAPort& rec, CNA_UINT8 accessMode) {
    cna_port_data pd{};
    // Copies 31 bytes into a zeroed structure, so the byte after them stays zero and ends the
    // string.
    std::memcpy(pd.serialNo, rec.DeviceNodeProperty.SerialNumber, kSerialSize - 1);
    pd.portPhysAddr = rec.CnaFlashMacAddr;
    pd.portCurrAddr = rec.CnaCurrentMacAddr;
    pd.wwpn = rec.CnaFlashPortWWN;
    pd.demoPortIndex = rec.PortNumber;
    pd.devicePortNo = rec.PortNumber;
    pd.deviceInstance = rec.bus_instance;
    pd.deviceID = rec.DeviceChipProperty.DeviceID;
    pd.accessMode = accessMode;
    return pd;
}
}  // namespace cna

// Takes neither the semaphore nor a ReadOnce pass; cnaRefreshCacheData sets up both around the
// same rebuild.
CNA_STATUS buildCacheCNAPortList(void) { return rebuild(); }

CNA_STATUS cnaRefreshCacheData(void) {
    // Outside cache mode there is nothing to refresh, and that counts as success.
    if (!cnaIsCacheDataMode()) return CNA_STATUS_SUCCESS;
    if (g_InitialLibraryLoad) {
        InitCacheCNAPortList();
        cnaInitHandles();
        g_InitialLibraryLoad = false;
    }
    if (!gLibLoaded.load()) cnaLoadLibrary();
    // Without the semaphore another process may be rebuilding or using
    // the adapters: leave the cache as it is.
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) {
        CNA_LOG_ERROR("cnaRefreshCacheData() cross-process semaphore not obtained, cache left as it was");
        return st;
    }
    CNA_STATUS st;
    {
        // The inner block limits the pass to the rebuild, so host files kept for it are not reused
        // by later calls.
        cna::ReadOnce pass;
        st = rebuild();
    }
    // Reached whether or not the rebuild succeeded, but not when the semaphore was refused.
    setInitialLoad(CNA_FALSE);
    return st;
}

// Reads nothing itself. Outside cache mode its CONFLICT becomes the answer of rebuild when the
// earlier steps succeeded.
CNA_STATUS addVnNICWParamData(void) { return cnaIsCacheDataMode() ? CNA_STATUS_SUCCESS : CNA_STATUS_CONFLICT; }

CNA_STATUS GetCacheCNAInterfaceList(void) { return CNA_STATUS_SUCCESS; }

CNA_STATUS cnaGetVTDriverInfo(CNA_VTDRIVER_PROPERTIES* properties, CNA_BOOLEAN) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!properties) return CNA_STATUS_INVALID_PARAM;
    std::memset(properties, 0, sizeof *properties);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS getCacheWolFlashParams(CacheCNAPort* port) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!port) return CNA_STATUS_INVALID_PARAM;
    if (port->PortType != CNA_CACHE_PORT_TYPE_WQ) return CNA_STATUS_NOT_APPLICABLE_PORT_TYPE;
    // Cleared before the device is opened, so after a failed open or read the settings are all off
    // and not left over from an earlier call.
    std::memset(&port->PortFlashWolAttr, 0, sizeof port->PortFlashWolAttr);
    int device = 0;
    WQ_UINT32 wq = wqWQOpenDevice(port->bus_instance, &device);
    if (wq != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("wqWQOpenDevice() failed with error %d:%s", static_cast<int>(wq),
                      reinterpret_cast<const char*>(wqWQGetErrorString(wq)));
        return CNA_STATUS_SYSTEM_ERROR;
    }
    std::vector<CNA_UINT8> region;
    CNA_STATUS st = cna::wq::read_region(device, WQ_REGION_MPI_PORT_CONFIG, region);
    // Port 0 has its word at 0x54C, any other port number at 0xB4C. The size check below therefore
    // needs 1360 or 2896 bytes; a shorter region leaves the settings off and still returns
    // success.
    const size_t at = port->PortNumber == 0 ? 0x54C : 0xB4C;
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error reading WOL data from Flash: %u:%s", st, cnaGetStatusDescription(st));
    } else if (region.size() >= at + 4) {
        CNA_UINT32 word = 0;
        readLittleEndianUINT32(&word, &region[at]);
        CNA_WOL_PORT_ATTR& w = port->PortFlashWolAttr;
        // The order is the bit layout: entry i takes bit i + 1, so entries must not be rearranged.
        CNA_BOOLEAN* bits[] = {&w.EnableMagicPacket,     &w.EnablePatternFilter,   &w.EnableWakeOnUnicast,
                               &w.EnableWakeOnMulticast, &w.EnableWakeOnBroadcast, &w.EnableLinkUp,
                               &w.EnableLinkDown};
        // Bit 0 is skipped. A word of 0x00010022 has bits 1, 5 and 16 set, which turns on
        // EnableMagicPacket, EnableWakeOnBroadcast and, below, WOLModeAtPowerDown.
        for (unsigned i = 0; i < std::size(bits); ++i) *bits[i] = (word >> (i + 1)) & 1;
        w.WOLModeAtPowerDown = (word >> 16) & 1;
        w.WOLModeAtBoot = (word >> 17) & 1;
    }
    // Reached after a failed read as well, so each device opened here is closed again.
    wqWQCloseDevice(device);
    return st;
}
