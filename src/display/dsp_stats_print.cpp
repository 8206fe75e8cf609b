// The lines in which the two counter records are printed. The order (with
// its repeated lines) is what users' scripts read, so it is kept as is.
#include "display/dsp_stats.h"

#include "framework/tracen.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// A row names a counter by its offset in the record; `lro` marks the
// counters shown only where the driver supplies them.
struct CounterLine {
    // The member name as the macros below spell it. A nested counter shows only its last part, so
    // the row for rxs.rxOk prints as rxOk.
    const char* name;
    // Byte distance from the start of the record. counter_at reads eight bytes there, so a row may
    // name only a 64-bit counter.
    size_t offset;
    // The default lets X_LINE and N_LINE give two values only; N_LRO alone sets it.
    bool lro = false;
};

// Label and offset come from the same argument, so they cannot disagree. Renaming a member in the
// record therefore also changes the printed label.
#define X_LINE(f) CounterLine{#f, offsetof(CNA_XGMAC_STATISTICS, f)}
#define N_LINE(group, f) CounterLine{#f, offsetof(CNA_VN_NIC_STATISTICS, group.f)}
#define N_LRO(f) CounterLine{#f, offsetof(CNA_VN_NIC_STATISTICS, rxs.f), true}

// Rows print in array order. lsoTxOk and rxFCSerrorPkts each stand here twice, and txOctets has no
// row: it appears only in the trace lines around the list.
constexpr CounterLine kXgmacLines[] = {
    X_LINE(txCalled), X_LINE(rxError), X_LINE(csummed), X_LINE(rxLroFrames), X_LINE(rxBytes), X_LINE(rxLroBytes),
    X_LINE(lsoTxOk), X_LINE(xmitOn), X_LINE(xmitOff), X_LINE(lsoTxOk), X_LINE(skbAllocFailure), X_LINE(nullRxBuf),
    X_LINE(rxDmaMapError), X_LINE(txDmaMapError), X_LINE(txPkts), X_LINE(txError), X_LINE(rxPktsOK), X_LINE(rxPkts),
    X_LINE(txBroadcastPkts), X_LINE(txMulticastPkts), X_LINE(txControlPkts), X_LINE(txPausePkts),
    X_LINE(txPkts64Octets), X_LINE(txPkts65to127Octets), X_LINE(txPkts128to255Octets), X_LINE(txPkts256to511Octets),
    X_LINE(txPkts512to1023Octets), X_LINE(txPkts1024to1518Octets), X_LINE(txPkts1519toMaxOctets),
    X_LINE(rxBroadcastPkts), X_LINE(rxMulticastPkts), X_LINE(rxUndersizePkts), X_LINE(rxJabberPkts),
    X_LINE(rxOversizePkts), X_LINE(rxDropEvents), X_LINE(rxFCSerrorPkts), X_LINE(rxAlignError),
    X_LINE(rxLengthError), X_LINE(rxFCSerrorPkts), X_LINE(rxPkts64Octets), X_LINE(rxPkts65to127Octets),
    X_LINE(rxPkts128to255Octets), X_LINE(rxPkts256to511Octets), X_LINE(rxPkts512to1023Octets),
    X_LINE(rxPkts1024to1518Octets), X_LINE(rxPkts1519toMaxOctets), X_LINE(rxControlPkts), X_LINE(rxPausePkts),
};
// Counts rows, not distinct counters: 46 names plus two repeats. A row lost or added by accident
// stops the build.
static_assert(std::size(kXgmacLines) == 48);

// Grouped as rxs, ctrs, txs, macs, with rxErrorResource and rxPktsWoCtx listed twice. The table
// also answers nic_counter_is_checked, so dropping the last row of a counter changes that answer
// as well as the printout.
constexpr CounterLine kNicLines[] = {
    N_LINE(rxs, rxErrorResource), N_LINE(rxs, rxOk), N_LRO(rxLroFrames), N_LINE(rxs, rxBytes),
    N_LINE(rxs, nullRxBuf), N_LINE(rxs, rxDmaMapError), N_LRO(rxLroBytes), N_LINE(rxs, rxCrcErrors),
    N_LINE(rxs, rxShortLengthError), N_LINE(rxs, rxErrorResource), N_LINE(rxs, rxLongLengthError),
    N_LINE(rxs, rxMACErrors), N_LINE(rxs, ctxRxBytes), N_LINE(rxs, ctxRxPkts), N_LINE(rxs, lroPktCnt),
    N_LINE(rxs, rxPktsWoCtx), N_LINE(rxs, rxPktsDroppedWoSts), N_LINE(rxs, rxOsizedPkts), N_LINE(rxs, rxPktsWoCtx),
    N_LINE(rxs, rxPktsDroppedWoRds), N_LINE(rxs, rxUnexpectedMcastPkts), N_LINE(rxs, rxRdsRingPrimAttemoted),
    N_LINE(rxs, rxRdsRingPrimSuccess), N_LINE(rxs, numLroFlowsAdded), N_LINE(rxs, numLroFlowsRemoved),
    N_LINE(rxs, numLroFlowsActive),
    N_LINE(ctrs, csummed), N_LINE(ctrs, lsoTxOk), N_LINE(ctrs, skbAllocFailure), N_LINE(ctrs, ipCsumError),
    N_LINE(ctrs, RE1FBQError), N_LINE(ctrs, invalidMacAddress), N_LINE(ctrs, SwitchPktCnt),
    N_LINE(ctrs, IpCsumError), N_LINE(ctrs, pktsDroppedUnknown),
    N_LINE(txs, txBytes), N_LINE(txs, xmitOn), N_LINE(txs, xmitOff), N_LINE(txs, txDmaMapError),
    N_LINE(txs, txCalled), N_LINE(txs, txOk), N_LINE(txs, txErrorCnt), N_LINE(txs, ctxTxBytes),
    N_LINE(txs, ctxTxPkts), N_LINE(txs, txErrors), N_LINE(txs, txDroppedPkts), N_LINE(txs, txSwitchPktCnt),
    N_LINE(txs, txNumBuffers),
    N_LINE(macs, macTxFrames), N_LINE(macs, macTxBytes), N_LINE(macs, macTxMcastPkts), N_LINE(macs, macTxBcastPkts),
    N_LINE(macs, macTxPauseCnt), N_LINE(macs, macTxCtrlPkt), N_LINE(macs, macTxLt64bPkts),
    N_LINE(macs, macTxLt127bPkts), N_LINE(macs, macTxLt255bPkts), N_LINE(macs, macTxLt511bPkts),
    N_LINE(macs, macTxLt1023bPkts), N_LINE(macs, macTxLt1518bPkts), N_LINE(macs, macTxGt1518bPkts),
    N_LINE(macs, macRxFrames), N_LINE(macs, macRxBytes), N_LINE(macs, macRxMcastPkts), N_LINE(macs, macRxBcastPkts),
    N_LINE(macs, macRxPauseCnt), N_LINE(macs, macRxCtrlPkt), N_LINE(macs, macRxLt64bPkts),
    N_LINE(macs, macRxLt127bPkts), N_LINE(macs, macRxLt255bPkts), N_LINE(macs, macRxLt511bPkts),
    N_LINE(macs, macRxLt1023bPkts), N_LINE(macs, macRxLt1518bPkts), N_LINE(macs, macRxGt1518bPkts),
    N_LINE(macs, macRxLengthError), N_LINE(macs, macRxLengthSmall), N_LINE(macs, macRxLengthLarge),
    N_LINE(macs, macRxJabber), N_LINE(macs, macRxDropped), N_LINE(macs, macFCSError), N_LINE(macs, macAlignError),
};
static_assert(std::size(kNicLines) == 81);

#undef X_LINE
#undef N_LINE
#undef N_LRO

// Copying the bytes avoids reading the record through a pointer of another type. Nothing is
// checked here: the offset must come from offsetof on the very record type that is passed.
uint64_t counter_at(const void* record, size_t offset) {
    uint64_t v = 0;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

// The cast makes the argument match %llu on platforms where uint64_t is unsigned long. An
// unavailable counter goes out as 0.
void print_line(int level, const char* name, uint64_t value) {
    TRACEN_LOG(level, "%-24s: %llu\n", name, static_cast<unsigned long long>(toZeroWhenUnsupported(value)));
}

}  // namespace

bool dsp_stats::nic_counter_is_checked(size_t offset) {
    // rxLroBytes has a row in kNicLines, so the loop would answer true for it; this test has to
    // come first. rxLroFrames, the other LRO row, is still found and gives true.
    if (offset == offsetof(CNA_VN_NIC_STATISTICS, rxs.rxLroBytes)) return false;
    for (const CounterLine& line : kNicLines)
        if (line.offset == offset) return true;
    return false;
}

// Only the exact marker value is replaced. In the printout a real 0 and an unavailable counter
// therefore look the same.
uint64_t toZeroWhenUnsupported(uint64_t value) { return value == kCnaCounterUnavailable ? 0 : value; }

// Returns 1 for a null record, before anything is printed, and 0 once all rows are out.
int stats_display_port_STATISTICS_struc_XGMAC(const CNA_XGMAC_STATISTICS* record) {
    if (record == nullptr) return 1;
    // These two values are traced as they stand in the record, without the replacement that
    // print_line applies, so the trace can show a marker that the list prints as 0.
    const auto tx_pkts = static_cast<long long>(record->txPkts);
    const auto tx_octets = static_cast<long long>(record->txOctets);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "STATS: start stats_display_port_STATISTICS_struc_XGMAC: txPkts=%lld \n", tx_pkts);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "STATS: start stats_display_port_STATISTICS_struc_XGMAC: txOctets=%lld \n",
               tx_octets);
    for (const CounterLine& line : kXgmacLines)
        print_line(TRACEN_LEVEL_USER, line.name, counter_at(record, line.offset));
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "STATS: end stats_display_port_STATISTICS_struc_XGMAC: txPkts=%lld \n", tx_pkts);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "STATS: end stats_display_port_STATISTICS_struc_XGMAC: txOctets=%lld \n",
               tx_octets);
    return 0;
}

int stats_display_port_STATISTICS_struc_NIC(const CNA_VN_NIC_STATISTICS* record, int instance) {
    if (record == nullptr) return 1;
    // A baseline turns an unsupported counter into 0, so support is judged
    // on a fresh read as well.
    const CNA_VN_NIC_STATISTICS* fresh = nullptr;
    // Kept apart from the pointer because the read may yield null. With the flag, a null result is
    // not asked for again at the second LRO row.
    bool fresh_read = false;
    for (const CounterLine& line : kNicLines) {
        const uint64_t value = counter_at(record, line.offset);
        bool shown = true;
        if (line.lro) {
            if (!fresh_read) {
                // Made on reaching the first LRO row and then reused, so one call of this function
                // reads the port at most once.
                fresh = stats_get_port_statistics_for_port_instance_NIC_v2(instance);
                fresh_read = true;
            }
            // Either source can hide the row. If the record holds 0 but the fresh read holds the
            // marker, the row is hidden; if the fresh read gave null, the record's own value
            // decides alone.
            shown = value != kCnaCounterUnavailable &&
                    (fresh == nullptr || counter_at(fresh, line.offset) != kCnaCounterUnavailable);
        }
        // A hidden LRO row is still written, at trace level. Other rows stay at user level even
        // when unavailable, and then show 0.
        print_line(shown ? TRACEN_LEVEL_USER : TRACEN_LEVEL_TRACE, line.name, value);
    }
    return 0;
}
