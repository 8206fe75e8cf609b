// Inside the port model: the storage behind the model record and small
// helpers its files share.
#pragma once

#include "portmodel/nicadapter.h"

#include <map>
#include <vector>

namespace pm {

// What the model record's arrays point into. Every array is released and
// every pointer cleared together, so no record outlives the model.
struct ModelStore {
    std::vector<NICADAPTER_ADAPTER_ENTRY> adapters;
    std::vector<std::vector<NICADAPTER_PORT_ENTRY>> ports;  // per adapter
    std::vector<NICADAPTER_ACTIVE_PORT> active;
    std::map<const NICADAPTER_PORT_ENTRY*, std::vector<CNA_FCOE_LINKAGE>> linkage;
    // Every handle the load opened, closed again by the unload.
    std::vector<CNA_HANDLE> adapterHandles;
    std::vector<CNA_HANDLE> portHandles;
};
ModelStore& store();

// Trims blanks, tabs, CR and LF from both ends, in place.
void trim_blanks(char* text);

// Copies at most size - 1 characters and terminates.
void copy_text(char* out, size_t size, const char* text);

// An all-zero address: a disabled port, or no address at all.
bool zero_mac(const CNA_UINT8* mac);
inline bool zero_mac(const CNA_MACADDR& mac) { return zero_mac(mac.Data); }

// Every port entry of every adapter, active or not.
template <typename Step>
void for_each_port_entry(Step step) {
    const NICADAPTER_GLOB* g = get_pglob();
    for (CNA_UINT32 a = 0; a < g->adapter_count; ++a) {
        const int ports = nicadapter_get_number_of_ports(a);
        for (int p = 0; p < ports; ++p)
            if (NICADAPTER_PORT_ENTRY* e = nicadapter_get_port_struct(a, static_cast<CNA_UINT32>(p))) step(*e);
    }
}

// The entry's interface record from the loaded interface list, or zeros.
void set_interface_attr(NICADAPTER_PORT_ENTRY& e);

// The adapter and port entry of an instance, or nulls.
struct InstanceEntries {
    NICADAPTER_ACTIVE_PORT* active = nullptr;
    NICADAPTER_ADAPTER_ENTRY* adapter = nullptr;
    NICADAPTER_PORT_ENTRY* port = nullptr;
    bool complete() const { return active && adapter && port; }
};
InstanceEntries entries_of(int instance);

// The interface table of the test switches: a heading and one line per
// interface, the description first or last.
void print_interface_table(const CNA_INTERFACE_ATTR* list, int count, bool description_first);

}  // namespace pm
