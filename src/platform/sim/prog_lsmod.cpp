// The host's module lister: one line per loaded module under a heading,
// from the kernel's module list.
#include "programs.h"
#include "host_fs.h"

#include <sstream>

namespace plat::sim {

int sim_prog_lsmod(const std::string& root, const std::vector<std::string>& argv, std::string& output,
                   int& exit_status) {
    // A usage error still returns 0, since the program ran; exit_status carries the failure.
    if (argv.size() != 1) {
        output = "Usage: lsmod\n";
        exit_status = 1;
        return 0;
    }
    std::string modules;
    if (!hostfs::read_file(root + "/proc/modules", modules)) {
        output = "lsmod: ERROR: could not open '/proc/modules'\n";
        exit_status = 1;
        return 0;
    }
    std::ostringstream out;
    out << "Module                  Size  Used by\n";
    std::istringstream in(modules);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string name, size, refs, users;
        // A line with fewer than four fields is skipped, so users is never empty below.
        if (!(f >> name >> size >> refs >> users)) continue;
        // Pads to the heading's column 24: a 6-letter name gets 18 spaces, one of 24 or more just
        // one.
        out << name << std::string(name.size() < 24 ? 24 - name.size() : 1, ' ') << size << "  " << refs;
        // "-" means no users; a trailing comma is dropped, so "a,b," prints as "a,b".
        if (users != "-") out << ' ' << users.substr(0, users.size() - (users.back() == ',' ? 1 : 0));
        out << '\n';
    }
    output = out.str();
    exit_status = 0;
    return 0;
}

}  // namespace plat::sim
