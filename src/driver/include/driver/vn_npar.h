// The NIC-partitioning library: the NIC driver's partitioning records and
// their transfers, the fixed eight-function records, the variable-size `_v2`
// records and the partitioning settings in flash.
//
// Every entry point takes the interface name of the management function (or
// of the port concerned) first and returns a VN_STATUS of the table below.
#pragma once

#include "driver/vn_types.h"

#include <cstddef>

// ---- statuses -------------------------------------------------------------------------

constexpr VN_STATUS VN_NPAR_SUCCESS = 0;
constexpr VN_STATUS VN_NPAR_BAD_VALUE = 1;            // bandwidth, VLAN, mirror request, failed transfer
constexpr VN_STATUS VN_NPAR_CLEAR_NOT_SUPPORTED = 2;  // counters cannot be cleared on this family
constexpr VN_STATUS VN_NPAR_NO_MARK = 10;             // register dump without the partitioning mark
constexpr VN_STATUS VN_NPAR_NO_VENDOR = 11;           // vendor attribute unreadable
constexpr VN_STATUS VN_NPAR_NOT_SUPPORTED = 12;       // not `vncnic`, or unknown chip family
constexpr VN_STATUS VN_NPAR_SYSCALL_FAILED = 14;      // also: no management function, nothing moved
constexpr VN_STATUS VN_NPAR_NO_ATTRIBUTE = 15;        // attribute missing or interface check failed
constexpr VN_STATUS VN_NPAR_NO_MEMORY = 17;           // null pointer or memory exhausted
// Handed back by two kinds of call. A `_v2` call given a null or short buffer reports the needed
// bytes, so a caller can ask once, allocate and ask again. The interface lists also use it, but
// there the slots that fit have been filled.
constexpr VN_STATUS VN_NPAR_BUFFER_TOO_SMALL = 60;    // needed size handed back
constexpr VN_STATUS VN_NPAR_FOREIGN_VENDOR = 0xFFFFFFFFu;
// A short transfer returns the two's complement of the bytes moved.

// Fields the driver does not supply.
constexpr VN_UINT32 VN_NPAR_UNSET32 = 0xBADBADBAu;
// Zero-extended, not the pattern repeated: the upper 32 bits are 0, so narrowing it gives
// VN_NPAR_UNSET32, while widening a sign-extended copy of the 32-bit marker would not compare
// equal.
constexpr VN_UINT64 VN_NPAR_UNSET64 = 0x00000000BADBADBAull;

// The numbering starts at 1, so a zeroed type field matches none of the three.
constexpr VN_UINT32 VN_NPAR_FUNC_NIC = 1;
constexpr VN_UINT32 VN_NPAR_FUNC_FCOE = 2;
constexpr VN_UINT32 VN_NPAR_FUNC_ISCSI = 3;

// Flash regions.
constexpr VN_UINT32 VN_NPAR_ACTIVE_REGION = 147;
constexpr VN_UINT32 VN_NPAR_DEFAULT_REGION = 145;
constexpr VN_UINT32 VN_NPAR_BOARD_REGION = 113;
constexpr VN_UINT32 VN_NPAR_FEATURE_REGION = 130;

// Interface lists are 64-byte slots.
constexpr int VN_NPAR_SLOT = 64;
// A list of this many slots takes 128 * 64 = 8192 bytes, and slot i starts at byte 64 * i.
constexpr VN_UINT32 VN_NPAR_LIST_SLOTS = 128;

// The set call takes this record by value and the get call fills one through a pointer, so a local
// copy changes nothing until it is handed to npar_nic_set_api_features.
struct VNNPAR_API_FEATURES {
    VN_UINT32 bitmask1;
};

// ---- driver records (raw, little-endian, packed) ---------------------------------------

struct vncnic_npar_func_cfg {
    VN_UINT32 fw_capab;
    VN_UINT16 port_num;
    VN_UINT16 min_bw;
    VN_UINT16 max_bw;
    VN_UINT16 max_tx_queues;
    VN_UINT16 max_rx_queues;
    VN_UINT8 pci_func;
    VN_UINT8 op_mode;
};
// 4 bytes plus five 16-bit fields put pci_func at 14, and the two single bytes end the record at
// 16. The struct has no packed attribute, so this check is what proves that natural alignment
// leaves no hole. Reordering or widening a field would shift what the driver reads and writes.
static_assert(sizeof(vncnic_npar_func_cfg) == 16 && offsetof(vncnic_npar_func_cfg, pci_func) == 14);

struct vncnic_pci_func_cfg {
    VN_UINT16 func_type;
    VN_UINT16 min_bw;
    VN_UINT16 max_bw;
    VN_UINT16 port_num;
    VN_UINT8 pci_func;
    VN_UINT8 func_state;
    // Starts at offset 10, after four 16-bit fields and two bytes, so it is not aligned for a
    // 32-bit access; handle it as six bytes.
    VN_UINT8 def_mac_addr[6];
};
// 8 + 2 + 6 = 16 bytes with no padding, the same entry size as the partition record above but with
// a different field order, so the two cannot be cast to each other.
static_assert(sizeof(vncnic_pci_func_cfg) == 16 && offsetof(vncnic_pci_func_cfg, def_mac_addr) == 10);

struct vncnic_esw_func_cfg {
    VN_UINT16 vlan_id;
    VN_UINT8 op_mode;
    VN_UINT8 op_type;
    VN_UINT8 pci_func;
    VN_UINT8 host_vlan_tag;
    VN_UINT8 promisc_mode;
    VN_UINT8 discard_tagged;
    VN_UINT8 mac_override;
    VN_UINT8 anti_mac_spoof;
    VN_UINT8 offloads_flags;
    // Fills the entry from 11 used bytes to 16. The 2-byte alignment of vlan_id alone would round
    // it only to 12 and break the 16-byte stride of an array.
    VN_UINT8 reserved[5];
};
static_assert(sizeof(vncnic_esw_func_cfg) == 16 && offsetof(vncnic_esw_func_cfg, offloads_flags) == 10);

struct vncnic_pm_func_cfg {
    VN_UINT8 pci_func;
    VN_UINT8 action;  // 1: the function is mirrored
    // A plain byte in this driver record, where the fixed record vncnic_npar_pm_t holds its
    // destination as a function map; going from one to the other needs a conversion.
    VN_UINT8 dest_npar;
    VN_UINT8 reserved[5];
};
static_assert(sizeof(vncnic_pm_func_cfg) == 8);

struct __vncnic_esw_statistics {
    VN_UINT16 context_id;
    VN_UINT16 version;
    VN_UINT16 size;
    VN_UINT16 unused;
    VN_UINT64 unicast_frames;
    VN_UINT64 multicast_frames;
    VN_UINT64 broadcast_frames;
    VN_UINT64 dropped_frames;
    VN_UINT64 errors;
    VN_UINT64 local_frames;
    VN_UINT64 numbytes;
    // Brings one direction to 88 bytes: an 8-byte header, seven counters (56) and these 24.
    VN_UINT64 rsvd[3];
};
static_assert(sizeof(__vncnic_esw_statistics) == 88 && offsetof(__vncnic_esw_statistics, numbytes) == 56);

// Each direction carries its own 8-byte header, so tx begins at 88. The fixed record
// vncnic_esw_mib_t has one header for both directions and two reserved words each, so counters
// move between them field by field and not as one block.
struct vncnic_esw_statistics {
    __vncnic_esw_statistics rx;
    __vncnic_esw_statistics tx;
};
static_assert(sizeof(vncnic_esw_statistics) == 176 && offsetof(vncnic_esw_statistics, tx) == 88);

// The eSwitch counters published as ethtool statistics.
struct esw_statistics_v2 {
    VN_UINT64 eswitch_frames;
    VN_UINT64 eswitch_bytes;
    VN_UINT64 eswitch_multicast_frames;
    VN_UINT64 eswitch_broadcast_frames;
    VN_UINT64 eswitch_unicast_frames;
    VN_UINT64 eswitch_error_free_frames;
    VN_UINT64 eswitch_error_free_bytes;
};
// Seven 64-bit counters and nothing else: there is no version or size header here, unlike the raw
// driver statistics.
static_assert(sizeof(esw_statistics_v2) == 56);

// ---- fixed eight-function records ------------------------------------------------------
// Function maps: 4 bits per PCI function, function i owns bits 4i..4i+3.

constexpr int VN_NPAR_FIXED_FUNCS = 8;

struct vncnic_pci_func_cfg_t {
    VN_UINT32 func_type;
    VN_UINT32 func_id;
    VN_UINT32 min_bw;
    VN_UINT32 max_bw;
    VN_UINT8 def_mac_addr[6];
    // Written out so that port_num lands at 24 and the 64-bit pcfg_datap at 32, which is its
    // natural alignment.
    VN_UINT8 pad[2];
    VN_UINT32 port_num;
    VN_UINT32 pcfg_data1;
    VN_UINT64 pcfg_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_pci_func_cfg_t) == 48);

struct vncnic_pci_cfg_t {
    VN_UINT32 op_type;
    VN_UINT32 npar_cap;
    vncnic_pci_func_cfg_t func_cfg[VN_NPAR_FIXED_FUNCS];
    VN_UINT64 pcfg_datap;
    VN_UINT64 rsvdp;
};
// 8 + 8 * 48 + 16 = 408. The two 64-bit fields follow the entries here, while the `_v2` header has
// them in front.
static_assert(sizeof(vncnic_pci_cfg_t) == 408 && offsetof(vncnic_pci_cfg_t, func_cfg) == 8);

struct vncnic_npar_func_cfg_t {
    VN_UINT32 func_id;
    VN_UINT32 op_mode;
    VN_UINT32 port_num;
    VN_UINT32 fw_capab;
    VN_UINT32 min_bw;
    VN_UINT32 max_bw;
    VN_UINT32 avg_bw;
    VN_UINT32 burst_size;
    VN_UINT32 max_tx_queues;
    VN_UINT32 max_rx_queues;
    VN_UINT32 ncfg_data1;
    // Eleven 32-bit fields end at 44; these four bytes align ncfg_datap at 48. The `_v2` entry
    // keeps the same layout and uses this place for its `map`.
    char pad[4];
    VN_UINT64 ncfg_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_npar_func_cfg_t) == 64);

struct vncnic_npar_cfg_t {
    VN_UINT32 op_type;
    VN_UINT32 cfg_flag;
    VN_UINT32 npar_map;
    // Moves np_cfg from 12 to 16, since its entries contain 64-bit fields and need 8-byte
    // alignment.
    char pad[4];
    vncnic_npar_func_cfg_t np_cfg[VN_NPAR_FIXED_FUNCS];
    VN_UINT64 ncfg_datap;
    VN_UINT64 rsvdp;
};
// 16 + 8 * 64 + 16 = 544.
static_assert(sizeof(vncnic_npar_cfg_t) == 544 && offsetof(vncnic_npar_cfg_t, np_cfg) == 16);

struct vncnic_esw_prop_t {
    VN_UINT32 ivlan_id;
    VN_UINT32 ovlan_id;
    VN_UINT32 anti_spoof_chk;
    VN_UINT32 prop_data1;
    VN_UINT64 prop_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_esw_prop_t) == 32);

struct vncnic_esw_policy_t {
    VN_UINT32 mac_addr_change;
    VN_UINT32 tx_mcast_rep;
    VN_UINT32 rx_mcast_rep;
    VN_UINT32 host_vlan_tag;
    VN_UINT32 promisc_mode;
    VN_UINT32 vlan_filter;
    VN_UINT32 vlan_strip;
    VN_UINT32 offload_flags;
    VN_UINT32 policy_data1;  // discard tagged frames
    // Ten 32-bit words put policy_datap at 40. Without this one the compiler would leave an
    // unnamed hole in the same place.
    VN_UINT32 pad0;
    VN_UINT64 policy_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_esw_policy_t) == 56);

struct vncnic_esw_cfg_t {
    VN_UINT32 operation;
    VN_UINT32 port_num;
    VN_UINT32 sub_cmd;
    VN_UINT32 port_map;
    VN_UINT32 max_ucast_filter[2];
    VN_UINT32 max_act_vlan[2];
    // Properties and policies are two separate arrays here: 32 + 8 * 32 = 288 is where port_policy
    // starts, and 288 + 8 * 56 + 8 = 744 is the whole record. The `_v2` record pairs them per
    // function instead.
    vncnic_esw_prop_t port_prop[VN_NPAR_FIXED_FUNCS];
    vncnic_esw_policy_t port_policy[VN_NPAR_FIXED_FUNCS];
    VN_UINT64 esw_datap;
};
static_assert(sizeof(vncnic_esw_cfg_t) == 744 && offsetof(vncnic_esw_cfg_t, port_policy) == 288);

struct vncnic_npar_pm_t {
    VN_UINT32 op_type;
    VN_UINT32 action;
    // With 4 bits per function, function 2 owns bits 8 to 11 (mask 0xF00) and function 7 owns bits
    // 28 to 31. Eight functions use up the 32 bits, so a map cannot name a ninth. The setter
    // expects a single destination function here.
    VN_UINT32 dest_npar;  // function map
    // May name several functions, unlike dest_npar; each one becomes a driver record of its own
    // when the mirror is set.
    VN_UINT32 src_npar;   // function map
    VN_UINT32 port_num;
    VN_UINT32 pm_data1;
    VN_UINT64 pm_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_npar_pm_t) == 40);

struct vncnic_npar_ifvers_t {
    VN_UINT32 op_type;
    VN_UINT32 version;
    VN_UINT32 ifv_data1;
    char pad[4];
    VN_UINT64 ifv_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_npar_ifvers_t) == 32);

struct vncnic_esw_mib_t {
    VN_UINT16 fp_id;
    VN_UINT16 stat_vers;
    VN_UINT16 struct_size;
    VN_UINT16 pad1;
    VN_UINT64 rx_ucast_frames;
    VN_UINT64 rx_mcast_frames;
    VN_UINT64 rx_bcast_frames;
    VN_UINT64 rx_drop;
    VN_UINT64 rx_error;
    VN_UINT64 rx_local_frames;
    VN_UINT64 rx_byte_count;
    VN_UINT64 rsvd1;
    VN_UINT64 rsvd2;
    VN_UINT64 tx_ucast_frames;
    VN_UINT64 tx_mcast_frames;
    VN_UINT64 tx_bcast_frames;
    VN_UINT64 tx_drop;
    VN_UINT64 tx_errors;
    VN_UINT64 tx_local_frames;
    VN_UINT64 tx_byte_count;
    VN_UINT64 rsvd4;
    VN_UINT64 rsvd5;
};
// One 8-byte header, then nine 64-bit words for receive and nine for transmit: 8 + 72 + 72 = 152.
static_assert(sizeof(vncnic_esw_mib_t) == 152);

struct vncnic_esw_glb_stats_t {
    VN_UINT32 op_type;
    VN_UINT32 esw_map;  // 0, 1, or 2 for both
    VN_UINT32 clear_flag;
    VN_UINT32 pad1;
    // One entry for each eSwitch, 0 and 1; the record has room for both whichever esw_map value is
    // used. 16 + 2 * 152 + 8 gives the 328 bytes checked below.
    vncnic_esw_mib_t esw_stats[2];
    VN_UINT64 gstats_datap;
};
static_assert(sizeof(vncnic_esw_glb_stats_t) == 328);

struct vncnic_esw_pstats_t {
    VN_UINT32 op_type;
    VN_UINT32 func_map;
    VN_UINT32 clear_flag;
    VN_UINT32 pad1;
    vncnic_esw_mib_t port_stats[VN_NPAR_FIXED_FUNCS];
    VN_UINT64 pstats_datap;
};
// 16 + 8 * 152 + 8 = 1240.
static_assert(sizeof(vncnic_esw_pstats_t) == 1240);

// ---- variable-size records ---------------------------------------------------------------
// A header and n entries; n is the adapter's function count. Entry i is PCI
// function i and is selected by its `map` being 1.

struct vncnic_pci_func_cfg_v2 {
    VN_UINT32 func_type;
    VN_UINT32 func_id;
    VN_UINT32 min_bw;
    VN_UINT32 max_bw;
    VN_UINT8 def_mac_addr[6];
    VN_UINT8 pad[2];
    VN_UINT32 port_num;
    VN_UINT32 pcfg_data1;
    VN_UINT64 pcfg_datap;
    VN_UINT64 rsvdp;
};
// This entry has no `map` field, unlike the other `_v2` entries; its fields and size match the
// fixed vncnic_pci_func_cfg_t.
static_assert(sizeof(vncnic_pci_func_cfg_v2) == 48);

struct vncnic_pci_cfg_v2 {
    // Only 16 bits wide, against 32 bits in the other three `_v2` headers, so a value above 65535
    // does not fit.
    VN_UINT16 struct_size;
    VN_UINT16 struct_ver;
    VN_UINT32 op_type;
    VN_UINT32 npar_cap;
    VN_UINT32 max_pci_func_count;
    VN_UINT64 pcfg_datap;
    VN_UINT64 rsvdp;
    // A flexible array: sizeof counts the header only, and assigning or copying the struct by
    // value leaves the entries behind. Size the memory with vn_npar_pci_cfg_v2_size. The same
    // holds for the other records that end this way.
    vncnic_pci_func_cfg_v2 func_cfg[];
};
// The 32 is also the constant term in vn_npar_pci_cfg_v2_size; a change to the header has to be
// made in both places.
static_assert(sizeof(vncnic_pci_cfg_v2) == 32);

struct vncnic_npar_func_cfg_v2 {
    VN_UINT32 func_id;
    VN_UINT32 op_mode;
    VN_UINT32 port_num;
    VN_UINT32 fw_capab;
    VN_UINT32 min_bw;
    VN_UINT32 max_bw;
    VN_UINT32 avg_bw;
    VN_UINT32 burst_size;
    VN_UINT32 max_tx_queues;
    VN_UINT32 max_rx_queues;
    VN_UINT32 ncfg_data1;
    // At offset 44, where the fixed entry has padding, so the fields before and after it keep
    // their offsets.
    VN_UINT32 map;
    VN_UINT64 ncfg_datap;
    VN_UINT64 rsvdp;
};
static_assert(sizeof(vncnic_npar_func_cfg_v2) == 64);

struct vncnic_npar_cfg_v2 {
    VN_UINT32 struct_size;
    VN_UINT32 struct_ver;
    VN_UINT32 op_type;
    VN_UINT32 cfg_flag;
    VN_UINT32 npar_map;
    VN_UINT32 max_pci_func_count;
    VN_UINT64 ncfg_datap;
    VN_UINT64 rsvdp;
    vncnic_npar_func_cfg_v2 np_cfg[];
};
static_assert(sizeof(vncnic_npar_cfg_v2) == 40);

struct vncnic_esw_mib_v2 {
    VN_UINT16 fp_id;
    VN_UINT16 stat_vers;
    VN_UINT16 struct_size;
    VN_UINT16 pad1;
    // 64 bits wide here, while the `map` of the other entries has 32. It sits between the header
    // and the counters, so every counter lies 8 bytes further than in vncnic_esw_mib_t and the
    // entry grows from 152 to 160 bytes.
    VN_UINT64 map;
    VN_UINT64 rx_ucast_frames;
    VN_UINT64 rx_mcast_frames;
    VN_UINT64 rx_bcast_frames;
    VN_UINT64 rx_drop;
    VN_UINT64 rx_error;
    VN_UINT64 rx_local_frames;
    VN_UINT64 rx_byte_count;
    VN_UINT64 rsvd1;
    VN_UINT64 rsvd2;
    VN_UINT64 tx_ucast_frames;
    VN_UINT64 tx_mcast_frames;
    VN_UINT64 tx_bcast_frames;
    VN_UINT64 tx_drop;
    VN_UINT64 tx_errors;
    VN_UINT64 tx_local_frames;
    VN_UINT64 tx_byte_count;
    VN_UINT64 rsvd4;
    VN_UINT64 rsvd5;
};
static_assert(sizeof(vncnic_esw_mib_v2) == 160);

struct vncnic_esw_pstats_v2 {
    VN_UINT32 struct_size;
    VN_UINT32 struct_ver;
    VN_UINT32 op_type;
    VN_UINT32 func_map;
    VN_UINT32 clear_flag;
    VN_UINT32 max_pci_func_count;
    VN_UINT32 reserved1;
    VN_UINT32 reserved2;
    // Stands before the entries, because a flexible array has to come last; in the fixed record it
    // follows them.
    VN_UINT64 pstats_datap;
    vncnic_esw_mib_v2 port_stats[];
};
static_assert(sizeof(vncnic_esw_pstats_v2) == 40);

struct vncnic_esw_prop_v2 {
    VN_UINT32 map;
    VN_UINT32 ivlan_id;
    VN_UINT32 ovlan_id;
    VN_UINT32 anti_spoof_chk;
    VN_UINT32 prop_data1;
    // Pads the sixth 32-bit word so that prop_datap sits at 24; 24 + 4 * 8 = 56.
    VN_UINT32 rsvd0;
    VN_UINT64 prop_datap;
    VN_UINT64 rsvd1;
    VN_UINT64 rsvd2;
    VN_UINT64 rsvd3;
};
static_assert(sizeof(vncnic_esw_prop_v2) == 56);

struct vncnic_esw_policy_v2 {
    VN_UINT32 map;
    VN_UINT32 mac_addr_change;
    VN_UINT32 tx_mcast_rep;
    VN_UINT32 rx_mcast_rep;
    VN_UINT32 host_vlan_tag;
    VN_UINT32 promisc_mode;
    VN_UINT32 vlan_filter;
    VN_UINT32 vlan_strip;
    VN_UINT32 offload_flags;
    VN_UINT32 policy_data1;
    VN_UINT64 policy_datap;
    VN_UINT64 rsvdp;
    VN_UINT64 rsvd1;
    VN_UINT64 rsvd2;
    VN_UINT64 rsvd3;
};
// Ten 32-bit words and five 64-bit ones, 40 + 40. `map` in front brings the word count to ten, so
// no explicit pad is needed, but every 32-bit field lies 4 bytes further than in the fixed policy.
static_assert(sizeof(vncnic_esw_policy_v2) == 80);

// Both halves have a `map` of their own, at offsets 0 and 56 of the entry. Setting one does not
// set the other, so a caller selecting a function has to consider both.
struct vncnic_esw_prop_policy_v2 {
    vncnic_esw_prop_v2 port_prop;
    vncnic_esw_policy_v2 port_policy;
};
static_assert(sizeof(vncnic_esw_prop_policy_v2) == 136);

// This header has no max_pci_func_count, unlike the other three, so the number of entries has to
// come from the count parameter of the call that fills or takes the record.
struct vncnic_esw_cfg_v2 {
    VN_UINT32 struct_size;
    VN_UINT32 struct_ver;
    VN_UINT32 operation;
    VN_UINT32 port_num;
    VN_UINT32 sub_cmd;
    VN_UINT32 port_map;
    VN_UINT32 max_ucast_filter[2];
    VN_UINT32 max_act_vlan[2];
    VN_UINT64 esw_datap;
    vncnic_esw_prop_policy_v2 eswitch_params[];
};
static_assert(sizeof(vncnic_esw_cfg_v2) == 48);

// Bytes a `_v2` record of n functions needs.
constexpr VN_UINT32 vn_npar_pci_cfg_v2_size(VN_UINT32 n) { return 48 * n + 32; }
// Entry size times n plus header size, matching the static_asserts above. For n = 8 this gives 64
// * 8 + 40 = 552 bytes.
constexpr VN_UINT32 vn_npar_npar_cfg_v2_size(VN_UINT32 n) { return 64 * n + 40; }
// For n = 8: 160 * 8 + 40 = 1320 bytes, more than the 1240 of the fixed record because each entry
// is 8 bytes longer.
constexpr VN_UINT32 vn_npar_pstats_v2_size(VN_UINT32 n) { return 160 * n + 40; }
// For n = 8: 136 * 8 + 48 = 1136 bytes.
constexpr VN_UINT32 vn_npar_esw_cfg_v2_size(VN_UINT32 n) { return 136 * n + 48; }
// The size of a vncnic_esw_pstats_v2 with two entries, one per eSwitch: 160 * 2 + 40 = 360. It
// takes no n because it does not depend on the function count.
constexpr VN_UINT32 vn_npar_glb_stats_v2_size() { return 360; }
// n records of vn_npar_rom_settings back to back with no header; 16 functions take 4096 bytes.
constexpr VN_UINT32 vn_npar_region_v2_size(VN_UINT32 n) { return 256 * n; }

// ---- partitioning settings in flash -----------------------------------------------------

// One PCI function's record in regions 147 and 145; its 128 16-bit words sum
// to zero.
struct vn_npar_rom_settings {
    VN_UINT32 signature;
    VN_UINT32 cap_mask;
    VN_UINT8 port_num;
    VN_UINT8 reserved[3];
    VN_UINT32 nic_flag_bits;
    VN_UINT16 max_bw;  // 0xFFFF: no percent bound
    // The maximum comes before the minimum here, while the driver, fixed and `_v2` records put
    // min_bw first. Copy the two by name, since a block copy would swap them.
    VN_UINT16 min_bw;
    VN_UINT32 vlan_tag;
    // 64 bits wide, whereas def_mac_addr in the other records is an array of six bytes, so the two
    // differ in size and cannot be copied whole.
    VN_UINT64 mac_addr;
    VN_UINT8 unused[222];
    // The word that balances the rest modulo 0x10000: if the other 127 words sum to 0x1234, it
    // must be 0xEDCC. Any edit to the record makes it stale. A record of all zero bytes also
    // satisfies the rule, while one of all 0xFF bytes sums to 0xFF80 and does not.
    VN_UINT16 chksum;
} __attribute__((packed));
// 256 bytes are the 128 words of the checksum and the stride of vn_npar_region_v2_size. The named
// fields end at 32, and 32 + 222 = 254 is where chksum sits, so a new field has to take its bytes
// out of `unused`.
static_assert(sizeof(vn_npar_rom_settings) == 256);
static_assert(offsetof(vn_npar_rom_settings, max_bw) == 16 && offsetof(vn_npar_rom_settings, chksum) == 254);

// ---- driver-record transfers ---------------------------------------------------------------

VN_STATUS vn_get_npar_config_lnx(const char* interface, vncnic_npar_func_cfg* data, VN_UINT32 max_npar);
// If only two of these 16-byte records were moved, the status would be the two's complement of 32,
// 0xFFFFFFE0. A nonzero status is therefore not always one of the constants above.
VN_STATUS vn_set_npar_config_lnx(const char* interface, const vncnic_npar_func_cfg* data, VN_UINT32 count_npar);
VN_STATUS vn_get_pci_function_config_lnx(const char* interface, vncnic_pci_func_cfg* data, VN_UINT32 max_npar);
VN_STATUS vn_get_eswitch_config_lnx(const char* interface, vncnic_esw_func_cfg* data, VN_UINT32 max_npar);
VN_STATUS vn_set_eswitch_config_lnx(const char* interface, const vncnic_esw_func_cfg* data, VN_UINT32 npar_count);
VN_STATUS vn_get_port_mirror_config_lnx(const char* interface, vncnic_pm_func_cfg* data, VN_UINT32 max_npar);
// Takes no count, as the record describes one function. vn_set_port_mirror_config is the call that
// covers several sources.
VN_STATUS vn_set_port_mirror_config_lnx(const char* interface, const vncnic_pm_func_cfg* data);
VN_STATUS vn_get_eswitch_glb_stats_lnx(const char* interface, vncnic_esw_statistics* data, VN_UINT32 eswitch_id);
// `data` is const here: the counters are not handed back through it, so a caller who wants the
// last values reads them first.
VN_STATUS vn_clear_eswitch_glb_stats_lnx(const char* interface, const vncnic_esw_statistics* data,
                                         VN_UINT32 eswitch_id);
VN_STATUS vn_get_eswitch_vport_stats_lnx(const char* interface, vncnic_esw_statistics* data, VN_UINT32 port_id);
VN_STATUS vn_clear_eswitch_vport_stats_lnx(const char* interface, const vncnic_esw_statistics* data,
                                           VN_UINT32 port_id);

// ---- interface checks and discovery ---------------------------------------------------------

VN_STATUS check_velnor_interface(const char* if_name, VN_UINT32* port);
VN_STATUS check_velnor_interface_for_listing(const char* if_name, VN_UINT32* port);
VN_STATUS vn_npar_check_mgmt_function(const char* interface);
// Both lists fill at most `capacity` 64-byte slots. When more interfaces
// pass, the slots are filled, the count says how many would pass and the
// status is 60.
VN_STATUS vn_npar_get_mgmt_func(char* management_buf, VN_UINT32* port, VN_UINT32* npar_mgmt_func_count,
                                VN_UINT32 capacity);
// The buffer must hold capacity * 64 bytes. After status 60 the count can exceed the slots filled:
// with a capacity of 4 and 6 matching interfaces it says 6 but only 4 slots are valid, so a loop
// over the list must stop at the smaller number.
VN_STATUS vn_npar_get_vnc_pci_funcs(char* management_buf, VN_UINT32* count_mgmt_port, VN_UINT32 capacity);
// pci_busid: at least 33 bytes.
VN_STATUS vn_npar_get_pci_busid(const char* interface, char* pci_busid);
// No length is passed for new_id, so the caller alone is responsible for making it large enough;
// the same goes for if_name and serial_number in the next two calls.
VN_STATUS vn_get_pf_bdf(char* pci_id, int pci_func_number, char* new_id);
VN_STATUS vn_get_pf_ifname(const char* db, const char* pf_bdf, char* if_name);
VN_STATUS vn_napr_get_serial_id(char* hDevice, char* serial_number);
// A flat list of 96 bytes, with address k at byte 6 * k.
VN_STATUS vn_npar_get_camram_macaddr(char* hDevice, VN_UINT8* mac_list);  // 16 x 6 bytes

VN_STATUS vn_get_npar_interface_info(const char* interface, VN_UINT32* version, VN_UINT32* max_functions);
VN_STATUS vn_get_interface_version(const char* interface, vncnic_npar_ifvers_t* data);
VN_STATUS vn_npar_internal_get_device(const char* interface, VN_UINT32* device_id);
VN_STATUS vn_npar_internal_get_max_func_count(const char* device, VN_UINT32* max_pci_func_count);
VN_STATUS vn_get_eswitch_stats_v2(const char* device, esw_statistics_v2* qstats);

VN_STATUS npar_nic_set_api_features(VNNPAR_API_FEATURES mask);
VN_STATUS npar_nic_get_api_features(VNNPAR_API_FEATURES* mask);

// ---- fixed records: dispatch, getters, setters, counters -------------------------------------

VN_STATUS vn_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data);
VN_STATUS vn_r4v_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data);
VN_STATUS vn_kestra_get_pci_function_config(const char* device, vncnic_pci_cfg_t* data);
VN_STATUS vn_get_npar_config(const char* interface, vncnic_npar_cfg_t* data);
VN_STATUS vn_r4v_get_npar_config(const char* interface, vncnic_npar_cfg_t* data);
VN_STATUS vn_kestra_get_npar_config(const char* interface, vncnic_npar_cfg_t* data);
VN_STATUS vn_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data);
VN_STATUS vn_r4v_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data);
VN_STATUS vn_kestra_get_eswitch_config(const char* interface, vncnic_esw_cfg_t* data);
VN_STATUS vn_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data);
VN_STATUS vn_r4v_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data);
VN_STATUS vn_kestra_get_port_mirror_config(const char* interface, vncnic_npar_pm_t* data);

VN_STATUS vn_set_npar_config(const char* interface, const vncnic_npar_cfg_t* data);
VN_STATUS vn_r4v_set_npar_config(const char* interface, const vncnic_npar_cfg_t* data);
VN_STATUS vn_set_eswitch_config(const char* interface, const vncnic_esw_cfg_t* data);
VN_STATUS vn_r4v_set_eswitch_config(const char* interface, const vncnic_esw_cfg_t* data);
// One record per mirrored source function of `src_npar`, naming the single
// destination function of `dest_npar`.
VN_STATUS vn_set_port_mirror_config(const char* interface, const vncnic_npar_pm_t* data);
VN_STATUS vn_get_eswitch_glb_stats(const char* interface, vncnic_esw_glb_stats_t* data);
VN_STATUS vn_get_eswitch_vport_stats(const char* interface, vncnic_esw_pstats_t* data);
VN_STATUS vn_r4v_get_eswitch_vport_stats(const char* interface, vncnic_esw_pstats_t* data);

VN_UINT32 check_bw(VN_UINT32 min_bw, VN_UINT32 max_bw);
VN_UINT32 check_vlan_id(VN_UINT32 vlan);

// ---- variable-size records ----------------------------------------------------------------------
// Null buffer or *size_buff below the need: the need goes to *size_buff, n to
// the count, and the call returns 60.

VN_STATUS vn_get_pci_function_config_v2(const char* device, VN_UINT32* max_pci_func, VN_UINT32* size_buff,
                                        vncnic_pci_cfg_v2* buffer);
// *size_buff is read and written: it brings in the buffer size and takes back the need. With eight
// functions, a null buffer yields 60, *size_buff = 552 and *max_func = 8; a second call with 552
// bytes then meets the size check.
VN_STATUS vn_get_npar_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                vncnic_npar_cfg_v2* buffer);
VN_STATUS vn_set_npar_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                vncnic_npar_cfg_v2* buffer);
VN_STATUS vn_get_eswitch_vport_stats_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                        vncnic_esw_pstats_v2* buffer);
// The need is vn_npar_glb_stats_v2_size(), 360 bytes, and the entries stand for eSwitches, not PCI
// functions, though the record type is the one used for the per-function counters.
VN_STATUS vn_get_eswitch_glb_stats_v2(const char* device, VN_UINT32* max_eswitch, VN_UINT32* size_buff,
                                      vncnic_esw_pstats_v2* buffer);
VN_STATUS vn_get_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                   vncnic_esw_cfg_v2* buffer);
VN_STATUS vn_set_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                   vncnic_esw_cfg_v2* buffer);
VN_STATUS vn_generic_set_eswitch_config_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                           vncnic_esw_cfg_v2* buffer);
// The buffer is untyped but laid out as n consecutive vn_npar_rom_settings, function i at byte 256
// * i.
VN_STATUS vn_r4v_read_active_npar_region_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                            void* buffer);
VN_STATUS vn_r4v_write_active_npar_region_v2(const char* device, VN_UINT32* max_func, VN_UINT32* size_buff,
                                             void* buffer);

// The generic operations behind the size check; `size` is the caller's
// buffer size, already checked against n.
VN_STATUS vn_generic_get_pci_function_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                vncnic_pci_cfg_v2* data);
VN_STATUS vn_generic_get_npar_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_npar_cfg_v2* data);
VN_STATUS vn_generic_set_npar_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_npar_cfg_v2* data);
VN_STATUS vn_generic_get_eswitch_config_v2(const char* device, VN_UINT32 n, VN_UINT32 size, vncnic_esw_cfg_v2* data);
// Takes n and size by value and the record as const, so it cannot report a needed size; that
// exchange belongs to the `_v2` calls above.
VN_STATUS vn_generic_set_eswitch_config_v2_lnx(const char* device, VN_UINT32 n, VN_UINT32 size,
                                               const vncnic_esw_cfg_v2* data);
VN_STATUS vn_generic_get_eswitch_vport_stats_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                vncnic_esw_pstats_v2* data);
VN_STATUS vn_generic_get_eswitch_global_stats_v2(const char* device, VN_UINT32 n, VN_UINT32 size,
                                                 vncnic_esw_pstats_v2* data);

// ---- flash records -----------------------------------------------------------------------------

VN_STATUS UpdateFunctionChecksum(void* buffer);  // one 256-byte record
VN_STATUS vn_r4v_read_active_npar_region(const char* Device, VN_UINT32 size, VN_UINT32* ptr32);
// The size goes in by value, so the need cannot be handed back as the `_v2` form does. A record
// edited in memory breaks the sum-to-zero rule until UpdateFunctionChecksum has run on it, once
// for each 256-byte record changed.
VN_STATUS vn_r4v_write_active_npar_region(const char* Device, VN_UINT32 size, VN_UINT32* ptr32);
VN_STATUS vn_npar_get_board_info(const char* Device, VN_UINT32 size, VN_UINT32* ptr32);
VN_STATUS vn_npar_get_feature_exclusivity_mask(const char* Device, VN_UINT32* feature_excl_mask);
VN_STATUS vn_npar_get_feature_mask(const char* Device, VN_UINT32* feature_mask);
// The size is passed by pointer because the result is an array, while the two mask getters above
// each deliver a single 32-bit word.
VN_STATUS vn_npar_get_func_cap_mask_array(const char* Device, VN_UINT32* size_buffer, VN_UINT32* buffer);
VN_STATUS vn_check_sriov_status(const char* Device, VN_UINT32* status, VN_UINT32* reserved);
