// The maker's flash tool launcher: it takes its driver arguments ("--file
// <driver file>", or "-noxdrv" for the driver already loaded) and runs the
// flash tool installed beside it, lanvora, in the flash-support mode with
// the rest of its arguments, on this same host.
#include "../backend.h"
#include "programs.h"

#include <unistd.h>

namespace plat::sim {

int sim_prog_vnflash(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                     int& exit_status) {
    size_t rest = 0;
    if (argv.size() >= 2 && argv[1] == "-noxdrv") rest = 2;
    else if (argv.size() >= 3 && argv[1] == "--file" && ::access(argv[2].c_str(), R_OK) == 0) rest = 3;
    if (rest == 0) {
        output = "vnflash: usage: vnflash --file <driver>.ko | -noxdrv <flash tool arguments>\n";
        exit_status = 2;
        return 0;
    }
    const std::string& self = argv[0];
    const size_t slash = self.rfind('/');
    std::vector<std::string> tool{(slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
                                  "/lanvora", "-flashsupport"};
    tool.insert(tool.end(), argv.begin() + static_cast<long>(rest), argv.end());
    // The tool inherits LANVORA_SIM_ROOT, the state directory this host was
    // opened from.
    (void)root;
    return os::run(tool, output, exit_status);
}

}  // namespace plat::sim
