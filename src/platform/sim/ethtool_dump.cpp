// The ethtool dump requests of the simulated driver, on the same dump and
// command words as its "fw_dump" attribute.
#include "ethtool_hooks.h"
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <linux/ethtool.h>

namespace plat::sim {

// Serves the three ethtool dump requests by passing them to the firmware dump functions. A caller
// usually asks for the flag and size first, allocates a buffer of that size, and then fetches the
// data with len set to its room.
int sim_ethtool_dump(const DevCtx& dev, void* cmd) {
    auto* d = static_cast<ethtool_dump*>(cmd);
    switch (d->cmd) {
    case ETHTOOL_SET_DUMP: {
        static const uint32_t kWords[] = {0xdeadfeed, 0xaddfeed, 0xbadfeed, 0xadd00010, 0xadd00020, 0xdeaddead};
        // Commands are looked for before the range check because they all lie above 0xFFFF, so
        // none can be mistaken for a level.
        if (std::find(std::begin(kWords), std::end(kWords), d->flag) != std::end(kWords))
            return fwdump_command(dev, d->flag);
        if (d->flag > 0xFFFF) return -EINVAL;
        KvList kv = fwdump_state(dev);
        kv_set(kv, "level", std::to_string(d->flag));
        log_request(dev, "SET_DUMP level=" + std::to_string(d->flag));
        return fwdump_state_save(dev, kv) ? 0 : -EIO;
    }
    case ETHTOOL_GET_DUMP_FLAG:
        d->version = 1;
        d->flag = fwdump_capture_on(dev) ? fwdump_level(dev) : 0;
        d->len = static_cast<uint32_t>(fwdump_size(dev));
        return 0;
    case ETHTOOL_GET_DUMP_DATA: {
        // Reads no more than the caller has room for; len then returns the bytes actually read.
        const ssize_t n = fwdump_read_at(dev, d->data, std::min<uint64_t>(d->len, fwdump_size(dev)), 0);
        if (n < 0) return static_cast<int>(n);
        d->len = static_cast<uint32_t>(n);
        return 0;
    }
    default:
        return -EOPNOTSUPP;
    }
}

}  // namespace plat::sim
