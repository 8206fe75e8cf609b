// Port statistics: the current counters, the arithmetic against a reset
// baseline, and the display, reset and undo entry points of one port and of
// all ports, with the steps of the statistics menu.
#include "display/dsp_stats.h"

#include "display/dsp_print.h"
#include "display/menu_items.h"
#include "display/dsp_switch_services.h"

#include "framework/cliret.h"
#include "framework/tracen.h"

#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "portmodel/port_walk.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kSetXGMAC = 1;
constexpr int kSetNIC = 5;
constexpr const char* kResetBanner = "Port statistics reset for %lld. CNA Port Index\n";
constexpr const char* kUndoBanner = "Port statistics undo reset for %lld. CNA Port Index\n";

int no_cnas_notice() {
    TRACEN_LOG(TRACEN_LEVEL_WARNING, "No CNAs Detected in system\n\n");
    return 1;
}

// The signature a baseline of (instance, set) carries; 1 without adapters
// or without the port's MAC.
int signature_of(int instance, int set, CFI_STATS_SIGN* signature) {
    if (!nicadapter_CNAS_detected()) return no_cnas_notice();
    if (cfi_mksign(signature, nicadapter_get_instance_macaddr(instance), instance, set) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to create signature for reset statistics operation\n");
        return 1;
    }
    return 0;
}

NICADAPTER_PORT_ENTRY* port_of(int instance) {
    if (!nicadapter_CNAS_detected()) return nullptr;
    DSP_INSTANCE at{};
    return dsp_instance_entries(instance, &at) ? at.port : nullptr;
}

CNA_HANDLE handle_of(const NICADAPTER_PORT_ENTRY* port) { return static_cast<CNA_HANDLE>(port->info.port_handle); }

// The instance forms: null without a port, and null when the read fails, so
// that a failed read is not taken for counters.
template <class Record>
Record* read_for_instance(int instance, Record* into, int (*read)(CNA_HANDLE, Record*)) {
    NICADAPTER_PORT_ENTRY* port = port_of(instance);
    if (port == nullptr) return nullptr;
    *into = Record{};
    if (read(handle_of(port), into) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "Unable to read the statistics of instance %d\n", instance);
        *into = Record{};
        return nullptr;
    }
    return into;
}

// The words of one group of the NIC record that a baseline reduces.
struct NicGroup {
    size_t first;  // word index
    size_t count;
};
// Every named counter but lroSessions; the reserved words stay as read.
constexpr NicGroup kNicSubtracted[] = {
    {offsetof(CNA_VN_NIC_STATISTICS, ctrs.lsoTxOk) / 8, 9},
    {offsetof(CNA_VN_NIC_STATISTICS, txs) / 8, 20},
    {offsetof(CNA_VN_NIC_STATISTICS, rxs) / 8, 33},
    {offsetof(CNA_VN_NIC_STATISTICS, macs) / 8, 33},
};
constexpr size_t kXgmacCounters = offsetof(CNA_XGMAC_STATISTICS, reserved) / 8;

uint64_t word(const void* record, size_t index) {
    uint64_t v = 0;
    std::memcpy(&v, static_cast<const char*>(record) + index * 8, sizeof v);
    return v;
}
void set_word(void* record, size_t index, uint64_t v) { std::memcpy(static_cast<char*>(record) + index * 8, &v, 8); }

struct SetKind {
    int set;
    size_t size;
};

// Reduces `current` by the baseline of (instance, set), or deletes a
// baseline that does not fit; 1 when nothing may be shown.
template <class Record>
int reduce_by_baseline(int instance, int set, Record* record, Record* (*read_current)(int),
                       int (*negative)(const Record*, const Record*), void (*subtract)(Record*, const Record*)) {
    if (record == nullptr) return 1;
    *record = Record{};
    CFI_STATS_SIGN signature{};
    if (const int rc = signature_of(instance, set, &signature)) return rc;
    Record* current = read_current(instance);
    // Without current counters every baseline would look above them: keep
    // it for the next run and show nothing.
    if (current == nullptr) return 1;
    const char* file = cfi_stats_get_reset_file_name(instance, set);
    Record baseline{};
    if (cfi_stats_get_stats(file, &signature, &baseline, sizeof baseline, instance, set) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "Attempt to unlink tmp file %s (unable to get old statistics)\n", file);
        dsp_stats::remove_baseline(file);
    } else if (negative(current, &baseline) > 0) {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "Unlink tmp file %s (incorrect values in file)\n", file);
        dsp_stats::remove_baseline(file);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_EVENT, "Attempt to calculste reset\n");
        subtract(current, &baseline);
    }
    *record = *current;
    return 0;
}

template <class Record>
int store_baseline(int instance, int set, Record* (*read_current)(int)) {
    CFI_STATS_SIGN signature{};
    if (const int rc = signature_of(instance, set, &signature)) return rc;
    // A failed read must not become a baseline of zeros.
    Record* current = read_current(instance);
    if (current == nullptr) return 1;
    return cfi_stats_set_stats(cfi_stats_get_reset_file_name(instance, set), &signature, current, sizeof *current);
}

int undo_baseline(int instance, int set) {
    if (!nicadapter_CNAS_detected()) return no_cnas_notice();
    const char* file = cfi_stats_get_reset_file_name(instance, set);
    TRACEN_LOG(TRACEN_LEVEL_EVENT, "Unlink tmp file %s (incorrect values in file)\n", file);
    dsp_stats::remove_baseline(file);
    return 0;
}

int store_set(int instance, int set) {
    return set == kSetNIC ? stats_reset_port_statistics_for_port_via_external_file_NIC(instance, set)
                          : stats_reset_port_statistics_for_port_via_external_file(instance, set);
}

// One port of a pass of the all-ports reset or undo: its line, then `step`
// when the port has statistics (186 otherwise); a failure gets its warning.
// The port's result.
template <class Step>
int pass_port(const char* banner, int instance, Step step) {
    TRACEN_LOG(TRACEN_LEVEL_USER, banner, static_cast<long long>(instance) + 1);
    if (!(statistics_are_available(instance, 1) & 0xFF)) return CLI_ERR_CLI_STATS_UNAVAILABLE;
    const int rc = step();
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_WARNING, "%s\n", cliret_getDescription(rc));
    return rc;
}

int pass_result(int sum) { return sum != 0 ? CLI_ERR_CLI_STATS_UNAVAILABLE_GEN : 0; }

// The all-ports reset and undo of one set. Each port's baseline is a change
// of its own: told to end, no further port's is begun.
int each_port(const char* banner, int set, int (*step)(int instance, int set)) {
    int sum = 0;
    nicadapter_each_port([&](int i) { sum += pass_port(banner, i, [&] { return step(i, set); }); });
    return pass_result(sum);
}

// The all-ports reset and undo of both sets as the switches print them: a
// pass over every port for the MAC set, then one for the NIC set. What the
// switch asks of one port, both of its baselines, is one change, so both
// are made in the first pass and the second tells the NIC set's result:
// told to end, the port begun gets both and no further port begins.
int each_port_both_sets(const char* banner, int (*step)(int instance, int set), int* nic_result) {
    // The NIC set's result of each port; a port the first pass did not
    // step has none to tell.
    std::vector<int> nic;
    const auto nic_of = [&](int i) -> int& {
        if (nic.size() <= static_cast<size_t>(i)) nic.resize(static_cast<size_t>(i) + 1, CLI_ERR_CLI_STATS_UNAVAILABLE);
        return nic[static_cast<size_t>(i)];
    };
    int sum = 0;
    nicadapter_each_port([&](int i) {
        sum += pass_port(banner, i, [&] {
            const int rc = step(i, kSetXGMAC);
            nic_of(i) = step(i, kSetNIC);
            return rc;
        });
    });
    int nic_sum = 0;
    nicadapter_each_port([&](int i) { nic_sum += pass_port(banner, i, [&] { return nic_of(i); }); });
    if (nic_result) *nic_result = pass_result(nic_sum);
    return pass_result(sum);
}

}  // namespace


// ---- current counters -------------------------------------------------------------------

CNA_XGMAC_STATISTICS* stats_get_port_statistics_XGMAC(CNA_HANDLE portHandle) {
    static CNA_XGMAC_STATISTICS record;
    record = {};
    if (cnainterface_getXGMACStatistics(portHandle, &record) != 0) record = {};
    return &record;
}

CNA_VN_NIC_STATISTICS* stats_get_port_statistics_NIC(CNA_HANDLE portHandle) {
    static CNA_VN_NIC_STATISTICS record;
    record = {};
    if (cnainterface_getNICStatistics(portHandle, &record) != 0) record = {};
    return &record;
}

CNA_XGMAC_STATISTICS* stats_get_port_statistics_for_port_instance_XGMAC(int instance) {
    static CNA_XGMAC_STATISTICS record;
    return read_for_instance(instance, &record, &cnainterface_getXGMACStatistics);
}

CNA_VN_NIC_STATISTICS* stats_get_port_statistics_for_port_instance_NIC(int instance) {
    static CNA_VN_NIC_STATISTICS record;
    return read_for_instance(instance, &record, &cnainterface_getNICStatistics);
}

CNA_VN_NIC_STATISTICS* stats_get_port_statistics_for_port_instance_NIC_v2(int instance) {
    static CNA_VN_NIC_STATISTICS record;
    return read_for_instance(instance, &record, &cnainterface_getNICStatistics);
}

// ---- arithmetic ---------------------------------------------------------------------------

uint64_t stats_AminusB(uint64_t counter, uint64_t baseline) { return baseline < counter ? counter - baseline : 0; }

int stats_negative_cnt_XGMAC(const CNA_XGMAC_STATISTICS* current, const CNA_XGMAC_STATISTICS* baseline) {
    int below = 0;
    for (size_t i = 0; i < kXgmacCounters; ++i) below += word(current, i) < word(baseline, i) ? 1 : 0;
    return below;
}

int stats_negative_cnt_NIC(const CNA_VN_NIC_STATISTICS* current, const CNA_VN_NIC_STATISTICS* baseline) {
    int below = 0;
    for (size_t i = 0; i < sizeof *current / 8; ++i)
        if (dsp_stats::nic_counter_is_checked(i * 8)) below += word(current, i) < word(baseline, i) ? 1 : 0;
    return below;
}

void stats_subtract_statistics_XGMAC(CNA_XGMAC_STATISTICS* current, const CNA_XGMAC_STATISTICS* baseline) {
    for (size_t i = 0; i < kXgmacCounters; ++i) set_word(current, i, stats_AminusB(word(current, i), word(baseline, i)));
}

void stats_subtract_statistics_NIC(CNA_VN_NIC_STATISTICS* current, const CNA_VN_NIC_STATISTICS* baseline) {
    for (const NicGroup& g : kNicSubtracted)
        for (size_t i = g.first; i < g.first + g.count; ++i)
            set_word(current, i, stats_AminusB(word(current, i), word(baseline, i)));
}

// ---- entry points -------------------------------------------------------------------------

int stats_get_port_statistics_via_external_file_XGMAC(int instance, CNA_XGMAC_STATISTICS* record) {
    return reduce_by_baseline(instance, kSetXGMAC, record, &stats_get_port_statistics_for_port_instance_XGMAC,
                              &stats_negative_cnt_XGMAC, &stats_subtract_statistics_XGMAC);
}

int stats_get_port_statistics_via_external_file_NIC(int instance, CNA_VN_NIC_STATISTICS* record) {
    return reduce_by_baseline(instance, kSetNIC, record, &stats_get_port_statistics_for_port_instance_NIC,
                              &stats_negative_cnt_NIC, &stats_subtract_statistics_NIC);
}

int stats_display_port_statistics_via_external_file(int instance, int set) {
    if (!nicadapter_CNAS_detected()) return no_cnas_notice();
    if (!(statistics_are_available(instance, 1) & 0xFF)) return CLI_ERR_CLI_STATS_UNAVAILABLE;
    if (set == kSetXGMAC) {
        CNA_XGMAC_STATISTICS record{};
        if (stats_get_port_statistics_via_external_file_XGMAC(instance, &record) != 0) return 1;
        stats_display_port_STATISTICS_struc_XGMAC(&record);
    } else if (set == kSetNIC) {
        CNA_VN_NIC_STATISTICS record{};
        if (stats_get_port_statistics_via_external_file_NIC(instance, &record) != 0) return 1;
        stats_display_port_STATISTICS_struc_NIC(&record, instance);
    } else {
        return 1;
    }
    return 0;
}

int stats_display_port_statistics_via_external_file_for_all_ports(int set) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Port statistics for all ports - start\n");
    int sum = 0;
    nicadapter_each_port([&](int i) {
        NICADAPTER_PORT_ENTRY* port = port_of(i);
        NICADAPTER_ACTIVE_PORT* active = nicadapter_get_instance_struct(i);
        if (port != nullptr && active != nullptr) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Port statistics for CNA Port Index %lld. (CNA: %2lld Port: %2lld)\n",
                       static_cast<long long>(i) + 1, static_cast<long long>(active->adapter_idx) + 1,
                       static_cast<long long>(adjustPortIndexDisplay(i)));
            TRACEN_LOG(TRACEN_LEVEL_USER, "Physical MAC : %-19s", get_CNA_MACADDR_string(&port->port.PhysicalAddr));
            TRACEN_LOG(TRACEN_LEVEL_USER, " Active/LAA MAC : %s", get_CNA_MACADDR_string(&port->port.LocalAdminAddr));
            TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        } else {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Port statistics for %lld. CNA Port Index\n", static_cast<long long>(i) + 1);
        }
        if (statistics_are_available(i, 1) & 0xFF) {
            sum += stats_display_port_statistics_via_external_file(i, set);
            const int nic = stats_display_port_statistics_via_external_file(i, kSetNIC);
            sum += nic;
            if (nic != 0) TRACEN_LOG(TRACEN_LEVEL_WARNING, "%s\n", cliret_getDescription(nic));
        } else {
            sum += CLI_ERR_CLI_STATS_UNAVAILABLE;
        }
    });
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Port statistics for all ports - end\n");
    return sum != 0 ? CLI_ERR_CLI_STATS_UNAVAILABLE_GEN : 0;
}

int stats_reset_port_statistics_for_port_via_external_file(int instance, int set) {
    return store_baseline(instance, set, &stats_get_port_statistics_for_port_instance_XGMAC);
}

int stats_reset_port_statistics_for_port_via_external_file_NIC(int instance, int set) {
    return store_baseline(instance, set, &stats_get_port_statistics_for_port_instance_NIC);
}

int stats_reset_port_statistics_via_external_file_for_all_ports(int set) {
    return each_port(kResetBanner, set, &store_set);
}

int stats_reset_both_sets_for_all_ports(int* nic_result) {
    return each_port_both_sets(kResetBanner, &store_set, nic_result);
}

int stats_undo_reset_port_statistics_for_port_via_external_file(int instance, int set) {
    return undo_baseline(instance, set);
}

int stats_undo_reset_port_statistics_for_port_via_external_file_NIC(int instance, int set) {
    return undo_baseline(instance, set);
}

int stats_undo_reset_port_statistics_via_external_file_for_all_ports(int set) {
    return each_port(kUndoBanner, set, &undo_baseline);
}

int stats_undo_reset_both_sets_for_all_ports(int* nic_result) {
    return each_port_both_sets(kUndoBanner, &undo_baseline, nic_result);
}

// ---- menu steps -------------------------------------------------------------------------

int stats_DISPLAY_implementation(int set) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    if (set == kSetXGMAC) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "Ethernet Port Statistics:\n");
        TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    }
    return stats_display_port_statistics_via_external_file(nicadapter_get_current_instance(), set);
}

int stats_RESET_implementation(int set) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    const int rc = store_set(nicadapter_get_current_instance(), set);
    if (set == kSetNIC) {
        if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to reset statistics for the current port.\n");
    } else if (rc != 0) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to reset ethernet statistics for the current port.\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Ethernet Statistics for the current port are reset\n");
    }
    return rc;
}

int stats_UNDO_RESET_implementation(int set) {
    if (!nicadapter_CNAS_detected()) return dsp_no_cnas();
    const int rc = undo_baseline(nicadapter_get_current_instance(), set);
    if (set == kSetNIC) return rc;
    if (rc != 0) TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to undo reset statistics for the current port.\n");
    else TRACEN_LOG(TRACEN_LEVEL_USER, "Statistics for the current port reset - UNDONE\n");
    return rc;
}

namespace {

// The display and reset items: both sets of the current port when it has
// statistics; the NIC set's code.
int both_sets_when_available(int (*step)(int set)) {
    if (!(statistics_are_available(-1, 1) & 0xFF)) {
        dsp_pause_by_rule();
        return CLI_ERR_CLI_STATS_UNAVAILABLE;
    }
    step(kSetXGMAC);
    const int rc = step(kSetNIC);
    dsp_pause_by_rule();
    return rc;
}

}  // namespace

int stats_DISPLAY_Ethernet() { return both_sets_when_available(&stats_DISPLAY_implementation); }

int stats_RESET_Ethernet() { return both_sets_when_available(&stats_RESET_implementation); }

int stats_UNDO_RESET_Ethernet() {
    stats_UNDO_RESET_implementation(kSetXGMAC);
    const int rc = stats_UNDO_RESET_implementation(kSetNIC);
    dsp_pause_by_rule();
    return rc;
}
