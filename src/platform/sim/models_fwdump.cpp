// The firmware dump of the simulated driver: the command words written to
// "fw_dump", the dump handed out from "fw_dump" in successive pieces, and
// "fwdump_state", "fwdump_size" and "fwdump_level". The dump belongs to the
// adapter; the read position to each interface. A dump runs to many
// megabytes: a piece reads only its own bytes, and the size is the file's.
#include "host_fs.h"
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace plat::sim {

namespace {

constexpr uint64_t kDefaultDumpSize = 10000;

std::string state_dir(const DevCtx& dev) { return dev.adapter_dir.empty() ? dev.if_dir : dev.adapter_dir; }
std::string state_path(const DevCtx& dev) { return state_dir(dev) + "/fwdump"; }
std::string data_path(const DevCtx& dev) { return state_dir(dev) + "/fwdump.bin"; }
std::string pos_path(const DevCtx& dev) { return dev.if_dir + "/fwdump_pos"; }

// The interface's read position lives in a file of its own, rewritten in
// place at each piece: a file replaced by a rename costs the file system a
// flush of the new file at every piece. It always holds the same width (the
// number, blanks, a newline), so a rewrite needs no truncation.
constexpr size_t kPosWidth = 21;

uint64_t read_pos(const DevCtx& dev) {
    char text[kPosWidth];
    if (dev.if_dir.empty()) return 0;
    const int fd = hostfs::open(pos_path(dev), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = hostfs::pread(fd, text, sizeof text, 0);
    hostfs::close(fd);
    uint64_t pos = 0;
    return n > 0 && parse_u64(std::string_view(text, static_cast<size_t>(n)), pos) ? pos : 0;
}

void write_pos(const DevCtx& dev, uint64_t pos) {
    char text[kPosWidth + 1];
    std::snprintf(text, sizeof text, "%-20llu\n", static_cast<unsigned long long>(pos));
    const std::string path = pos_path(dev);
    if (dev.if_dir.empty() || !make_dirs(dev.if_dir) || !own_file(path)) return;
    const int fd = hostfs::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    hostfs::pwrite(fd, text, kPosWidth, 0);
    hostfs::close(fd);
}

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

namespace {
// A function whose driver state says fwdump_held=0 hands out no dump of the
// adapter: its size reads 0.
bool dump_held(const DevCtx& dev) { return dev.if_dir.empty() || if_get(dev, "fwdump_held", "1") != "0"; }
}  // namespace

uint64_t fwdump_size(const DevCtx& dev) {
    // The dump is only ever replaced whole, so its file's size is the dump's.
    struct stat st {};
    if (!dump_held(dev) || hostfs::stat(data_path(dev), st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

ssize_t fwdump_read_at(const DevCtx& dev, void* buf, size_t len, uint64_t at) {
    if (len == 0 || !dump_held(dev)) return 0;
    const int fd = hostfs::open(data_path(dev), O_RDONLY | O_CLOEXEC);
    if (fd == -ENOENT) return 0;
    if (fd < 0) return fd;
    size_t done = 0;
    ssize_t rc = 0;
    while (done < len) {
        rc = hostfs::pread(fd, static_cast<char*>(buf) + done, len - done, at + done);
        if (rc <= 0) break;
        done += static_cast<size_t>(rc);
    }
    hostfs::close(fd);
    return rc < 0 ? rc : static_cast<ssize_t>(done);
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
    write_pos(dev, 0);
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
    const uint64_t size = fwdump_size(dev);
    uint64_t pos = read_pos(dev);
    if (pos >= size) pos = 0;
    const ssize_t n = fwdump_read_at(dev, buf, static_cast<size_t>(std::min<uint64_t>(len, size - pos)), pos);
    if (n < 0) return n;
    pos += static_cast<uint64_t>(n);
    // The next reader starts the dump over.
    write_pos(dev, pos >= size ? 0 : pos);
    return n;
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
    return read_text(std::to_string(fwdump_size(dev)) + "\n", buf, len, off);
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
