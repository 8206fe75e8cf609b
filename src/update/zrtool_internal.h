// What the flash-support mode's files share inside the update layer.
#pragma once

#include "portmodel/nicadapter.h"

#include <cstddef>
#include <string>

namespace zrtool {

extern const char* const kNoCNAs;

// The three model records of a port instance; false when one is missing.
struct PortRecords {
    NICADAPTER_ACTIVE_PORT* active;
    NICADAPTER_ADAPTER_ENTRY* adapter;
    NICADAPTER_PORT_ENTRY* port;
};
bool port_records(int instance, PortRecords* out);

// 0 with a model holding ports, 101 without a model, 103 without adapters.
int model_state();

// A text field of a fixed-size record, up to its NUL or its end.
std::string fixed_text(const char* field, size_t size);

// The host interface of the port's interface name; null when not listed.
const CNA_INTERFACE_ATTR* host_interface(const NICADAPTER_PORT_ENTRY* port);

}  // namespace zrtool
