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
#include <vector>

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

std::mutex g_crowded_lock;
std::vector<int> g_crowded;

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

namespace setting_fds {
std::atomic<int> slot[kSlots] = {};
std::atomic<size_t> crowded{0};

bool crowded_holds(int fd) {
    std::lock_guard<std::mutex> guard(g_crowded_lock);
    return std::find(g_crowded.begin(), g_crowded.end(), fd) != g_crowded.end();
}
}  // namespace setting_fds

void remember_setting_fd(int fd) {
    if (fd < 0) return;
    int none = 0;
    if (setting_fds::slot[static_cast<unsigned>(fd) % setting_fds::kSlots].compare_exchange_strong(none, fd + 1))
        return;
    std::lock_guard<std::mutex> guard(g_crowded_lock);
    g_crowded.push_back(fd);
    setting_fds::crowded.store(g_crowded.size());
}

void forget_setting_fd(int fd) {
    if (fd < 0) return;
    int held = fd + 1;
    if (setting_fds::slot[static_cast<unsigned>(fd) % setting_fds::kSlots].compare_exchange_strong(held, 0)) return;
    if (setting_fds::crowded.load() == 0) return;
    std::lock_guard<std::mutex> guard(g_crowded_lock);
    g_crowded.erase(std::remove(g_crowded.begin(), g_crowded.end(), fd), g_crowded.end());
    setting_fds::crowded.store(g_crowded.size());
}

}  // namespace plat
