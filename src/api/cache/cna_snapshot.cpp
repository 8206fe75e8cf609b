// A port's property snapshot: served from the port cache, or read getter by
// getter from the port's back end under the access semaphore.
#include "cna/cna_snapshot.h"

#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_port.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_wq.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs one getter, logs its failure and folds its status.
struct Getters {
    CNA_STATUS status = CNA_STATUS_SUCCESS;
    // The getter has already run when its status arrives here, as it is called in the argument
    // list. One failure therefore does not stop the getters after it; it is logged and folded into
    // the status for the whole snapshot.
    void run(const char* name, CNA_STATUS st) {
        if (st != 0)
            LogError(__FILE__, __LINE__, "%s() returned error %lu:%s", name, static_cast<unsigned long>(st),
                     cnaGetStatusDescription(st));
        status = cna::fold_snapshot_status(status, st);
    }
};

// Each getter writes straight into its own field. Fields without a getter here, such as
// LROEnabled, keep what the caller's structure held.
void wq_snapshot(CNA_HANDLE h, CNA_PORT_PROPERTIES* p, Getters& g) {
    g.run("wqGetPhysicalMACAddress", wqGetPhysicalMACAddress(h, &p->PhysicalAddr));
    g.run("wqGetCurrentAddress", wqGetCurrentAddress(h, &p->LocalAdminAddr));
    g.run("wqGetPortAlias", wqGetPortAlias(h, p->Alias, sizeof p->Alias));
    g.run("wqGetIfName", wqGetIfName(h, p->IfName, sizeof p->IfName));
    g.run("wqGetConfigLocalAdminAddress", wqGetConfigLocalAdminAddress(h, &p->ConfigLocalAdminAddr));
    g.run("wqGetLinkProperties", wqGetLinkProperties(h, &p->Link));
    g.run("wqGetJumboFramesConfig", wqGetJumboFramesConfig(h, &p->JumboFrames));
    g.run("wqGetLargeSendOffloadEnabled", wqGetLargeSendOffloadEnabled(h, &p->LSOEnabled));
    g.run("wqGetGiantSendOffloadEnabledV2", wqGetGiantSendOffloadEnabledV2(h, &p->GSOEnabled, 1));
    g.run("wqGetChecksumOffloadConfig", wqGetChecksumOffloadConfig(h, &p->ToeConfig, nullptr));
    g.run("wqGetRSSModeEnabledV2", wqGetRSSModeEnabledV2(h, &p->RSSModeEnabled));
    g.run("wqGetHeaderDataSplitEnabledV2", wqGetHeaderDataSplitEnabledV2(h, &p->HeaderDataSplitEnabled, 1));
    g.run("wqGetFlowControl", wqGetFlowControl(h, &p->FlowControl, nullptr));
    g.run("wqGetPriorityFlowControl", wqGetPriorityFlowControl(h, &p->PriorityFlowControl, nullptr));
    // The WOL getter finds the port's interface by its MAC, not through a
    // snapshot, so this cannot come back here.
    g.run("wqGetWOLConfig", wqGetWOLConfig(h, &p->WolConfig));
    g.run("wqGetPortVLANID", wqGetPortVLANID(h, &p->PhysicalPortVLANID));
}

void mk_snapshot(CNA_HANDLE h, cna_port_data& i, CNA_PORT_PROPERTIES* p, Getters& g) {
    // The physical address comes from the port's identity data, so this step has no status to
    // fold.
    std::memcpy(p->PhysicalAddr.Data, i.portPhysAddr.Data, 6);
    g.run("mkGetCurrentAddress", mkGetCurrentAddress(&i, &p->LocalAdminAddr));
    g.run("mkGetPortAlias", mkGetPortAlias(h, p->Alias, sizeof p->Alias));
    g.run("mkGetIfName", mkGetIfName(&i, p->IfName, sizeof p->IfName));
    g.run("mkGetConfigLocalAdminAddress", mkGetConfigLocalAdminAddress(&i, &p->ConfigLocalAdminAddr));
    g.run("mkGetLinkProperties", mkGetLinkProperties(h, &p->Link));
    g.run("mkGetJumboFramesConfig", mkGetJumboFramesConfig(i.netCfgGuid, &p->JumboFrames));
    g.run("mkGetLargeSendOffloadEnabled", mkGetLargeSendOffloadEnabled(&i, &p->LSOEnabled));
    g.run("mkGetLargeReceiveOffloadEnabled", mkGetLargeReceiveOffloadEnabled(&i, &p->LROEnabled));
    g.run("mkGetChecksumOffloadConfig", mkGetChecksumOffloadConfig(&i, &p->ToeConfig, nullptr));
    g.run("mkGetRSSModeEnabled", mkGetRSSModeEnabled(&i, &p->RSSModeEnabled));
    g.run("mkGetRSSRingCount", mkGetRSSRingCount(&i, &p->RSSRingCount));
    g.run("mkGetInterruptModerationEnabled", mkGetInterruptModerationEnabled(&i, &p->InterruptModerationEnabled));
    g.run("mkGetFlowControl", mkGetFlowControl(&i, &p->FlowControl, nullptr));
    g.run("mkGetPriorityFlowControl", mkGetPriorityFlowControl(&i, &p->PriorityFlowControl));
    g.run("mkGetVLANTaggingEnabled", mkGetVLANTaggingEnabled(&i, &p->VLANTaggingEnabled));
    g.run("mkGetRxCompletionQueueSize", mkGetRxCompletionQueueSize(&i, &p->RxCompletionQueueSize));
    g.run("mkGetChimneyMode", mkGetChimneyMode(&i, &p->ChimneyMode));
    g.run("mkGetHealthMonitoringEnabled", mkGetHealthMonitoringEnabled(&i, &p->HealthMonitoringEnabled));
    g.run("mkGetMaxJumboBuffers", mkGetMaxJumboBuffers(&i, &p->MaxJumboBuffers));
    g.run("mkGetReceiveBufferCount", mkGetReceiveBufferCount(&i, &p->ReceiveBufferCount));
    g.run("mkGetTransmitBufferCount", mkGetTransmitBufferCount(&i, &p->TransmitBufferCount));
    g.run("mkGetPortOptimizationMode", mkGetPortOptimizationMode(&i, &p->PortOptimizationMode));
    g.run("mkGetWOLConfig", mkGetWOLConfig(&i, &p->WolConfig));
    g.run("mkGetPortVLANID", mkGetPortVLANID(&i, &p->PhysicalPortVLANID));
    g.run("mkGetPXEEnabled", mkGetPXEEnabled(&i, &p->PXEEnabled));
}

// The port's identity, or the handle check's status with its log line.
CNA_STATUS identity(CNA_HANDLE h, cna_port_data& port, const char* caller) {
    cna_port_data* checked = nullptr;
    if (CNA_STATUS st = validatePortHandle(h, &checked); st != 0) {
        LogError(__FILE__, __LINE__, "%s() invalid port handle - error %d:%s", caller, static_cast<int>(st),
                 cnaGetStatusDescription(st));
        return st;
    }
    // Callers get their own copy of the handle's data and do not work through the checked pointer.
    return cnaCopyPortHandleData(h, &port);
}

// Copies a name that may lack a terminator within max bytes and cuts it to fit: with size 8,
// "ethernet10" becomes "etherne". size must not be 0, because size - 1 would wrap around;
// cnaGetIfName refuses that case beforehand.
void copy_name(char* out, CNA_UINT32 size, const char* name, size_t max) {
    size_t n = std::min<size_t>(strnlen(name, max), size - 1);
    std::memcpy(out, name, n);
    out[n] = '\0';
}

}  // namespace

// Tries its sources in a fixed order: the port cache if allowed, then the demo store in demo mode,
// then the back end named by the port's access mode. The handle is checked before any of them is
// used.
CNA_STATUS cnaGetPortPropertiesV2(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties, CNA_BOOLEAN forceNonCache) {
    cna::AccessMutexGuard lock;
    // The semaphore is taken first, but its failure is reported after the load and argument
    // checks, so a library that is not loaded or a null pointer gives its own status.
    const CNA_STATUS locked = lock.take();
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (!properties) return CNA_STATUS_INVALID_PARAM;
    if (locked != 0) return locked;
    // Just this field is cleared, so that an address left in the caller's structure is not
    // mistaken for a current one. Other fields keep their old content until something writes them.
    std::memset(&properties->LocalAdminAddr, 0, sizeof properties->LocalAdminAddr);
    cna_port_data port{};
    if (CNA_STATUS st = identity(portHandle, port, "cnaGetPortPropertiesV2"); st != 0) return st;
    if (cna::demo_mode()) {
        // The indexes themselves are not used. The call makes a demo port that cannot be resolved
        // fail here, before the cache could answer for it.
        CNA_UINT32 a = 0, p = 0;
        if (CNA_STATUS st = demoGetPortIndex(portHandle, &a, &p); st != 0) return st;
    }
    if (cnaIsCacheDataMode() && !forceNonCache) {
        if (CacheCNAPort* c = FindCacheCNAPortByCNAPortHandle(portHandle)) {
            *properties = c->CnaPortProperties;
            return CNA_STATUS_SUCCESS;
        }
        // A port missing from the cache is logged and then read live, so a miss alone is not an
        // error for the caller.
        LogError(__FILE__, __LINE__, "cnaGetPortPropertiesV2: FindCacheCNAPortByCNAPortHandle() failed");
    }
    // One byte longer than the stored serial, so that a serial filling its whole field is still
    // terminated for getPortID.
    char serial[sizeof port.serialNo + 1] = {};
    std::memcpy(serial, port.serialNo, sizeof port.serialNo);
    properties->PortID = getPortID(serial, port.portPhysAddr);
    // A demo port's record comes from the store, so that it carries the
    // port's addresses, link and settings like a real port's.
    if (cna::demo_mode()) return demoGetPortProperties(portHandle, properties);
    // A port with neither access mode below runs no getter, so the status stays at success while,
    // apart from PortID and the cleared address, the structure is unchanged.
    Getters g;
    if (port.accessMode == CNA_ACCESS_MODE_WQ)
        wq_snapshot(portHandle, properties, g);
    else if (port.accessMode == CNA_ACCESS_MODE_MK)
        mk_snapshot(portHandle, port, properties, g);
    return g.status;
}

// The cached form of the call. It holds the guard while cnaGetPortPropertiesV2 takes it again, so
// the semaphore has to allow a second take by the same thread.
CNA_STATUS cnaGetPortProperties(CNA_HANDLE portHandle, CNA_PORT_PROPERTIES* properties) {
    cna::AccessMutexGuard lock;
    if (CNA_STATUS st = lock.take()) return st;
    return cnaGetPortPropertiesV2(portHandle, properties, 0);
}

CNA_STATUS cnaGetIfName(CNA_HANDLE portHandle, char* ifName, CNA_UINT32 ifNameSize, CNA_BOOLEAN forceNonCache) {
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (!ifName) return CNA_STATUS_INVALID_PARAM;
    // Refused before the buffer is touched, since copy_name needs room for at least the
    // terminator.
    if (ifNameSize == 0) return CNA_STATUS_OUT_OF_RANGE;
    // From here on, a failure that writes nothing leaves the caller with an empty name, not old
    // text.
    std::memset(ifName, 0, ifNameSize);
    cna_port_data port{};
    if (CNA_STATUS st = identity(portHandle, port, "cnaGetIfName"); st != 0) return st;
    // In demo mode the port's alias serves as its interface name, and the cache is not consulted.
    if (cna::demo_mode()) return demoGetPortAlias(portHandle, ifName, ifNameSize);
    if (cnaIsCacheDataMode() && !forceNonCache) {
        if (CacheCNAPort* c = FindCacheCNAPortByCNAPortHandle(portHandle)) {
            copy_name(ifName, ifNameSize, c->CnaPortProperties.IfName, sizeof c->CnaPortProperties.IfName);
            return CNA_STATUS_SUCCESS;
        }
        LogError(__FILE__, __LINE__, "cnaGetIfName: FindCacheCNAPortByCNAPortHandle() failed");
    }
    if (port.accessMode == CNA_ACCESS_MODE_WQ) return wqGetIfName(portHandle, ifName, ifNameSize);
    if (port.accessMode == CNA_ACCESS_MODE_MK) {
        // For this access mode the name is the netCfgGuid held in the port's identity, so no back
        // end is called.
        copy_name(ifName, ifNameSize, port.netCfgGuid, sizeof port.netCfgGuid);
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_SUPPORTED;
}

CNA_STATUS cnaGetCurrentAddress(CNA_HANDLE portHandle, CNA_MACADDR* macAddr, CNA_BOOLEAN forceNonCache) {
    if (CNA_STATUS st = cnaCheckLoaded(); st != 0) return st;
    if (!macAddr) return CNA_STATUS_INVALID_PARAM;
    cna_port_data port{};
    // The log lines name this function cnaGetPortCurrentAddr, which is the text to search for in a
    // log.
    if (CNA_STATUS st = identity(portHandle, port, "cnaGetPortCurrentAddr"); st != 0) return st;
    if (cna::demo_mode()) return demoGetLocalAdminAddress(portHandle, macAddr);
    if (cnaIsCacheDataMode() && !forceNonCache) {
        // The cached address is the one addAdditionalData stored, where a non-zero current MAC of
        // the record replaced the address read from the port.
        if (CacheCNAPort* c = FindCacheCNAPortByCNAPortHandle(portHandle)) {
            *macAddr = c->CnaPortProperties.LocalAdminAddr;
            return CNA_STATUS_SUCCESS;
        }
        LogError(__FILE__, __LINE__, "cnaGetPortCurrentAddr: FindCacheCNAPortByCNAPortHandle() failed");
    }
    if (port.accessMode == CNA_ACCESS_MODE_WQ) return wqGetCurrentAddress(portHandle, macAddr);
    if (port.accessMode == CNA_ACCESS_MODE_MK) return mkGetCurrentAddress(&port, macAddr);
    // A port with neither access mode is refused and macAddr is left unwritten, unlike the full
    // snapshot, which reports success for such a port.
    return CNA_STATUS_NOT_SUPPORTED;
}
