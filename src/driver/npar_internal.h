// Inside the partitioning library: the shared steps of its layers.
#pragma once

#include "driver/vn_npar.h"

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
    m.rx_ucast_frames = e.eswitch_unicast_frames;
    m.rx_mcast_frames = e.eswitch_multicast_frames;
    m.rx_bcast_frames = e.eswitch_broadcast_frames;
    m.rx_local_frames = e.eswitch_error_free_frames;
    m.rx_byte_count = e.eswitch_error_free_bytes;
    m.rsvd1 = e.eswitch_frames;
    m.rsvd2 = e.eswitch_bytes;
    m.rx_drop = m.rx_error = ~0ull;
    tx_all_ones(m);
}

// A function whose counters no driver record gives.
template <class Mib>
void unsupplied(Mib& m) {
    m.rx_ucast_frames = m.rx_mcast_frames = m.rx_bcast_frames = m.rx_drop = m.rx_error = m.rx_local_frames =
        m.rx_byte_count = m.rsvd1 = m.rsvd2 = VN_NPAR_UNSET64;
    m.tx_ucast_frames = m.tx_mcast_frames = m.tx_bcast_frames = m.tx_drop = m.tx_errors = m.tx_local_frames =
        m.tx_byte_count = VN_NPAR_UNSET64;
}

// Whether function i (0-7) is selected by a 4-bit-per-function map.
inline bool selected(VN_UINT32 map, unsigned i) { return ((map >> (4 * i)) & 0xF) != 0; }

}  // namespace npar
