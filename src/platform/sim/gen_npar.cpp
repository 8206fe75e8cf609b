#include "generate.h"
namespace plat::sim {
void gen_npar(const GenAdapter&) {}
}  // namespace plat::sim
