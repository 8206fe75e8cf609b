// Aliases of an adapter and of its MAC addresses in the properties store
// (the demo file in demo mode, else the shared file), keyed by the
// adapter's index in that file; and the check that a MAC is the adapter's.
#include "cna/cna_adapter.h"

#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port.h"
#include "cna/cna_pref.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_snapshot.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kAliasLimit = 32;

bool same_mac(const CNA_MACADDR& a, const CNA_MACADDR& b) { return std::memcmp(a.Data, b.Data, 6) == 0; }

std::string mac_alias_key(CNA_UINT32 a, CNA_UINT32 addrType, const CNA_MACADDR& addr) {
    char mac[16] = {};
    cnaMACAddrToPropertyStr(addr, mac, sizeof mac);
    const char* kind = cna::demo_mode() ? "mac.address."
                       : addrType == CNA_ALIAS_ADDR_LOCAL_ADMIN ? "mac.laa.address."
                                                                : "mac.phy.address.";
    return cna::demo::adapter_key(a, (std::string(kind) + mac + ".alias").c_str());
}

// The adapter's index in the store after the handle check.
CNA_STATUS index_of(const char* call, CNA_HANDLE adapterHandle, CNA_UINT32& index) {
    CNA_STATUS st = validateAdapterHandle(adapterHandle, nullptr);
    if (st != CNA_STATUS_SUCCESS) {
        CNA_LOG_ERROR("%s() validateAdapterHandle() failed with error %u:%s", call, st, cnaGetStatusDescription(st));
        return st;
    }
    return getAdapterDemoIndex(adapterHandle, &index);
}

// Reads an alias key: the demo file answers as it is; in the shared file a
// missing alias is an empty text.
CNA_STATUS read_alias(const std::string& key, char* aliasBuf, CNA_SIZE bufSize) {
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    CNA_STATUS st = cnaDemoGetString(store.get(), key.c_str(), aliasBuf, bufSize);
    if (cna::demo_mode() || st != CNA_STATUS_DEMO_NOT_FOUND) return st;
    if (bufSize == 0) return CNA_STATUS_BUFFER_TOO_SMALL;
    aliasBuf[0] = '\0';
    return CNA_STATUS_SUCCESS;
}

// Writes an alias key; the store's writer locks the file for its
// read-modify-write, so writers in other processes lose nothing. In demo
// mode an adapter alias must already exist.
CNA_STATUS write_alias(const std::string& key, const char* alias, bool addWhenMissing) {
    cna::DemoStore store = cna::open_demo_store();
    if (!store) return CNA_STATUS_FILE_ACCESS;
    return cnaDemoSetString(store.get(), key.c_str(), alias, addWhenMissing ? CNA_TRUE : CNA_FALSE);
}

// The port's physical MAC, as its server knows it.
CNA_STATUS physical_mac(CNA_HANDLE port, CNA_MACADDR& mac) {
    cna_port_data id{};
    if (CNA_STATUS st = cnaCopyPortHandleData(port, &id)) return st;
    switch (id.accessMode) {
    case CNA_ACCESS_MODE_DEMO:
        return demoGetPhysicalMACAddress(port, &mac);
    case CNA_ACCESS_MODE_WQ:
        return wqGetPhysicalMACAddress(port, &mac);
    default:
        mac = id.portPhysAddr;
        return CNA_STATUS_SUCCESS;
    }
}

bool fcoe_linkage_has(CNA_HANDLE port, const CNA_MACADDR& addr) {
    cna_port_data id{};
    if (cnaCopyPortHandleData(port, &id) != CNA_STATUS_SUCCESS || id.accessMode != CNA_ACCESS_MODE_WQ) return false;
    CNA_FCOE_LINKAGE* records = nullptr;
    CNA_UINT32 count = 0;
    if (wqGetFCoELinkage(port, &records, &count) != CNA_STATUS_SUCCESS || !records) return false;
    bool found = false;
    for (CNA_UINT32 i = 0; i < count && !found; ++i) found = same_mac(records[i].MACAddr, addr);
    cnaFreeMem(records);
    return found;
}

}  // namespace

namespace cna {
CNA_STATUS check_alias_text(const char* alias) {
    if (!alias) return CNA_STATUS_INVALID_PARAM;
    if (strnlen(alias, kAliasLimit) >= kAliasLimit) return CNA_STATUS_OUT_OF_RANGE;
    // A line end or "=" in a value would add keys to the file.
    if (std::strpbrk(alias, "=\r\n")) return CNA_STATUS_OUT_OF_RANGE;
    return CNA_STATUS_SUCCESS;
}
}  // namespace cna

CNA_STATUS cnaValidateMacAddr(CNA_HANDLE adapterHandle, CNA_MACADDR addr) {
    CNA_ADAPTER_PROPERTIES props{};
    if (cnaGetAdapterProperties(adapterHandle, &props) != CNA_STATUS_SUCCESS) return CNA_STATUS_NOT_FOUND;
    for (CNA_UINT32 i = 0; i < props.EthernetPortCount; ++i) {
        CNA_HANDLE port = 0;
        if (cnaOpenPortByAdapter(adapterHandle, i, &port) != CNA_STATUS_SUCCESS) continue;
        CNA_MACADDR mac{};
        bool found = (cnaGetCurrentAddress(port, &mac, 1) == CNA_STATUS_SUCCESS && same_mac(mac, addr)) ||
                     (physical_mac(port, mac) == CNA_STATUS_SUCCESS && same_mac(mac, addr)) ||
                     fcoe_linkage_has(port, addr);
        cnaClosePort(port);
        if (found) return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

CNA_STATUS cnaGetAdapterAlias(CNA_HANDLE adapterHandle, char* aliasBuf, CNA_SIZE bufSize) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!aliasBuf) return CNA_STATUS_INVALID_PARAM;
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) return st;
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = index_of("cnaGetAdapterAlias", adapterHandle, a)) return st;
    return read_alias(cna::demo::adapter_key(a, "hba.alias"), aliasBuf, bufSize);
}

CNA_STATUS cnaSetAdapterAlias(CNA_HANDLE adapterHandle, char* alias) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (CNA_STATUS st = cna::check_alias_text(alias)) return st;
    // The handle check reads the adapter's VPD: under the semaphore it
    // neither meets another process's flash access nor a VPD half rewritten.
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) return st;
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = index_of("cnaSetAdapterAlias", adapterHandle, a)) return st;
    return write_alias(cna::demo::adapter_key(a, "hba.alias"), alias, !cna::demo_mode());
}

CNA_STATUS cnaGetAliasByMACAddr(CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* aliasBuf,
                                CNA_SIZE bufSize) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (!aliasBuf) return CNA_STATUS_INVALID_PARAM;
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) return st;
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = index_of("cnaGetAliasByMACAddr", adapterHandle, a)) return st;
    if (cna::demo_mode() && cnaValidateMacAddr(adapterHandle, addr) != CNA_STATUS_SUCCESS)
        return CNA_STATUS_NOT_FOUND;
    return read_alias(mac_alias_key(a, addrType, addr), aliasBuf, bufSize);
}

CNA_STATUS cnaSetAliasByMACAddr(CNA_HANDLE adapterHandle, CNA_UINT32 addrType, CNA_MACADDR addr, char* alias) {
    if (CNA_STATUS st = cnaCheckLoaded()) return st;
    if (CNA_STATUS st = cna::check_alias_text(alias)) return st;
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) return st;
    CNA_UINT32 a = 0;
    if (CNA_STATUS st = index_of("cnaSetAliasByMACAddr", adapterHandle, a)) return st;
    if (cna::demo_mode() && cnaValidateMacAddr(adapterHandle, addr) != CNA_STATUS_SUCCESS)
        return CNA_STATUS_NOT_FOUND;
    return write_alias(mac_alias_key(a, addrType, addr), alias, true);
}
