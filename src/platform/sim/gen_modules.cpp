// The kernel's module list of the simulated host: the maker's NIC drivers
// and its iSCSI and FC storage drivers, as the module lister reports them.
#include "generate.h"

#include <fstream>

namespace plat::sim {

void gen_modules(const std::string& root) {
    std::ofstream out(root + "/proc/modules", std::ios::binary | std::ios::trunc);
    out << "vncnic 417792 0 - Live 0x0000000000000000\n"
           "kestra_nic 208896 0 - Live 0x0000000000000000\n"
           "vna4xxx 159744 0 - Live 0x0000000000000000\n"
           "vna2xxx 843776 0 - Live 0x0000000000000000\n"
           "scsi_transport_fc 69632 1 vna2xxx, Live 0x0000000000000000\n";
}

}  // namespace plat::sim
