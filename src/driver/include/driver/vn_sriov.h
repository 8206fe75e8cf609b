// SR-IOV, board temperature, beacon, quiescent mode and the firmware
// mini-dump of the hardware tool library. Every entry point takes the Linux
// interface name of one port first.
#pragma once

#include "driver/vn_types.h"

#include <cstddef>

struct ethtool_dump;

// ---- SR-IOV records ----------------------------------------------------------------

struct vn_sriov_ioctl_ver_t {
    VN_INT32 major;
    VN_INT32 minor;
    VN_INT32 rev;
    VN_INT32 rsvd1;
};
static_assert(sizeof(vn_sriov_ioctl_ver_t) == 16);

struct vn_sriov_capability_t {
    VN_UINT8 sriov_support;
    VN_UINT8 vf_rss_support;
    VN_UINT8 vlan_support;
    VN_UINT8 reserved[5];
    VN_UINT32 num_max_vfs;
    VN_UINT32 num_max_mac_addresses;
    VN_UINT32 num_max_queue_pairs;
    VN_UINT32 num_max_vports;
};
static_assert(sizeof(vn_sriov_capability_t) == 24);

struct vn_sriov_pf_info {
    vn_sriov_ioctl_ver_t version;
    vn_sriov_capability_t swCapability;
    vn_sriov_capability_t hwCapability;
    VN_UINT32 num_active_vfs;
    VN_UINT32 num_assigned_vfs;
    VN_UINT32 num_max_ff_vports;
    VN_UINT32 num_ff_active_vports;
    VN_UINT32 num_ff_pf_active_vports;
    VN_UINT32 num_ff_vf_active_vports;
    VN_UINT32 reserved0;
    VN_UINT32 reserved1;
    VN_UINT32 reserved2;
    VN_UINT32 reserved3;
};
using VN_SRIOV_PF_INFO = vn_sriov_pf_info;
using PVN_SRIOV_PF_INFO = vn_sriov_pf_info*;
static_assert(sizeof(VN_SRIOV_PF_INFO) == 104);
static_assert(offsetof(VN_SRIOV_PF_INFO, num_active_vfs) == 64);

struct vn_mac_t {
    VN_UINT8 mac_address[6];
    VN_UINT8 pad[2];
};
static_assert(sizeof(vn_mac_t) == 8);

struct vn_bw_t {
    VN_UINT32 min_bw;
    VN_UINT32 max_bw;
};
static_assert(sizeof(vn_bw_t) == 8);

struct vn_sriov_vf_info {
    vn_sriov_ioctl_ver_t version;
    vn_mac_t current_mac;
    vn_mac_t permanent_mac;
    vn_bw_t bandwidth;
    VN_UINT8 vm_name[256];
    VN_UINT8 vf_drv_version[256];
    VN_UINT8 anti_mac_spoof;
    VN_UINT8 rss_enabled;
    VN_UINT8 reserved[6];
    VN_UINT32 vf_id;
    VN_UINT32 num_vf_active_vports;
    VN_UINT32 vlan_id;
    VN_UINT32 num_rss_rings;
    VN_UINT32 num_mac_filters;
    VN_UINT32 reserved1;
    VN_UINT32 vports_ids[128];
    VN_UINT32 reserved2;
    VN_UINT32 reserved3;
};
using VN_SRIOV_VF_INFO = vn_sriov_vf_info;
using PVN_SRIOV_VF_INFO = vn_sriov_vf_info*;
static_assert(sizeof(VN_SRIOV_VF_INFO) == 1104);
static_assert(offsetof(VN_SRIOV_VF_INFO, anti_mac_spoof) == 552);
static_assert(offsetof(VN_SRIOV_VF_INFO, vf_id) == 560);

struct vn_vport_info_t {
    vn_sriov_ioctl_ver_t version;
    VN_UINT32 vport_id;
    VN_UINT32 enabled;  // bit 0x4: anti-spoof checking on
    vn_bw_t bw;
    VN_UINT32 num_mac_filter;
    VN_UINT32 num_vlan_filter;
    vn_mac_t mac_addr;
    VN_UINT32 pvid;
    VN_UINT32 mtu;
    VN_UINT32 num_tx_queues;
    VN_UINT32 num_rx_queues;
    VN_UINT8 vport_state;
    VN_UINT8 rsvd[7];
    VN_UINT32 attached_func_id;
    VN_UINT32 num_queue_pairs;
    VN_UINT32 rsvd1;
    VN_UINT32 rsvd2;
    VN_UINT64 rsvd3;
};
static_assert(sizeof(vn_vport_info_t) == 96);

struct vn_sriov_get_vport_info_t {
    vn_sriov_ioctl_ver_t version;
    VN_INT32 vf_id;
    VN_UINT32 num_vports;
    vn_vport_info_t vport_info;
};
using VN_SRIOV_GET_VPORT_INFO = vn_sriov_get_vport_info_t;
static_assert(sizeof(VN_SRIOV_GET_VPORT_INFO) == 120);
static_assert(offsetof(VN_SRIOV_GET_VPORT_INFO, vport_info) == 24);

// The driver's "brd_temp" attribute.
struct vntools_board_temp {
    VN_UINT16 brd_temp;  // degrees Celsius
    VN_UINT16 brd_state;
    VN_UINT32 rsvd1;
    VN_UINT64 rsvd2;
};
using VNTOOLS_BOARD_TEMP = vntools_board_temp;
static_assert(sizeof(VNTOOLS_BOARD_TEMP) == 16);

// Active partitioning region: where the SR-IOV settings live.
constexpr VN_UINT32 VN_SRIOV_REGION = 0x93;
constexpr VN_UINT32 VN_SRIOV_VF1_OFFSET = 64;
constexpr VN_UINT32 VN_SRIOV_VF2_OFFSET = 320;
constexpr VN_UINT32 VN_SRIOV_ENABLE_OFFSET = 248;

// ---- SR-IOV in flash (Kestra and Vintra; R4V answers 29) ---------------------------

VN_STATUS vn_get_sriov_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 sriov_status, PVN_UINT32 vf1,
                              PVN_UINT32 vf2, PVN_UINT32 reserved);
// Counts above 255 do not fit the flash byte and are refused with 1.
VN_STATUS vn_change_sriov_status(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 sriov_status, PVN_UINT32 vf1,
                                 PVN_UINT32 vf2, PVN_UINT32 reserved);

// ---- SR-IOV through the driver and the ip tool --------------------------------------

VN_STATUS vn_get_number_of_vfs(char* interface, VN_UINT32* count_vfs);
VN_STATUS vn_read_device_pci_cnfg_space(char* interface, VN_UINT8* buffer, VN_UINT32 size);
VN_STATUS vn_get_sriov_pf_info(VN_ADAPTER_HANDLE hDevice, PVN_SRIOV_PF_INFO pfinfo, PVN_UINT64 reserved);
VN_STATUS vn_sriov_create_vfs(VN_ADAPTER_HANDLE hDevice, VN_UINT32 vf_count, PVN_UINT64 reserved);
VN_STATUS vn_get_sriov_vf_info(VN_ADAPTER_HANDLE hDevice, VN_UINT32 vf_num, PVN_SRIOV_VF_INFO vfInfo,
                               PVN_UINT64 reserved);
VN_STATUS vn_get_sriov_vport_info(VN_ADAPTER_HANDLE hDevice, VN_SRIOV_GET_VPORT_INFO* vport,
                                  PVN_UINT64 reserved);
VN_STATUS vn_set_sriov_vf_mac_address(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, vn_mac_t MAC_address,
                                      PVN_UINT64 reserved);
VN_STATUS vn_set_sriov_vf_port_vlan_id(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 vlanId,
                                       PVN_UINT64 reserved);
VN_STATUS vn_set_sriov_vf_bw(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 bw, VN_UINT32 bw_max,
                             PVN_UINT64 reserved);
VN_STATUS vn_set_sriov_vf_anti_mac_spoof_chk(VN_ADAPTER_HANDLE pf, VN_UINT32 vf_num, VN_UINT32 spoof_chk,
                                             PVN_UINT64 reserved);

// ---- temperature, beacon, quiescent mode --------------------------------------------

VN_STATUS vn_check_temperature(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 JuncTemp);
VN_STATUS vn_get_temperature(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 JuncTemp, PVN_UINT32 reserved);
// hwmonX: the caller's 64-byte buffer.
VN_STATUS vn_get_hwmon_interface(char* device, char* hwmonX);
VN_STATUS vn_r4v_check_temperature();
VN_STATUS vn_get_beacon_state(VN_ADAPTER_HANDLE hDevice, PVN_UINT32 state);
VN_STATUS vn_beacon_test(VN_ADAPTER_HANDLE hDevice, VN_UINT32 enable);
// enable other than 0 and 1 is refused with 1.
VN_STATUS vn_r4v_beacon_test(char* hDevice, VN_UINT32 enable);
VN_STATUS vn_change_quiescent_mode(VN_ADAPTER_HANDLE hDevice, VN_UINT32 status);

// ---- firmware mini-dump ---------------------------------------------------------------

constexpr const char* VN_FW_DUMP_FOLDER = "/opt/Velnor_Corporation/FW_Dumps";

VN_STATUS vn_get_fw_mini_dump_state(char* hDevice, VN_UINT32* dump_state);
VN_STATUS vn_set_fw_mini_dump_state(char* hDevice, VN_UINT32 dump_state);
VN_STATUS vn_get_fw_mini_dump_capture_mask(char* hDevice, VN_INT32* dump_mask);
VN_STATUS vn_set_fw_mini_dump_capture_mask(char* hDevice, VN_INT32 dump_mask);
// minidump_file: the caller's buffer of at least 256 bytes; when a saved dump
// is copied, the name actually written (".gz"/".tgz" kept) comes back in it.
// reserved1 (out): dump size; *reserved2 == 1 forces a new dump.
VN_STATUS vn_get_fw_mini_dump(char* hDevice, char* minidump_file, VN_UINT64* reserved1, VN_UINT64* reserved2,
                              VN_UINT64* reserved3);
VN_STATUS vn_upstream_set_dump_mode(char* devname, char* dump_flag_str);
VN_STATUS vn_upstream_get_dump_info(char* devname, VN_INT32* flag, VN_INT32* size, char* file);
VN_STATUS vn_writefwdump(ethtool_dump* dump, const char* dump_file);
// filename: at least 256 bytes; the destination name is written back.
VN_STATUS copy_dump_from_file(char* hDevice, char* directory, int count, char* filename, VN_UINT32* size);
VN_STATUS vn_check_minidump_status_node(const char* fname);
VN_STATUS vn_get_minidump_status(const char* device_file, VN_INT32* status);
// Returns the number, or 1 on failure (ambiguous with a parsed 1, as callers
// of this helper have always accepted).
unsigned long vn_get_uint_range(char* string, int base, unsigned long max);
VN_UINT32 vn_generate_u32(char* str, int base);
