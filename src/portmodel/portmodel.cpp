// The parts of the port model load that need no adapter: the active-ports
// table, the at-refresh copies, the NIC-partitioning filter and the load
// flag.
#include "pm_internal.h"
#include "portmodel/nicadapter.h"

#include "framework/cfgn.h"
#include "framework/tracen.h"

#include <cstring>

namespace {

// Flattens the adapters and ports of the shared model record into a table of active ports, and
// keeps small pieces of load state beside it. The table is filled in adapter order, then port
// order, so the adapters and their port entries must be loaded before it is built.
CNA_UINT8 loadingAdapters_InProcess = 0;

// The pairs that a 16-function adapter shows: functions 0, 2, 4 and 6 of
// physical port 1 and 1, 3, 5 and 7 of physical port 2, each once.
struct Npar16Pair {
    int physicalPort;
    int function;
};
// The position of a pair here is also its position in g_npar16Accepted, so both arrays must keep
// the same length.
constexpr Npar16Pair kNpar16Pairs[] = {{1, 0}, {1, 2}, {1, 4}, {1, 6}, {2, 1}, {2, 3}, {2, 5}, {2, 7}};
int g_npar16Accepted[8] = {};

}  // namespace

int nicadapter_is_loadAdapters_InProcess() { return loadingAdapters_InProcess ? 1 : 0; }

CNA_UINT8 nicadapter_set_loadAdapters_InProcess(CNA_UINT8 value) {
    loadingAdapters_InProcess = value;
    return value;
}

// Accepts each listed pair once until the next reset. After a reset, (1, 2) gives 1, a second (1,
// 2) gives 0, and (1, 1) gives 0 because it is not listed. The reset happens before the lookup, so
// the same call can still accept its pair.
int acceptNPAR16Functions(int physicalPort, int function, int reset) {
    if (reset) std::memset(g_npar16Accepted, 0, sizeof g_npar16Accepted);
    for (size_t i = 0; i < std::size(kNpar16Pairs); ++i) {
        if (kNpar16Pairs[i].physicalPort == physicalPort && kNpar16Pairs[i].function == function) {
            if (g_npar16Accepted[i] != 0) return 0;
            g_npar16Accepted[i] = 1;
            return 1;
        }
    }
    return 0;
}

int zrtool_suppress_filter_4_NPAR16() { return cfgn_get_lanvora_bitmask1_bit_value_v2(25) ? 1 : 0; }

// Sixteen rows per adapter, so 2 adapters give 32. The activePorts array must have at least this
// many rows, because the table build clears them all.
CNA_UINT32 nicadapter_get_potential_number_of_active_ports() { return 16 * get_pglob()->adapter_count; }

CNA_INTERFACE_ATTR* findInterfaceForIfName(const char* name, CNA_INTERFACE_ATTR* list, CNA_UINT32 count) {
    if (name == nullptr || list == nullptr) return nullptr;
    for (CNA_UINT32 i = 0; i < count; ++i)
        if (std::strcmp(list[i].Name, name) == 0) return &list[i];
    return nullptr;
}

int nicadapter_buildActivePortsTable() {
    NICADAPTER_GLOB* g = get_pglob();
    // Cleared before the null check, so a missing array leaves a count of 0 and not an old one.
    g->active_count = 0;
    if (g->activePorts == nullptr) return 1;
    const CNA_UINT32 room = nicadapter_get_potential_number_of_active_ports();
    std::memset(g->activePorts, 0, room * sizeof(NICADAPTER_ACTIVE_PORT));
    for (CNA_UINT32 a = 0; a < g->adapter_count; ++a) {
        int ordinal = 0;
        const int ports = nicadapter_get_number_of_ports(a);
        for (int p = 0; p < ports; ++p) {
            const NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(a, static_cast<CNA_UINT32>(p));
            if (e == nullptr || e->info.is_active != 1) continue;
            if (g->active_count >= room) return 0;
            NICADAPTER_ACTIVE_PORT& slot = g->activePorts[g->active_count++];
            slot.orig_adapter_idx = static_cast<int32_t>(a);
            slot.orig_port_idx = p;
            slot.present = 1;
            slot.adapter_is_open = e->info.adapter_is_open;
            slot.aID = static_cast<int32_t>(g->padapters[a].adapter.AdapterID);
            slot.pID = static_cast<int32_t>(e->port.PortID);
            slot.adapter_idx = static_cast<int32_t>(a);
            // Counts active ports only. If ports 0 and 2 of an adapter are active and port 1 is
            // not, their orig_port_idx values are 0 and 2 but their port_idx values are 0 and 1.
            slot.port_idx = ordinal++;
        }
    }
    return 0;
}

int nicadapter_updatePortStateAtReset() {
    if (!nicadapter_CNAS_detected()) return 0;
    pm::for_each_port_entry([](NICADAPTER_PORT_ENTRY& e) { e.portAtRefresh = e.port; });
    return 0;
}
