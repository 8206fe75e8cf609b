// mk back end: which port settings an mk port can read and write.
#include "cna/cna_cache.h"
#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_host.h"
#include "cna/cna_mk.h"
#include "cna/cna_port.h"
#include "cna/cna_status.h"


#include <cstring>

namespace {

// Readable on every mk port: IPv4 checksum offload, frame size, locally
// administered address, health monitoring, jumbo buffers, receive and
// transmit buffers; writable the same but the checksum offload.
constexpr CNA_UINT32 kGetAlways = CNA_PARAM_SUPPORTED_IPV4_OFFLOAD | CNA_PARAM_SUPPORTED_JUMBO_FRAMES |
                                  CNA_PARAM_SUPPORTED_LOCAL_ADMIN_ADDRESS | CNA_PARAM_SUPPORTED_HEALTH_MONITORING |
                                  CNA_PARAM_SUPPORTED_MAX_JUMBO_BUFFERS | CNA_PARAM_SUPPORTED_RECEIVE_BUFFER_COUNT |
                                  CNA_PARAM_SUPPORTED_TRANSMIT_BUFFER_COUNT;
constexpr CNA_UINT32 kSetAlways = kGetAlways & ~CNA_PARAM_SUPPORTED_IPV4_OFFLOAD;
static_assert(kGetAlways == 0x0D811004 && kSetAlways == 0x0D811000);
constexpr CNA_UINT32 kSet2R4VOnly = 4;

// The interface's driver offers some wake-up mode.
bool supports_wol(const char* ifName) {
    CNA_UINT32 supported = 0;
    return cnaGetIfSupportsWOL(ifName, &supported) == CNA_STATUS_SUCCESS && supported != 0;
}

}  // namespace

CNA_STATUS mkGetCNAParamSupportInfo(CNA_HANDLE portHandle, CNA_PARAM_SUPPORT* support) {
    if (!support) return CNA_STATUS_INVALID_PARAM;
    std::memset(support, 0, sizeof *support);
    cna_port_data pd{};
    const bool known = cnaCopyPortHandleData(portHandle, &pd) == CNA_STATUS_SUCCESS;
    if (cnaIsCacheDataMode() && known) {
        const CacheCNAPort* c = FindCacheCNAPortByMacAddr(pd.portPhysAddr);
        if (c && c->CnaPortProperties.FunctionID <= 1) {
            support->GetSupportedMask2 |= CNA_PARAM_SUPPORTED2_PXE;
            support->SetSupportedMask2 |= CNA_PARAM_SUPPORTED2_PXE;
        }
    }
    support->GetSupportedMask |= kGetAlways;
    support->SetSupportedMask |= kSetAlways;
    support->GetSupportedMask2 |= CNA_PARAM_SUPPORTED2_FLOW_CONTROL;
    if (known && supports_wol(pd.netCfgGuid)) {
        support->GetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
        support->SetSupportedMask |= CNA_PARAM_SUPPORTED_WOL;
    }
    const bool r4v = cnaIsR4VPort(portHandle);
    if (!r4v) {
        support->SetSupportedMask |= CNA_PARAM_SUPPORTED_IPV4_OFFLOAD;
    } else if (known) {
        // R4V writes checksum offload only outside NIC partitioning.
        CNA_BOOLEAN npar = CNA_FALSE;
        CNA_UINT32 mask = 0;
        char serial[sizeof pd.serialNo + 1] = {};
        std::memcpy(serial, pd.serialNo, sizeof pd.serialNo);
        if (mkCheckNparCapbility(pd.netCfgGuid, serial, &npar, &mask) == CNA_STATUS_SUCCESS && !npar)
            support->SetSupportedMask |= CNA_PARAM_SUPPORTED_IPV4_OFFLOAD;
    }
    support->SetSupportedMask2 |= CNA_PARAM_SUPPORTED2_FLOW_CONTROL;
    if (r4v) support->SetSupportedMask2 |= kSet2R4VOnly;
    return CNA_STATUS_SUCCESS;
}

// ---- port alias, kept in the properties store -----------------------------------

CNA_STATUS mkGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize) {
    CNA_UINT32 adapter = 0, port = 0;
    CNA_STATUS st = demoGetPortIndex(portHandle, &adapter, &port);
    if (st != CNA_STATUS_SUCCESS) return st;
    return demoGetPortAliasV2(adapter, port, aliasBuf, bufSize);
}

CNA_STATUS mkSetPortAlias(CNA_HANDLE portHandle, char* alias) { return demoSetPortAlias(portHandle, alias); }
