// The converged adapters' NIC driver as the host sees it: the statistics
// its interfaces report by name (the MAC counters, per-class pause frames
// and a few driver counters of its own).
#include "generate.h"

#include <fstream>
#include <string>
#include <vector>

namespace plat::sim {
namespace {

std::vector<std::string> vnge_stat_names() {
    std::vector<std::string> v = {
        "tx_pkts", "tx_bytes", "tx_mcast_pkts", "tx_bcast_pkts", "tx_ucast_pkts", "tx_ctl_pkts", "tx_pause_pkts",
        "tx_64_pkts", "tx_65_to_127_pkts", "tx_128_to_255_pkts", "tx_256_511_pkts", "tx_512_to_1023_pkts",
        "tx_1024_to_1518_pkts", "tx_1519_to_max_pkts", "tx_undersize_pkts", "tx_oversize_pkts", "rx_bytes",
        "rx_bytes_ok", "rx_pkts", "rx_pkts_ok", "rx_bcast_pkts", "rx_mcast_pkts", "rx_ucast_pkts",
        "rx_undersize_pkts", "rx_oversize_pkts", "rx_jabber_pkts", "rx_undersize_fcerr_pkts", "rx_drop_events",
        "rx_fcerr_pkts", "rx_align_err", "rx_symbol_err", "rx_mac_err", "rx_ctl_pkts", "rx_pause_pkts",
        "rx_64_pkts", "rx_65_to_127_pkts", "rx_128_255_pkts", "rx_256_511_pkts", "rx_512_to_1023_pkts",
        "rx_1024_to_1518_pkts", "rx_1519_to_max_pkts", "rx_len_err_pkts"};
    for (const char* dir : {"tx", "rx"})
        for (int i = 0; i < 8; ++i) v.push_back(std::string(dir) + "_cbfc_pause_frames" + std::to_string(i));
    v.push_back("rx_nic_fifo_drop");
    // Counters of the driver's own that the tools do not know.
    v.push_back("tx_timeout_cnt");
    v.push_back("rx_alloc_fail");
    return v;
}

}  // namespace

void gen_tazmir_nic(const std::string& root, const GenAdapter& a) {
    const std::vector<std::string> names = vnge_stat_names();
    for (const GenFunction& f : a.functions) {
        if (f.ifname.empty()) continue;
        std::string text;
        // Distinct per interface, and every count consistent: all packets
        // sent or received include the good ones.
        const unsigned long base = 1000ul * (f.port + 1);
        for (size_t i = 0; i < names.size(); ++i) {
            unsigned long value = base + i;
            if (names[i] == "tx_pkts" || names[i] == "rx_pkts") value = base * 100;
            text += names[i] + "=" + std::to_string(value) + "\n";
        }
        std::ofstream(root + "/sim/if/" + f.ifname + "/stats", std::ios::trunc) << text;
    }
}

}  // namespace plat::sim
