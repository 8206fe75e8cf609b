// Port identity: opens, close, the handle check, chip-family queries and
// the per-adapter port IDs.
#include "cna/cna_port.h"
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_demo.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_pref.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_wq.h"
#include "cna/cna_vnglue.h"
#include "cna/vn_lock.h"

#include "driver/vn_types.h"

#include <atomic>
#include <cstring>
#include <vector>

// The wq back end's port-ID seeding is its own; until it is linked the
// list starts empty and fills as ports are opened.
__attribute__((weak)) CNA_STATUS wqInitPortIdentifiers(void);

namespace {

// Every port keeps its ID for the life of the process, so the list grows
// as ports appear: a full list would hand two ports of one adapter the
// same ID.
std::vector<stor_port_entry> gPortIDList;
// Atomic because it is read and written outside gProcessLock, which guards only the list.
std::atomic<bool> gPortIDsInitialized{false};

// An all-zero address counts as "no address"; isPortInMacList refuses to look for it.
bool mac_zero(const CNA_MACADDR& m) {
    for (int i = 0; i < 6; ++i)
        if (m.Data[i]) return false;
    return true;
}

// The error line shared by port_device_id, cnaClosePort and cnaGetIsTazmirPort; `call` is the
// public name the user knows.
void log_invalid_handle(const char* call, CNA_STATUS st) {
    CNA_LOG_ERROR("%s() invalid port handle - error %d:%s", call, static_cast<int>(st), cnaGetStatusDescription(st));
}

// The chip's PCI device ID: the identity's, else the cached adapter's.
CNA_STATUS port_device_id(const char* call, const char* what, CNA_HANDLE portHandle, CNA_UINT16& deviceID) {
    cna_port_data* pd = nullptr;
    CNA_STATUS st = validatePortHandle(portHandle, &pd);
    if (st != 0) {
        log_invalid_handle(call, st);
        return st;
    }
    // Zero means the identity holds no ID, and the adapter cache is then asked by serial number.
    deviceID = pd->deviceID;
    if (deviceID != 0) return CNA_STATUS_SUCCESS;
    // One byte more than is copied: a serial that fills all 32 bytes still ends in a zero.
    char serial[33] = {};
    std::memcpy(serial, pd->serialNo, 32);
    // The lookup returns four IDs at once; these three are dropped.
    CNA_UINT16 vendor = 0, subVendor = 0, subSystem = 0;
    st = getCacheAdapterDeviceID(serial, &vendor, &deviceID, &subVendor, &subSystem);
    if (st != 0) CNA_LOG_ERROR("%s()%s getCacheAdapterDeviceID() failed with error %d:%s", call, what,
                               static_cast<int>(st), cnaGetStatusDescription(st));
    return st;
}

// Common body of the chip-family queries: finds the port's PCI device ID and lets the predicate
// judge it. The answer is written on success only. `what` is text for the log line of a failed
// cache lookup and has no effect on the result.
CNA_STATUS chip_query(const char* call, const char* what, CNA_HANDLE portHandle, CNA_BOOLEAN* answer,
                      int (*predicate)(CNA_UINT16)) {
    if (!answer) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    CNA_UINT16 deviceID = 0;
    if (CNA_STATUS st = port_device_id(call, what, portHandle, deviceID)) return st;
    *answer = predicate(deviceID) ? CNA_TRUE : CNA_FALSE;
    return CNA_STATUS_SUCCESS;
}

// Folds a query's status into its answer: a bad handle or an unloaded library reads as CNA_FALSE,
// the same as a plain "no". Callers who must tell these apart use the query itself.
CNA_BOOLEAN as_bool(CNA_STATUS (*query)(CNA_HANDLE, CNA_BOOLEAN*), CNA_HANDLE portHandle) {
    CNA_BOOLEAN answer = CNA_FALSE;
    return query(portHandle, &answer) == 0 ? answer : CNA_FALSE;
}

// The checks every open begins with.
CNA_STATUS open_prologue(CNA_HANDLE* portHandle) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!portHandle) return CNA_STATUS_INVALID_PARAM;
    // Seeds the port IDs on the first open. If seeding fails, that open fails with its status;
    // later opens find the flag set and go on.
    return initPortIdentifiers();
}

}  // namespace

namespace cna {

bool demo_mode() { return gDemoEnabled != 0; }

// Makes the next open seed the list again. IDs are then handed out afresh in order of appearance,
// so a port may get another ID than before.
void reset_port_ids() {
    // vnCloseLock takes the lock and vnOpenLock releases it, so the pair reads the other way round
    // from what one might expect.
    if (vnCloseLock(gProcessLock)) {
        gPortIDList.clear();
        vnOpenLock(gProcessLock);
    }
    gPortIDsInitialized.store(false);
}

}  // namespace cna

// Returns the ID held for this serial and MAC, or assigns one. IDs are counted per serial number,
// so ports of different adapters may share one. Returns 0 without touching the list if the lock
// cannot be taken.
CNA_UINT32 getPortID(const char* serialNo, CNA_MACADDR physMacAddr) {
    if (!vnCloseLock(gProcessLock)) return 0;
    // Zero-filled and cut to 31 characters, so it always ends in a zero for strcmp. A NULL serial
    // becomes the empty one, and ports without a serial number are counted together.
    char serial[32] = {};
    if (serialNo) std::strncpy(serial, serialNo, sizeof serial - 1);
    CNA_UINT32 id = 0;
    bool found = false;
    for (const stor_port_entry& e : gPortIDList) {
        // Both must match: the serial picks the adapter, the MAC the port on it.
        if (std::strcmp(e.serialNo, serial) == 0 && std::memcmp(e.physmacaddr.Data, physMacAddr.Data, 6) == 0) {
            id = e.identifier;
            found = true;
            break;
        }
    }
    if (!found) {
        // The smallest ID no port of this adapter holds.
        for (bool taken = true; taken;) {
            taken = false;
            for (const stor_port_entry& e : gPortIDList) {
                if (std::strcmp(e.serialNo, serial) == 0 && e.identifier == id) {
                    // The list is not sorted by ID, so each raise needs a new scan from the start.
                    // With IDs 1 and 0 in that order, 0 meets the second entry and becomes 1, the
                    // next scan meets the first entry and gives 2, and a last scan finds 2 free. A
                    // single pass would stop at 1, which is taken.
                    ++id;
                    taken = true;
                    break;
                }
            }
        }
        stor_port_entry entry{};
        entry.identifier = id;
        entry.physmacaddr = physMacAddr;
        std::memcpy(entry.serialNo, serial, sizeof serial);
        // Caught here so that the lock below is still released. The ID is returned even though it
        // was not stored, and the next call for this port works it out again.
        try {
            gPortIDList.push_back(entry);
        } catch (const std::bad_alloc&) {
            CNA_LOG_ERROR("getPortID: no memory to keep the ID of port %s", cnaMACAddrToStr(physMacAddr));
        }
    }
    vnOpenLock(gProcessLock);
    return id;
}

CNA_STATUS initPortIdentifiers(void) {
    if (gPortIDsInitialized.load()) return CNA_STATUS_SUCCESS;
    if (vnCloseLock(gProcessLock)) {
        gPortIDList.clear();
        // Released before the back end is called, so the seeding itself does not run under this
        // lock.
        vnOpenLock(gProcessLock);
    }
    CNA_STATUS st = CNA_STATUS_SUCCESS;
    if (cna::demo_mode()) {
        st = demoInitPortIdentifiers();
    } else if (wqInitPortIdentifiers) {
        // A weak function that was not linked has a null address, which is why it is tested before
        // this call. Without it the list stays empty and the status is success.
        st = wqInitPortIdentifiers();
    }
    // Seeded at most once per process, also after a failure.
    gPortIDsInitialized.store(true);
    return st;
}

// Looks through all maxEntries entries; no blank entry ends the list early. A zero address gives
// CNA_FALSE at once, as it would otherwise match blank entries.
CNA_BOOLEAN isPortInMacList(const port_mac_addr_entry* macList, int maxEntries, CNA_MACADDR thisMac) {
    if (!macList || mac_zero(thisMac)) return CNA_FALSE;
    for (int i = 0; i < maxEntries; ++i)
        if (std::memcmp(macList[i].MacAddr.Data, thisMac.Data, 6) == 0) return CNA_TRUE;
    return CNA_FALSE;
}

// In demo mode only the demo back end is asked. Otherwise mk is tried first and wq after it, so
// when both fail the caller sees the status from wq and the one from mk is lost.
CNA_STATUS cnaOpenPortByPhysMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* portHandle) {
    if (CNA_STATUS st = open_prologue(portHandle)) return st;
    if (cna::demo_mode()) return demoOpenPortByPhysMACAddr(macAddr, portHandle);
    CNA_STATUS st = mkOpenPortByPhysMACAddr(macAddr, portHandle);
    if (st == 0) {
        CNA_LOG_DEBUG("mkOpenPortByPhysMACAddr() input MAC Addr:%s; output portHandle=%d; status=0x%x",
                      cnaMACAddrToStr(macAddr), static_cast<int>(*portHandle), st);
        return st;
    }
    st = wqOpenPortByPhysMACAddr(macAddr, portHandle);
    if (st == 0)
        CNA_LOG_DEBUG("wqOpenPortByPhysMACAddr() input MAC Addr:%s; output portHandle=%d; status=0x%x",
                      cnaMACAddrToStr(macAddr), static_cast<int>(*portHandle), st);
    return st;
}

CNA_STATUS cnaOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle) {
    if (CNA_STATUS st = open_prologue(portHandle)) return st;
    if (cna::demo_mode()) return demoOpenPortByAdapter(adapterHandle, portIndex, portHandle);
    CNA_STATUS st = mkOpenPortByAdapter(adapterHandle, portIndex, portHandle);
    if (st == 0) {
        CNA_LOG_DEBUG("mkOpenPortByAdapter() input portIndex:%d; output portHandle=%d; status=0x%x",
                      static_cast<int>(portIndex), static_cast<int>(*portHandle), st);
        return st;
    }
    // Reached after any mk failure, whatever its status, not only when mk does not know the
    // adapter.
    st = wqOpenPortByAdapter(adapterHandle, portIndex, portHandle);
    if (st == 0)
        CNA_LOG_DEBUG("wqOpenPortByAdapter() input portIndex:%d; output portHandle=%d; status=0x%x",
                      static_cast<int>(portIndex), static_cast<int>(*portHandle), st);
    return st;
}

// Only wq is asked here; there is no mk attempt as in the other opens.
CNA_STATUS cnaOpenPortByPortWWN(CNA_WWN portWWN, CNA_HANDLE* portHandle) {
    if (CNA_STATUS st = open_prologue(portHandle)) return st;
    if (cna::demo_mode()) return demoOpenPortByPortWWN(portWWN, portHandle);
    CNA_STATUS st = wqOpenPortByPortWWN(portWWN, portHandle);
    if (st == 0)
        CNA_LOG_DEBUG("wqOpenPortByPortWWN() input portWWN:%s; output portHandle=%d; status=0x%x",
                      cnaWWNToStr(portWWN), static_cast<int>(*portHandle), st);
    return st;
}

// Turns the name into an interface, refuses those that are no port of their own, then opens by MAC
// address. The interface's physical address is tried first and its MacAddr second.
CNA_STATUS cnaOpenPortByIfName(const char* ifName, CNA_HANDLE* portHandle) {
    if (CNA_STATUS st = open_prologue(portHandle)) return st;
    CNA_INTERFACE_ATTR iface{};
    if (CNA_STATUS st = cna::find_interface_by_name(ifName, &iface)) return st;
    if (!iface.IsVelnor) return CNA_STATUS_NOT_VELNOR_PORT;
    if (iface.IsTeam || iface.IsVLAN) return CNA_STATUS_NOT_APPLICABLE_PORT_TYPE;
    // Kept because this status is the one reported if the second attempt fails too. The inner
    // calls repeat the opening checks, which by now find the port IDs seeded.
    CNA_STATUS first = cnaOpenPortByPhysMACAddr(iface.PhysicalMacAddr, portHandle);
    if (first == 0) return first;
    if (cnaOpenPortByPhysMACAddr(iface.MacAddr, portHandle) == 0) return CNA_STATUS_SUCCESS;
    return first;
}

// Parses the handle, then confirms with the back end that the device can still be reached; a demo
// port needs no such proof. portData may be NULL.
CNA_STATUS validatePortHandle(CNA_HANDLE portHandle, cna_port_data** portData) {
    cna_port_data* pd = nullptr;
    // Every parse failure is reported as CNA_STATUS_INVALID_HANDLE, whatever the parser returned.
    if (cnaParsePortHandle(portHandle, &pd) != 0) return CNA_STATUS_INVALID_HANDLE;
    // Set before the device is checked, so it may be filled although the call goes on to fail;
    // callers must go by the status.
    if (portData) *portData = pd;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO:
        return CNA_STATUS_SUCCESS;
    case CNA_ACCESS_MODE_WQ: {
        int device = -1;
        CNA_STATUS st = wqGetPortDeviceHandle(portHandle, &device);
        if (st != 0)
            CNA_LOG_ERROR("wqGetPortDeviceHandle() failed with error %d:%s", static_cast<int>(st),
                          cnaGetStatusDescription(st));
        return st;
    }
    case CNA_ACCESS_MODE_MK: {
        VN_ADAPTER_HANDLE device = nullptr;
        CNA_STATUS st = mkGetPortDeviceHandle(portHandle, &device);
        if (st != 0) {
            CNA_LOG_ERROR("getPortMKDeviceHandle() failed with error %d:%s", static_cast<int>(st),
                          cnaGetStatusDescription(st));
            return st;
        }
        cna_close_handle(device);  // the check only proves the interface is still there
        return CNA_STATUS_SUCCESS;
    }
    default:
        return CNA_STATUS_NOT_SUPPORTED;
    }
}

// Also removes a handle whose port has gone away: when validation fails the handle is deleted and
// the validation error returned. When validation succeeds, the back end closes the port and its
// status is the result.
CNA_STATUS cnaClosePort(CNA_HANDLE portHandle) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_port_data* pd = nullptr;
    CNA_STATUS st = validatePortHandle(portHandle, &pd);
    if (st != 0) {
        cnaDeleteHandle(portHandle);
        log_invalid_handle("cnaClosePort", st);
        return st;
    }
    if (cna::demo_mode()) return cnaDeleteHandle(portHandle);  // a demo port owns nothing else
    // pd is read here for the last time; once the back end has closed the port it must not be
    // used.
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ:
        st = wqClosePort(portHandle);
        if (st == 0) CNA_LOG_DEBUG("wqClosePort() status=0x%x", st);
        break;
    case CNA_ACCESS_MODE_MK:
        st = mkClosePort(portHandle);
        if (st == 0) CNA_LOG_DEBUG("mkClosePort() status=0x%x", st);
        break;
    default:
        return CNA_STATUS_NOT_SUPPORTED;  // a demo handle while demo mode is off
    }
    cnaDeleteHandle(portHandle);  // the back end has deleted it already when it succeeded
    return st;
}

// Decided by the access mode and not by the device ID: a port served by wq is one, mk and demo
// ports are not.
CNA_STATUS cnaGetIsTazmirPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isTazmir) {
    if (!isTazmir) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    cna_port_data* pd = nullptr;
    CNA_STATUS st = validatePortHandle(portHandle, &pd);
    if (st != 0) {
        log_invalid_handle("cnaGetIsTazmirPort", st);
        return st;
    }
    *isTazmir = pd->accessMode == CNA_ACCESS_MODE_WQ ? CNA_TRUE : CNA_FALSE;
    return CNA_STATUS_SUCCESS;
}

// " :" makes the log line of a failed cache lookup read "cnaGetIsR4VGenerationPort() :
// getCacheAdapterDeviceID() failed with error ...".
CNA_STATUS cnaGetIsR4VGenerationPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isR4VGeneration) {
    return chip_query("cnaGetIsR4VGenerationPort", " :", portHandle, isR4VGeneration, isR4VGenerationDevice);
}
CNA_STATUS cnaGetIsR4VPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isR4V) {
    return chip_query("cnaGetIsR4VPort", " invalid port handle -", portHandle, isR4V, isR4VDevice);
}
CNA_STATUS cnaGetIsKestraPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isKestra) {
    return chip_query("cnaGetIsKestraPort", " invalid port handle -", portHandle, isKestra, isKestraDevice);
}
CNA_STATUS cnaGetIsVintraPort(CNA_HANDLE portHandle, CNA_BOOLEAN* isVintra) {
    return chip_query("cnaGetIsVintraPort", " invalid port handle -", portHandle, isVintra, isVintraDevice);
}

// The short forms below return the answer directly and give CNA_FALSE on any error, through
// as_bool.
CNA_BOOLEAN cnaIsTazmirPort(CNA_HANDLE portHandle) { return as_bool(cnaGetIsTazmirPort, portHandle); }
CNA_BOOLEAN cnaIsR4VGenerationPort(CNA_HANDLE portHandle) { return as_bool(cnaGetIsR4VGenerationPort, portHandle); }
CNA_BOOLEAN cnaIsR4VPort(CNA_HANDLE portHandle) { return as_bool(cnaGetIsR4VPort, portHandle); }
CNA_BOOLEAN cnaIsKestraPort(CNA_HANDLE portHandle) { return as_bool(cnaGetIsKestraPort, portHandle); }
CNA_BOOLEAN cnaIsVintraPort(CNA_HANDLE portHandle) { return as_bool(cnaGetIsVintraPort, portHandle); }
