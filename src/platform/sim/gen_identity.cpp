// Who and where: the host's name, kernel release, users and groups, and the
// IDs the program runs with (read by identity.cpp).
#include "generate.h"
#include "sim.h"

namespace plat::sim {

void gen_identity(const std::string& root) {
    make_dirs(root + "/etc");
    make_dirs(root + "/proc/sys/kernel");
    make_dirs(root + "/sim");
    make_dirs(root + "/tmp");
    file_write(root + "/etc/hostname", "simhost\n");
    file_write(root + "/proc/sys/kernel/osrelease", "5.14.0-sim\n");
    file_write(root + "/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nvnuser:x:1000:1000::/home/vnuser:/bin/sh\n");
    file_write(root + "/etc/group", "root:x:0:\nadm:x:4:\nvnuser:x:1000:\n");
    file_write(root + "/sim/identity", "euid=0\negid=0\n");
}

}  // namespace plat::sim
