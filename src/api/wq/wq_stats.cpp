// MAC statistics of a converged-adapter port from its NIC driver's ethtool
// statistics, and the driver statistics derived from them.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include "platform/platform.h"

#include <cstring>
#include <iterator>
#include <linux/ethtool.h>
#include <new>
#include <string_view>
#include <vector>

namespace {

using X = CNA_XGMAC_STATISTICS;

// Ties a driver's counter name to the member that receives its value; the member pointer lets one
// loop fill whichever field a row names.
struct StatRow {
    const char* name;  // the driver's name, compared exactly
    CNA_UINT64 X::*field;
};

// In comparison order.
constexpr StatRow kXgmacStats[] = {
    {"tx_pkts", &X::txPkts},
    {"tx_bytes", &X::txOctets},
    {"tx_mcast_pkts", &X::txMulticastPkts},
    {"tx_bcast_pkts", &X::txBroadcastPkts},
    {"tx_ucast_pkts", &X::txUnicastPkts},
    {"tx_ctl_pkts", &X::txControlPkts},
    {"tx_pause_pkts", &X::txPausePkts},
    {"tx_64_pkts", &X::txPkts64Octets},
    {"tx_65_to_127_pkts", &X::txPkts65to127Octets},
    {"tx_128_to_255_pkts", &X::txPkts128to255Octets},
    {"tx_256_511_pkts", &X::txPkts256to511Octets},
    {"tx_512_to_1023_pkts", &X::txPkts512to1023Octets},
    {"tx_1024_to_1518_pkts", &X::txPkts1024to1518Octets},
    {"tx_1519_to_max_pkts", &X::txPkts1519toMaxOctets},
    {"tx_undersize_pkts", &X::txUndersizePkts},
    {"tx_oversize_pkts", &X::txOversizePkts},
    {"rx_bytes", &X::rxOctets},
    {"rx_bytes_ok", &X::rxOctetsOK},
    {"rx_pkts", &X::rxPkts},
    {"rx_pkts_ok", &X::rxPktsOK},
    {"rx_bcast_pkts", &X::rxBroadcastPkts},
    {"rx_mcast_pkts", &X::rxMulticastPkts},
    {"rx_ucast_pkts", &X::rxUnicastPkts},
    {"rx_undersize_pkts", &X::rxUndersizePkts},
    {"rx_oversize_pkts", &X::rxOversizePkts},
    {"rx_jabber_pkts", &X::rxJabberPkts},
    {"rx_undersize_fcerr_pkts", &X::rxUndersizeFCSerrorPkts},
    {"rx_drop_events", &X::rxDropEvents},
    {"rx_fcerr_pkts", &X::rxFCSerrorPkts},
    {"rx_align_err", &X::rxAlignError},
    {"rx_symbol_err", &X::rxSymbolError},
    {"rx_mac_err", &X::rxInternalMACError},
    {"rx_ctl_pkts", &X::rxControlPkts},
    {"rx_pause_pkts", &X::rxPausePkts},
    {"rx_64_pkts", &X::rxPkts64Octets},
    {"rx_65_to_127_pkts", &X::rxPkts65to127Octets},
    {"rx_128_255_pkts", &X::rxPkts128to255Octets},
    {"rx_256_511_pkts", &X::rxPkts256to511Octets},
    {"rx_512_to_1023_pkts", &X::rxPkts512to1023Octets},
    {"rx_1024_to_1518_pkts", &X::rxPkts1024to1518Octets},
    {"rx_1519_to_max_pkts", &X::rxPkts1519toMaxOctets},
    {"rx_len_err_pkts", &X::rxLengthError},
    {"tx_cbfc_pause_frames0", &X::txCBFCPauseFrames0},
    {"tx_cbfc_pause_frames1", &X::txCBFCPauseFrames1},
    {"tx_cbfc_pause_frames2", &X::txCBFCPauseFrames2},
    {"tx_cbfc_pause_frames3", &X::txCBFCPauseFrames3},
    {"tx_cbfc_pause_frames4", &X::txCBFCPauseFrames4},
    {"tx_cbfc_pause_frames5", &X::txCBFCPauseFrames5},
    {"tx_cbfc_pause_frames6", &X::txCBFCPauseFrames6},
    {"tx_cbfc_pause_frames7", &X::txCBFCPauseFrames7},
    {"rx_cbfc_pause_frames0", &X::rxCBFCPauseFrames0},
    {"rx_cbfc_pause_frames1", &X::rxCBFCPauseFrames1},
    {"rx_cbfc_pause_frames2", &X::rxCBFCPauseFrames2},
    {"rx_cbfc_pause_frames3", &X::rxCBFCPauseFrames3},
    {"rx_cbfc_pause_frames4", &X::rxCBFCPauseFrames4},
    {"rx_cbfc_pause_frames5", &X::rxCBFCPauseFrames5},
    {"rx_cbfc_pause_frames6", &X::rxCBFCPauseFrames6},
    {"rx_cbfc_pause_frames7", &X::rxCBFCPauseFrames7},
    {"rx_nic_fifo_drop", &X::rxNICfifoDrop},
};
// Adding or removing a row must change this count too, or the build stops.
static_assert(std::size(kXgmacStats) == 59);

// Beyond this a driver's count is taken as garbage rather than allocated.
constexpr CNA_UINT32 kMaxStats = 1u << 16;

}  // namespace

namespace cna::wq {

// Asks the driver for the number of statistics, then their names, then their values, and pairs
// names with values by index. stats is written only after all three requests succeed, and only in
// fields whose name matches a table row; the rest keep what the caller put there, so the caller
// has to initialise them.
CNA_STATUS read_xgmac_statistics(const char* ifname, CNA_XGMAC_STATISTICS* stats) {
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    if (plat::ethtool(ifname, &info) < 0) return CNA_STATUS_SYSTEM_ERROR;
    const CNA_UINT32 n = info.n_stats;
    if (n == 0) {
        CNA_LOG_ERROR("%s: the driver reports no statistics", ifname);
        return CNA_STATUS_NOT_FOUND;
    }
    // A count of 65536 still passes and needs about 2 MiB for names and 512 KiB for values; one
    // more is refused before anything is allocated.
    if (n > kMaxStats) return CNA_STATUS_MALLOC_ERROR;
    std::vector<CNA_UINT64> names_buf, values_buf;
    try {
        // Each buffer holds an ethtool header followed by n entries, rounded up to whole 64-bit
        // words, which also gives the structures the alignment their 64-bit values need. For n =
        // 10 the names take 12 + 320 = 332 bytes, so (332 + 7) / 8 = 42 words, or 336 bytes.
        names_buf.assign((sizeof(ethtool_gstrings) + size_t{n} * ETH_GSTRING_LEN + 7) / 8, 0);
        values_buf.assign((sizeof(ethtool_stats) + size_t{n} * 8 + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    auto* names = reinterpret_cast<ethtool_gstrings*>(names_buf.data());
    names->cmd = ETHTOOL_GSTRINGS;
    names->string_set = ETH_SS_STATS;
    names->len = n;
    auto* values = reinterpret_cast<ethtool_stats*>(values_buf.data());
    values->cmd = ETHTOOL_GSTATS;
    values->n_stats = n;
    if (plat::ethtool(ifname, names) < 0 || plat::ethtool(ifname, values) < 0) return CNA_STATUS_SYSTEM_ERROR;
    for (CNA_UINT32 i = 0; i < n; ++i) {
        const char* slot = reinterpret_cast<const char*>(names->data) + size_t{i} * ETH_GSTRING_LEN;
        // A name that fills its whole slot has no terminator, so the length search stops at the
        // slot's end.
        const std::string_view name(slot, ::strnlen(slot, ETH_GSTRING_LEN));
        // Names without a row are ignored. If a driver repeats a name, the later value wins.
        for (const StatRow& row : kXgmacStats)
            if (name == row.name) stats->*row.field = values->data[i];
    }
    return CNA_STATUS_SUCCESS;
}

void derive_nic_statistics(const CNA_XGMAC_STATISTICS& x, CNA_VN_NIC_STATISTICS* nic) {
    // Every bit is set first, so a counter not assigned below reads as all ones and not as a count
    // of zero.
    std::memset(nic, 0xFF, sizeof *nic);
    nic->txs.txFramesUcast = x.txUnicastPkts;
    nic->txs.txFramesMcast = x.txMulticastPkts;
    nic->txs.txFramesBcast = x.txBroadcastPkts;
    const CNA_UINT64 errors = x.txOversizePkts + x.txUndersizePkts;
    // Guards the unsigned subtraction from wrapping. With 1000 packets, 3 oversize and 2
    // undersize, txOk is 995 and txErrorCnt 5; with 4 packets against 5 errors, both fields stay
    // all ones.
    if (x.txPkts >= errors) {
        nic->txs.txOk = x.txPkts - errors;
        nic->txs.txErrorCnt = errors;
    }
    nic->txs.txBytes = x.txOctets;
    nic->rxs.rxFramesUcast = x.rxUnicastPkts;
    nic->rxs.rxFramesMcast = x.rxMulticastPkts;
    nic->rxs.rxFramesBcast = x.rxBroadcastPkts;
    nic->rxs.rxOk = x.rxPktsOK;
    // The same guard for receive: 500 packets with 498 good give 2 errors. When it fails, rxOk is
    // still stored and only the error count stays all ones.
    if (x.rxPkts >= x.rxPktsOK) nic->rxs.rxErrorCnt = x.rxPkts - x.rxPktsOK;
    nic->rxs.rxErrorResource = x.rxDropEvents;
    // No row of kXgmacStats fills the two LRO counters, so read_xgmac_statistics leaves them alone
    // and whatever x holds is passed on.
    nic->rxs.rxLroFrames = x.rxLroFrames;
    nic->rxs.rxLroBytes = x.rxLroBytes;
    nic->rxs.rxBytes = x.rxOctets;
}

}  // namespace cna::wq
