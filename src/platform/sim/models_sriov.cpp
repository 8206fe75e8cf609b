// "sriov_numvfs": the physical function's virtual functions. Their settings
// (MAC, VLAN, rate, spoof checking) live beside the count, where the `ip`
// tool reads and changes them.
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace plat::sim {

namespace {

// Used when the configuration space cannot be read, is shorter than 4096 bytes or has no SR-IOV
// capability.
constexpr unsigned kDefaultTotalVfs = 64;

std::string vfs_path(const DevCtx& dev) { return dev.if_dir + "/vfs"; }

// TotalVFs of the SR-IOV capability in the function's configuration space.
unsigned total_vfs(const DevCtx& dev) {
    std::string cfg;
    if (!file_read(dev.dev_dir + "/config", cfg) || cfg.size() < 0x1000) return kDefaultTotalVfs;
    // Extended capabilities start at 0x100. The walk ends at a next offset of 0 or too close to
    // the end for the reads below, and after 64 hops, so a list that loops cannot hang it.
    for (size_t off = 0x100, hops = 0; off && off + 0x10 <= cfg.size() && hops < 64; ++hops) {
        auto u = [&](size_t o) { return static_cast<uint8_t>(cfg[o]); };
        uint32_t hdr = u(off) | (u(off + 1) << 8) | (u(off + 2) << 16) | (static_cast<uint32_t>(u(off + 3)) << 24);
        if ((hdr & 0xFFFF) == 0x10) return u(off + 0x0E) | (u(off + 0x0F) << 8);
        // The top 12 bits hold the next offset, aligned to 4 bytes: header 0x14010001 leads to
        // 0x140.
        off = (hdr >> 20) & 0xFFC;
    }
    return kDefaultTotalVfs;
}

}  // namespace

// One line per virtual function, in file order. No file means none, and a line without all four
// fields is skipped, which lowers the count.
std::vector<SimVf> sim_vfs_load(const DevCtx& dev) {
    std::vector<SimVf> vfs;
    std::string text;
    if (!file_read(vfs_path(dev), text)) return vfs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        SimVf vf;
        int spoof = 0;
        if (ls >> vf.mac >> vf.vlan >> vf.rate >> spoof) {
            vf.spoofchk = spoof != 0;
            vfs.push_back(vf);
        }
    }
    return vfs;
}

// Writes the fields in the order sim_vfs_load reads them. Blanks separate them, so a MAC must be
// one non-empty word to load back.
bool sim_vfs_save(const DevCtx& dev, const std::vector<SimVf>& vfs) {
    std::string text;
    for (const auto& vf : vfs)
        text += vf.mac + " " + std::to_string(vf.vlan) + " " + std::to_string(vf.rate) + " " +
                (vf.spoofchk ? "1" : "0") + "\n";
    make_dirs(dev.if_dir);
    return file_write(vfs_path(dev), text);
}

// The count is the number of entries that load, not a value stored apart.
ssize_t sriov_numvfs_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    std::string text = std::to_string(sim_vfs_load(dev).size()) + "\n";
    if (off >= text.size()) return 0;
    size_t n = std::min(len, text.size() - static_cast<size_t>(off));
    std::memcpy(buf, text.data() + off, n);
    return static_cast<ssize_t>(n);
}

ssize_t sriov_numvfs_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    std::string s(static_cast<const char*>(buf), len);
    s = s.substr(0, s.find_first_of(std::string("\0\n", 2)));
    uint64_t count = 0;
    if (!parse_u64(s, count)) return -EINVAL;
    if (count > total_vfs(dev)) return -ERANGE;
    std::vector<SimVf> vfs = sim_vfs_load(dev);
    // Like the kernel: a new count only after the old ones are gone.
    if (count != 0 && !vfs.empty()) return -EBUSY;
    // Count 0 empties the list; any other count starts from an empty one, so each entry gets
    // SimVf's defaults. Going from 4 to 8 takes a write of 0 first.
    vfs.assign(count, SimVf{});
    if (!sim_vfs_save(dev, vfs)) return -EIO;
    log_request(dev, "sriov_numvfs " + std::to_string(count));
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
