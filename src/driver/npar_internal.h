// Inside the partitioning library: the shared steps of its layers.
#pragma once

#include "driver/vn_npar.h"

#include <cstring>
#include <string>
#include <vector>

namespace npar {

// Chip family with the caller's preset; the lookup's status.
VN_STATUS family(const char* ifname, VN_UINT32 preset, VN_UINT32& fam);

// The interface's PCI bus address ("0000:05:00.1"); the lookup's status.
VN_STATUS bus_address(const char* ifname, std::string& bdf);

// The maker's PCI functions as "<if>:<bus address>" texts.
VN_STATUS pci_functions(std::vector<std::string>& list);

// Interface name of a "<if>:<bus address>" text.
std::string ifname_of(const std::string& entry);

// Counter conversions, for the fixed and the variable-size counter records.
template <class Mib>
void from_driver(Mib& m, const vncnic_esw_statistics& s) {
    m.fp_id = s.rx.context_id;
    m.stat_vers = s.rx.version;
    m.struct_size = s.rx.size;
    m.rx_ucast_frames = s.rx.unicast_frames;
    m.rx_mcast_frames = s.rx.multicast_frames;
    m.rx_bcast_frames = s.rx.broadcast_frames;
    m.rx_drop = s.rx.dropped_frames;
    m.rx_error = s.rx.errors;
    m.rx_local_frames = s.rx.local_frames;
    m.rx_byte_count = s.rx.numbytes;
    m.tx_ucast_frames = s.tx.unicast_frames;
    m.tx_mcast_frames = s.tx.multicast_frames;
    m.tx_bcast_frames = s.tx.broadcast_frames;
    m.tx_drop = s.tx.dropped_frames;
    m.tx_errors = s.tx.errors;
    m.tx_local_frames = s.tx.local_frames;
    m.tx_byte_count = s.tx.numbytes;
}

template <class Mib>
void tx_all_ones(Mib& m) {
    m.tx_ucast_frames = m.tx_mcast_frames = m.tx_bcast_frames = m.tx_drop = m.tx_errors = m.tx_local_frames =
        m.tx_byte_count = ~0ull;
}

// The eight-function readers: frame and byte totals in the reserved pair.
template <class Mib>
void from_ethtool(Mib& m, const esw_statistics_v2& e) {
    m.rx_ucast_frames = e.eswitch_unicast_frames;
    m.rx_mcast_frames = e.eswitch_multicast_frames;
    m.rx_bcast_frames = e.eswitch_broadcast_frames;
    m.rx_drop = m.rx_error = m.rx_local_frames = m.rx_byte_count = ~0ull;
    m.rsvd1 = e.eswitch_frames;
    m.rsvd2 = e.eswitch_bytes;
    tx_all_ones(m);
}

// The variable-size readers also carry the error-free totals.
template <class Mib>
void from_ethtool_v2(Mib& m, const esw_statistics_v2& e) {
    from_ethtool(m, e);
    m.rx_local_frames = e.eswitch_error_free_frames;
    m.rx_byte_count = e.eswitch_error_free_bytes;
}

// A function whose counters no driver record gives.
template <class Mib>
void unsupplied(Mib& m) {
    m.rx_ucast_frames = m.rx_mcast_frames = m.rx_bcast_frames = m.rx_drop = m.rx_error = m.rx_local_frames =
        m.rx_byte_count = m.rsvd1 = m.rsvd2 = VN_NPAR_UNSET64;
    m.tx_ucast_frames = m.tx_mcast_frames = m.tx_bcast_frames = m.tx_drop = m.tx_errors = m.tx_local_frames =
        m.tx_byte_count = VN_NPAR_UNSET64;
}

// Per-function conversions between the driver's records and the entries of
// the eight-function and the variable-size records, whose fields match.
template <class Entry>
void pci_entry_from_driver(Entry& e, const vncnic_pci_func_cfg& raw) {
    e.func_type = raw.func_type;
    e.func_id = raw.pci_func;
    e.min_bw = raw.min_bw;
    e.max_bw = raw.max_bw;
    std::memcpy(e.def_mac_addr, raw.def_mac_addr, 6);
    e.port_num = raw.port_num;
    e.pcfg_data1 = VN_NPAR_UNSET32;
    e.pcfg_datap = e.rsvdp = VN_NPAR_UNSET64;
}

template <class Entry>
void npar_entry_from_driver(Entry& e, const vncnic_npar_func_cfg& raw) {
    e.func_id = raw.pci_func;
    e.op_mode = raw.op_mode;
    e.port_num = raw.port_num;
    e.fw_capab = raw.fw_capab;
    e.min_bw = raw.min_bw;
    e.max_bw = raw.max_bw;
    e.max_tx_queues = raw.max_tx_queues;
    e.max_rx_queues = raw.max_rx_queues;
    e.avg_bw = e.burst_size = e.ncfg_data1 = VN_NPAR_UNSET32;
    e.ncfg_datap = e.rsvdp = VN_NPAR_UNSET64;
}

// The driver's partition record of function i from a requested entry.
template <class Entry>
vncnic_npar_func_cfg npar_record(const Entry& e, unsigned i) {
    vncnic_npar_func_cfg r{};
    r.pci_func = static_cast<VN_UINT8>(i);
    r.op_mode = static_cast<VN_UINT8>(e.op_mode);
    r.port_num = static_cast<VN_UINT16>(e.port_num);
    r.fw_capab = e.fw_capab;
    r.min_bw = static_cast<VN_UINT16>(e.min_bw);
    r.max_bw = static_cast<VN_UINT16>(e.max_bw);
    r.max_tx_queues = static_cast<VN_UINT16>(e.max_tx_queues);
    r.max_rx_queues = static_cast<VN_UINT16>(e.max_rx_queues);
    return r;
}

// The eSwitch properties and policy of one function; fields the driver
// record does not carry read as unset.
template <class Prop, class Policy>
void esw_entry_from_driver(Prop& p, Policy& q, const vncnic_esw_func_cfg& raw) {
    p.ivlan_id = raw.vlan_id;
    p.anti_spoof_chk = raw.anti_mac_spoof;
    p.ovlan_id = p.prop_data1 = VN_NPAR_UNSET32;
    p.prop_datap = VN_NPAR_UNSET64;
    q.mac_addr_change = raw.mac_override;
    q.host_vlan_tag = raw.host_vlan_tag;
    q.promisc_mode = raw.promisc_mode;
    q.offload_flags = raw.offloads_flags;
    q.policy_data1 = raw.discard_tagged;
    q.tx_mcast_rep = q.rx_mcast_rep = q.vlan_filter = q.vlan_strip = VN_NPAR_UNSET32;
    q.policy_datap = VN_NPAR_UNSET64;
}

// Whether function i (0-7) is selected by a 4-bit-per-function map.
inline bool selected(VN_UINT32 map, unsigned i) { return ((map >> (4 * i)) & 0xF) != 0; }

}  // namespace npar
