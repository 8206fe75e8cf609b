// Which requests at the seam set something on an adapter: each is a write
// of a change, let through only as plat::change_write_may_begin says.
// Reads, self-tests and the register access a read or a lock needs are no
// changes.
#include "backend.h"

#include "platform/device_path.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

namespace plat {

namespace {

constexpr uint32_t kEthtoolSets[] = {
    ETHTOOL_SSET,        ETHTOOL_SWOL,        ETHTOOL_NWAY_RST,  ETHTOOL_SEEPROM,      ETHTOOL_SCOALESCE,
    ETHTOOL_SRINGPARAM,  ETHTOOL_SPAUSEPARAM, ETHTOOL_SRXCSUM,   ETHTOOL_STXCSUM,      ETHTOOL_SSG,
    ETHTOOL_STSO,        ETHTOOL_SUFO,        ETHTOOL_SGSO,      ETHTOOL_SFLAGS,       ETHTOOL_SPFLAGS,
    ETHTOOL_SRXFH,       ETHTOOL_SGRO,        ETHTOOL_FLASHDEV,  ETHTOOL_RESET,        ETHTOOL_SRXNTUPLE,
    ETHTOOL_SRXFHINDIR,  ETHTOOL_SFEATURES,   ETHTOOL_SCHANNELS, ETHTOOL_SET_DUMP,     ETHTOOL_SEEE,
    ETHTOOL_SLINKSETTINGS,
};

constexpr unsigned long kInterfaceSets[] = {
    SIOCSIFFLAGS, SIOCSIFMTU, SIOCSIFHWADDR, SIOCSIFADDR, SIOCSIFNETMASK, SIOCSIFMAP,
};

// Device attributes a written command word sets something through (beacon,
// quiescent mode, dump level, reset, virtual functions, partitioning,
// offload count, DCB, the flash's own commands). diag_mode, crb, mem and
// elb_mode serve register access and tests.
constexpr std::string_view kSettingAttrs[] = {
    "beacon",     "fw_dump",    "fwdump_level", "fwdump_state", "sriov_numvfs", "max_rss",
    "npar_config", "esw_config", "pm_config",   "dcb_config",   "flash",
};

// Descriptors open for writing on a setting attribute, one bit each. Every
// write of the program asks here, so the table is read without a lock and
// found by the descriptor's number alone: a leaf of bits for each range of
// numbers that held such a descriptor (a simulated host numbers its
// descriptors far above the system's), made under a lock when the first of
// them is opened and kept to the end of the process. Pages of the table of
// leaves that no such range touches take no memory.
constexpr unsigned kLeafBits = 16;

struct Leaf {
    std::atomic<uint64_t> words[(1u << kLeafBits) / 64] = {};
};

std::atomic<Leaf*> g_leaves[1u << (31 - kLeafBits)] = {};
std::mutex g_grow;

std::atomic<Leaf*>& leaf_of(uint32_t fd) { return g_leaves[fd >> kLeafBits]; }
uint32_t word_in_leaf(uint32_t fd) { return (fd & ((1u << kLeafBits) - 1)) / 64; }
uint64_t bit_of(uint32_t fd) { return uint64_t{1} << (fd % 64); }

}  // namespace

bool is_ethtool_set(uint32_t cmd) { return std::find(std::begin(kEthtoolSets), std::end(kEthtoolSets), cmd) != std::end(kEthtoolSets); }

bool is_interface_set(unsigned long request) {
    return std::find(std::begin(kInterfaceSets), std::end(kInterfaceSets), request) != std::end(kInterfaceSets);
}

bool is_setting_attr_path(const std::string& path) {
    // A driver module's parameters (health monitoring among them).
    if (path.rfind("/sys/module/", 0) == 0) return true;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string_view attr = std::string_view(path).substr(slash + 1);
    if (std::find(std::begin(kSettingAttrs), std::end(kSettingAttrs), attr) == std::end(kSettingAttrs)) return false;
    return is_device_attr_path(path.c_str());
}

void remember_setting_fd(int fd) {
    if (fd < 0) return;
    const auto u = static_cast<uint32_t>(fd);
    std::atomic<Leaf*>& slot = leaf_of(u);
    Leaf* leaf = slot.load(std::memory_order_acquire);
    if (!leaf) {
        std::lock_guard<std::mutex> guard(g_grow);
        leaf = slot.load(std::memory_order_relaxed);
        if (!leaf) {
            leaf = new Leaf;
            slot.store(leaf, std::memory_order_release);
        }
    }
    leaf->words[word_in_leaf(u)].fetch_or(bit_of(u), std::memory_order_relaxed);
}

void forget_setting_fd(int fd) {
    if (fd < 0) return;
    const auto u = static_cast<uint32_t>(fd);
    if (Leaf* leaf = leaf_of(u).load(std::memory_order_acquire))
        leaf->words[word_in_leaf(u)].fetch_and(~bit_of(u), std::memory_order_relaxed);
}

bool setting_fd(int fd) {
    if (fd < 0) return false;
    const auto u = static_cast<uint32_t>(fd);
    const Leaf* leaf = leaf_of(u).load(std::memory_order_acquire);
    return leaf && (leaf->words[word_in_leaf(u)].load(std::memory_order_relaxed) & bit_of(u)) != 0;
}

}  // namespace plat
