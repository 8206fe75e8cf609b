// Entry points of the hardware tool library that work through the NIC
// driver's generic requests: handles and chip identification, the port
// listing, link, offload, ring, pause, MTU and MAC settings, NIC parameters by
// keyword, statistics, self-tests, LED identify and external loopback.
// Every entry point takes the Linux interface name of one port first.
#pragma once

#include "driver/vn_types.h"

#include <cstddef>

// ---- statistics records --------------------------------------------------------

struct vnNicCounters_t {
    // Ten counters in use and ten spare words, 8 bytes each, give the 160 bytes asserted below.
    // ipCsumError and IpCsumError differ only in the case of the first letter and are separate
    // words, so a slip in spelling still compiles and reads the other one.
    VN_UINT64 lroSessions, lsoTxOk, skbAllocFailure, csummed, ipCsumError, RE1FBQError,
        invalidMacAddress, SwitchPktCnt, IpCsumError, pktsDroppedUnknown;
    // The spare words are part of the record's size. A new counter has to take the place of one of
    // them, since adding a word moves every record that follows this one in VN_STATISTICS.
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// Only the size is pinned: swapping two counters keeps it at 160 and compiles, so the order of the
// fields has to be kept by hand.
static_assert(sizeof(vnNicCounters_t) == 160);

// Second record of VN_STATISTICS, starting at byte 160, directly behind the general counters. It
// has no padding because each field is a 64-bit word.
struct vnNicTxStats_t {
    // Twenty counters in use. txErrorCnt and txErrors are separate words, as are txBytes and
    // ctxTxBytes, so code that prints or adds them must pick the one it means.
    VN_UINT64 txFramesUcast, txFramesMcast, txFramesBcast, txBytesUcast, txBytesMcast,
        txBytesBcast, txOk, txErrorCnt, AvgTxBF, txCalled, txBytes, txDmaMapError, xmitOn,
        xmitOff, ctxTxBytes, ctxTxPkts, txErrors, txDroppedPkts, txSwitchPktCnt, txNumBuffers;
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// 20 counters and 10 spare words make 30 * 8 = 240 bytes.
static_assert(sizeof(vnNicTxStats_t) == 240);

// Third record of VN_STATISTICS, at byte 400, which is 160 + 240.
struct vnNicRxStats_t {
    // Thirty-three counters in use. The odd spelling in rxRdsRingPrimAttemoted is the field's
    // actual name, and code that reads it has to repeat it.
    VN_UINT64 rxFramesUcast, rxFramesMcast, rxFramesBcast, rxBytesUcast, rxBytesMcast,
        rxBytesBcast, rxOk, rxErrorCnt, AvgRxBF, rxErrorResource, rxLroFrames, rxLroBytes,
        AvgLroBF, rxBytes, rxDmaMapError, nullRxBuf, rxCrcErrors, rxShortLengthError,
        rxLongLengthError, rxMACErrors, ctxRxBytes, ctxRxPkts, lroPktCnt, rxPktsWoCtx,
        rxPktsDroppedWoSts, rxOsizedPkts, rxPktsDroppedWoRds, rxUnexpectedMcastPkts,
        rxRdsRingPrimAttemoted, rxRdsRingPrimSuccess, numLroFlowsAdded, numLroFlowsRemoved,
        numLroFlowsActive;
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// 33 counters and 10 spare words make 43 * 8 = 344 bytes, the same size as the MAC record, so a
// size check cannot tell the two apart.
static_assert(sizeof(vnNicRxStats_t) == 344);

// Last record of VN_STATISTICS. Thirteen transmit counters come first, then the same thirteen for
// receive, then seven receive and frame error counters, 33 in all.
struct vnNicMacStats_t {
    VN_UINT64 macTxFrames, macTxBytes, macTxMcastPkts, macTxBcastPkts, macTxPauseCnt,
        macTxCtrlPkt, macTxLt64bPkts, macTxLt127bPkts, macTxLt255bPkts, macTxLt511bPkts,
        macTxLt1023bPkts, macTxLt1518bPkts, macTxGt1518bPkts, macRxFrames, macRxBytes,
        macRxMcastPkts, macRxBcastPkts, macRxPauseCnt, macRxCtrlPkt, macRxLt64bPkts,
        macRxLt127bPkts, macRxLt255bPkts, macRxLt511bPkts, macRxLt1023bPkts, macRxLt1518bPkts,
        macRxGt1518bPkts, macRxLengthError, macRxLengthSmall, macRxLengthLarge, macRxJabber,
        macRxDropped, macFCSError, macAlignError;
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// 43 words again, 344 bytes. This record ends the whole block at 744 + 344 = 1088.
static_assert(sizeof(vnNicMacStats_t) == 344);

// The block that vn_statistics_info takes. The four records are held by value, one behind the
// other, so the caller supplies all 1088 bytes and the block contains no pointers to free.
struct _vn_statistics {
    vnNicCounters_t ctrs;
    vnNicTxStats_t txs;
    vnNicRxStats_t rxs;
    vnNicMacStats_t macs;
};
using VN_STATISTICS = _vn_statistics;
// 160 + 240 + 344 + 344 = 1088, with no padding between the records.
static_assert(sizeof(VN_STATISTICS) == 1088);
// The total alone would not notice rxs and macs changing places, as both take 344 bytes. The
// offsets do: a swap would put rxs at 744 instead of 400 and stop the build.
static_assert(offsetof(VN_STATISTICS, txs) == 160 && offsetof(VN_STATISTICS, rxs) == 400 &&
              offsetof(VN_STATISTICS, macs) == 744);

// Transmit half of the DCBX statistics. These counters have their own field names and share no
// record with VN_STATISTICS.
struct vnNicDcbxTxStats {
    VN_UINT64 xgmac_tx_pkts, xgmac_tx_octets, xgmac_tx_multicast_pkts, xgmac_tx_broadcast_pkts,
        xgmac_tx_unicast_pkts, xgmac_tx_control_pkts, xgmac_tx_pause_pkts,
        xgmac_tx_pkts_64_octets, xgmac_tx_pkts_65to127_octets, xgmac_tx_pkts_128to255_octets,
        xgmac_tx_pkts_256to511_octets, xgmac_tx_pkts_512to1023_octets,
        xgmac_tx_pkts_1024to1518_octets, xgmac_tx_pkts_1519toMax_octets,
        xgmac_tx_undersize_pkts, xgmac_tx_oversize_pkts;
    // One pause counter for each of the priorities 0 to 7. They are separate fields, not an array,
    // so code that goes by priority has to name each one.
    VN_UINT64 xgmac_tx_CBFC_pause_frames_0, xgmac_tx_CBFC_pause_frames_1,
        xgmac_tx_CBFC_pause_frames_2, xgmac_tx_CBFC_pause_frames_3, xgmac_tx_CBFC_pause_frames_4,
        xgmac_tx_CBFC_pause_frames_5, xgmac_tx_CBFC_pause_frames_6, xgmac_tx_CBFC_pause_frames_7;
    VN_UINT64 xgmac_tx_FCoE_pkts, xgmac_tx_mgmt_pkts;
    // Packets by priority, again eight separate fields in the order 0 to 7.
    VN_UINT64 xgmac_tx_pkts_priority0, xgmac_tx_pkts_priority1, xgmac_tx_pkts_priority2,
        xgmac_tx_pkts_priority3, xgmac_tx_pkts_priority4, xgmac_tx_pkts_priority5,
        xgmac_tx_pkts_priority6, xgmac_tx_pkts_priority7;
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// 16 general, 8 pause, 2 FCoE and management, 8 priority and 10 spare words make 44.
static_assert(sizeof(vnNicDcbxTxStats) == 44 * 8);

// Receive half. It is 12 words longer than the transmit half: four more general counters and eight
// discard counters by priority.
struct vnNicDcbxRxStats {
    // The names do not mirror the transmit side exactly: it is xgmac_rx_pkts64_octets here but
    // xgmac_tx_pkts_64_octets there, so one cannot be derived from the other by replacing tx with
    // rx.
    VN_UINT64 xgmac_rx_octets, xgmac_rx_octets_ok, xgmac_rx_pkts, xgmac_rx_pkts_ok,
        xgmac_rx_broadcast_pkts, xgmac_rx_multicast_pkts, xgmac_rx_unicast_pkts,
        xgmac_rx_undersize_pkts, xgmac_rx_oversize_pkts, xgmac_rx_jabber_pkts,
        xgmac_rx_undersize_FCS_err_pkts, xgmac_rx_control_pkts, xgmac_rx_pause_pkts,
        xgmac_rx_pkts64_octets, xgmac_rx_pkts_65to127_octets, xgmac_rx_pkts_128to255_octets,
        xgmac_rx_pkts_256to511_octets, xgmac_rx_pkts_512to1023_octets,
        xgmac_rx_pkts_1024to1518_octets, xgmac_rx_pkts_1519toMax_octets;
    VN_UINT64 xgmac_rx_CBFC_pause_frames_0, xgmac_rx_CBFC_pause_frames_1,
        xgmac_rx_CBFC_pause_frames_2, xgmac_rx_CBFC_pause_frames_3, xgmac_rx_CBFC_pause_frames_4,
        xgmac_rx_CBFC_pause_frames_5, xgmac_rx_CBFC_pause_frames_6, xgmac_rx_CBFC_pause_frames_7;
    VN_UINT64 xgmac_rx_FCoE_pkts, xgmac_rx_mgmt_pkts;
    VN_UINT64 xgmac_rx_pkts_priority0, xgmac_rx_pkts_priority1, xgmac_rx_pkts_priority2,
        xgmac_rx_pkts_priority3, xgmac_rx_pkts_priority4, xgmac_rx_pkts_priority5,
        xgmac_rx_pkts_priority6, xgmac_rx_pkts_priority7;
    // Discards by priority exist only on the receive side. These names have an underscore before
    // the digit, unlike xgmac_rx_pkts_priority0 and its neighbours.
    VN_UINT64 xgmac_rx_pkts_discard_priority_0, xgmac_rx_pkts_discard_priority_1,
        xgmac_rx_pkts_discard_priority_2, xgmac_rx_pkts_discard_priority_3,
        xgmac_rx_pkts_discard_priority_4, xgmac_rx_pkts_discard_priority_5,
        xgmac_rx_pkts_discard_priority_6, xgmac_rx_pkts_discard_priority_7;
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};
// 20 + 8 + 2 + 8 + 8 + 10 = 56 words, or 448 bytes.
static_assert(sizeof(vnNicDcbxRxStats) == 56 * 8);

// Spare words only, 80 bytes. The record still has to stay, because it counts towards the size of
// the whole block.
struct vnNicDcbxCounters {
    VN_UINT64 reserved0, reserved1, reserved2, reserved3, reserved4, reserved5, reserved6,
        reserved7, reserved8, reserved9;
};

// The block that vn_get_nic_dcbx_statistics takes. The counters record comes last here, whereas it
// comes first in VN_STATISTICS, so the two blocks cannot be read with the same offsets.
struct _vn_nic_dcbx_statistics {
    vnNicDcbxTxStats txs;
    vnNicDcbxRxStats rxs;
    vnNicDcbxCounters ctrs;
};
using VN_NIC_DCBX_STATISTICS = _vn_nic_dcbx_statistics;
// 352 + 448 + 80 = 880. This is also the only check on the size of vnNicDcbxCounters. The order of
// the three records is not asserted.
static_assert(sizeof(VN_NIC_DCBX_STATISTICS) == 880);

// ---- handles, version, features, chip family ------------------------------------

VN_STATUS vn_open_handle(PVN_PINT8 interface, PVN_ADAPTER_HANDLE handle);
VN_STATUS vn_close_handle(VN_ADAPTER_HANDLE handle);
VN_STATUS vn_get_api_version(PVN_PINT8 str);  // 22 bytes
// Neither this call nor its getter names a port, so the mask cannot be set for one port alone.
VN_STATUS vn_nic_set_api_features(VNTOOLS_API_FEATURES mask);
VN_STATUS vn_nic_get_api_features(VNTOOLS_API_FEATURES* mask);
VN_STATUS vn_internal_get_device(char* interface, VN_UINT32* device_id);

// ---- the maker's ports -----------------------------------------------------------

// Fills up to `capacity` 64-byte slots with the maker's interface names, in
// directory order, and *port_count with the number filled; interfaces beyond
// the capacity are not listed.
VN_STATUS vn_get_adapter_ports(char (*local_array)[VN_PORT_NAME_SLOT], VN_UINT32* port_count,
                               VN_UINT32 capacity);
VN_STATUS vn_module_cleanup();
// DiagModeScope does not go through this call: it writes the port's diag_mode attribute itself
// when it ends.
VN_STATUS vn_cleanup_diag_mode(char* interface);

// ---- identity and link -----------------------------------------------------------

VN_STATUS vn_get_port_number(VN_ADAPTER_HANDLE device, VN_UINT32* portnum);
VN_STATUS vn_get_link_speed(VN_ADAPTER_HANDLE device, VN_UINT32* speed);
VN_STATUS vn_get_duplex_settings(VN_ADAPTER_HANDLE device, VN_UINT32* duplex);
VN_STATUS vn_get_connector_type(VN_ADAPTER_HANDLE device, VN_UINT8* type, void* unused = nullptr);
VN_STATUS vn_get_driver_version(VN_ADAPTER_HANDLE device, char* driver_version);        // 32 bytes
VN_STATUS vn_get_active_fw_version(VN_ADAPTER_HANDLE device, char* active_fw_version);  // 32 bytes
VN_STATUS vn_get_link_status(VN_ADAPTER_HANDLE device, VN_INT32* status);
VN_STATUS vn_get_pci_location(VN_ADAPTER_HANDLE Netcfgid, PVN_PINT8 pci_loc, VN_SIZE size);
// The function number selects the MAC record in the Kestra board data, where numbers from 16 up
// are refused.
VN_STATUS vn_get_functn_id(VN_ADAPTER_HANDLE hDevice, VN_UINT32* functionID);
VN_STATUS vn_get_ip_address(VN_ADAPTER_HANDLE device, char* ifaddr);

// ---- MAC address -----------------------------------------------------------------

VN_STATUS vn_get_current_mac(VN_ADAPTER_HANDLE device, char* mac_addr, VN_SIZE size);
VN_STATUS vn_get_current_mac_str(VN_ADAPTER_HANDLE device, char* mac_addr, VN_SIZE size);
VN_STATUS vn_internal_construct_mac_address(char* device, char* mac_str);
VN_STATUS vn_change_mac_address(char* hDevice, char* mac);

// ---- offloads, rings, pause, MTU, RSS, health monitoring ---------------------------
// Getters write their answer line into the caller's buffer (256 bytes).

VN_STATUS vn_get_offload_settings_rx_chksum(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_rx_chksum(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_tx_chksum(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_tx_chksum(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_scatter_gather(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_scatter_gather(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_tso(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_tso(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_ufo(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_ufo(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_gso(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_gso(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_offload_settings_lro(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_offload_settings_lro(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_rx_tx_offload_settings(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_get_lso_settings(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_lso_settings(VN_ADAPTER_HANDLE device, VN_UINT32 value);
VN_STATUS vn_get_rx_tx_pause_settings(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_rx_tx_pause_settings(VN_ADAPTER_HANDLE device, VN_UINT32 action);
VN_STATUS vn_get_max_jumbo_buffer(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_max_jumbo_buffer(VN_ADAPTER_HANDLE device, VN_UINT32 count);
VN_STATUS vn_get_rx_buffers(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_rx_buffers(VN_ADAPTER_HANDLE device, VN_UINT32 count);
VN_STATUS vn_get_tx_buffers(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_tx_buffers(VN_ADAPTER_HANDLE device, VN_UINT32 count);
VN_STATUS vn_get_mtu(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_mtu(VN_ADAPTER_HANDLE device, VN_UINT32 mtu);
VN_STATUS vn_get_rss_rings_count(VN_ADAPTER_HANDLE device, char* answer);
// Unlike the other setters of this group, this one takes the count as text together with the size
// of that text.
VN_STATUS vn_set_rss_rings_count(VN_ADAPTER_HANDLE device, char* count, int size_of_count);
VN_STATUS vn_get_auto_fw_reset(VN_ADAPTER_HANDLE device, char* answer);
VN_STATUS vn_set_auto_fw_reset(VN_ADAPTER_HANDLE device, VN_UINT32 value);

// ---- NIC parameters by keyword -----------------------------------------------------

VN_STATUS vn_read_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 params, PVN_PINT8 to_user);
VN_STATUS vn_write_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 params, PVN_PINT8 val, PVN_PINT8 need_reset);
// Appends the answers to the terminated text in outBuffer, never writing past
// `size` bytes.
VN_STATUS vn_showall_nic_param(PVN_PINT8 Netcfgid, PVN_PINT8 outBuffer, VN_INT32 size);

// ---- statistics --------------------------------------------------------------------

VN_STATUS vn_statistics_info(VN_ADAPTER_HANDLE device, VN_STATISTICS* qstats);
VN_STATUS vn_get_nic_dcbx_statistics(VN_ADAPTER_HANDLE device, VN_NIC_DCBX_STATISTICS* qstats);

// ---- self-tests, LED identify, external loopback ------------------------------------

VN_STATUS vn_nic_test(char* devname, char* vn_diag_test);
// The result is signed here, while the other tests that return a status write a VN_UINT32, so the
// caller's variable has to match.
VN_STATUS vn_int_test(char* hDevice, VN_INT32* status);
VN_STATUS vn_ilb_test(char* hDevice, VN_UINT32* status);
VN_STATUS vn_63xx_reg_test(char* hDevice, VN_UINT32* status);
VN_STATUS vn_link_test(char* device, VN_UINT32* status);
VN_STATUS vn_led_test(char* hDevice, VN_UINT32* status);
VN_STATUS vn_elb_test(char* hDevice, VN_UINT32* status);
// Takes the text of a driver version instead of a port, and returns a plain VN_UINT32 rather than
// a VN_STATUS.
VN_UINT32 check_drver_version_for_elb_test(char* driver_version);
