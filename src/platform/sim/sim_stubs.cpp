// Placeholders until the simulated driver answers these requests.
#include "../backend.h"
#include "sim.h"

#include <cerrno>

namespace plat::sim {
int sim_ethtool(const std::string&, const std::string&, void*) { return -EOPNOTSUPP; }
int sim_if_ioctl(const std::string&, unsigned long, struct ifreq*) { return -EOPNOTSUPP; }
// Neither output argument is written, so a caller must check the result before reading them.
int sim_run(const std::string&, const std::vector<std::string>&, std::string&, int&) { return -ENOENT; }
int fault_for(const DevCtx&, const std::string&, const std::string&) { return 0; }
uint64_t clock_now_ms(const std::string&) { return 0; }
// Advancing has no effect: clock_now_ms stays at 0, so a loop waiting for it to move would not
// end.
void clock_advance_ms(const std::string&, uint64_t) {}
}  // namespace plat::sim
