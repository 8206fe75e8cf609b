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
