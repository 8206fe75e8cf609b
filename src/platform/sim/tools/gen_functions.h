// How the generator lays out an adapter's PCI functions, and the adapter
// kinds that exist only as generator options.
#pragma once

#include "../generate.h"

#include <string>

namespace plat::sim {

// The family row of an --adapters name, the generator's own kinds
// included; null when there is none.
const SimFamily* host_family(const std::string& name);

// Personality of function `fn`: 1 NIC, 2 FCoE, 3 iSCSI.
unsigned function_personality(const SimFamily& family, unsigned fn);

// Bus address of function `fn`: eight functions per PCI device.
std::string function_bdf(unsigned bus, unsigned fn);

}  // namespace plat::sim
