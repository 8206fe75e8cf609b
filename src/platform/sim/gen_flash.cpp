#include "generate.h"
namespace plat::sim {
void gen_flash(const GenAdapter&) {}
}  // namespace plat::sim
