// Port statistics: the driver's named ethtool counters picked by name into
// fixed fields of the statistics records.
#include "driver/vntools.h"
#include "vn_handle_io.h"
#include "vn_reply_parse.h"

#include <cstddef>
#include <cstring>
#include <linux/ethtool.h>
#include <new>
#include <string>
#include <vector>

namespace {

// One row of a lookup table, pairing a counter's name as the driver reports it with the place its
// value goes. read_stats works from such rows alone, so one loop can fill either record type. The
// table handed to it must belong to the type of the record, because the record arrives as a plain
// void pointer.
struct StatName {
    const char* name;
    // read_stats writes eight bytes here, so the field must be a 64-bit one.
    size_t offset;  // of the counter in the record
};

// The text is given apart from the field because the two often differ: VN_S(txs, txOk,
// "xmit_finished") becomes {"xmit_finished", offsetof(VN_STATISTICS, txs.txOk)}.
#define VN_S(part, field, text) {text, offsetof(VN_STATISTICS, part.field)}
// Names are compared exactly, including case and spaces, as in "null rxbuf" or "mac_FCS_error".
// Row order has no effect on the result. Note that "mac_crc_error" is stored in reserved0, so that
// field does carry data.
constexpr StatName kNicStats[] = {
    VN_S(ctrs, lsoTxOk, "lso_frames"),
    VN_S(ctrs, skbAllocFailure, "skb_alloc_failure"),
    VN_S(ctrs, csummed, "csummed"),
    VN_S(ctrs, RE1FBQError, "RE1_FBQ_error"),
    VN_S(ctrs, invalidMacAddress, "ctx_invalid_mac_address"),
    VN_S(ctrs, SwitchPktCnt, "switch_pkt_cnt"),
    VN_S(ctrs, IpCsumError, "ctx_ip_csum_error"),
    VN_S(ctrs, pktsDroppedUnknown, "ctx_pkts_dropped_unknown"),
    VN_S(txs, txOk, "xmit_finished"),
    VN_S(txs, txErrorCnt, "tx_dropped"),
    VN_S(txs, txCalled, "xmit_called"),
    VN_S(txs, txBytes, "tx_bytes"),
    VN_S(txs, txDmaMapError, "tx dma map error"),
    VN_S(txs, xmitOn, "xmit_on"),
    VN_S(txs, xmitOff, "xmit_off"),
    VN_S(txs, ctxTxBytes, "ctx_tx_bytes"),
    VN_S(txs, ctxTxPkts, "ctx_tx_pkts"),
    VN_S(txs, txErrors, "ctx_tx_errors"),
    VN_S(txs, txDroppedPkts, "ctx_tx_dropped_pkts"),
    VN_S(txs, txSwitchPktCnt, "tx_switch_pkt_cnt"),
    VN_S(txs, txNumBuffers, "ctx_tx_num_buffers"),
    VN_S(rxs, rxOk, "rx_pkts"),
    VN_S(rxs, rxErrorResource, "rx_dropped"),
    VN_S(rxs, rxLroFrames, "lro_pkts"),
    VN_S(rxs, rxLroBytes, "lrobytes"),
    VN_S(rxs, rxBytes, "rx_bytes"),
    VN_S(rxs, rxDmaMapError, "rx dma map error"),
    VN_S(rxs, nullRxBuf, "null rxbuf"),
    VN_S(rxs, ctxRxBytes, "ctx_rx_bytes"),
    VN_S(rxs, ctxRxPkts, "ctx_rx_pkts"),
    VN_S(rxs, lroPktCnt, "ctx_lro_pkt_cnt"),
    VN_S(rxs, rxPktsWoCtx, "ctx_rx_pkts_wo_ctx"),
    VN_S(rxs, rxPktsDroppedWoSts, "ctx_rx_pkts_dropped_wo_sts"),
    VN_S(rxs, rxOsizedPkts, "ctx_rx_osized_pkts"),
    VN_S(rxs, rxPktsDroppedWoRds, "ctx_rx_pkts_dropped_wo_rds"),
    VN_S(rxs, rxUnexpectedMcastPkts, "ctx_rx_unexpected_mcast_pkts"),
    VN_S(rxs, rxRdsRingPrimAttemoted, "ctx_rx_rds_ring_prim_attemoted"),
    VN_S(rxs, rxRdsRingPrimSuccess, "ctx_rx_rds_ring_prim_success"),
    VN_S(rxs, numLroFlowsAdded, "ctx_num_lro_flows_added"),
    VN_S(rxs, numLroFlowsRemoved, "ctx_num_lro_flows_removed"),
    VN_S(rxs, numLroFlowsActive, "ctx_num_lro_flows_active"),
    VN_S(macs, macTxFrames, "mac_tx_frames"),
    VN_S(macs, macTxBytes, "mac_tx_bytes"),
    VN_S(macs, macTxMcastPkts, "mac_tx_mcast_pkts"),
    VN_S(macs, macTxBcastPkts, "mac_tx_bcast_pkts"),
    VN_S(macs, macTxPauseCnt, "mac_tx_pause_cnt"),
    VN_S(macs, macTxCtrlPkt, "mac_tx_ctrl_pkt"),
    VN_S(macs, macTxLt64bPkts, "mac_tx_lt_64b_pkts"),
    VN_S(macs, macTxLt127bPkts, "mac_tx_lt_127b_pkts"),
    VN_S(macs, macTxLt255bPkts, "mac_tx_lt_255b_pkts"),
    VN_S(macs, macTxLt511bPkts, "mac_tx_lt_511b_pkts"),
    VN_S(macs, macTxLt1023bPkts, "mac_tx_lt_1023b_pkts"),
    VN_S(macs, macTxLt1518bPkts, "mac_tx_lt_1518b_pkts"),
    VN_S(macs, macTxGt1518bPkts, "mac_tx_gt_1518b_pkts"),
    VN_S(macs, macRxFrames, "mac_rx_frames"),
    VN_S(macs, macRxBytes, "mac_rx_bytes"),
    VN_S(macs, macRxMcastPkts, "mac_rx_mcast_pkts"),
    VN_S(macs, macRxBcastPkts, "mac_rx_bcast_pkts"),
    VN_S(macs, macRxPauseCnt, "mac_rx_pause_cnt"),
    VN_S(macs, macRxCtrlPkt, "mac_rx_ctrl_pkt"),
    VN_S(macs, macRxLt64bPkts, "mac_rx_lt_64b_pkts"),
    VN_S(macs, macRxLt127bPkts, "mac_rx_lt_127b_pkts"),
    VN_S(macs, macRxLt255bPkts, "mac_rx_lt_255b_pkts"),
    VN_S(macs, macRxLt511bPkts, "mac_rx_lt_511b_pkts"),
    VN_S(macs, macRxLt1023bPkts, "mac_rx_lt_1023b_pkts"),
    VN_S(macs, macRxLt1518bPkts, "mac_rx_lt_1518b_pkts"),
    VN_S(macs, macRxGt1518bPkts, "mac_rx_gt_1518b_pkts"),
    VN_S(macs, macRxLengthError, "mac_rx_length_error"),
    VN_S(macs, macRxLengthSmall, "mac_rx_length_small"),
    VN_S(macs, macRxLengthLarge, "mac_rx_length_large"),
    VN_S(macs, macRxJabber, "mac_rx_jabber"),
    VN_S(macs, macRxDropped, "mac_rx_dropped"),
    VN_S(macs, macFCSError, "mac_FCS_error"),
    VN_S(macs, reserved0, "mac_crc_error"),
    VN_S(macs, macAlignError, "mac_align_error"),
};
#undef VN_S
// Stops the build when a row is added or lost without this number being changed too. It does not
// notice a misspelt name or a row pointing at the wrong field.
static_assert(std::size(kNicStats) == 75);

// The DCBX counters carry the driver's names as their own.
#define VN_D(part, field) {#field, offsetof(VN_NIC_DCBX_STATISTICS, part.field)}
// The digit is pasted on before VN_D turns the field into a string, so VN_D8(txs,
// xgmac_tx_pkts_priority) gives the rows xgmac_tx_pkts_priority0 to xgmac_tx_pkts_priority7, each
// with its own offset.
#define VN_D8(part, stem) VN_D(part, stem##0), VN_D(part, stem##1), VN_D(part, stem##2), VN_D(part, stem##3), \
                          VN_D(part, stem##4), VN_D(part, stem##5), VN_D(part, stem##6), VN_D(part, stem##7)
// Renaming a field of VN_NIC_DCBX_STATISTICS also changes the name searched for, since the text is
// made from the field. The longest names, such as xgmac_rx_pkts_discard_priority_0, have 32
// characters and fill a whole ETH_GSTRING_LEN slot, with no room for a closing NUL.
constexpr StatName kDcbxStats[] = {
    VN_D(txs, xgmac_tx_pkts), VN_D(txs, xgmac_tx_octets), VN_D(txs, xgmac_tx_multicast_pkts),
    VN_D(txs, xgmac_tx_broadcast_pkts), VN_D(txs, xgmac_tx_unicast_pkts), VN_D(txs, xgmac_tx_control_pkts),
    VN_D(txs, xgmac_tx_pause_pkts), VN_D(txs, xgmac_tx_pkts_64_octets), VN_D(txs, xgmac_tx_pkts_65to127_octets),
    VN_D(txs, xgmac_tx_pkts_128to255_octets), VN_D(txs, xgmac_tx_pkts_256to511_octets),
    VN_D(txs, xgmac_tx_pkts_512to1023_octets), VN_D(txs, xgmac_tx_pkts_1024to1518_octets),
    VN_D(txs, xgmac_tx_pkts_1519toMax_octets), VN_D(txs, xgmac_tx_undersize_pkts),
    VN_D(txs, xgmac_tx_oversize_pkts), VN_D8(txs, xgmac_tx_CBFC_pause_frames_), VN_D(txs, xgmac_tx_FCoE_pkts),
    VN_D(txs, xgmac_tx_mgmt_pkts), VN_D8(txs, xgmac_tx_pkts_priority),
    VN_D(rxs, xgmac_rx_octets), VN_D(rxs, xgmac_rx_octets_ok), VN_D(rxs, xgmac_rx_pkts), VN_D(rxs, xgmac_rx_pkts_ok),
    VN_D(rxs, xgmac_rx_broadcast_pkts), VN_D(rxs, xgmac_rx_multicast_pkts), VN_D(rxs, xgmac_rx_unicast_pkts),
    VN_D(rxs, xgmac_rx_undersize_pkts), VN_D(rxs, xgmac_rx_oversize_pkts), VN_D(rxs, xgmac_rx_jabber_pkts),
    VN_D(rxs, xgmac_rx_undersize_FCS_err_pkts), VN_D(rxs, xgmac_rx_control_pkts), VN_D(rxs, xgmac_rx_pause_pkts),
    VN_D(rxs, xgmac_rx_pkts64_octets), VN_D(rxs, xgmac_rx_pkts_65to127_octets),
    VN_D(rxs, xgmac_rx_pkts_128to255_octets), VN_D(rxs, xgmac_rx_pkts_256to511_octets),
    VN_D(rxs, xgmac_rx_pkts_512to1023_octets), VN_D(rxs, xgmac_rx_pkts_1024to1518_octets),
    VN_D(rxs, xgmac_rx_pkts_1519toMax_octets), VN_D8(rxs, xgmac_rx_CBFC_pause_frames_),
    VN_D(rxs, xgmac_rx_FCoE_pkts), VN_D(rxs, xgmac_rx_mgmt_pkts), VN_D8(rxs, xgmac_rx_pkts_priority),
    VN_D8(rxs, xgmac_rx_pkts_discard_priority_),
};
#undef VN_D8
#undef VN_D
// Counts rows after expansion: 40 single ones plus five VN_D8 groups of eight.
static_assert(std::size(kDcbxStats) == 80);

// Beyond this a driver's count is taken as garbage rather than allocated.
constexpr uint32_t kMaxStats = 1u << 16;

// Tells at which step read_stats stopped, so that each public function can choose its own status.
// A new value also needs a row in kStatus below.
enum class Fail { None, NoStats, Drvinfo, Memory, Strings, Values };

// Reads the driver's names and values and stores each known one at its
// offset in `record`; a name reported twice keeps its last value.
Fail read_stats(const char* device, void* record, const StatName* table, size_t rows) {
    ethtool_drvinfo d;
    if (vn::drvinfo(device, d) != 0) return Fail::Drvinfo;
    uint32_t n = d.n_stats;
    // Leaves before anything is allocated or the record is touched.
    if (n == 0) return Fail::NoStats;
    // A count of 65536 still passes and 65537 does not; the caller sees the same result as for a
    // failed allocation.
    if (n > kMaxStats) return Fail::Memory;
    std::vector<uint64_t> names_buf, values_buf;
    try {
        // Rounds the byte size up to whole 64-bit words, which also keep the ethtool structures
        // aligned. With n = 3 the names need 12 + 96 = 108 bytes, and (108 + 7) / 8 gives 14
        // words, or 112 bytes.
        names_buf.assign((sizeof(ethtool_gstrings) + size_t{n} * ETH_GSTRING_LEN + 7) / 8, 0);
        values_buf.assign((sizeof(ethtool_stats) + size_t{n} * 8 + 7) / 8, 0);
    } catch (const std::bad_alloc&) {
        // Turns the exception into a result, so running out of memory here reaches the caller as a
        // status.
        return Fail::Memory;
    }
    auto* names = reinterpret_cast<ethtool_gstrings*>(names_buf.data());
    // The request header must be filled in before the call: the command and string set say what is
    // wanted, and len states how many slots follow.
    names->cmd = ETHTOOL_GSTRINGS;
    names->string_set = ETH_SS_STATS;
    names->len = n;
    if (vn::ethtool(device, names) != 0) return Fail::Strings;
    auto* values = reinterpret_cast<ethtool_stats*>(values_buf.data());
    values->cmd = ETHTOOL_GSTATS;
    values->n_stats = n;
    // Both requests have to succeed before the first write to the record, so any failure leaves it
    // as the caller passed it.
    if (vn::ethtool(device, values) != 0) return Fail::Values;
    auto* out = static_cast<unsigned char*>(record);
    // Names and values are matched by position alone: entry i of this list must describe
    // values->data[i].
    const std::vector<std::string> got =
        vn::reply::stat_names(names->data, size_t{n} * ETH_GSTRING_LEN, n, ETH_GSTRING_LEN);
    // A reported name with no row is ignored. A field whose name the driver does not report keeps
    // what the caller had in it, because the record is not cleared here.
    for (size_t i = 0; i < got.size(); ++i) {
        for (size_t r = 0; r < rows; ++r) {
            if (got[i] == table[r].name) {
                uint64_t v = values->data[i];
                std::memcpy(out + table[r].offset, &v, sizeof v);
            }
        }
    }
    return Fail::None;
}

}  // namespace

VN_STATUS vn_statistics_info(VN_ADAPTER_HANDLE device, VN_STATISTICS* qstats) {
    if (!qstats) return VN_STATUS_INVALID_PARAM;
    struct Row {
        Fail fail;
        VN_STATUS status;
    };
    // Gives each failure its own public status, so a caller can tell a driver without counters
    // from a failed request.
    static constexpr Row kStatus[] = {
        {Fail::None, VN_STATUS_SUCCESS},
        {Fail::Drvinfo, VN_STATUS_DRVINFO_FAILED},
        {Fail::NoStats, VN_STATUS_NO_STATISTICS},
        {Fail::Memory, VN_STATUS_STATS_NO_MEMORY},
        {Fail::Strings, VN_STATUS_STATS_GSTRINGS_FAILED},
        {Fail::Values, VN_STATUS_STATS_GSTATS_FAILED},
    };
    Fail f = read_stats(device, qstats, kNicStats, std::size(kNicStats));
    for (const auto& r : kStatus)
        if (r.fail == f) return r.status;
    // Reached only by a Fail value without a row above; all six have one now.
    return VN_STATUS_SYSCALL_FAILED;
}

// Fills the DCBX record through the same reader but reports less: whatever made read_stats stop,
// even a driver with no counters, comes back as VN_STATUS_SYSCALL_FAILED.
VN_STATUS vn_get_nic_dcbx_statistics(VN_ADAPTER_HANDLE device, VN_NIC_DCBX_STATISTICS* qstats) {
    if (!qstats) return VN_STATUS_INVALID_PARAM;
    return read_stats(device, qstats, kDcbxStats, std::size(kDcbxStats)) == Fail::None ? VN_STATUS_SUCCESS
                                                                                      : VN_STATUS_SYSCALL_FAILED;
}
