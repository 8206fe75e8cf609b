// ETHTOOL_GREGS of the simulated driver: the register dump begins with the
// partitioning header (mark, interface version, function count).
#include "ethtool_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/ethtool.h>

namespace plat::sim {

// Builds a register dump of up to 156 bytes whose first three words come from the stored
// partitioning record, with zeros after them. Without that record the request is unsupported.
int sim_ethtool_gregs(const DevCtx& dev, void* cmd) {
    auto* regs = static_cast<ethtool_regs*>(cmd);
    // The adapter's directory is preferred, with the interface's own as fallback.
    const std::string dir = dev.adapter_dir.empty() ? dev.if_dir : dev.adapter_dir;
    KvList kv = kv_load(dir + "/npar/ifvers");
    if (kv.empty()) return -EOPNOTSUPP;
    uint64_t mark = 0xCAFE0000, version = 0, count = 0;
    parse_u64(kv_get(kv, "mark", "0xCAFE0000"), mark);
    parse_u64(kv_get(kv, "version", "0"), version);
    parse_u64(kv_get(kv, "functions", "0"), count);
    const uint32_t words[3] = {static_cast<uint32_t>(mark), static_cast<uint32_t>(version),
                               static_cast<uint32_t>(count)};
    const uint32_t len = std::min<uint32_t>(regs->len, 156);
    std::memset(regs->data, 0, len);
    // A short buffer gets a cut header: with len 8, the mark and version fit and the function
    // count is dropped.
    std::memcpy(regs->data, words, std::min<size_t>(len, sizeof words));
    regs->version = 1;
    regs->len = len;
    return 0;
}

}  // namespace plat::sim
