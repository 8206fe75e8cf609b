// lanvora-simhost: writes a simulated host into a folder.
#include "simhost.h"

#include <cstdio>

// Parses the arguments after the program name and generates the host, exiting with 0 on success or
// help, 2 on a bad command line and 1 when generation fails.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    plat::sim::HostOptions opt;
    std::string root, err;
    bool help = false;
    if (!plat::sim::parse_host_options(args, opt, root, help, err)) {
        std::fprintf(stderr, "lanvora-simhost: %s\nTry 'lanvora-simhost --help'.\n", err.c_str());
        return 2;
    }
    // Comes before generate_host because --help may leave root empty.
    if (help) {
        std::fputs(plat::sim::simhost_usage(), stdout);
        return 0;
    }
    if (!plat::sim::generate_host(root, opt, err)) {
        std::fprintf(stderr, "lanvora-simhost: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
