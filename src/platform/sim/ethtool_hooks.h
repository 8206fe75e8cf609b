// ethtool requests answered outside the core of the simulated driver.
#pragma once

#include "sim.h"

namespace plat::sim {
// ETHTOOL_GREGS (the partitioning records).
int sim_ethtool_gregs(const DevCtx& dev, void* cmd);
// ETHTOOL_SET_DUMP, ETHTOOL_GET_DUMP_FLAG, ETHTOOL_GET_DUMP_DATA.
int sim_ethtool_dump(const DevCtx& dev, void* cmd);
}  // namespace plat::sim
