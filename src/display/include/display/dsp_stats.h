// Port statistics: the two counter sets (1 the MAC counters, 5 the NIC
// driver counters), their reset baselines, and the displays, resets and
// undos of one port and of all ports.
//
// The adapters' counters cannot be cleared: a reset stores the current
// counters as a baseline file of the port and set, and every later display
// shows each counter less its baseline. Instances are 0-based; results are
// CLI return codes unless noted.
#pragma once

#include "cna/cna_port_records.h"

#include <cstddef>
#include <cstdint>

// ---- current counters -------------------------------------------------------------------

// Each reads into a static record of its own (overwritten by the next
// call). The port-handle forms give an all-zero record when the read fails;
// the instance forms give null for an instance without a port, or when the
// read failed (a zero record would pass for counters).
CNA_XGMAC_STATISTICS* stats_get_port_statistics_XGMAC(CNA_HANDLE portHandle);
CNA_VN_NIC_STATISTICS* stats_get_port_statistics_NIC(CNA_HANDLE portHandle);
CNA_XGMAC_STATISTICS* stats_get_port_statistics_for_port_instance_XGMAC(int instance);
CNA_VN_NIC_STATISTICS* stats_get_port_statistics_for_port_instance_NIC(int instance);
// A second record, so a display can test counter support while it prints
// the first.
CNA_VN_NIC_STATISTICS* stats_get_port_statistics_for_port_instance_NIC_v2(int instance);

// ---- baseline files ---------------------------------------------------------------------

inline constexpr uint32_t cfi_UNIQUE = 0x1ABCDFF9;

struct CFI_STATS_SIGN {
    uint32_t unique;
    uint8_t mac[6];
    uint8_t pad[2];
    int32_t instance_idx;
    int32_t os;
    int32_t reserved1;
    int32_t reserved2;
    int32_t stats_type;
};
static_assert(sizeof(CFI_STATS_SIGN) == 32);
static_assert(offsetof(CFI_STATS_SIGN, instance_idx) == 12);
static_assert(offsetof(CFI_STATS_SIGN, stats_type) == 28);

// 1 when `signature` or `mac` is null or the instance is negative, else 0.
int cfi_mksign(CFI_STATS_SIGN* signature, const CNA_MACADDR* mac, int instance, int set);
bool sign_eq(const CFI_STATS_SIGN* a, const CFI_STATS_SIGN* b);

// The baseline file of (instance, set) in the user's private folder, in one
// static buffer (the next call overwrites it).
const char* cfi_stats_get_reset_file_name(int instance, int set);

// Stores signature and record as the baseline at `path`; the previous
// baseline stays whole unless the new one was written completely. 0 or 1.
int cfi_stats_set_stats(const char* path, const CFI_STATS_SIGN* signature, const void* record, size_t size);
// 0 with the record read when the file carries the expected signature and
// a whole record; 1 otherwise.
int cfi_stats_get_stats(const char* path, const CFI_STATS_SIGN* expected, void* record, size_t size, int instance,
                        int set);

// ---- arithmetic ---------------------------------------------------------------------------

// counter - baseline when the baseline is below the counter, else 0.
uint64_t stats_AminusB(uint64_t counter, uint64_t baseline);
// The number of checked counters below their baseline.
int stats_negative_cnt_XGMAC(const CNA_XGMAC_STATISTICS* current, const CNA_XGMAC_STATISTICS* baseline);
int stats_negative_cnt_NIC(const CNA_VN_NIC_STATISTICS* current, const CNA_VN_NIC_STATISTICS* baseline);
void stats_subtract_statistics_XGMAC(CNA_XGMAC_STATISTICS* current, const CNA_XGMAC_STATISTICS* baseline);
void stats_subtract_statistics_NIC(CNA_VN_NIC_STATISTICS* current, const CNA_VN_NIC_STATISTICS* baseline);

// ---- printing -----------------------------------------------------------------------------

uint64_t toZeroWhenUnsupported(uint64_t value);
// 1 for a null record, else 0.
int stats_display_port_STATISTICS_struc_XGMAC(const CNA_XGMAC_STATISTICS* record);
int stats_display_port_STATISTICS_struc_NIC(const CNA_VN_NIC_STATISTICS* record, int instance);

// ---- entry points -------------------------------------------------------------------------

int stats_get_port_statistics_via_external_file_XGMAC(int instance, CNA_XGMAC_STATISTICS* record);
int stats_get_port_statistics_via_external_file_NIC(int instance, CNA_VN_NIC_STATISTICS* record);

int stats_display_port_statistics_via_external_file(int instance, int set);
int stats_display_port_statistics_via_external_file_for_all_ports(int set);
int stats_reset_port_statistics_for_port_via_external_file(int instance, int set);
int stats_reset_port_statistics_for_port_via_external_file_NIC(int instance, int set);
int stats_reset_port_statistics_via_external_file_for_all_ports(int set);
int stats_undo_reset_port_statistics_for_port_via_external_file(int instance, int set);
int stats_undo_reset_port_statistics_for_port_via_external_file_NIC(int instance, int set);
int stats_undo_reset_port_statistics_via_external_file_for_all_ports(int set);
// Both sets of every port, as -sreset and -sunreset make them: the MAC set's
// result, and the NIC set's in `nic_result`. A port's two baselines are one
// change, made in the pass of the MAC set.
int stats_reset_both_sets_for_all_ports(int* nic_result);
int stats_undo_reset_both_sets_for_all_ports(int* nic_result);

// The steps of the menu actions (the actions are in display/menu_items.h).
int stats_DISPLAY_implementation(int set);
int stats_RESET_implementation(int set);
int stats_UNDO_RESET_implementation(int set);

namespace dsp_stats {

// The private folder of the user `uid` below /tmp.
const char* private_folder(unsigned uid, char* buffer, size_t size);
// Whether a folder with these properties may hold the user's baselines: a
// real folder (not a link), owned by `uid`, no group or other permissions.
bool private_folder_usable(bool is_folder, unsigned owner, unsigned mode, unsigned uid);
// Removes the baseline at `path` when it is a plain file of the private
// folder; anything else there (a link, a FIFO) is left alone.
void remove_baseline(const char* path);
// True for the NIC counters (by byte offset) whose drop below the baseline
// makes the baseline unusable: those printed, but for rxLroBytes.
bool nic_counter_is_checked(size_t offset);

}  // namespace dsp_stats
