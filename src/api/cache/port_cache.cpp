// The port cache: records, the ordered list, the sort and the look-ups.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps one process-wide linked list of port records and answers look-ups by address, serial
// number, index or handle. A record is created blank, filled in by the caller and then added,
// which rejects duplicates and keeps the ports of one adapter next to each other; the adapter
// count relies on that grouping. Removal needs cache data mode to be on, while adding does not.
// While the whole list is being deleted, this flag makes the look-ups and the filtered counts
// answer as if the list were empty.
std::atomic<bool> g_DeletingCacheCNAPortList{false};

namespace {

CacheCNAPortList g_CacheCNAPortList = {0, nullptr, nullptr};
CacheHostInfo g_CacheHostInfo = {};
std::atomic<bool> gCacheDataModeEnabled{false};
std::atomic<bool> g_initalDataLoad{true};
std::atomic<void (*)(void)> gReleaseCachedInterfaces{nullptr};

bool all_zero(const CNA_UINT8* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

bool mac_eq(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(a.Data, b.Data, 6) == 0; }
bool mac_zero(const CNA_MACADDR& a) { return all_zero(a.Data, 6); }

// Every look-up, the insert and the sort key adapters by the node serial
// number; a look-up compares at most its first 31 characters.
const char* serial_of(const CacheCNAPort* p) { return reinterpret_cast<const char*>(p->DeviceNodeProperty.SerialNumber); }
bool serial_matches(const CacheCNAPort* p, const char* serialNo) {
    return serialNo && std::strncmp(serial_of(p), serialNo, 31) == 0;
}
// Compares all 32 bytes, including any after a terminator, unlike the text comparison used by the
// look-ups.
bool same_adapter(const CacheCNAPort* a, const CacheCNAPort* b) {
    return std::memcmp(a->DeviceNodeProperty.SerialNumber, b->DeviceNodeProperty.SerialNumber, 32) == 0;
}

// The current address counts only when it is set, so a search for the zero address cannot hit a
// record merely because its current address is blank.
bool mac_rule(const CacheCNAPort* p, const CNA_MACADDR& mac) {
    return mac_eq(p->CnaFlashMacAddr, mac) || (!mac_zero(p->CnaCurrentMacAddr) && mac_eq(p->CnaCurrentMacAddr, mac));
}

// The first record in list order that `match` accepts; the whole list is
// searched, however many functions the host has.
template <typename Match>
CacheCNAPort* find_first(Match match) {
    // The flag is tested once, before the first record is touched, because the records are being
    // freed while it is set.
    if (g_DeletingCacheCNAPortList.load()) return nullptr;
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next)
        if (match(p)) return p;
    return nullptr;
}

template <typename Match>
CNA_UINT32 count_if(Match match) {
    if (g_DeletingCacheCNAPortList.load()) return 0;
    CNA_UINT32 n = 0;
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next) n += match(p) ? 1 : 0;
    return n;
}

// Records of different port types never clash. WQ records need equal port WWNs and then a match
// among their flash and current addresses: a new record whose current address equals the flash
// address of an existing one is a duplicate. MK records compare flash addresses alone, and other
// types are never duplicates.
bool is_duplicate(const CacheCNAPort* added, const CacheCNAPort* existing) {
    if (added->PortType != existing->PortType) return false;
    if (added->PortType == CNA_CACHE_PORT_TYPE_WQ) {
        if (std::memcmp(added->DevicePortProperty.WWN, existing->DevicePortProperty.WWN, 8) != 0) return false;
        return mac_eq(added->CnaFlashMacAddr, existing->CnaFlashMacAddr) ||
               mac_eq(added->CnaCurrentMacAddr, existing->CnaFlashMacAddr) ||
               mac_eq(added->CnaFlashMacAddr, existing->CnaCurrentMacAddr) ||
               (!mac_zero(added->CnaFlashMacAddr) && mac_eq(added->CnaCurrentMacAddr, existing->CnaCurrentMacAddr));
    }
    if (added->PortType == CNA_CACHE_PORT_TYPE_MK) return mac_eq(added->CnaFlashMacAddr, existing->CnaFlashMacAddr);
    return false;
}

// The record must be in the list, since the count drops without a check. It is not freed here.
void unlink(CacheCNAPort* p) {
    CacheCNAPortList& l = g_CacheCNAPortList;
    if (p->prev) p->prev->next = p->next;
    else l.firstCacheCNAPort = p->next;
    if (p->next) p->next->prev = p->prev;
    else l.lastCacheCNAPort = p->prev;
    // Cleared so that a removed record keeps no pointers into the list and can be linked again.
    p->next = p->prev = nullptr;
    --l.count;
}

// Links `p` before `at` (at the end when `at` is null).
void link_before(CacheCNAPort* p, CacheCNAPort* at) {
    CacheCNAPortList& l = g_CacheCNAPortList;
    p->next = at;
    // Must be read before at->prev is overwritten below. With no `at`, the old tail becomes the
    // predecessor.
    p->prev = at ? at->prev : l.lastCacheCNAPort;
    if (p->prev) p->prev->next = p;
    else l.firstCacheCNAPort = p;
    if (at) at->prev = p;
    else l.lastCacheCNAPort = p;
    ++l.count;
}

}  // namespace

CNA_STATUS cnaSetCacheDataMode(CNA_BOOLEAN enable) {
    gCacheDataModeEnabled.store(enable != 0);
    return CNA_STATUS_SUCCESS;
}
CNA_BOOLEAN cnaIsCacheDataMode(void) { return gCacheDataModeEnabled.load() ? CNA_TRUE : CNA_FALSE; }
CNA_STATUS setInitialLoad(CNA_BOOLEAN value) {
    g_initalDataLoad.store(value != 0);
    return CNA_STATUS_SUCCESS;
}
CNA_BOOLEAN isInitialLoad(void) { return g_initalDataLoad.load() ? CNA_TRUE : CNA_FALSE; }
CacheCNAPortList* GetCacheCNAPortList(void) { return &g_CacheCNAPortList; }
CacheHostInfo* GetCacheHostInfo(void) { return &g_CacheHostInfo; }

void InitCacheCNAPortList(void) { g_CacheCNAPortList = {0, nullptr, nullptr}; }

// Returns a zeroed record, or null when memory runs out. The handles start at kCacheNoHandle so
// that DeleteCacheCNAPort knows there is nothing to close. The numbers start at all ones, so a
// search for port or adapter 0 does not hit a record that has not been numbered yet.
CacheCNAPort* CreateNewCacheCNAPort(void) {
    auto* p = static_cast<CacheCNAPort*>(std::calloc(1, sizeof(CacheCNAPort)));
    if (!p) return nullptr;
    p->handle_Port = kCacheNoHandle;
    p->handle_Adapter = kCacheNoHandle;
    p->wqmgt_Handle = static_cast<int>(kCacheNoHandle);
    p->PortNumber = 0xFFFFFFFF;
    p->PortCount = 0xFFFFFFFF;
    p->AdapterNumber = 0xFFFFFFFF;
    p->CNAPortIndex = 0xFFFFFFFF;
    p->DriversInstalled = 0;
    return p;
}

// Releases what the record owns and then the record itself. It does not touch the list, so a
// linked record must be unlinked first, or the whole list reset afterwards as
// RemoveAllCacheCNAPortsFromCacheCNAPortList does. Returns 1 for null and 0 otherwise.
int DeleteCacheCNAPort(CacheCNAPort* port) {
    if (!port) return 1;
    if (port->wqmgt_Handle != static_cast<int>(kCacheNoHandle)) wqWQCloseDevice(port->wqmgt_Handle);
    if (port->handle_Adapter != kCacheNoHandle) cnaDeleteHandle(port->handle_Adapter);
    if (port->handle_Port != kCacheNoHandle) cnaDeleteHandle(port->handle_Port);
    if (port->pCnaIFIPProperty) cnaFreeMem(port->pCnaIFIPProperty);
    // Last, because the handles above are read from the record; std::free pairs with the calloc in
    // CreateNewCacheCNAPort.
    std::free(port);
    return 0;
}

// Returns 0 once the record is linked, and 1 for null or a duplicate. A refused record is neither
// linked nor freed, so it stays with the caller.
int AddCacheCNAPortToCacheCNAPortList(CacheCNAPort* port) {
    if (!port) return 1;
    CNA_WWN node{};
    std::memcpy(node.Data, port->DeviceNodeProperty.WWN, 8);
    CNA_LOG_DEBUG("AddCacheCNAPortToCacheCNAPortList( SN=%.32s, WWN=%s, PORT=%u, FUNC=%u )", serial_of(port),
                  cnaWWNToStr(node), port->PortNumber, port->CnaPortProperties.FunctionID);
    // The whole list is checked before anything is linked, since a duplicate need not sit in the
    // same adapter group.
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next) {
        if (is_duplicate(port, p)) {
            CNA_LOG_WARNING("AddCacheCNAPortToCacheCNAPortList() warning, unable to add duplicate CacheCNAPort");
            return 1;
        }
    }
    // Finds the place inside the adapter's group, ordered by port number and then function ID.
    // With S1/0, S1/2, S2/0 in the list, S1/1 goes before S1/2, and S1/3 goes before S2/0, where
    // the group ends. A port of a new adapter S3 finds no place, so `before` stays null and it
    // goes to the end.
    CacheCNAPort* before = nullptr;
    bool in_group = false;
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next) {
        if (same_adapter(p, port)) {
            if (p->PortNumber > port->PortNumber ||
                (p->PortNumber == port->PortNumber &&
                 p->CnaPortProperties.FunctionID > port->CnaPortProperties.FunctionID)) {
                before = p;
                break;
            }
            in_group = true;
        } else if (in_group) {
            before = p;
            break;
        }
    }
    link_before(port, before);
    CNA_LOG_INFO("AddCacheCNAPortToCacheCNAPortList() added item %d", static_cast<int>(g_CacheCNAPortList.count));
    return 0;
}

// Only unlinks the record; the caller still has to pass it to DeleteCacheCNAPort. The search
// compares pointers, so a record that is not in the list gives NOT_FOUND without being read.
CNA_STATUS RemoveCacheCNAPortFromCacheCNAPortList(CacheCNAPort* port) {
    if (!cnaIsCacheDataMode()) return CNA_STATUS_CONFLICT;
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next) {
        if (p != port) continue;
        unlink(p);
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

CNA_STATUS RemoveAllCacheCNAPortsFromCacheCNAPortList(void) {
    if (!cnaIsCacheDataMode()) return CNA_STATUS_CONFLICT;
    // Set before the first record is freed, so that look-ups starting from here on return nothing.
    g_DeletingCacheCNAPortList.store(true);
    CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort;
    while (p) {
        // Must be saved first, because the delete call frees the record that holds it.
        CacheCNAPort* next = p->next;
        DeleteCacheCNAPort(p);
        p = next;
    }
    // The list still points at freed records here, so it is reset before the flag lets look-ups in
    // again.
    InitCacheCNAPortList();
    g_DeletingCacheCNAPortList.store(false);
    return CNA_STATUS_SUCCESS;
}

// Reorders the links only; records keep their addresses, so pointers held elsewhere stay valid.
// Lists of fewer than two records are left as they are.
void SortCacheCNAPortList(void) {
    CacheCNAPortList& l = g_CacheCNAPortList;
    if (l.count < 2 || !l.firstCacheCNAPort || !l.lastCacheCNAPort) return;
    std::vector<CacheCNAPort*> order;
    try {
        order.reserve(l.count);
    } catch (const std::bad_alloc&) {
        return;  // left unsorted
    }
    // The loop below relinks the list as it goes, so it needs a fixed copy of the starting order
    // to visit each record once.
    for (CacheCNAPort* p = l.firstCacheCNAPort; p; p = p->next) order.push_back(p);
    // Fewer records than the count means the chain and the count disagree, so the list is left
    // alone.
    if (order.size() < l.count) return;
    // Each record in turn moves before the first record with a greater
    // serial number: ascending order, discovery order kept among equals.
    for (CacheCNAPort* r : order) {
        // For B1, A1, B2: B1 finds nothing greater and moves to the end, giving A1, B2, B1. A1 is
        // put back before B2. B2 then moves to the end, giving A1, B1, B2, so B1 stays ahead of B2
        // as discovered.
        CacheCNAPort* greater = nullptr;
        for (CacheCNAPort* it = l.firstCacheCNAPort; it; it = it->next) {
            if (it == r) continue;
            if (std::strncmp(serial_of(it), serial_of(r), 32) > 0) {
                greater = it;
                break;
            }
            CNA_LOG_DEBUG("iter SN=%.32s is .GE. port SN=%.32s", serial_of(r), serial_of(it));
        }
        unlink(r);
        link_before(r, greater);
    }
}

// The release hook runs even when the list could not be cleared because cache data mode is off;
// the returned status is that of the list alone.
CNA_STATUS cnaDeleteCacheData(void) {
    CNA_STATUS st = RemoveAllCacheCNAPortsFromCacheCNAPortList();
    if (auto release = gReleaseCachedInterfaces.load()) release();
    return st;
}

// Passing null removes the hook, and cnaDeleteCacheData then skips it.
void cnaSetCachedInterfacesRelease(void (*release)(void)) { gReleaseCachedInterfaces.store(release); }

// The output is zeroed before the port is checked, so a null port yields a zero address along with
// the error. Only port numbers 0 and 1 index the address list; a higher number leaves the address
// zero and still returns success.
CNA_STATUS getCachePhysMacAddrFromCNAPort(CacheCNAPort* port, CNA_UINT32 portNumber, CNA_MACADDR* mac) {
    if (!mac) return CNA_STATUS_INVALID_PARAM;
    *mac = CNA_MACADDR{};
    if (!port) return CNA_STATUS_SYSTEM_ERROR;
    if (portNumber < 2) *mac = port->CnaFlashMacAddrList[portNumber];
    return CNA_STATUS_SUCCESS;
}

// With cache data mode off, the answer is NOT_FOUND even if the adapter is in the list. The
// outputs are written only on success.
CNA_STATUS getCacheAdapterDeviceID(const char* serialNo, CNA_UINT16* vendor, CNA_UINT16* device,
                                   CNA_UINT16* subVendor, CNA_UINT16* subSystem) {
    if (!serialNo || !vendor || !device || !subVendor || !subSystem) return CNA_STATUS_INVALID_PARAM;
    CacheCNAPort* p = cnaIsCacheDataMode() ? FindCacheCNAAdapterBySN(serialNo) : nullptr;
    if (!p) {
        CNA_LOG_ERROR("cachePortGetDeviceID: FindCacheCNAPortBySNAndPortNumber() failed");
        return CNA_STATUS_NOT_FOUND;
    }
    // Device 0x8001 is reported as 0x8000 with the subsystem ID raised by one: 0x8001 with
    // subsystem 0x0010 becomes 0x8000 with 0x0011. Other devices pass through unchanged.
    const CHIPPROPERTY& chip = p->DeviceChipProperty;
    *vendor = chip.VendorID;
    *subVendor = chip.SubVendorID;
    *device = chip.DeviceID == 0x8001 ? 0x8000 : chip.DeviceID;
    *subSystem = chip.DeviceID == 0x8001 ? static_cast<CNA_UINT16>(chip.SubSystemID + 1) : chip.SubSystemID;
    return CNA_STATUS_SUCCESS;
}

CacheCNAPort* FindCacheCNAPortByMacAddr(CNA_MACADDR mac) {
    return find_first([&](const CacheCNAPort* p) { return mac_rule(p, mac); });
}

// Accepts either the port or the node WWN; when several records share a node WWN, the first in
// list order is returned.
CacheCNAPort* FindCacheCNAPortByWWN(CNA_WWN wwn) {
    return find_first([&](const CacheCNAPort* p) {
        return std::memcmp(p->DevicePortProperty.WWN, wwn.Data, 8) == 0 ||
               std::memcmp(p->DeviceNodeProperty.WWN, wwn.Data, 8) == 0;
    });
}

// Either of the record's two names may match, and at most 31 characters are compared.
CacheCNAPort* FindCacheCNAPortByIFGuid(const char* ifName) {
    if (!ifName) return nullptr;
    return find_first([&](const CacheCNAPort* p) {
        return std::strncmp(reinterpret_cast<const char*>(p->WMI_GuidInstName), ifName, 31) == 0 ||
               std::strncmp(p->PortInterface.Name, ifName, 31) == 0;
    });
}

// A null serial number matches nothing, as serial_matches rejects it; the same holds for the other
// searches by serial number.
CacheCNAPort* FindCacheCNAPortBySNAndPortNumber(const char* serialNo, CNA_UINT32 portNumber) {
    return find_first([&](const CacheCNAPort* p) { return serial_matches(p, serialNo) && p->PortNumber == portNumber; });
}

CacheCNAPort* FindCacheCNAPortBySNAndPortIndex(const char* serialNo, CNA_UINT32 portIndex) {
    return find_first([&](const CacheCNAPort* p) { return serial_matches(p, serialNo) && p->PortIndex == portIndex; });
}

CacheCNAPort* FindCacheCNAPortBySNAndFunctionID(const char* serialNo, CNA_UINT32 functionID) {
    return find_first([&](const CacheCNAPort* p) {
        return serial_matches(p, serialNo) && p->CnaPortProperties.FunctionID == functionID;
    });
}

// Returns the first record of the adapter, which stands for the adapter where the port does not
// matter.
CacheCNAPort* FindCacheCNAAdapterBySN(const char* serialNo) {
    return find_first([&](const CacheCNAPort* p) { return serial_matches(p, serialNo); });
}

CacheCNAPort* FindCacheCNAPortByAdapterAndPortIndex(CNA_UINT32 adapterNumber, CNA_UINT32 portIndex) {
    CNA_LOG_DEBUG("FindCacheCNAPortByAdapterAndPortIndex( adapter=%u, port=%u )", adapterNumber, portIndex);
    CacheCNAPort* hit = find_first([&](const CacheCNAPort* p) {
        if (p->AdapterNumber == adapterNumber && p->PortIndex == portIndex) return true;
        CNA_LOG_DEBUG("FindCacheCNAPortByAdapterAndPortIndex() nomatch adapter=%u, port=%u", p->AdapterNumber,
                      p->PortIndex);
        return false;
    });
    if (hit)
        CNA_LOG_DEBUG("FindCacheCNAPortByAdapterAndPortIndex( adapter=%u, port=%u ) found CNAPort with SerialNo=%.32s )",
                      adapterNumber, portIndex, serial_of(hit));
    return hit;
}

// CNAPortIndex is a different field from the PortIndex used in the searches by serial or adapter
// number, so the two cannot be interchanged.
CacheCNAPort* FindCacheCNAPortByPortIndex(CNA_UINT32 index) {
    return find_first([&](const CacheCNAPort* p) { return p->CNAPortIndex == index; });
}

// Works from a copy of the handle's data. The physical address is tried first, and serial number
// with port number is the fallback when no record carries that address.
CacheCNAPort* FindCacheCNAPortByCNAPortHandle(CNA_HANDLE portHandle) {
    cna_port_data data{};
    if (cnaCopyPortHandleData(portHandle, &data) != 0) return nullptr;
    if (CacheCNAPort* p = FindCacheCNAPortByMacAddr(data.portPhysAddr)) return p;
    // One byte longer than the 32 copied, so the text stays terminated even when the serial number
    // fills its field.
    char serial[33] = {};
    std::memcpy(serial, data.serialNo, 32);
    return FindCacheCNAPortBySNAndPortNumber(serial, data.devicePortNo);
}

CNA_UINT32 getNumCNAPorts(const char* serialNo) {
    return count_if([&](const CacheCNAPort* p) { return serial_matches(p, serialNo); });
}

// Counts the records that start a new adapter group, so S1, S1, S2 gives 2. The records of an
// adapter must therefore be adjacent, and the Ethernet mark is read from the first record of each
// group.
CNA_UINT32 getNumCNAAdapters(void) {
    if (g_DeletingCacheCNAPortList.load()) return 0;
    CNA_UINT32 n = 0;
    for (CacheCNAPort* p = g_CacheCNAPortList.firstCacheCNAPort; p; p = p->next)
        if (p->isAnEthernetAdapter && (!p->prev || !same_adapter(p, p->prev))) ++n;
    return n;
}

// A port counts as a NIC once its interface has a non-zero physical address.
CNA_UINT32 getNumNicCNAPorts(void) {
    return count_if([](const CacheCNAPort* p) { return !mac_zero(p->PortInterface.PhysicalMacAddr); });
}

CNA_UINT32 getNumFcoeCNAPorts(void) { return g_CacheCNAPortList.count; }

// Only the arguments are checked: a null buffer or a size of 5 or less gets its own error. Other
// calls get NOT_SUPPORTED, with the buffer left unwritten.
CNA_STATUS getPortVNNICInstanceNameV2(CNA_HANDLE, char* buffer, CNA_UINT32 size, CNA_BOOLEAN) {
    if (!buffer) return CNA_STATUS_INVALID_PARAM;
    if (size <= 5) return CNA_STATUS_OUT_OF_RANGE;
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS getPortVNNICInstanceName(CNA_HANDLE portHandle, char* buffer, CNA_UINT32 size) {
    return getPortVNNICInstanceNameV2(portHandle, buffer, size, CNA_FALSE);
}

CNA_STATUS getPortVNVTInstanceName(CNA_HANDLE portHandle, char* buffer, CNA_UINT32 size) {
    if (!buffer) return CNA_STATUS_INVALID_PARAM;
    if (size <= 5) return CNA_STATUS_OUT_OF_RANGE;
    // Parsed only to tell a bad handle from an unsupported request.
    if (cnaParsePortHandle(portHandle, nullptr) != 0) return CNA_STATUS_INVALID_HANDLE;
    return CNA_STATUS_NOT_SUPPORTED;
}

// Returns a zeroed structure that the caller owns, or null when memory runs out.
CNA_INTERFACE_ATTR* CreateNewCacheIF(void) {
    return static_cast<CNA_INTERFACE_ATTR*>(std::calloc(1, sizeof(CNA_INTERFACE_ATTR)));
}

namespace {
// The first differing byte decides, compared unsigned: 00 1F sorts before 00 20 and gives -1.
int cmp_bytes(const CNA_UINT8* a, const CNA_UINT8* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}
}  // namespace

int cnaWWN_CMP(CNA_WWN a, CNA_WWN b) { return cmp_bytes(a.Data, b.Data, 8); }
int cnaMAC_CMP(CNA_MACADDR a, CNA_MACADDR b) { return cmp_bytes(a.Data, b.Data, 6); }
// A null on either side gives 0, the same result as for equal names.
int fcWWN_CMP(const CNA_UINT8* a, const CNA_UINT8* b) { return a && b ? cmp_bytes(a, b, 8) : 0; }
