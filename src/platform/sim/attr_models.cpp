// The driver attributes that are active models rather than plain files.
#include "sim.h"
#include "models.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

namespace plat::sim {

namespace {
// One row per attribute; the model functions live in models_*.cpp.
const AttrModel kModels[] = {
    {"diag_mode", diag_mode_read, diag_mode_write},
    {"elb_mode", elb_mode_read, elb_mode_write},
    {"max_rss", max_rss_read, max_rss_write},
    {"crb", crb_read, crb_write},
    {"flash", flash_read, flash_write},
    {"membar", membar_read, nullptr},
    {"sriov_numvfs", sriov_numvfs_read, sriov_numvfs_write},
    {"beacon", beacon_read, beacon_write},
    {"fw_dump", fw_dump_read, fw_dump_write},
    {"fwdump_state", fwdump_state_read, fwdump_read_only},
    {"fwdump_size", fwdump_size_read, fwdump_read_only},
    {"fwdump_level", fwdump_level_read, fwdump_level_write},
    {"npar_config", npar_config_read, npar_config_write},
    {"pci_config", pci_config_read, pci_config_write},
    {"esw_config", esw_config_read, esw_config_write},
    {"pm_config", pm_config_read, pm_config_write},
    {"esw_stats", esw_stats_read, esw_stats_write},
    {"port_stats", port_stats_read, port_stats_write},
    {nullptr, nullptr, nullptr},
};
}  // namespace

const AttrModel* find_attr_model(const std::string& name) {
    // Asked at every open of a driver attribute: the names' lengths are
    // worked out once.
    static const auto names = [] {
        std::array<std::string_view, std::size(kModels)> n{};
        for (size_t i = 0; i < n.size(); ++i)
            if (kModels[i].name) n[i] = kModels[i].name;
        return n;
    }();
    for (size_t i = 0; i < names.size(); ++i)
        if (kModels[i].name && names[i] == name) return &kModels[i];
    return nullptr;
}

}  // namespace plat::sim
