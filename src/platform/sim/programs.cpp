// External programs of the simulated host, by name.
#include "programs.h"
#include "sim.h"

#include <cerrno>

namespace plat::sim {

namespace {

using ProgramFn = int (*)(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                          int& exit_status);

struct Program {
    const char* name;
    ProgramFn run;
};

// The programs this host has; any other is not found.
constexpr Program kPrograms[] = {
    {"ip", sim_prog_ip},
    {"lsmod", sim_prog_lsmod},
    {"vnflash", sim_prog_vnflash},
};

}  // namespace

int sim_run(const std::string& root, const std::vector<std::string>& argv, std::string& output,
            int& exit_status) {
    output.clear();
    if (argv.empty() || argv[0].empty()) return -ENOENT;
    const std::string& path = argv[0];
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    DevCtx any;
    any.root = root;
    if (int f = fault_for(any, "run", base); f < 0) return f;
    for (const auto& p : kPrograms)
        if (base == p.name) return p.run(root, argv, output, exit_status);
    return -ENOENT;
}

}  // namespace plat::sim
