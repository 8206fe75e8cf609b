// The firmware dump of the simulated driver: the command words written to
// "fw_dump", the dump handed out from "fw_dump" in successive pieces, and
// "fwdump_state", "fwdump_size" and "fwdump_level". The dump belongs to the
// adapter; the read position to each interface.
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::sim {

namespace {

constexpr uint64_t kDefaultDumpSize = 10000;

std::string state_dir(const DevCtx& dev) { return dev.adapter_dir.empty() ? dev.if_dir : dev.adapter_dir; }
std::string state_path(const DevCtx& dev) { return state_dir(dev) + "/fwdump"; }
std::string data_path(const DevCtx& dev) { return state_dir(dev) + "/fwdump.bin"; }

uint64_t get_u64(const KvList& kv, const char* key, uint64_t def) {
    uint64_t v = 0;
    return parse_u64(kv_get(kv, key), v) ? v : def;
}

ssize_t read_text(const std::string& text, void* buf, size_t len, uint64_t off) {
    if (off >= text.size()) return 0;
    size_t n = std::min(len, text.size() - static_cast<size_t>(off));
    std::memcpy(buf, text.data() + off, n);
    return static_cast<ssize_t>(n);
}

std::string written_text(const void* buf, size_t len) {
    std::string s(static_cast<const char*>(buf), len);
    return s.substr(0, s.find_first_of(std::string("\0\n", 2)));
}

}  // namespace

KvList fwdump_state(const DevCtx& dev) { return kv_load(state_path(dev)); }

bool fwdump_state_save(const DevCtx& dev, const KvList& kv) {
    make_dirs(state_dir(dev));
    return kv_save(state_path(dev), kv);
}

std::string fwdump_data(const DevCtx& dev) {
    std::string data;
    // A function whose driver state says fwdump_held=0 hands out no dump of
    // the adapter: its size reads 0.
    if (!dev.if_dir.empty() && if_get(dev, "fwdump_held", "1") == "0") return data;
    if (!file_read(data_path(dev), data)) data.clear();
    return data;
}

bool fwdump_capture_on(const DevCtx& dev) { return get_u64(fwdump_state(dev), "capture", 0) == 1; }

uint32_t fwdump_level(const DevCtx& dev) { return static_cast<uint32_t>(get_u64(fwdump_state(dev), "level", 0x1F)); }

void fwdump_make(const DevCtx& dev) {
    KvList kv = fwdump_state(dev);
    uint64_t size = get_u64(kv, "dump_size", kDefaultDumpSize);
    uint64_t seq = get_u64(kv, "dumps", 0) + 1;
    std::string data(size, '\0');
    for (uint64_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + seq) & 0xFF);
    make_dirs(state_dir(dev));
    file_write(data_path(dev), data);
    kv_set(kv, "dumps", std::to_string(seq));
    fwdump_state_save(dev, kv);
    if_set(dev, "fwdump_pos", "0");
}

int fwdump_command(const DevCtx& dev, uint32_t word) {
    KvList kv = fwdump_state(dev);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", word);
    log_request(dev, std::string("fw_dump ") + text);
    switch (word) {
    case 0xdeadfeed:
        if (get_u64(kv, "capture", 0) != 1) return -EPERM;
        fwdump_make(dev);
        return 0;
    case 0xaddfeed:
    case 0xbadfeed:
        kv_set(kv, "capture", word == 0xaddfeed ? "1" : "0");
        break;
    case 0xadd00010:
        if (get_u64(kv, "quiescent", 0) == 1) return -EBUSY;
        kv_set(kv, "quiescent", "1");
        break;
    case 0xadd00020:
        if (get_u64(kv, "quiescent", 0) != 1) return -EINVAL;
        kv_set(kv, "quiescent", "0");
        break;
    case 0xdeaddead:
        kv_set(kv, "quiescent", "0");
        kv_set(kv, "resets", std::to_string(get_u64(kv, "resets", 0) + 1));
        break;
    default:
        return -EINVAL;
    }
    return fwdump_state_save(dev, kv) ? 0 : -EIO;
}

ssize_t fw_dump_read(const DevCtx& dev, void* buf, size_t len, uint64_t) {
    std::string data = fwdump_data(dev);
    uint64_t pos = if_get_u64(dev, "fwdump_pos", 0);
    if (pos >= data.size()) pos = 0;
    size_t n = std::min<size_t>(len, data.size() - static_cast<size_t>(pos));
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    // The next reader starts the dump over.
    if_set(dev, "fwdump_pos", std::to_string(pos >= data.size() ? 0 : pos));
    return static_cast<ssize_t>(n);
}

ssize_t fw_dump_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    uint64_t word = 0;
    if (!parse_u64(written_text(buf, len), word) || word > 0xFFFFFFFFull) return -EINVAL;
    int rc = fwdump_command(dev, static_cast<uint32_t>(word));
    return rc < 0 ? rc : static_cast<ssize_t>(len);
}

ssize_t fwdump_state_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_text(std::string(fwdump_capture_on(dev) ? "1" : "0") + "\n", buf, len, off);
}

ssize_t fwdump_size_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_text(std::to_string(fwdump_data(dev).size()) + "\n", buf, len, off);
}

ssize_t fwdump_level_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_text(std::to_string(fwdump_level(dev)) + "\n", buf, len, off);
}

ssize_t fwdump_level_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    uint64_t level = 0;
    if (!parse_u64(written_text(buf, len), level) || level > 0xFFFF) return -EINVAL;  // 0xFFFF: capture everything
    KvList kv = fwdump_state(dev);
    kv_set(kv, "level", std::to_string(level));
    if (!fwdump_state_save(dev, kv)) return -EIO;
    log_request(dev, "fwdump_level " + std::to_string(level));
    return static_cast<ssize_t>(len);
}

// The attributes a reader may not write.
ssize_t fwdump_read_only(const DevCtx&, const void*, size_t, uint64_t) { return -EACCES; }

}  // namespace plat::sim
