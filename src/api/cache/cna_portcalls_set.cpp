// The per-port setters: their rows and entry points, and the setters with
// rules of their own (MTU, checksum offloads, locally administered address,
// alias, activation).
#include "cna/cna_port_api.h"

#include "cna_portcalls_rows.h"

#include "cna/cna_demo.h"
#include "cna/cna_mk.h"
#include "cna/cna_semaphore.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <cstring>

namespace {

using namespace cna::portcalls;
using P = CNA_PORT_PROPERTIES;
constexpr auto kNoReset = Reset::NoReset;

// clang-format off
constexpr SetRow<CNA_BOOLEAN> kPortEnabled{.name = "cnaSetPortEnabled", .demo = set<demoSetPortEnabled>};
// No .field here, so run_set leaves the cache alone. The entry points pass the result to
// renew_jumbo, which stores what the port reports instead of the requested value.
constexpr SetRow<CNA_JUMBOFRAMES_CFG> kJumbo{.name = "cnaSetJumboFramesConfig", .demo = set<demoSetJumboFramesConfig>,
    .wq = set<wqSetJumboFramesConfig>, .mk = set<mkSetJumboFramesConfig>};
// With .field set, run_set copies the requested value itself into the cache record, but only after
// the back end returned success and only when record_to_renew finds a record.
constexpr SetRow<CNA_UINT32> kLSO{.name = "cnaSetLargeSendOffloadEnabled", .demo = set<demoSetLargeSendOffloadEnabled>,
    .wq = set<wqSetLargeSendOffloadEnabled>, .mk = set<mkSetLargeSendOffloadEnabled>, .field = &P::LSOEnabled};
// Only mk has a back end, so demo and wq ports get CNA_STATUS_NOT_SUPPORTED once the handle has
// passed its check. The plain form asks for no reset; the _V2 form passes on whatever the caller
// chose.
constexpr SetRow<CNA_BOOLEAN> kLRO{.name = "cnaSetLargeReceiveOffloadEnabled", .plain = kNoReset,
    .mk = set<mkSetLargeReceiveOffloadEnabled>, .field = &P::LROEnabled};
constexpr SetRow<CNA_BOOLEAN> kTCPConn{.name = "cnaSetTCPConnectionOffloadIPv4Enabled",
    .mk = set<mkSetTCPConnectionOffloadIPv4Enabled>, .field = &P::TCPConnectionOffloadIPv4Enabled};
// The null name depends on Check::P, which logs nothing. run_set uses the name only for
// check_port, so a change to Check::V would need a real name here as well.
constexpr SetRow<CNA_UINT32> kFlowControl{.name = nullptr, .check = Check::P, .demo = set<demoSetFlowControl>,
    .wq = set<wqSetFlowControl>, .mk = set<mkSetFlowControl>, .field = &P::FlowControl};
constexpr SetRow<CNA_UINT32> kPFC{.name = nullptr, .check = Check::P, .demo = set<demoSetPriorityFlowControl>,
    .wq = set<wqSetPriorityFlowControl>, .mk = set<mkSetPriorityFlowControl>, .field = &P::PriorityFlowControl};
constexpr SetRow<CNA_BOOLEAN> kVLANTagging{.name = "cnaSetVLANTaggingEnabled",
    .mk = set<mkSetVLANTaggingEnabled>, .field = &P::VLANTaggingEnabled};
// Served on demo ports alone. For wq and mk ports run_set finds a null function and returns before
// it reaches the cache renewal, so their record keeps its value.
constexpr SetRow<CNA_BOOLEAN> kRateControl{.name = "cnaSetRateControlEnabled", .demo = set<demoSetRateControlEnabled>,
    .field = &P::RateControlEnabled};
constexpr SetRow<CNA_BOOLEAN> kPromiscuous{.name = "cnaSetPromiscuousModeEnabled", .demo = set<demoSetPromiscuousModeEnabled>,
    .field = &P::PromiscuousModeEnabled};
constexpr SetRow<CNA_BOOLEAN> kRSSMode{.name = "cnaSetRSSModeEnabled", .plain = kNoReset, .demo = set<demoSetRSSModeEnabled>,
    .wq = set<wqSetRSSModeEnabled>, .mk = set<mkSetRSSModeEnabled>, .field = &P::RSSModeEnabled};
// Like the other kNoReset rows, the plain call and a _V2 call with CNA_FALSE end up the same,
// because run_set computes the same reset value for both.
constexpr SetRow<CNA_UINT32> kRSSRings{.name = "cnaSetRSSRingCount", .plain = kNoReset,
    .mk = set<mkSetRSSRingCount>, .field = &P::RSSRingCount};
// Run through set_laa, which turns away multicast addresses first. A new caller that hands this
// row straight to run_set would skip that test.
constexpr SetRow<CNA_MACADDR> kLAA{.name = "cnaSetConfigLocalAdminAddress", .demo = set<demoSetLocalAdminAddress>,
    .wq = set<wqSetConfigLocalAdminAddress>, .mk = set<mkSetConfigLocalAdminAddress>, .field = &P::ConfigLocalAdminAddr};
constexpr SetRow<CNA_BOOLEAN> kHDS{.name = "cnaSetHeaderDataSplitEnabled", .demo = set<demoSetHeaderDataSplitEnabled>,
    .wq = set<wqSetHeaderDataSplitEnabled>, .field = &P::HeaderDataSplitEnabled};
// The adapter behind set<> picks the argument list from the back end's own signature. A back end
// that takes no reset flag is called without it, whatever the row or the caller asked for.
constexpr SetRow<CNA_UINT32> kGSO{.name = "cnaSetGiantSendOffloadEnabled", .demo = set<demoSetGiantSendOffloadEnabled>,
    .wq = set<wqSetGiantSendOffloadEnabled>, .field = &P::GSOEnabled};
constexpr SetRow<CNA_BOOLEAN> kIntModeration{.name = "cnaSetInterruptModerationEnabled", .demo = set<demoSetInterruptModerationEnabled>,
    .mk = set<mkSetInterruptModerationEnabled>, .field = &P::InterruptModerationEnabled};
constexpr SetRow<CNA_UINT32> kTxWorkQueue{.name = "cnaSetTxWorkQueueSize", .demo = set<demoSetTxWorkQueueSize>,
    .field = &P::TxWorkQueueSize};
constexpr SetRow<CNA_UINT32> kRxCompletionQueue{.name = "cnaSetRxCompletionQueueSize", .demo = set<demoSetRxCompletionQueueSize>,
    .mk = set<mkSetRxCompletionQueueSize>, .field = &P::RxCompletionQueueSize};
constexpr SetRow<CNA_UINT32> kChimney{.name = "cnaSetChimneyMode", .mk = set<mkSetChimneyMode>, .field = &P::ChimneyMode};
constexpr SetRow<CNA_BOOLEAN> kHealth{.name = "cnaSetHealthMonitoringEnabled", .mk = set<mkSetHealthMonitoringEnabled>,
    .field = &P::HealthMonitoringEnabled};
constexpr SetRow<CNA_UINT32> kMaxJumbo{.name = "cnaSetMaxJumboBuffers", .mk = set<mkSetMaxJumboBuffers>,
    .field = &P::MaxJumboBuffers};
// A row without any back end: the library and handle checks still run and a bad handle is still
// logged, but a port that passes them gets CNA_STATUS_NOT_SUPPORTED.
constexpr SetRow<CNA_UINT32> kMaxOffload{.name = "cnaSetMaxOffloadConnections"};
constexpr SetRow<CNA_UINT32> kRxBuffers{.name = "cnaSetReceiveBufferCount", .mk = set<mkSetReceiveBufferCount>,
    .field = &P::ReceiveBufferCount};
constexpr SetRow<CNA_UINT32> kTxBuffers{.name = "cnaSetTransmitBufferCount", .mk = set<mkSetTransmitBufferCount>,
    .field = &P::TransmitBufferCount};
constexpr SetRow<CNA_UINT32> kOptimization{.name = "cnaSetPortOptimizationMode", .mk = set<mkSetPortOptimizationMode>,
    .field = &P::PortOptimizationMode};
// This setting has only a plain entry point, so the reset choice comes from the row's default,
// CNA_TRUE, and a caller can't change it.
constexpr SetRow<CNA_WAKEONLAN_CFG> kWOL{.name = "cnaSetWOLConfig", .demo = set<demoSetWOLConfig>,
    .wq = set<wqSetWOLConfig>, .mk = set<mkSetWOLConfig>, .field = &P::WolConfig};
constexpr SetRow<CNA_BOOLEAN> kPXE{.name = "cnaSetPXEEnabled", .mk = set<mkSetPXEEnabled>, .field = &P::PXEEnabled};
constexpr SetRow<CNA_UINT32> kPortVLAN{.name = "cnaSetPortVLANID", .demo = set<demoSetPortVLANID>,
    .wq = set<wqSetPortVLANID>, .mk = set<mkSetPortVLANID>, .field = &P::PhysicalPortVLANID};
// clang-format on

bool multicast(const CNA_MACADDR& a) { return a.Data[0] & 1; }

// 0 or one of the first `count` listed codes.
bool listed(CNA_UINT32 value, const CNA_UINT32 (&values)[31], CNA_UINT32 count) {
    // Accepted without looking at the list, because set_checksum reads 0 as "keep the port's
    // value" and fills it in later.
    if (value == 0) return true;
    // The second bound is the array's size, so a reported count above 31 can't carry the loop past
    // the end. With codes {1, 3} and count 2, value 3 passes, while 2 fails; with count 0 only
    // value 0 passes.
    for (CNA_UINT32 i = 0; i < count && i < 31; ++i)
        if (values[i] == value) return true;
    return false;
}

// Does by hand what run_set does for the rows, because the value must first be held against the
// port's capabilities and its zero fields filled in. Each early return comes before the back end's
// set call, so a refused or failed preparation changes neither the port nor the cache.
CNA_STATUS set_checksum(CNA_HANDLE portHandle, CNA_TOE_CFG config, CNA_BOOLEAN needReset) {
    // Declared first so that it lives through the capability and configuration reads as well as
    // the write. run_set creates its own in the same place.
    const cna::ChangeCall change;
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    CNA_TOE_CAPABILITIES caps{};
    // Runs ahead of check_port, so for a bad handle the caller gets the status of this call and
    // the check below isn't reached.
    if (CNA_STATUS st = cnaGetChecksumOffloadCapabilities(portHandle, &caps)) return st;
    // Compares the codes as the caller gave them. Values filled in from the port further down
    // aren't compared again.
    if (!listed(config.IPv4TCPOffload, caps.IPv4TCPOffloadValues, caps.IPv4TCPOffloadValueCnt) ||
        !listed(config.IPv4UDPOffload, caps.IPv4UDPOffloadValues, caps.IPv4UDPOffloadValueCnt))
        return CNA_STATUS_OUT_OF_RANGE;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = check_port(Check::V, "cnaSetChecksumOffloadConfig", portHandle, &pd)) return st;
    // Pointers into the by-value copy: filling a field through them changes what is sent and
    // cached, while the caller's structure stays as it was. The order must match that of now[]
    // below, since the two arrays are paired by index.
    CNA_UINT32* keep[] = {&config.CheckSumOffload, &config.IPv4Offload, &config.IPv4UDPOffload, &config.IPv4TCPOffload};
    bool any_zero = false;
    for (CNA_UINT32* f : keep) any_zero = any_zero || *f == 0;
    if (any_zero) {
        // A field given as 0 keeps the port's value; sending a 0 the port
        // could not fill in would switch the offload off instead.
        CNA_TOE_CFG current{};
        // Reached only when at least one field is 0, so a fully specified configuration saves this
        // read. A failure ends the call, as there would be nothing to put in place of the zeros.
        if (CNA_STATUS st = cnaGetChecksumOffloadConfigV2(portHandle, &current, nullptr, CNA_TRUE)) return st;
        const CNA_UINT32* now[] = {&current.CheckSumOffload, &current.IPv4Offload, &current.IPv4UDPOffload,
                                   &current.IPv4TCPOffload};
        // If the caller gives IPv4TCPOffload as 0 and IPv4UDPOffload as 2 while the port reports 3
        // and 1, then 3 and 2 are sent: only the zero is replaced. A field that the port itself
        // reports as 0 stays 0.
        for (size_t i = 0; i < 4; ++i)
            if (*keep[i] == 0) *keep[i] = *now[i];
    }
    // The answer for an access mode that matches none of the cases; it also keeps the cache
    // renewal below from running.
    CNA_STATUS st = CNA_STATUS_NOT_SUPPORTED;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO: st = demoSetChecksumOffloadConfig(portHandle, config); break;
    case CNA_ACCESS_MODE_WQ: st = wqSetChecksumOffloadConfig(portHandle, config); break;
    // The only back end here that receives needReset; for demo and wq ports the flag has no
    // effect.
    case CNA_ACCESS_MODE_MK: st = mkSetChecksumOffloadConfig(pd, config, needReset); break;
    default: break;
    }
    // Stores the merged configuration, so cached reads see the filled-in values and not the zeros
    // the caller passed.
    if (st == CNA_STATUS_SUCCESS)
        if (CacheCNAPort* rec = record_to_renew(portHandle)) rec->CnaPortProperties.ToeConfig = config;
    return st;
}

// Puts the address test in front of run_set for both forms. The library test is repeated here so
// that an unloaded library is reported ahead of a bad address.
CNA_STATUS set_laa(CNA_HANDLE portHandle, CNA_MACADDR addr, bool plain, CNA_BOOLEAN needReset) {
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    // Tests the lowest bit of the first byte: 01 and FF are refused, 00 and 02 pass. This comes
    // before the handle check, so a multicast address on an unknown handle gives 48 and logs
    // nothing.
    if (multicast(addr)) return 48;  // a port address must be a unicast address
    return run_set(kLAA, portHandle, addr, plain, needReset);
}

// Written out because AdaptSet has no form for a setter taking handle, value and reset flag. Its
// parameters must match SetFn<CNA_UINT32>, hence the unused identity.
CNA_STATUS wq_mtu(CNA_HANDLE h, cna_port_data*, CNA_UINT32 mtu, CNA_BOOLEAN needReset) {
    return wqSetMTU(h, mtu, needReset);
}
// Demo ports have no function here and get CNA_STATUS_NOT_SUPPORTED. There is no .field because
// cnaSetMTU renews the JumboFrames record through renew_jumbo.
constexpr SetRow<CNA_UINT32> kMTU{.name = "cnaSetMTU", .wq = wq_mtu, .mk = set<mkSetMTU>};

// The jumbo-frames record holds sizes the port derives (an enabled receive
// side gets the driver's maximum frame), so after a successful change of it
// or of the MTU the cache keeps what the port now reports, not what was asked.
CNA_STATUS renew_jumbo(CNA_HANDLE portHandle, CNA_STATUS st) {
    // The set has already finished when this runs, as its status arrives as an argument. That
    // status is returned unchanged, so a failed re-read doesn't turn a successful set into an
    // error. Outside cache mode there is no record and the port isn't asked again.
    if (st == CNA_STATUS_SUCCESS)
        if (CacheCNAPort* rec = record_to_renew(portHandle)) {
            // Read into a local first, so that a failed read leaves the cached record as it was
            // instead of half filled.
            CNA_JUMBOFRAMES_CFG now{};
            if (cnaGetJumboFramesConfigV2(portHandle, &now, CNA_TRUE) == CNA_STATUS_SUCCESS)
                rec->CnaPortProperties.JumboFrames = now;
        }
    return st;
}

}  // namespace

// clang-format off
CNA_STATUS cnaSetPortEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kPortEnabled, h, v, true, CNA_FALSE); }
// With plain true, run_set takes the reset choice from the row and ignores the last argument; the
// CNA_FALSE in this and the other plain forms is only a filler.
CNA_STATUS cnaSetJumboFramesConfig(CNA_HANDLE h, CNA_JUMBOFRAMES_CFG v) { return renew_jumbo(h, run_set(kJumbo, h, v, true, CNA_FALSE)); }
// With plain false the caller's flag is used and the row's .plain isn't consulted. The _V2 forms
// below that go through run_set work the same way.
CNA_STATUS cnaSetJumboFramesConfig_V2(CNA_HANDLE h, CNA_JUMBOFRAMES_CFG v, CNA_BOOLEAN r) { return renew_jumbo(h, run_set(kJumbo, h, v, false, r)); }
CNA_STATUS cnaSetLargeSendOffloadEnabled(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kLSO, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetLargeSendOffloadEnabled_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kLSO, h, v, false, r); }
CNA_STATUS cnaSetLargeReceiveOffloadEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kLRO, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetLargeReceiveOffloadEnabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kLRO, h, v, false, r); }
// The flag counts here, unlike in the plain forms that use run_set: set_checksum has no row, so an
// mk port really receives CNA_FALSE.
CNA_STATUS cnaSetChecksumOffloadConfig(CNA_HANDLE h, CNA_TOE_CFG v) { return set_checksum(h, v, CNA_FALSE); }
CNA_STATUS cnaSetChecksumOffloadConfig_V2(CNA_HANDLE h, CNA_TOE_CFG v, CNA_BOOLEAN r) { return set_checksum(h, v, r); }
CNA_STATUS cnaSetTCPConnectionOffloadIPv4Enabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kTCPConn, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetTCPConnectionOffloadIPv4Enabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kTCPConn, h, v, false, r); }
CNA_STATUS cnaSetFlowControl(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kFlowControl, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetFlowControl_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kFlowControl, h, v, false, r); }
CNA_STATUS cnaSetPriorityFlowControl(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kPFC, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPriorityFlowControl_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kPFC, h, v, false, r); }
CNA_STATUS cnaSetVLANTaggingEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kVLANTagging, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetVLANTaggingEnabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kVLANTagging, h, v, false, r); }
CNA_STATUS cnaSetRateControlEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kRateControl, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPromiscuousModeEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kPromiscuous, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetRSSModeEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kRSSMode, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetRSSModeEnabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kRSSMode, h, v, false, r); }
CNA_STATUS cnaSetRSSRingCount(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kRSSRings, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetRSSRingCount_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kRSSRings, h, v, false, r); }
CNA_STATUS cnaSetConfigLocalAdminAddress(CNA_HANDLE h, CNA_MACADDR v) { return set_laa(h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetConfigLocalAdminAddress_V2(CNA_HANDLE h, CNA_MACADDR v, CNA_BOOLEAN r) { return set_laa(h, v, false, r); }
CNA_STATUS cnaSetHeaderDataSplitEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kHDS, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetGiantSendOffloadEnabled(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kGSO, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetInterruptModerationEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kIntModeration, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetInterruptModerationEnabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kIntModeration, h, v, false, r); }
CNA_STATUS cnaSetTxWorkQueueSize(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kTxWorkQueue, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetRxCompletionQueueSize(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kRxCompletionQueue, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetRxCompletionQueueSize_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kRxCompletionQueue, h, v, false, r); }
CNA_STATUS cnaSetChimneyMode(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kChimney, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetChimneyMode_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kChimney, h, v, false, r); }
CNA_STATUS cnaSetHealthMonitoringEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kHealth, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetHealthMonitoringEnabled_V2(CNA_HANDLE h, CNA_BOOLEAN v, CNA_BOOLEAN r) { return run_set(kHealth, h, v, false, r); }
CNA_STATUS cnaSetMaxJumboBuffers(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kMaxJumbo, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetMaxJumboBuffers_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kMaxJumbo, h, v, false, r); }
CNA_STATUS cnaSetMaxOffloadConnections(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kMaxOffload, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetReceiveBufferCount(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kRxBuffers, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetReceiveBufferCount_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kRxBuffers, h, v, false, r); }
CNA_STATUS cnaSetTransmitBufferCount(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kTxBuffers, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetTransmitBufferCount_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kTxBuffers, h, v, false, r); }
CNA_STATUS cnaSetPortOptimizationMode(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kOptimization, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPortOptimizationMode_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kOptimization, h, v, false, r); }
CNA_STATUS cnaSetWOLConfig(CNA_HANDLE h, CNA_WAKEONLAN_CFG v) { return run_set(kWOL, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPXEEnabled(CNA_HANDLE h, CNA_BOOLEAN v) { return run_set(kPXE, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPortVLANID(CNA_HANDLE h, CNA_UINT32 v) { return run_set(kPortVLAN, h, v, true, CNA_FALSE); }
CNA_STATUS cnaSetPortVLANID_V2(CNA_HANDLE h, CNA_UINT32 v, CNA_BOOLEAN r) { return run_set(kPortVLAN, h, v, false, r); }
// clang-format on

CNA_STATUS cnaSetMTU(CNA_HANDLE portHandle, CNA_UINT32 mtu, CNA_BOOLEAN needReset) {
    // Passes plain as false because this call has no separate _V2 form and already takes needReset
    // from its caller. A changed MTU can alter the derived frame sizes, hence the renewal.
    return renew_jumbo(portHandle, run_set(kMTU, portHandle, mtu, false, needReset));
}

// Bypasses the rows: the alias is text, needs a length test and is written under a lock. The
// library and argument tests come first, so a call they refuse never waits for the semaphore. No
// cache record is renewed here.
CNA_STATUS cnaSetPortAlias(CNA_HANDLE portHandle, char* alias) {
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    if (!alias) return CNA_STATUS_INVALID_PARAM;
    // Leaves room for the terminator in 32 bytes: 31 characters pass, 32 are refused. strnlen
    // stops after 32 bytes, so an unterminated buffer isn't scanned further. An empty alias passes
    // and goes to the back end.
    if (strnlen(alias, 32) >= 32) return CNA_STATUS_OUT_OF_RANGE;
    // The port check reads the adapter's VPD; it and the write go under the
    // semaphore, as the adapter's alias does.
    cna::AccessMutexGuard lock;
    // Must precede check_port, which is part of what the lock covers. The guard stays in scope
    // until the function returns, so the back end's write is covered too.
    if (CNA_STATUS st = lock.take()) return st;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = check_port(Check::V, "cnaSetPortAlias", portHandle, &pd)) return st;
    switch (pd->accessMode) {
    case CNA_ACCESS_MODE_DEMO: return demoSetPortAlias(portHandle, alias);
    case CNA_ACCESS_MODE_WQ: return wqSetPortAlias(portHandle, alias);
    case CNA_ACCESS_MODE_MK: return mkSetPortAlias(portHandle, alias);
    default: return CNA_STATUS_NOT_SUPPORTED;
    }
}

// Acts on mk ports only. Demo and wq ports with a valid handle get CNA_STATUS_NOT_SUPPORTED, and a
// bad handle is logged and returns its own status. The cache isn't touched, since no property
// value is passed in.
CNA_STATUS cnaActivateConfigParameters(CNA_HANDLE portHandle) {
    const cna::ChangeCall change;
    if (!gLibLoaded.load()) return CNA_STATUS_LIBRARY_NOT_LOADED;
    cna_port_data* pd = nullptr;
    if (CNA_STATUS st = check_port(Check::V, "cnaActivateConfigParameters", portHandle, &pd)) return st;
    return pd->accessMode == CNA_ACCESS_MODE_MK ? mkActivateConfigParameters(pd) : CNA_STATUS_NOT_SUPPORTED;
}
