// Inside the simulated host: what the attribute models and the generator share.
//
// State directory layout (all below LANVORA_SIM_ROOT):
//   sys/, proc/, etc/, opt/, var/, tmp/, dev/   system paths, resolved here
//   sys/class/net/<if>/device/<attr>            a driver attribute; a file's
//                                               presence means the driver
//                                               offers it
//   sim/adapters/<id>/                          state one adapter's functions
//                                               share (flash.bin, registers)
//   sim/if/<if>/                                per-interface driver state
//   sim/faults                                  injected faults
//   sim/clock                                   the virtual clock
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace plat::sim {

// One port's device as an attribute model sees it.
struct DevCtx {
    std::string root;         // the state directory
    std::string ifname;       // interface name
    std::string dev_dir;      // host path of <root>/sys/class/net/<if>/device
    std::string if_dir;       // host path of <root>/sim/if/<if> (created on demand)
    std::string adapter_dir;  // host path of <root>/sim/adapters/<id>, named by
                              // the device's "sim_adapter" file; empty if none
};

// An active attribute: its reads and writes are answered by code. A null
// function leaves that direction to the plain file. Results: bytes moved, or
// a negative errno.
struct AttrModel {
    const char* name;
    ssize_t (*read)(const DevCtx&, void* buf, size_t len, uint64_t offset);
    ssize_t (*write)(const DevCtx&, const void* buf, size_t len, uint64_t offset);
};

// The table of active attributes (attr_models.cpp); null when `name` is a
// plain file.
const AttrModel* find_attr_model(const std::string& name);

// Fault injection, read from <root>/sim/faults (see faults.cpp). Returns 0
// when no fault applies, else the injected negative errno, or kShortTransfer
// for a transfer that must come up short.
constexpr int kShortTransfer = 1;
int fault_for(const DevCtx& dev, const std::string& op, const std::string& what);

// The virtual clock in milliseconds (monotonic); sleeping advances it.
uint64_t clock_now_ms(const std::string& root);
void clock_advance_ms(const std::string& root, uint64_t ms);

}  // namespace plat::sim
