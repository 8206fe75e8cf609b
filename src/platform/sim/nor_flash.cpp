#include "nor_flash.h"
#include "host_fs.h"
#include "sim.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sstream>
#include <unistd.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace plat::sim::nor {

namespace {

struct Kept {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    // The length write_text last left the file at; -1 when not known.
    int64_t size = -1;
};
std::mutex g_mu;
// By adapter folder, then file name: a look-up at every register access
// builds no path.
std::unordered_map<std::string, std::unordered_map<std::string, Kept>> g_kept;

// Bumps one of the two counters, kept at fixed places so that a count is one
// positioned write.
void count(const std::string& adapter_dir, bool erase) {
    int fd = kept_fd(adapter_dir, "flash_counters", true);
    if (fd < 0) return;
    char buf[64] = {};
    ssize_t n = hostfs::pread(fd, buf, sizeof buf - 1, 0);
    unsigned long erases = 0, programs = 0;
    if (n > 0) std::sscanf(buf, "erases=%lu\nprograms=%lu", &erases, &programs);
    (erase ? erases : programs) += 1;
    char out[64];
    int len = std::snprintf(out, sizeof out, "erases=%010lu\nprograms=%010lu\n", erases, programs);
    ssize_t w = hostfs::pwrite(fd, out, static_cast<size_t>(len), 0);
    (void)w;
}

void log_op(const std::string& adapter_dir, const char* line) {
    // Appended at the end as it is now (a test may have emptied the file).
    int fd = kept_fd(adapter_dir, "flash_ops", true, O_APPEND);
    if (fd < 0) return;
    ssize_t w = hostfs::write(fd, line, std::strlen(line));
    (void)w;
}

}  // namespace

// Bumped whenever a kept descriptor is closed: a thread's last look-up holds
// only while it stays the same.
std::atomic<uint64_t> g_closed{0};

int kept_fd(const std::string& adapter_dir, const char* name, bool create, int extra_flags) {
    // The flash image is asked for at every word the controller reads: the
    // last file found is taken again without hashing its path.
    struct Last {
        std::string dir, name;
        int fd = -1;
        uint64_t closed = 0;
    };
    thread_local Last last;
    if (last.fd >= 0 && last.closed == g_closed.load(std::memory_order_acquire) && last.dir == adapter_dir &&
        last.name == name)
        return last.fd;
    std::lock_guard<std::mutex> g(g_mu);
    auto& files = g_kept[adapter_dir];
    auto it = files.find(name);
    if (it != files.end()) {
        last.dir.assign(adapter_dir);  // keeps its room: no allocation once warm
        last.name.assign(name);
        last.fd = it->second.fd;
        last.closed = g_closed.load(std::memory_order_acquire);
        return it->second.fd;
    }
    const std::string path = adapter_dir + "/" + name;
    if (!own_file(path)) return -1;
    int fd = hostfs::open(path, O_RDWR | (create ? O_CREAT : 0) | extra_flags, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (hostfs::fstat(fd, st) != 0) {
        hostfs::close(fd);
        return -1;
    }
    files[name] = Kept{fd, st.st_dev, st.st_ino};
    return fd;
}

void write_text(const std::string& adapter_dir, const char* name, const std::string& text) {
    int fd = kept_fd(adapter_dir, name, true);
    if (fd < 0) return;
    ssize_t w = hostfs::pwrite(fd, text.data(), text.size(), 0);
    (void)w;
    const auto len = static_cast<int64_t>(text.size());
    std::lock_guard<std::mutex> g(g_mu);
    auto& files = g_kept[adapter_dir];
    auto it = files.find(name);
    Kept* k = it != files.end() && it->second.fd == fd ? &it->second : nullptr;
    // Every writer of these files leaves them at the length of its text,
    // and their texts have one length: once this file is known to be at it,
    // no call asks for the length again.
    if (k && k->size == len) return;
    if (hostfs::lseek(fd, 0, SEEK_END) != len) {
        int t = hostfs::ftruncate(fd, text.size());
        (void)t;
    }
    if (k) k->size = len;
}

void revalidate(const std::string& adapter_dir) {
    // Nothing in the folder was replaced since the last look: every kept
    // descriptor still names its file.
    static std::map<std::string, uint64_t> seen;  // epoch by folder, under g_mu
    uint64_t epoch = fcache::dir_epoch(adapter_dir);
    std::lock_guard<std::mutex> g(g_mu);
    if (epoch != 0) {
        uint64_t& last = seen[adapter_dir];
        if (last == epoch) return;
        last = epoch;
    }
    auto& files = g_kept[adapter_dir];
    for (auto it = files.begin(); it != files.end();) {
        struct stat st;
        if (hostfs::stat(adapter_dir + "/" + it->first, st) == 0 && st.st_dev == it->second.dev &&
            st.st_ino == it->second.ino) {
            ++it;
            continue;
        }
        g_closed.fetch_add(1, std::memory_order_acq_rel);
        hostfs::close(it->second.fd);
        it = files.erase(it);
    }
}

std::string image_path(const std::string& adapter_dir) { return adapter_dir + "/flash.bin"; }

namespace {

// Counts the first line of `kind` down, or takes it when it is due: the
// text after in `out`; true when a line of that kind was there.
bool count_down(const std::string& text, const std::string& kind, std::string& out, bool& fired) {
    std::istringstream in(text);
    std::string line;
    bool changed = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        unsigned long n = 0;
        // Only the first line of a kind counts; the next starts after it fired.
        if (!changed && (ls >> k >> n) && k == kind) {
            changed = true;
            if (n == 0) {
                fired = true;
                continue;  // one shot
            }
            out += k + " " + std::to_string(n - 1) + "\n";
            continue;
        }
        out += line + "\n";
    }
    return changed;
}

bool take_from(const std::string& path, const std::string& seen, const std::string& kind) {
    if (seen.find(kind) == std::string::npos) return false;
    // Counted down in place under a lock: a fault armed for thousands of
    // commands costs no new file (and no rename, which every process
    // watching the folder hears of) at each one, and two processes taking
    // faults at once lose no count.
    if (!own_file(path)) return false;
    int fd = hostfs::open(path, O_RDWR);
    if (fd < 0) return false;
    hostfs::flock(fd, LOCK_EX);
    std::string now;
    char buf[4096];
    for (ssize_t n; (n = hostfs::pread(fd, buf, sizeof buf, now.size())) > 0;) now.append(buf, static_cast<size_t>(n));
    std::string out;
    bool fired = false;
    if (count_down(now, kind, out, fired)) {
        ssize_t w = hostfs::pwrite(fd, out.data(), out.size(), 0);
        if (w == static_cast<ssize_t>(out.size()) && out.size() < now.size()) hostfs::ftruncate(fd, out.size());
    }
    hostfs::flock(fd, LOCK_UN);
    hostfs::close(fd);
    fcache::forget(path);
    return fired;
}

std::string faults_path(const std::string& adapter_dir) { return adapter_dir + "/flash_faults"; }

}  // namespace

bool take_fault(const std::string& adapter_dir, const std::string& kind) {
    // Asked at every command: the file (mostly absent) through the cache.
    std::string path = faults_path(adapter_dir);
    std::string text;
    return fcache::read(path, text) && take_from(path, text, kind);
}

ssize_t read(const std::string& adapter_dir, uint64_t addr, void* buf, size_t len) {
    if (addr >= kFlashSize) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, kFlashSize - addr));
    int fd = kept_fd(adapter_dir, "flash.bin");
    if (fd < 0) return -EIO;
    ssize_t n = hostfs::pread(fd, buf, len, addr);
    if (n < 0) return n;
    // A short image reads as erased flash.
    if (static_cast<size_t>(n) < len) std::memset(static_cast<char*>(buf) + n, 0xFF, len - static_cast<size_t>(n));
    return static_cast<ssize_t>(len);
}

int erase_sector(const std::string& adapter_dir, uint64_t addr) {
    if (addr >= kFlashSize) return -EINVAL;
    if (take_fault(adapter_dir, "fail_erase")) return -EIO;
    uint64_t base = addr - addr % kSectorSize;
    std::vector<char> ff(kSectorSize, static_cast<char>(0xFF));
    int fd = kept_fd(adapter_dir, "flash.bin");
    if (fd < 0) return -EIO;
    if (hostfs::pwrite(fd, ff.data(), ff.size(), base) != static_cast<ssize_t>(ff.size())) return -EIO;
    count(adapter_dir, true);
    char line[64];
    std::snprintf(line, sizeof line, "erase 0x%06llx\n", static_cast<unsigned long long>(base));
    log_op(adapter_dir, line);
    return 0;
}

int program(const std::string& adapter_dir, uint64_t addr, const void* data, size_t len) {
    if (addr >= kFlashSize || len > kFlashSize - addr) return -EINVAL;
    // One look at the faults for both kinds.
    const std::string faults = faults_path(adapter_dir);
    std::string armed;
    const bool any = fcache::read(faults, armed);
    if (any && take_from(faults, armed, "fail_program")) return -EIO;
    bool bad = any && take_from(faults, armed, "bad_program");
    if (!bad) {
        std::vector<unsigned char> cur(len);
        int fd = kept_fd(adapter_dir, "flash.bin");
        if (fd < 0) return -EIO;
        ssize_t n = hostfs::pread(fd, cur.data(), len, addr);
        if (n < 0) return -EIO;
        if (static_cast<size_t>(n) < len) std::memset(cur.data() + n, 0xFF, len - static_cast<size_t>(n));
        const unsigned char* in = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < len; ++i) cur[i] &= in[i];
        if (hostfs::pwrite(fd, cur.data(), len, addr) != static_cast<ssize_t>(len)) return -EIO;
    }
    count(adapter_dir, false);
    char line[64];
    std::snprintf(line, sizeof line, "program 0x%06llx %zu\n", static_cast<unsigned long long>(addr), len);
    log_op(adapter_dir, line);
    return 0;
}

bool write_image(const std::string& adapter_dir, const std::string& content) {
    make_dirs(adapter_dir);
    std::string img = content;
    img.resize(kFlashSize, static_cast<char>(0xFF));
    return file_write(image_path(adapter_dir), img);
}

}  // namespace plat::sim::nor
