#include "ethtool_hooks.h"

#include <cerrno>

namespace plat::sim {
int sim_ethtool_dump(const DevCtx&, void*) { return -EOPNOTSUPP; }
}  // namespace plat::sim
