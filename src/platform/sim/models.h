// Declarations of the attribute model functions, grouped by their file.
#pragma once

#include "sim.h"

namespace plat::sim {

// models_diag.cpp
ssize_t diag_mode_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t diag_mode_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
// The switches of diagnostic mode gathered so far go to their logs now.
void write_out_switch_logs();
ssize_t elb_mode_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t elb_mode_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t max_rss_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t max_rss_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);

// models_crb.cpp. chip_revalidate runs when a device attribute of the
// adapter is opened: it reads the register values and scripts again and lets
// go of state files that were replaced.
void chip_revalidate(const DevCtx& dev);
ssize_t crb_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t crb_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);

// models_flash.cpp
ssize_t flash_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t flash_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t membar_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
// models_sriov.cpp: "sriov_numvfs" and the virtual functions' settings,
// which the simulated `ip` tool shares.
struct SimVf {
    std::string mac = "00:00:00:00:00:00";
    unsigned vlan = 0;
    unsigned rate = 0;
    bool spoofchk = true;
};
std::vector<SimVf> sim_vfs_load(const DevCtx& dev);
bool sim_vfs_save(const DevCtx& dev, const std::vector<SimVf>& vfs);
ssize_t sriov_numvfs_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t sriov_numvfs_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);

// models_beacon.cpp
ssize_t beacon_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t beacon_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);

// models_fwdump.cpp: the adapter's dump state, shared with the ethtool dump
// requests.
KvList fwdump_state(const DevCtx& dev);
bool fwdump_state_save(const DevCtx& dev, const KvList& kv);
// The adapter's dump as the function hands it out: its size, and up to
// `len` of its bytes from `at` (bytes read, or a negative errno).
uint64_t fwdump_size(const DevCtx& dev);
ssize_t fwdump_read_at(const DevCtx& dev, void* buf, size_t len, uint64_t at);
bool fwdump_capture_on(const DevCtx& dev);
uint32_t fwdump_level(const DevCtx& dev);
void fwdump_make(const DevCtx& dev);
int fwdump_command(const DevCtx& dev, uint32_t word);  // 0 or -errno
ssize_t fw_dump_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t fw_dump_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t fwdump_state_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t fwdump_size_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t fwdump_level_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t fwdump_level_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t fwdump_read_only(const DevCtx& dev, const void* buf, size_t len, uint64_t off);

// models_npar.cpp
ssize_t npar_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t npar_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t pci_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t pci_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t esw_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t esw_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t pm_config_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t pm_config_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t esw_stats_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t esw_stats_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
ssize_t port_stats_read(const DevCtx& dev, void* buf, size_t len, uint64_t off);
ssize_t port_stats_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off);
}  // namespace plat::sim
