// The per-port getters: their rows and entry points, and the special reads
// (two out-values, the physical address, the alias, the fixed mk bandwidth).
#include "cna/cna_port_api.h"

#include "cna_portcalls_rows.h"

#include "cna/cna_demo.h"
#include "cna/cna_handles.h"
#include "cna/cna_mk.h"
#include "cna/cna_port.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <cstring>

namespace cna::portcalls {

// Two strengths of check. P only parses the handle, logs nothing and reports each failure as
// CNA_STATUS_INVALID_HANDLE; it does not notice that a device has gone. V also asks the back end
// through validatePortHandle, returns its status and logs it.
CNA_STATUS check_port(Check check, const char* logName, CNA_HANDLE portHandle, cna_port_data** pd) {
    if (check == Check::P) {
        // A parse that succeeds but yields no port data is refused too, so callers may use *pd
        // without a test of their own.
        if (cnaParsePortHandle(portHandle, pd) != 0 || !*pd) return CNA_STATUS_INVALID_HANDLE;
        return CNA_STATUS_SUCCESS;
    }
    CNA_STATUS st = validatePortHandle(portHandle, pd);
    // A NULL logName keeps the check silent; the status is returned either way.
    if (st != 0 && logName)
        CNA_LOG_ERROR("%s() invalid port handle - error %d:%s", logName, static_cast<int>(st),
                      cnaGetStatusDescription(st));
    return st;
}

// Returns NULL in two cases: cache mode is off, which is never logged, or the port has no record,
// which is logged as `miss` asks. The callers here treat both alike and read from the back end
// instead.
CacheCNAPort* cached_record(const char* name, Miss miss, CNA_HANDLE portHandle) {
    if (!cnaIsCacheDataMode()) return nullptr;
    CacheCNAPort* rec = FindCacheCNAPortByCNAPortHandle(portHandle);
    if (!rec) {
        // The kind of miss picks the log level only. Miss::None passes both tests and stays
        // silent.
        if (miss == Miss::Error) CNA_LOG_ERROR("%s: FindCacheCNAPortByCNAPortHandle() failed", name);
        if (miss == Miss::Warning) CNA_LOG_WARNING("%s: FindCacheCNAPortByCNAPortHandle() failed", name);
    }
    return rec;
}

// The same lookup as cached_record without a log line, for callers to whom a missing record is
// nothing to report.
CacheCNAPort* record_to_renew(CNA_HANDLE portHandle) {
    return cnaIsCacheDataMode() ? FindCacheCNAPortByCNAPortHandle(portHandle) : nullptr;
}

}  // namespace cna::portcalls

namespace {

using namespace cna::portcalls;
using P = CNA_PORT_PROPERTIES;

// Presets share the parameters value, name and mode so that a row can name any of them; this one
// needs only the value.
void link_preset(CNA_LINK_PROPERTIES* l, const char*, CNA_UINT8) {
    *l = CNA_LINK_PROPERTIES{};
    // Must follow the reset above, which would overwrite it.
    l->ConnectionType = CNA_CONNECTION_TYPE_NOT_REPORTED;
}

// Blanks the counters and writes the debug line in one step, which is why it takes the name and
// the mode that the other presets ignore.
template <class T>
void stats_preset(T* s, const char* name, CNA_UINT8 mode) {
    *s = T{};
    CNA_LOG_DEBUG("%s() %d", name, mode);
}

// Clears the two masks only; whatever else the struct holds is left as the caller had it.
void support_preset(CNA_PARAM_SUPPORT* s, const char*, CNA_UINT8) {
    s->GetSupportedMask = 0;
    s->SetSupportedMask = 0;
}

// An mk port is a 10 Gbit/s port.
CNA_STATUS mk_bandwidth(CNA_HANDLE, cna_port_data*, CNA_UINT32* mbits, CNA_BOOLEAN) {
    *mbits = 10000;
    // No back end is asked, so this cannot fail and does not follow the link's actual speed.
    return CNA_STATUS_SUCCESS;
}

// Short forms that keep the rows below narrow.
constexpr auto kMissE = Miss::Error, kMissW = Miss::Warning;

// clang-format off
constexpr GetRow<CNA_BOOLEAN> kPortEnabled{.name = "cnaGetPortEnabled", .demo = get<demoGetPortEnabled>};
// Serves both cnaGetJumboFramesConfig and its V2 form, so a change to this row changes both calls.
// Designated initializers must keep the order in which GetRow declares its members.
constexpr GetRow<CNA_JUMBOFRAMES_CFG> kJumbo{.name = "cnaGetJumboFramesConfigV2", .demo = get<demoGetJumboFramesConfig>,
    .cache = Cache::A, .field = &P::JumboFrames, .miss = kMissE, .wq = get<wqGetJumboFramesConfig>, .mk = get<mkGetJumboFramesConfig>};
// Demo and wq have a fixed status here in place of a function, 0 being success; mk is the one mode
// with a function. The other rows with both statuses set to 0 follow the same pattern.
constexpr GetRow<CNA_PROPERTY_CAPS> kLSOCaps{.name = "cnaGetLargeSendOffloadCaps", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetLargeSendOffloadCaps>};
// A miss is a warning here and an error in the jumbo frames row. That changes the log level in
// cached_record and not what the lookup returns.
constexpr GetRow<CNA_UINT32> kLSO{.name = "cnaGetLargeSendOffloadEnabledV2", .before = zero, .demo = get<demoGetLargeSendOffloadEnabled>,
    .cache = Cache::A, .field = &P::LSOEnabled, .miss = kMissW, .wq = get<wqGetLargeSendOffloadEnabled>, .mk = get<mkGetLargeSendOffloadEnabled>};
// No demo or wq function is named. A member left out takes the default from GetRow's declaration,
// so a change of default there reaches every row that omits it.
constexpr GetRow<CNA_BOOLEAN> kLRO{.name = "cnaGetLargeReceiveOffloadEnabled", .before = zero,
    .cache = Cache::A, .field = &P::LROEnabled, .miss = kMissW, .mk = get<mkGetLargeReceiveOffloadEnabled>};
// Names functions for all three modes and no member of the cached properties.
constexpr GetRow<CNA_TOE_CAPABILITIES> kToeCaps{.name = "cnaGetChecksumOffloadCapabilities", .demo = get<demoGetChecksumOffloadCapabilities>,
    .wq = get<wqGetChecksumOffloadCapabilities>, .mk = get<mkGetChecksumOffloadCapabilities>};
// Leaves miss at its default, while the cached rows around it name a log level.
constexpr GetRow<CNA_BOOLEAN> kTCPConn{.name = "cnaGetTCPConnectionOffloadIPv4Enabled",
    .cache = Cache::A, .field = &P::TCPConnectionOffloadIPv4Enabled, .mk = get<mkGetTCPConnectionOffloadIPv4Enabled>};
constexpr GetRow<CNA_FLOWCONTROL_CAPABILITIES> kFCCaps{.name = "cnaGetFlowControlCapabilities", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetFlowControlCapabilities>};
// demoAfterCache is set in this row, in the ring count row and in the PXE row; none of them names
// a demo function.
constexpr GetRow<CNA_BOOLEAN> kVLANTagging{.name = "cnaGetVLANTaggingEnabled", .demoAfterCache = true,
    .cache = Cache::A, .field = &P::VLANTaggingEnabled, .miss = kMissE, .mk = get<mkGetVLANTaggingEnabled>};
// Only demo has a function here. The rows for port enabled, promiscuous mode and transmit work
// queue size are built the same way.
constexpr GetRow<CNA_BOOLEAN> kRateControl{.name = "cnaGetRateControlEnabled", .demo = get<demoGetRateControlEnabled>};
constexpr GetRow<CNA_BOOLEAN> kPromiscuous{.name = "cnaGetPromiscuousModeEnabled", .demo = get<demoGetPromiscuousModeEnabled>};
constexpr GetRow<CNA_BOOLEAN> kRSSMode{.name = "cnaGetRSSModeEnabledV2", .demo = get<demoGetRSSModeEnabledV2>,
    .cache = Cache::A, .field = &P::RSSModeEnabled, .miss = kMissE, .wq = get<wqGetRSSModeEnabledV2>, .mk = get<mkGetRSSModeEnabled>};
constexpr GetRow<CNA_UINT32> kRSSRings{.name = "cnaGetRSSRingCount", .demoAfterCache = true,
    .cache = Cache::A, .field = &P::RSSRingCount, .miss = kMissE, .mk = get<mkGetRSSRingCount>};
constexpr GetRow<CNA_PROPERTY_CAPS> kRSSRingCaps{.name = "cnaGetRSSRingCountCaps", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetRSSRingCountCaps>};
// The value is a whole CNA_MACADDR, and its cached counterpart is ConfigLocalAdminAddr.
constexpr GetRow<CNA_MACADDR> kLAA{.name = "cnaGetConfigLocalAdminAddress", .demo = get<demoGetLocalAdminAddress>,
    .cache = Cache::A, .field = &P::ConfigLocalAdminAddr, .miss = kMissE, .wq = get<wqGetConfigLocalAdminAddress>, .mk = get<mkGetConfigLocalAdminAddress>};
// Uses link_preset and not zero, because the connection type has to start as "not reported".
constexpr GetRow<CNA_LINK_PROPERTIES> kLink{.name = "cnaGetLinkProperties", .after = link_preset, .demo = get<demoGetLinkProperties>,
    .wq = get<wqGetLinkProperties>, .mk = get<mkGetLinkProperties>};
// stats_preset is a template, so the same name fits this row and the NIC statistics row below,
// each with its own struct.
constexpr GetRow<CNA_XGMAC_STATISTICS> kXGMAC{.name = "cnaGetXGMACStatistics", .after = stats_preset, .demo = get<demoGetXGMACStatistics>,
    .wq = get<wqGetXGMACStatistics>, .mk = get<mkGetXGMACStatistics>};
constexpr GetRow<CNA_VN_NIC_STATISTICS> kNICStats{.name = "cnaGetNICStatistics", .after = stats_preset,
    .wq = get<wqGetNICStatistics>, .mk = get<mkGetNICStatistics>};
// mk_bandwidth is named without get<> because it is written with the row's own parameter list and
// not that of a back end getter.
constexpr GetRow<CNA_UINT32> kBandwidth{.name = "cnaGetPortBandwidth", .demo = get<demoGetPortBandwidth>,
    .wq = get<wqGetPortBandwidth>, .mk = mk_bandwidth};
constexpr GetRow<CNA_BOOLEAN> kHDS{.name = "cnaGetHeaderDataSplitEnabledV2", .after = zero, .demo = get<demoGetHeaderDataSplitEnabledV2>,
    .wq = get<wqGetHeaderDataSplitEnabledV2>};
constexpr GetRow<CNA_UINT32> kGSO{.name = "cnaGetGiantSendOffloadEnabledV2", .after = zero, .demo = get<demoGetGiantSendOffloadEnabledV2>,
    .wq = get<wqGetGiantSendOffloadEnabledV2>};
// The only row here that turns testsLoaded off. Its preset is also its own, as only the two masks
// are to be cleared.
constexpr GetRow<CNA_PARAM_SUPPORT> kSupport{.name = "cnaGetCNAParamSupportInfo", .before = support_preset,
    .wq = get<wqGetCNAParamSupportInfo>, .mk = get<mkGetCNAParamSupportInfo>, .testsLoaded = false};
constexpr GetRow<CNA_BOOLEAN> kIntModeration{.name = "cnaGetInterruptModerationEnabled", .demo = get<demoGetInterruptModerationEnabled>,
    .mk = get<mkGetInterruptModerationEnabled>};
constexpr GetRow<CNA_UINT32> kTxWorkQueue{.name = "cnaGetTxWorkQueueSize", .demo = get<demoGetTxWorkQueueSize>};
constexpr GetRow<CNA_UINT32> kRxCompletionQueue{.name = "cnaGetRxCompletionQueueSize", .demo = get<demoGetRxCompletionQueueSize>,
    .mk = get<mkGetRxCompletionQueueSize>};
// mk is the only mode with a function; the rows below that name a cached member and no demo or wq
// entry are alike in this.
constexpr GetRow<CNA_UINT32> kChimney{.name = "cnaGetChimneyMode",
    .cache = Cache::B, .field = &P::ChimneyMode, .miss = kMissW, .mk = get<mkGetChimneyMode>};
constexpr GetRow<CNA_BOOLEAN> kHealth{.name = "cnaGetHealthMonitoringEnabled",
    .cache = Cache::B, .field = &P::HealthMonitoringEnabled, .miss = kMissW, .mk = get<mkGetHealthMonitoringEnabled>};
constexpr GetRow<CNA_UINT32> kMaxJumbo{.name = "cnaGetMaxJumboBuffers",
    .cache = Cache::B, .field = &P::MaxJumboBuffers, .miss = kMissW, .mk = get<mkGetMaxJumboBuffers>};
constexpr GetRow<CNA_PROPERTY_CAPS> kMaxJumboCaps{.name = "cnaGetMaxJumboBufferCaps", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetMaxJumboBufferCaps>};
// Nothing but a name: no function, no status and no cached member, so its behaviour rests on
// GetRow's defaults.
constexpr GetRow<CNA_UINT32> kMaxOffload{.name = "cnaGetMaxOffloadConnections"};
constexpr GetRow<CNA_UINT32> kRxBuffers{.name = "cnaGetReceiveBufferCount",
    .cache = Cache::B, .field = &P::ReceiveBufferCount, .miss = kMissW, .mk = get<mkGetReceiveBufferCount>};
constexpr GetRow<CNA_PROPERTY_CAPS> kRxBufferCaps{.name = "cnaGetReceiveBufferCountCaps", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetReceiveBufferCountCaps>};
constexpr GetRow<CNA_UINT32> kTxBuffers{.name = "cnaGetTransmitBufferCount",
    .cache = Cache::B, .field = &P::TransmitBufferCount, .miss = kMissW, .mk = get<mkGetTransmitBufferCount>};
constexpr GetRow<CNA_PROPERTY_CAPS> kTxBufferCaps{.name = "cnaGetTransmitBufferCountCaps", .after = zero, .demoStatus = 0,
    .wqStatus = 0, .mk = get<mkGetTransmitBufferCountCaps>};
constexpr GetRow<CNA_UINT32> kOptimization{.name = "cnaGetPortOptimizationMode",
    .cache = Cache::B, .field = &P::PortOptimizationMode, .miss = kMissW, .mk = get<mkGetPortOptimizationMode>};
// The setting is a struct and is cached as a whole in WolConfig, so its parts come from one and
// the same reading of the record.
constexpr GetRow<CNA_WAKEONLAN_CFG> kWOL{.name = "cnaGetWOLConfigV2", .before = zero, .demo = get<demoGetWOLConfigV2>,
    .cache = Cache::B, .field = &P::WolConfig, .miss = kMissW, .wq = get<wqGetWOLConfig>, .mk = get<mkGetWOLConfig>};
constexpr GetRow<CNA_BOOLEAN> kPXE{.name = "cnaGetPXEEnabled", .demoAfterCache = true,
    .cache = Cache::B, .field = &P::PXEEnabled, .miss = kMissW, .mk = get<mkGetPXEEnabled>};
// The cached counterpart is PhysicalPortVLANID. The names differ, so look for the member and not
// for the call when following where the value comes from.
constexpr GetRow<CNA_UINT32> kPortVLAN{.name = "cnaGetPortVLANIDV2", .demo = get<demoGetPortVLANIDV2>,
    .cache = Cache::B, .field = &P::PhysicalPortVLANID, .miss = kMissW, .wq = get<wqGetPortVLANID>, .mk = get<mkGetPortVLANID>};
// clang-format on

// Two out-values: `first` must be given, `second` may be NULL.
template <class T, class U>
struct PairRow {
    // Rows are filled by position, so the order of these members matters to every initializer
    // below.
    const char* name;  // NULL: check P, nothing logged
    // demo and wq have the same type: two entries swapped in a row would still compile and send
    // ports to the wrong back end.
    CNA_STATUS (*demo)(CNA_HANDLE, T*, U*);
    CNA_STATUS (*wq)(CNA_HANDLE, T*, U*);
    // Takes the port data instead of the handle, so an mk function that wants the handle needs an
    // adapter.
    CNA_STATUS (*mk)(cna_port_data*, T*, U*);
    T CNA_PORT_PROPERTIES::*field;  // cache A, no miss line; NULL: no cache read
};

// The order is library, argument, handle, demo, cache, back end. A demo port is answered before
// the cache is looked at, and a cache miss falls through to the back end, so a missing record
// alone never fails the call.
template <class T, class U>
CNA_STATUS run_pair(const PairRow<T, U>& r, CNA_HANDLE portHandle, T* first, U* second, CNA_BOOLEAN forceNonCache) {
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!first) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    // The name does two jobs: a row without one gets the light check P, and a row with one gets V
    // with its failures logged under that name.
    if (CNA_STATUS st = check_port(r.name ? Check::V : Check::P, r.name, portHandle, &pd)) return st;
    if (pd->accessMode == CNA_ACCESS_MODE_DEMO) return r.demo(portHandle, first, second);
    // Read from the cache only if the row names a member and the caller did not force a fresh
    // read. The test of r.field also keeps a null member pointer from being used below.
    if (r.field && !forceNonCache)
        if (CacheCNAPort* rec = cached_record(r.name, Miss::None, portHandle)) {
            *first = rec->CnaPortProperties.*r.field;
            // A hit fills `first` alone; `second` keeps what the caller had in it.
            return CNA_STATUS_SUCCESS;
        }
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_WQ: return r.wq(portHandle, first, second);
    // By now demo has returned, so only wq and mk ports are left to serve.
    case CNA_ACCESS_MODE_MK: return r.mk(pd, first, second);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

// The mk back end keeps no separate operational priority flow control: the
// setting is the operational value too.
CNA_STATUS mk_pfc(cna_port_data* pd, CNA_UINT32* setting, CNA_UINT32* operValue) {
    // `setting` is known to be given, since run_pair has refused a NULL `first`.
    CNA_STATUS st = mkGetPriorityFlowControl(pd, setting);
    // Copied only after a successful read and only if asked for: a setting of 3 gives an
    // operational value of 3, and a failed read leaves operValue alone.
    if (st == CNA_STATUS_SUCCESS && operValue) *operValue = *setting;
    return st;
}

// The V2 name appears in the log for cnaGetChecksumOffloadConfig too, as both calls share this
// row.
constexpr PairRow<CNA_TOE_CFG, CNA_TOE_CFG> kToeConfig{"cnaGetChecksumOffloadConfigV2", demoGetChecksumOffloadConfig,
                                                       wqGetChecksumOffloadConfig, mkGetChecksumOffloadConfig,
                                                       &P::ToeConfig};
// No name and no field: the handle is only parsed, a bad one is not logged, and the value is never
// taken from the cache.
constexpr PairRow<CNA_UINT32, CNA_UINT32> kFlowControl{nullptr, demoGetFlowControl, wqGetFlowControl, mkGetFlowControl,
                                                       nullptr};
// mk_pfc stands where the other rows name the back end directly, because the mk function yields
// one value and the row needs two.
constexpr PairRow<CNA_UINT32, CNA_UINT32> kPFC{nullptr, demoGetPriorityFlowControl, wqGetPriorityFlowControl, mk_pfc,
                                               nullptr};

}  // namespace

// clang-format off
CNA_STATUS cnaGetPortEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kPortEnabled, h, v, CNA_FALSE); }
// The form without a flag equals V2 called with CNA_FALSE; the other pairs below are built the
// same way.
CNA_STATUS cnaGetJumboFramesConfig(CNA_HANDLE h, CNA_JUMBOFRAMES_CFG* v) { return run_get(kJumbo, h, v, CNA_FALSE); }
CNA_STATUS cnaGetJumboFramesConfigV2(CNA_HANDLE h, CNA_JUMBOFRAMES_CFG* v, CNA_BOOLEAN f) { return run_get(kJumbo, h, v, f); }
CNA_STATUS cnaGetLargeSendOffloadCaps(CNA_HANDLE h, CNA_PROPERTY_CAPS* v) { return run_get(kLSOCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetLargeSendOffloadEnabled(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kLSO, h, v, CNA_FALSE); }
CNA_STATUS cnaGetLargeSendOffloadEnabledV2(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kLSO, h, v, f); }
CNA_STATUS cnaGetLargeReceiveOffloadEnabled(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kLRO, h, v, f); }
CNA_STATUS cnaGetChecksumOffloadCapabilities(CNA_HANDLE h, CNA_TOE_CAPABILITIES* v) { return run_get(kToeCaps, h, v, CNA_FALSE); }
// CNA_FALSE allows a cached answer, in which case `o` is not written. V2 with a true flag goes to
// the back end.
CNA_STATUS cnaGetChecksumOffloadConfig(CNA_HANDLE h, CNA_TOE_CFG* c, CNA_TOE_CFG* o) { return run_pair(kToeConfig, h, c, o, CNA_FALSE); }
CNA_STATUS cnaGetChecksumOffloadConfigV2(CNA_HANDLE h, CNA_TOE_CFG* c, CNA_TOE_CFG* o, CNA_BOOLEAN f) { return run_pair(kToeConfig, h, c, o, f); }
CNA_STATUS cnaGetTCPConnectionOffloadIPv4Enabled(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kTCPConn, h, v, f); }
// The row has no cached member, so CNA_TRUE changes nothing in run_pair; it states that this value
// is read fresh.
CNA_STATUS cnaGetFlowControl(CNA_HANDLE h, CNA_UINT32* s, CNA_UINT32* o) { return run_pair(kFlowControl, h, s, o, CNA_TRUE); }
CNA_STATUS cnaGetPriorityFlowControl(CNA_HANDLE h, CNA_UINT32* s, CNA_UINT32* o) { return run_pair(kPFC, h, s, o, CNA_TRUE); }
CNA_STATUS cnaGetFlowControlCapabilities(CNA_HANDLE h, CNA_FLOWCONTROL_CAPABILITIES* v) { return run_get(kFCCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetVLANTaggingEnabled(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kVLANTagging, h, v, f); }
CNA_STATUS cnaGetRateControlEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kRateControl, h, v, CNA_FALSE); }
CNA_STATUS cnaGetPromiscuousModeEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kPromiscuous, h, v, CNA_FALSE); }
CNA_STATUS cnaGetRSSModeEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kRSSMode, h, v, CNA_FALSE); }
CNA_STATUS cnaGetRSSModeEnabledV2(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kRSSMode, h, v, f); }
CNA_STATUS cnaGetRSSRingCount(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kRSSRings, h, v, f); }
CNA_STATUS cnaGetRSSRingCountCaps(CNA_HANDLE h, CNA_PROPERTY_CAPS* v) { return run_get(kRSSRingCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetConfigLocalAdminAddress(CNA_HANDLE h, CNA_MACADDR* v, CNA_BOOLEAN f) { return run_get(kLAA, h, v, f); }
CNA_STATUS cnaGetLinkProperties(CNA_HANDLE h, CNA_LINK_PROPERTIES* v) { return run_get(kLink, h, v, CNA_FALSE); }
CNA_STATUS cnaGetXGMACStatistics(CNA_HANDLE h, CNA_XGMAC_STATISTICS* v) { return run_get(kXGMAC, h, v, CNA_FALSE); }
CNA_STATUS cnaGetNICStatistics(CNA_HANDLE h, CNA_VN_NIC_STATISTICS* v) { return run_get(kNICStats, h, v, CNA_FALSE); }
CNA_STATUS cnaGetPortBandwidth(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kBandwidth, h, v, CNA_FALSE); }
CNA_STATUS cnaGetHeaderDataSplitEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kHDS, h, v, CNA_FALSE); }
// The flag is handed on although kHDS names no cached member; the same goes for the giant send
// offload pair below.
CNA_STATUS cnaGetHeaderDataSplitEnabledV2(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kHDS, h, v, f); }
CNA_STATUS cnaGetGiantSendOffloadEnabled(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kGSO, h, v, CNA_FALSE); }
CNA_STATUS cnaGetGiantSendOffloadEnabledV2(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kGSO, h, v, f); }
CNA_STATUS cnaGetCNAParamSupportInfo(CNA_HANDLE h, CNA_PARAM_SUPPORT* v) { return run_get(kSupport, h, v, CNA_FALSE); }
CNA_STATUS cnaGetInterruptModerationEnabled(CNA_HANDLE h, CNA_BOOLEAN* v) { return run_get(kIntModeration, h, v, CNA_FALSE); }
CNA_STATUS cnaGetTxWorkQueueSize(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kTxWorkQueue, h, v, CNA_FALSE); }
CNA_STATUS cnaGetRxCompletionQueueSize(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kRxCompletionQueue, h, v, CNA_FALSE); }
CNA_STATUS cnaGetChimneyMode(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kChimney, h, v, f); }
CNA_STATUS cnaGetHealthMonitoringEnabled(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kHealth, h, v, f); }
CNA_STATUS cnaGetMaxJumboBuffers(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kMaxJumbo, h, v, f); }
CNA_STATUS cnaGetMaxJumboBufferCaps(CNA_HANDLE h, CNA_PROPERTY_CAPS* v) { return run_get(kMaxJumboCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetMaxOffloadConnections(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kMaxOffload, h, v, f); }
CNA_STATUS cnaGetReceiveBufferCount(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kRxBuffers, h, v, f); }
CNA_STATUS cnaGetReceiveBufferCountCaps(CNA_HANDLE h, CNA_PROPERTY_CAPS* v) { return run_get(kRxBufferCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetTransmitBufferCount(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kTxBuffers, h, v, f); }
CNA_STATUS cnaGetTransmitBufferCountCaps(CNA_HANDLE h, CNA_PROPERTY_CAPS* v) { return run_get(kTxBufferCaps, h, v, CNA_FALSE); }
CNA_STATUS cnaGetPortOptimizationMode(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kOptimization, h, v, f); }
CNA_STATUS cnaGetWOLConfig(CNA_HANDLE h, CNA_WAKEONLAN_CFG* v) { return run_get(kWOL, h, v, CNA_FALSE); }
CNA_STATUS cnaGetWOLConfigV2(CNA_HANDLE h, CNA_WAKEONLAN_CFG* v, CNA_BOOLEAN f) { return run_get(kWOL, h, v, f); }
CNA_STATUS cnaGetPXEEnabled(CNA_HANDLE h, CNA_BOOLEAN* v, CNA_BOOLEAN f) { return run_get(kPXE, h, v, f); }
CNA_STATUS cnaGetPortVLANID(CNA_HANDLE h, CNA_UINT32* v) { return run_get(kPortVLAN, h, v, CNA_FALSE); }
CNA_STATUS cnaGetPortVLANIDV2(CNA_HANDLE h, CNA_UINT32* v, CNA_BOOLEAN f) { return run_get(kPortVLAN, h, v, f); }
// clang-format on

// The flash address of the port comes from the cache only where the
// partitioning functions were found at load (the partitioning MAC stands in
// for the factory one there); the cache is consulted before the demo test.
CNA_STATUS cnaGetPhysicalMACAddress(CNA_HANDLE portHandle, CNA_MACADDR* addr) {
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!addr) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    // Check P suffices to learn the access mode: the back end is not asked about the device first,
    // and a bad handle is not logged.
    if (CNA_STATUS st = check_port(Check::P, nullptr, portHandle, &pd)) return st;
    // A miss logs a warning and goes on to the back end. There is no force flag, so with
    // partitioning found and cache mode on, an existing record always wins over a fresh read, for
    // a demo port too.
    if (gNPAREnabled.load())
        if (CacheCNAPort* rec = cached_record("cnaGetPhysicalMACAddress", Miss::Warning, portHandle)) {
            std::memcpy(addr->Data, rec->CnaFlashMacAddr.Data, 6);
            return CNA_STATUS_SUCCESS;
        }
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO: return demoGetPhysicalMACAddress(portHandle, addr);
    case CNA_ACCESS_MODE_WQ: return wqGetPhysicalMACAddress(portHandle, addr);
    case CNA_ACCESS_MODE_MK: return mkGetPhysicalMACAddress(pd, addr);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

// Never taken from the cache: each call asks the back end of the port's mode. The buffer must be
// given, while bufSize is passed on untested, so a size of 0 is left to the back end.
CNA_STATUS cnaGetPortAlias(CNA_HANDLE portHandle, char* aliasBuf, CNA_SIZE bufSize) {
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!aliasBuf) return CNA_STATUS_INVALID_PARAM;
    cna_port_data* pd = nullptr;
    // The full check, so a port whose device can no longer be reached is refused and logged before
    // the buffer is handed on.
    if (CNA_STATUS st = check_port(Check::V, "cnaGetPortAlias", portHandle, &pd)) return st;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO: return demoGetPortAlias(portHandle, aliasBuf, bufSize);
    case CNA_ACCESS_MODE_WQ: return wqGetPortAlias(portHandle, aliasBuf, bufSize);
    case CNA_ACCESS_MODE_MK: return mkGetPortAlias(portHandle, aliasBuf, bufSize);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}
