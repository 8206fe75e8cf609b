// mk back end: opening a port handle from the port cache, the short-lived
// tool-library handle behind every other mk operation, link state and the
// two statistics records.
#include "cna/cna_cache.h"
#include "cna/cna_handles.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/cna_vnglue.h"
#include "mk_device.h"
#include "mk_tables.h"

#include "driver/vntools.h"

#include <cstring>

namespace {

constexpr CNA_STATUS kConflict = 20;  // the opener outside cache mode

// The port identity an opener hands to its new handle.
void fill_port_data(const CacheCNAPort& p, cna_port_data& d) {
    // Zeroing first means a field that gets no assignment below reads as 0 instead of stack
    // garbage.
    std::memset(&d, 0, sizeof d);
    safeStrCpy(reinterpret_cast<char*>(d.serialNo), reinterpret_cast<const char*>(p.DeviceNodeProperty.SerialNumber),
               sizeof d.serialNo);
    d.portPhysAddr = p.CnaFlashMacAddr;
    d.portCurrAddr = p.CnaCurrentMacAddr;
    // The wwpn has no named source field: it is the leading bytes of DevicePortProperty, copied
    // raw. The assert only proves that the source is large enough, so reordering the members of
    // that structure would change the wwpn without breaking the build.
    static_assert(sizeof(d.wwpn) <= sizeof(p.DevicePortProperty));
    std::memcpy(&d.wwpn, &p.DevicePortProperty, sizeof d.wwpn);
    d.deviceInstance = p.bus_instance;
    d.devicePortNo = p.PortNumber;
    d.deviceID = p.DeviceChipProperty.DeviceID;
    // mkGetPortDeviceHandle refuses a port handle with another access mode, so without this mark
    // every later mk operation on the handle would end in CNA_STATUS_INVALID_HANDLE.
    d.accessMode = CNA_ACCESS_MODE_MK;
    // This string is the key for cna_open_handle, both in the trial open below and each time an
    // operation on the port needs the tool library.
    safeStrCpy(d.netCfgGuid, reinterpret_cast<const char*>(p.WMI_GuidInstName), sizeof d.netCfgGuid);
}

// Both conditions are needed: an Ethernet port whose NIC driver bit is clear is refused too, and
// the openers then answer CNA_STATUS_NOT_FOUND.
bool is_mk_port(const CacheCNAPort& p) {
    return p.isAnEthernetAdapter && (p.DriversInstalled & CNA_DRIVERS_INSTALLED_NIC);
}

// Steps 3 to 5 of both openers, on a port found in the cache.
CNA_STATUS open_cached_port(const CacheCNAPort& p, const char* who, CNA_HANDLE* portHandle) {
    if (!is_mk_port(p)) {
        CNA_LOG_WARNING("%s() not ethernet adapter (or not MK driver)", who);
        return CNA_STATUS_NOT_FOUND;
    }
    cna_port_data d;
    fill_port_data(p, d);
    // A trial open: the port handle is created only once the tool library has accepted this GUID,
    // so a port that cannot be reached fails here and not at its first operation.
    mk::Device dev;
    VN_STATUS vst = dev.open(d.netCfgGuid);
    if (vst != 0) {
        // The text of `who` picks the log level and message: the adapter opener logs an error with
        // GUID and code, the MAC opener a plain warning. Changing the literal passed by
        // mkOpenPortByAdapter without changing this one would switch its message.
        if (std::strcmp(who, "mkOpenPortByAdapter") == 0)
            CNA_LOG_ERROR("mkOpenPortByAdapter() : cna_open_handle(%s) failed with error %d", d.netCfgGuid,
                          static_cast<int>(vst));
        else
            CNA_LOG_WARNING("mkOpenPortByPhysMACAddr::MkCreateDevice() failed");
        return cnaVNStatusToCNAStatus(vst);
    }
    // The tool-library handle is not kept. The port handle carries identity data only, and
    // Device::open_port gets a fresh device handle for each operation.
    dev.close();
    return cnaCreatePortHandle(portHandle, &d);
}

}  // namespace

namespace mk {

CNA_STATUS Device::open_port(CNA_HANDLE portHandle) {
    // A Device can be reused: the handle it holds is released first, because a successful
    // mkGetPortDeviceHandle overwrites handle_ and the old one would be lost. When the open fails,
    // handle_ stays as close() left it.
    close();
    return mkGetPortDeviceHandle(portHandle, &handle_);
}

}  // namespace mk

CNA_STATUS mkOpenPortByPhysMACAddr(CNA_MACADDR macAddr, CNA_HANDLE* portHandle) {
    // Both openers find their port in the cache alone, so outside cache mode they stop before any
    // lookup and leave *portHandle unwritten.
    if (!cnaIsCacheDataMode()) return kConflict;
    CacheCNAPort* p = FindCacheCNAPortByMacAddr(macAddr);
    if (!p) {
        CNA_LOG_WARNING("mkOpenPortByPhysMACAddr::FindCacheCNAPortByMacAddr(%s) failed", cnaMACAddrToStr(macAddr));
        return CNA_STATUS_NOT_FOUND;
    }
    return open_cached_port(*p, "mkOpenPortByPhysMACAddr", portHandle);
}

CNA_STATUS mkOpenPortByAdapter(CNA_HANDLE adapterHandle, CNA_UINT32 portIndex, CNA_HANDLE* portHandle) {
    if (!cnaIsCacheDataMode()) return kConflict;
    // Starting from null lets the next line also refuse a parse that reports success without
    // delivering data.
    cna_adapter_data* a = nullptr;
    if (cnaParseAdapterHandle(adapterHandle, &a) != CNA_STATUS_SUCCESS || !a) return CNA_STATUS_INVALID_HANDLE;
    // The port is identified by the adapter's serial number plus portIndex. The index is not
    // range-checked here; one with no cached port comes back as null and becomes
    // CNA_STATUS_NOT_FOUND.
    CacheCNAPort* p = FindCacheCNAPortBySNAndPortIndex(a->serialNo, portIndex);
    if (!p) {
        CNA_LOG_WARNING("mkOpenPortByAdapter::FindCacheCNAPortBySNAndPortIndex( %s, %u ) failed", a->serialNo,
                        portIndex);
        return CNA_STATUS_NOT_FOUND;
    }
    return open_cached_port(*p, "mkOpenPortByAdapter", portHandle);
}

// On success the caller owns the returned handle and has to close it, which mk::Device does for
// the operations here. *deviceHandle is written only on success.
CNA_STATUS mkGetPortDeviceHandle(CNA_HANDLE portHandle, VN_ADAPTER_HANDLE* deviceHandle) {
    cna_port_data* d = nullptr;
    // Parsing alone is not enough: a valid port handle that belongs to another access mode is
    // refused as well, since its netCfgGuid is not known to suit this tool library.
    if (cnaParsePortHandle(portHandle, &d) != CNA_STATUS_SUCCESS || !d || d->accessMode != CNA_ACCESS_MODE_MK)
        return CNA_STATUS_INVALID_HANDLE;
    VN_ADAPTER_HANDLE h = nullptr;
    VN_STATUS vst = cna_open_handle(d->netCfgGuid, &h);
    if (vst == 0) *deviceHandle = h;
    else CNA_LOG_ERROR("mkGetPortDeviceHandle() : cna_open_handle(%s) failed with error %d", d->netCfgGuid,
                       static_cast<int>(vst));
    return cnaVNStatusToCNAStatus(vst);
}

// Only the port handle needs deleting, as no tool-library handle stays open between operations.
CNA_STATUS mkClosePort(CNA_HANDLE portHandle) { return cnaDeleteHandle(portHandle); }

CNA_STATUS mkGetLinkProperties(CNA_HANDLE portHandle, CNA_LINK_PROPERTIES* link) {
    mk::Device dev;
    CNA_STATUS st = dev.open_port(portHandle);
    if (st != CNA_STATUS_SUCCESS) return st;
    // Every read is tried; the first failure is the result.
    auto keep_first = [&st](VN_STATUS vst, const char* what) {
        // Example: if speed and duplex both fail, the caller gets the speed status, since `st` is
        // no longer success when duplex is read. The lambda returns the outcome of its own read,
        // so a field is still filled after an earlier one failed.
        CNA_STATUS s = mk::tool_result(vst, "mkGetLinkProperties", what);
        if (st == CNA_STATUS_SUCCESS) st = s;
        return vst == 0;
    };
    // Status, Speed and Duplex are assigned only when their own read succeeds; otherwise they keep
    // what the caller had in the record.
    VN_INT32 state = 0;
    if (keep_first(vn_get_link_status(dev.get(), &state), "vn_get_link_status"))
        link->Status = mk::link_status(static_cast<CNA_UINT32>(state));
    VN_UINT32 speed = 0;
    if (keep_first(vn_get_link_speed(dev.get(), &speed), "vn_get_link_speed")) link->Speed = mk::link_speed_mbps(speed);
    VN_UINT32 duplex = 0;
    if (keep_first(vn_get_duplex_settings(dev.get(), &duplex), "vn_get_duplex_settings"))
        link->Duplex = mk::link_duplex(duplex);
    VN_UINT8 port = 0;
    // Unlike the other three, ConnectionType is assigned even after a failed read. connector_type
    // receives `ok` so that it can tell a failure from a port value of 0.
    bool ok = keep_first(vn_get_connector_type(dev.get(), &port), "vn_get_connector_type");
    link->ConnectionType = mk::connector_type(ok, port);
    return st;
}

namespace {

// The driver's counters through the tool library; its failure is the
// caller's failure, so that counters nobody read never pass for zeros.
CNA_STATUS read_driver_statistics(CNA_HANDLE portHandle, VN_STATISTICS& s, const char* who) {
    mk::Device dev;
    CNA_STATUS st = dev.open_port(portHandle);
    if (st != CNA_STATUS_SUCCESS) return st;
    // Cleared before the call, so counters the tool library does not fill in read as 0.
    std::memset(&s, 0, sizeof s);
    return mk::tool_result(vn_statistics_info(dev.get(), &s), who, "vn_statistics_info");
}

}  // namespace

CNA_STATUS mkGetXGMACStatistics(CNA_HANDLE portHandle, CNA_XGMAC_STATISTICS* x) {
    VN_STATISTICS s;
    CNA_STATUS st = read_driver_statistics(portHandle, s, "mkGetXGMACStatistics");
    if (st != CNA_STATUS_SUCCESS) return st;
    // The caller's record is cleared only after a good read, so a failure leaves it untouched.
    // From here on, a member without an assignment below reads 0.
    std::memset(x, 0, sizeof *x);
    const vnNicMacStats_t& m = s.macs;
    x->txPkts = m.macTxFrames;
    x->txMulticastPkts = m.macTxMcastPkts;
    x->txBroadcastPkts = m.macTxBcastPkts;
    x->txControlPkts = m.macTxCtrlPkt;
    x->txPausePkts = m.macTxPauseCnt;
    // The size counters are copied one to one, with no subtraction: macTxLt127bPkts is taken as
    // already excluding frames of up to 64 octets, which macTxLt64bPkts holds. The receive side
    // does the same.
    x->txPkts64Octets = m.macTxLt64bPkts;
    x->txPkts65to127Octets = m.macTxLt127bPkts;
    x->txPkts128to255Octets = m.macTxLt255bPkts;
    x->txPkts256to511Octets = m.macTxLt511bPkts;
    x->txPkts512to1023Octets = m.macTxLt1023bPkts;
    x->txPkts1024to1518Octets = m.macTxLt1518bPkts;
    x->txPkts1519toMaxOctets = m.macTxGt1518bPkts;
    x->rxPkts = m.macRxFrames;
    // Good packets come from the rxs block, while the receive counters around this line come from
    // the MAC block, so the two need not add up.
    x->rxPktsOK = s.rxs.rxOk;
    x->rxBroadcastPkts = m.macRxBcastPkts;
    x->rxMulticastPkts = m.macRxMcastPkts;
    x->rxUndersizePkts = m.macRxLengthSmall;
    x->rxOversizePkts = m.macRxLengthLarge;
    x->rxJabberPkts = m.macRxJabber;
    x->rxDropEvents = m.macRxDropped;
    x->rxFCSerrorPkts = m.macFCSError;
    x->rxAlignError = m.macAlignError;
    x->rxLengthError = m.macRxLengthError;
    x->rxPkts64Octets = m.macRxLt64bPkts;
    x->rxPkts65to127Octets = m.macRxLt127bPkts;
    x->rxPkts128to255Octets = m.macRxLt255bPkts;
    x->rxPkts256to511Octets = m.macRxLt511bPkts;
    x->rxPkts512to1023Octets = m.macRxLt1023bPkts;
    x->rxPkts1024to1518Octets = m.macRxLt1518bPkts;
    x->rxPkts1519toMaxOctets = m.macRxGt1518bPkts;
    x->rxControlPkts = m.macRxCtrlPkt;
    x->rxPausePkts = m.macRxPauseCnt;
    x->txCalled = s.txs.txCalled;
    x->rxError = s.rxs.rxErrorResource;
    x->txError = s.txs.txErrorCnt;
    x->csummed = s.ctrs.csummed;
    x->lsoTxOk = s.ctrs.lsoTxOk;
    x->skbAllocFailure = s.ctrs.skbAllocFailure;
    x->rxLroFrames = s.rxs.rxLroFrames;
    x->rxLroBytes = s.rxs.rxLroBytes;
    x->rxBytes = s.rxs.rxBytes;
    // Sent bytes are taken from the MAC block although txs has a txBytes too; received bytes come
    // from rxs. mkGetNICStatistics reports the txs figure in its own txs block.
    x->txBytes = m.macTxBytes;
    x->xmitOn = s.txs.xmitOn;
    x->xmitOff = s.txs.xmitOff;
    x->txDmaMapError = s.txs.txDmaMapError;
    x->nullRxBuf = s.rxs.nullRxBuf;
    x->rxDmaMapError = s.rxs.rxDmaMapError;
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS mkGetNICStatistics(CNA_HANDLE portHandle, CNA_VN_NIC_STATISTICS* n) {
    VN_STATISTICS s;
    CNA_STATUS st = read_driver_statistics(portHandle, s, "mkGetNICStatistics");
    if (st != CNA_STATUS_SUCCESS) return st;
    // Filled with ones, not zeros as in mkGetXGMACStatistics: a field that is never copied stands
    // out from a counter that is really 0. A 32-bit one would read 4294967295.
    std::memset(n, 0xFF, sizeof *n);
// Copying by name lets the two records differ in layout and field order; a field missing from
// either one stops the build.
#define MK_COPY(block, field) n->block.field = s.block.field
    MK_COPY(ctrs, lsoTxOk); MK_COPY(ctrs, skbAllocFailure); MK_COPY(ctrs, csummed); MK_COPY(ctrs, ipCsumError);
    MK_COPY(ctrs, RE1FBQError); MK_COPY(ctrs, invalidMacAddress); MK_COPY(ctrs, SwitchPktCnt);
    // IpCsumError here and ipCsumError above are two separate counters that differ only in the
    // case of one letter, so neither line is a duplicate.
    MK_COPY(ctrs, IpCsumError); MK_COPY(ctrs, pktsDroppedUnknown);

    MK_COPY(txs, txOk); MK_COPY(txs, txErrorCnt); MK_COPY(txs, txCalled); MK_COPY(txs, txBytes);
    MK_COPY(txs, txDmaMapError); MK_COPY(txs, xmitOn); MK_COPY(txs, xmitOff); MK_COPY(txs, ctxTxBytes);
    MK_COPY(txs, ctxTxPkts); MK_COPY(txs, txErrors); MK_COPY(txs, txDroppedPkts); MK_COPY(txs, txSwitchPktCnt);
    MK_COPY(txs, txNumBuffers);

    MK_COPY(rxs, rxOk); MK_COPY(rxs, rxErrorResource); MK_COPY(rxs, rxLroFrames); MK_COPY(rxs, rxLroBytes);
    MK_COPY(rxs, rxBytes); MK_COPY(rxs, rxDmaMapError); MK_COPY(rxs, nullRxBuf); MK_COPY(rxs, rxCrcErrors);
    MK_COPY(rxs, rxShortLengthError); MK_COPY(rxs, rxLongLengthError); MK_COPY(rxs, rxMACErrors);
    MK_COPY(rxs, ctxRxBytes); MK_COPY(rxs, ctxRxPkts); MK_COPY(rxs, lroPktCnt); MK_COPY(rxs, rxPktsWoCtx);
    MK_COPY(rxs, rxPktsDroppedWoSts); MK_COPY(rxs, rxOsizedPkts); MK_COPY(rxs, rxPktsDroppedWoRds);
    MK_COPY(rxs, rxUnexpectedMcastPkts); MK_COPY(rxs, rxRdsRingPrimAttemoted); MK_COPY(rxs, rxRdsRingPrimSuccess);
    MK_COPY(rxs, numLroFlowsAdded); MK_COPY(rxs, numLroFlowsRemoved); MK_COPY(rxs, numLroFlowsActive);
#undef MK_COPY
    // The MAC block: every counter from macTxFrames to macAlignError, the
    // reserved words after them keep all ones.
    static_assert(offsetof(vnNicMacStats_t, macAlignError) == offsetof(cna_vnNicMacStats_t, macAlignError));
    // This block is copied as raw bytes, so both structures must keep the same counters in the
    // same order and widths. The assert compares only the offset of macAlignError: swapping two
    // counters of equal size in one structure would still build and would mislabel their values.
    std::memcpy(&n->macs, &s.macs, offsetof(vnNicMacStats_t, reserved0));
    return CNA_STATUS_SUCCESS;
}
