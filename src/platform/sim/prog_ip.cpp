#include "programs.h"

namespace plat::sim {
int sim_prog_ip(const std::string&, const std::vector<std::string>&, std::string& output, int& exit_status) {
    output = "ip: not available on this host\n";
    exit_status = 1;
    return 0;
}
}  // namespace plat::sim
