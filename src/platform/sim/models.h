// Declarations of the attribute model functions, grouped by their file.
#pragma once

#include "sim.h"

namespace plat::sim {
}  // namespace plat::sim
