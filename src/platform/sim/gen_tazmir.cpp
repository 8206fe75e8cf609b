#include "generate.h"
namespace plat::sim {
void gen_tazmir(const std::string&, const GenAdapter&) {}
}  // namespace plat::sim
