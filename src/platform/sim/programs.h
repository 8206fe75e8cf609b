// External programs the simulated host answers, one function each.
#pragma once

#include <string>
#include <vector>

namespace plat::sim {

// Same contract as plat::run: 0 when the program ran, its status in
// `exit_status`.
int sim_prog_ip(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                int& exit_status);
int sim_prog_lsmod(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                   int& exit_status);
int sim_prog_vnflash(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                     int& exit_status);

}  // namespace plat::sim
