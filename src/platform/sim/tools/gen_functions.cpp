// Function layout of generated adapters. Besides the families the simulator
// serves, the generator offers "vintra16": a Vintra chip partitioned into
// sixteen NIC functions, eight on each physical port, spread over two PCI
// devices, so hosts with more functions than a port model shows can be made.
#include "gen_functions.h"

#include <cstdio>

namespace plat::sim {

namespace {

// The Vintra row with sixteen functions; everything else as that chip.
SimFamily sixteen_function_vintra() {
    SimFamily f = *sim_family("vintra");
    f.name = "vintra16";
    f.functions = 16;
    f.sriov = false;
    return f;
}

}  // namespace

const SimFamily* host_family(const std::string& name) {
    static const SimFamily kVintra16 = sixteen_function_vintra();
    if (name == kVintra16.name) return &kVintra16;
    return sim_family(name);
}

unsigned function_personality(const SimFamily& family, unsigned fn) {
    // Two ports, then two more NIC, two FCoE and two iSCSI partitions; an
    // adapter of more than eight functions has NIC functions only.
    if (family.functions > 8 || fn < 4) return 1;
    return fn < 6 ? 2 : 3;
}

std::string function_bdf(unsigned bus, unsigned fn) {
    char bdf[32];
    std::snprintf(bdf, sizeof bdf, "0000:%02x:%02x.%u", bus & 0xFFu, (fn / 8) & 0x1Fu, fn % 8);
    return bdf;
}

}  // namespace plat::sim
