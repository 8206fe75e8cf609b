#include "nor_flash.h"
#include "host_fs.h"
#include "sim.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sstream>
#include <unistd.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace plat::sim::nor {

namespace {

constexpr size_t kPage = 4096;

struct Kept {
    int fd = -1;
    // The file's identity; asked of the descriptor only when a look at the
    // path needs it (a file only read is mostly told by its folder's epoch).
    bool id_known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
    // The file's length as last seen or left here; -1 when not known.
    int64_t size = -1;
    // The file's first map_len bytes mapped shared, or null: the simulator's
    // own writes then cost no call and wake no process watching the folder.
    // A file is mapped only while it is at least that long (a page past its
    // end cannot be touched): `mark` tells when someone else changed it.
    char* map = nullptr;
    size_t map_len = 0;
    size_t map_needs = 0;  // the least length the file may have while mapped
    uint64_t mark = 0;
    // Opened for writing, and so the host's own copy (own_file). A file only
    // read stays shared with the pristine host: a listing that reads every
    // image copies none.
    bool writable = false;
    // For a file only read: the folder's epoch when it was last known to
    // name this file. Another process's first write puts a copy of its own
    // in its place, which a reader must see.
    uint64_t epoch = 0;
};

// What a look-up is for: creating implies writing.
enum class Use { read, write, create };
// Guards the kept files and every access through their mappings: a mapping
// is let go only under it.
std::mutex g_mu;
// By adapter folder, then file name: a look-up at every register access
// builds no path.
std::unordered_map<std::string, std::unordered_map<std::string, Kept>> g_kept;
// Bumped whenever a kept file is let go (under g_mu): a thread's last
// look-up holds only while it stays the same.
uint64_t g_closed = 0;

// The one flash image mapped now. Every page of an image mapped and touched
// counts in the process's resident size, so a run over many adapters keeps
// one image mapped at a time, not all of them.
Kept* g_image = nullptr;

void unmap(Kept& k) {
    if (k.map) ::munmap(k.map, k.map_len);
    k.map = nullptr;
    k.map_len = 0;
    if (g_image == &k) g_image = nullptr;
}

// Lets go of a kept file (under g_mu); the iterator after it.
using KeptFiles = std::unordered_map<std::string, Kept>;
KeptFiles::iterator let_go(KeptFiles& files, KeptFiles::iterator it) {
    ++g_closed;
    unmap(it->second);
    hostfs::close(it->second.fd);
    return files.erase(it);
}

// Whether `path` names the file (dev, ino).
bool names(const std::string& path, dev_t dev, ino_t ino) {
    struct stat st;
    return hostfs::stat(path, st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Whether the kept file still is the one at its path.
bool names(Kept& k) {
    if (!k.id_known) {
        // The descriptor's file is the one opened, whenever it is asked.
        struct stat st;
        if (hostfs::fstat(k.fd, st) != 0) return false;
        k.dev = st.st_dev;
        k.ino = st.st_ino;
        k.id_known = true;
    }
    return names(k.path, k.dev, k.ino);
}

// Whether a file in `adapter_dir` known there at the folder's `epoch` is
// still named by its path (`named()` asks), `epoch` brought up to date when
// it is: asked without a call while nothing in the folder was replaced.
template <class Named>
bool still_named(const std::string& adapter_dir, uint64_t& epoch, Named named) {
    const uint64_t now = fcache::dir_epoch(adapter_dir);
    if (now != 0 && now == epoch) return true;
    if (!named()) return false;
    epoch = now;
    return true;
}

// Whether a file kept for reading still is the one at its path.
bool still_there(const std::string& adapter_dir, Kept& k) {
    return still_named(adapter_dir, k.epoch, [&] { return names(k); });
}

// The kept file, opened when it is not yet, or not for writing when `use`
// writes (under g_mu).
Kept* find_file(const std::string& adapter_dir, const char* name, Use use, int extra_flags) {
    auto& files = g_kept[adapter_dir];
    auto it = files.find(name);
    if (it != files.end() && !it->second.writable && (use != Use::read || !still_there(adapter_dir, it->second))) {
        let_go(files, it);
        it = files.end();
    }
    if (it == files.end()) {
        const std::string path = adapter_dir + "/" + name;
        const bool write = use != Use::read;
        if (write && !own_file(path)) return nullptr;
        // Taken before the open: a replacement after it shows.
        const uint64_t epoch = write ? 0 : fcache::dir_epoch(adapter_dir);
        int fd = hostfs::open(path, (write ? O_RDWR : O_RDONLY) | (use == Use::create ? O_CREAT : 0) | extra_flags,
                              0644);
        if (fd < 0) return nullptr;
        Kept k;
        k.fd = fd;
        // A file written is asked for its identity at once (its folder's
        // epoch is not kept); one only read when a look needs it.
        if (write) {
            struct stat st;
            if (hostfs::fstat(fd, st) != 0) {
                hostfs::close(fd);
                return nullptr;
            }
            k.id_known = true;
            k.dev = st.st_dev;
            k.ino = st.st_ino;
        }
        k.path = path;
        k.writable = write;
        k.epoch = epoch;
        it = files.emplace(name, std::move(k)).first;
    }
    return &it->second;
}

Kept* find(const std::string& adapter_dir, const char* name, Use use, int extra_flags) {
    // Asked at every word the controller reads: the last file found is taken
    // again without hashing its path.
    struct Last {
        std::string dir, name;
        Kept* kept = nullptr;
        uint64_t closed = 0;
    };
    thread_local Last last;
    const bool warm = last.kept && last.closed == g_closed && last.dir == adapter_dir && last.name == name;
    if (warm && last.kept->writable) return last.kept;
    if (warm && use == Use::read && still_there(adapter_dir, *last.kept)) return last.kept;
    Kept* k = find_file(adapter_dir, name, use, extra_flags);
    if (!k) return nullptr;
    last.dir.assign(adapter_dir);  // keeps its room: no allocation once warm
    last.name.assign(name);
    last.kept = k;
    last.closed = g_closed;
    return k;
}

// The file's first `len` bytes through its mapping, for a file at least
// `needs` (> 0) bytes long; null when it cannot be mapped (a host in memory,
// a shorter file) and the caller uses the descriptor.
char* map_of(Kept& k, size_t len, size_t needs) {
    if (k.map && k.map_len >= len && k.map_needs >= needs) return k.map;
    if (hostfs::memory()) return nullptr;
    // Taken before the length is asked: a change after it shows.
    const uint64_t mark = fcache::mark(k.path);
    struct stat st;
    if (mark == 0 || hostfs::fstat(k.fd, st) != 0 || st.st_size < static_cast<off_t>(needs)) return nullptr;
    unmap(k);
    const bool image = len == kFlashSize;
    if (image && g_image) unmap(*g_image);
    void* m = ::mmap(nullptr, len, PROT_READ | (k.writable ? PROT_WRITE : 0), MAP_SHARED, k.fd, 0);
    if (m == MAP_FAILED) return nullptr;
    if (image) g_image = &k;
    k.map = static_cast<char*>(m);
    k.map_len = len;
    k.map_needs = needs;
    k.mark = mark;
    k.size = st.st_size;
    return k.map;
}

// Lets go of the mapping when the file was changed by someone else and is
// now too short for it.
void check_map(Kept& k) {
    const uint64_t mark = fcache::mark(k.path);
    if (mark != 0 && mark == k.mark) return;
    struct stat st;
    if (hostfs::fstat(k.fd, st) != 0 || st.st_size < static_cast<off_t>(k.map_needs)) {
        unmap(k);
        return;
    }
    k.mark = mark;
    k.size = st.st_size;
}

// Reads "erases=N", then "programs=N" after white space, from the text's
// start as far as it goes; a count not found stays 0. (Asked at every word an
// R4V write programs: no scanf.)
void parse_counts(std::string_view t, unsigned long& erases, unsigned long& programs) {
    auto take = [&t](std::string_view key, unsigned long& v) {
        if (t.substr(0, key.size()) != key) return false;
        t.remove_prefix(key.size());
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc()) return false;
        t.remove_prefix(static_cast<size_t>(end - t.data()));
        return true;
    };
    if (!take("erases=", erases)) return;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    take("programs=", programs);
}

// Bumps one of the two counters, kept at fixed places: a count rewrites the
// text at one length.
void count(const std::string& adapter_dir, bool erase) {
    std::lock_guard<std::mutex> g(g_mu);
    Kept* k = find(adapter_dir, "flash_counters", Use::create, 0);
    if (!k) return;
    constexpr size_t kLen = sizeof "erases=0000000000\nprograms=0000000000\n" - 1;
    char* map = map_of(*k, kLen, kLen);
    char buf[64] = {};
    ssize_t n = static_cast<ssize_t>(kLen);
    if (map)
        std::memcpy(buf, map, kLen);
    else
        n = hostfs::pread(k->fd, buf, sizeof buf - 1, 0);
    unsigned long erases = 0, programs = 0;
    if (n > 0) parse_counts(std::string_view(buf, strnlen(buf, sizeof buf)), erases, programs);
    (erase ? erases : programs) += 1;
    char out[64];
    int len = std::snprintf(out, sizeof out, "erases=%010lu\nprograms=%010lu\n", erases, programs);
    if (map && static_cast<size_t>(len) == kLen) {
        std::memcpy(map, out, kLen);
        return;
    }
    ssize_t w = hostfs::pwrite(k->fd, out, static_cast<size_t>(len), 0);
    (void)w;
}

constexpr char kOps[] = "flash_ops";
// Gathered lines past this go out at once: a whole image written word by
// word under one semaphore holds no more than this in memory.
constexpr size_t kMaxPending = 64 * 1024;

struct OpLog {
    bool held = false;
    std::string pending;
};
// By adapter folder, under g_mu.
std::unordered_map<std::string, OpLog> g_logs;

// Appended at the end as it is now (a test may have emptied the file).
// Under g_mu; does without the thread's last look-up, gone at exit.
void write_pending(const std::string& adapter_dir, OpLog& log) {
    if (log.pending.empty()) return;
    if (Kept* k = find_file(adapter_dir, kOps, Use::create, O_APPEND)) {
        ssize_t w = hostfs::write(k->fd, log.pending.data(), log.pending.size());
        (void)w;
    }
    log.pending.clear();
}

// Lines gathered when the process ends go out then.
struct FlushAtExit {
    ~FlushAtExit() { write_out_logs(); }
} g_flush_at_exit;

// The fault files stay open between countdowns, by path, under g_mu.
struct FaultFile {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t epoch = 0;  // of the folder when the file was last known to be this one
};
std::unordered_map<std::string, FaultFile> g_fault_files;

// A child made by fork leaves the parent's gathered lines to the parent, and
// opens the fault files anew: a file lock belongs to the open file, which
// it would share with the parent.
void before_fork() { g_mu.lock(); }
void after_fork_in_parent() { g_mu.unlock(); }
void after_fork_in_child() {
    for (auto& [dir, log] : g_logs) log.pending.clear();
    for (auto& [path, f] : g_fault_files) hostfs::close(f.fd);
    g_fault_files.clear();
    g_mu.unlock();
}

void hook_fork() {
    static const bool hooked = ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child) == 0;
    (void)hooked;
}

void log_op(const std::string& adapter_dir, const char* line) {
    std::lock_guard<std::mutex> g(g_mu);
    OpLog& log = g_logs[adapter_dir];
    log.pending += line;
    if (!log.held || log.pending.size() >= kMaxPending) write_pending(adapter_dir, log);
}

}  // namespace

void hold_log(const std::string& adapter_dir, bool hold) {
    hook_fork();
    std::lock_guard<std::mutex> g(g_mu);
    OpLog& log = g_logs[adapter_dir];
    log.held = hold;
    if (!hold) write_pending(adapter_dir, log);
}

void write_out_logs() {
    std::lock_guard<std::mutex> g(g_mu);
    for (auto& [dir, log] : g_logs) write_pending(dir, log);
}

void flush_log(const std::string& adapter_dir) {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_logs.find(adapter_dir);
    if (it != g_logs.end()) write_pending(adapter_dir, it->second);
}

std::string read_text(const std::string& adapter_dir, const char* name) {
    std::lock_guard<std::mutex> g(g_mu);
    Kept* k = find(adapter_dir, name, Use::read, 0);
    if (!k) return {};
    char buf[32] = {};
    // Past the text the mapped page reads as zeros.
    if (const char* map = map_of(*k, kPage, 1)) return std::string(map, strnlen(map, sizeof buf - 1));
    ssize_t n = hostfs::pread(k->fd, buf, sizeof buf - 1, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void write_text(const std::string& adapter_dir, const char* name, const std::string& text) {
    std::lock_guard<std::mutex> g(g_mu);
    Kept* k = find(adapter_dir, name, Use::create, 0);
    if (!k) return;
    const auto len = static_cast<int64_t>(text.size());
    // Every writer of these files leaves them at the length of its text, and
    // their texts have one length: once the file is known to be at it, the
    // text goes through the mapping (or one positioned write).
    char* map = k->size == len && len > 0 && text.size() <= kPage ? map_of(*k, kPage, 1) : nullptr;
    if (map && k->size == len) {
        std::memcpy(map, text.data(), text.size());
        return;
    }
    ssize_t w = hostfs::pwrite(k->fd, text.data(), text.size(), 0);
    (void)w;
    if (k->size == len) return;
    if (hostfs::lseek(k->fd, 0, SEEK_END) != len) {
        int t = hostfs::ftruncate(k->fd, text.size());
        (void)t;
    }
    k->size = len;
}

void revalidate(const std::string& adapter_dir) {
    static std::map<std::string, uint64_t> seen;  // epoch by folder, under g_mu
    uint64_t epoch = fcache::dir_epoch(adapter_dir);
    std::lock_guard<std::mutex> g(g_mu);
    // Nothing in the folder was replaced since the last look: every kept
    // descriptor still names its file.
    bool same = false;
    if (epoch != 0) {
        uint64_t& last = seen[adapter_dir];
        same = last == epoch;
        last = epoch;
    }
    auto& files = g_kept[adapter_dir];
    for (auto it = files.begin(); it != files.end();) {
        Kept& k = it->second;
        // A file only read, known at this epoch, is the one at its path.
        const bool known_now = epoch != 0 && k.epoch == epoch;
        if (!same && !known_now && !names(k)) {
            // Lines gathered for the log that was there go to it.
            if (it->first == kOps)
                if (auto l = g_logs.find(adapter_dir); l != g_logs.end()) write_pending(adapter_dir, l->second);
            it = let_go(files, it);
            continue;
        }
        if (k.map) check_map(k);
        ++it;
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

// The open fault file at `path` (under g_mu), -1 when there is none. It is
// the file at the path as long as nothing in its folder was replaced; a file
// put in place (a host written again, shared files linked in) is opened anew.
int fault_fd(const std::string& adapter_dir, const std::string& path) {
    hook_fork();
    FaultFile& f = g_fault_files[path];
    if (f.fd >= 0) {
        if (still_named(adapter_dir, f.epoch, [&] { return names(path, f.dev, f.ino); })) return f.fd;
        hostfs::close(f.fd);
        f = FaultFile{};
    }
    // Taken before the open: a replacement after it shows.
    const uint64_t epoch = fcache::dir_epoch(adapter_dir);
    if (!own_file(path)) return -1;
    int fd = hostfs::open(path, O_RDWR);
    struct stat st;
    if (fd < 0 || hostfs::fstat(fd, st) != 0) {
        if (fd >= 0) hostfs::close(fd);
        return -1;
    }
    f = FaultFile{fd, st.st_dev, st.st_ino, epoch};
    return fd;
}

bool take_from(const std::string& adapter_dir, const std::string& path, const std::string& seen,
               const std::string& kind) {
    if (seen.find(kind) == std::string::npos) return false;
    // Counted down in place under a lock: a fault armed for thousands of
    // commands costs no new file (and no rename, which every process
    // watching the folder hears of) at each one, and two processes taking
    // faults at once lose no count.
    std::lock_guard<std::mutex> g(g_mu);
    const int fd = fault_fd(adapter_dir, path);
    if (fd < 0) return false;
    hostfs::flock(fd, LOCK_EX);
    std::string now;
    char buf[4096];
    // A read that gives less than asked reached the end.
    for (ssize_t n = sizeof buf; n == static_cast<ssize_t>(sizeof buf);) {
        n = hostfs::pread(fd, buf, sizeof buf, now.size());
        if (n > 0) now.append(buf, static_cast<size_t>(n));
    }
    std::string out;
    bool fired = false;
    if (count_down(now, kind, out, fired)) {
        ssize_t w = hostfs::pwrite(fd, out.data(), out.size(), 0);
        if (w == static_cast<ssize_t>(out.size()) && out.size() < now.size()) hostfs::ftruncate(fd, out.size());
    }
    hostfs::flock(fd, LOCK_UN);
    fcache::forget(path);
    return fired;
}

std::string faults_path(const std::string& adapter_dir) { return adapter_dir + "/flash_faults"; }

}  // namespace

bool take_fault(const std::string& adapter_dir, const std::string& kind) {
    // Asked at every command: the file (mostly absent) through the cache.
    std::string path = faults_path(adapter_dir);
    std::string text;
    return fcache::read(path, text) && take_from(adapter_dir, path, text, kind);
}

ssize_t read(const std::string& adapter_dir, uint64_t addr, void* buf, size_t len) {
    if (addr >= kFlashSize) return 0;
    len = static_cast<size_t>(std::min<uint64_t>(len, kFlashSize - addr));
    std::lock_guard<std::mutex> g(g_mu);
    Kept* k = find(adapter_dir, "flash.bin", Use::read, 0);
    if (!k) return -EIO;
    // Read through the image's mapping only when a change made one: mapping
    // an image costs a run more than the few reads a reader of many adapters
    // makes of each (and one image mapped at a time must be let go again).
    if (const char* map = k->map ? map_of(*k, kFlashSize, kFlashSize) : nullptr) {
        std::memcpy(buf, map + addr, len);
        return static_cast<ssize_t>(len);
    }
    ssize_t n = hostfs::pread(k->fd, buf, len, addr);
    if (n < 0) return n;
    // A short image reads as erased flash.
    if (static_cast<size_t>(n) < len) std::memset(static_cast<char*>(buf) + n, 0xFF, len - static_cast<size_t>(n));
    return static_cast<ssize_t>(len);
}

namespace {

void touch(const char* at) {
    const char c = *static_cast<const volatile char*>(at);
    (void)c;
}

// Erases or programs flash at [addr, addr+len): `apply` changes the bytes
// found there in place. The image's mapping when there is one, else a
// positioned read and write.
template <class Apply>
int change(const std::string& adapter_dir, uint64_t addr, size_t len, Apply apply) {
    std::lock_guard<std::mutex> g(g_mu);
    Kept* k = find(adapter_dir, "flash.bin", Use::write, 0);
    if (!k) return -EIO;
    if (char* map = map_of(*k, kFlashSize, kFlashSize)) {
        // A write to a page not yet mapped here faults for that page alone;
        // a read fault maps the pages around it as well. Read first, a
        // sector costs a fault or two instead of sixteen.
        for (size_t at = 0; at < len; at += kPage) touch(map + addr + at);
        if (len > 0) touch(map + addr + len - 1);
        apply(reinterpret_cast<unsigned char*>(map + addr));
        return 0;
    }
    std::vector<unsigned char> cur(len);
    ssize_t n = hostfs::pread(k->fd, cur.data(), len, addr);
    if (n < 0) return -EIO;
    if (static_cast<size_t>(n) < len) std::memset(cur.data() + n, 0xFF, len - static_cast<size_t>(n));
    apply(cur.data());
    return hostfs::pwrite(k->fd, cur.data(), len, addr) == static_cast<ssize_t>(len) ? 0 : -EIO;
}

}  // namespace

int erase_sector(const std::string& adapter_dir, uint64_t addr) {
    if (addr >= kFlashSize) return -EINVAL;
    if (take_fault(adapter_dir, "fail_erase")) return -EIO;
    uint64_t base = addr - addr % kSectorSize;
    if (change(adapter_dir, base, kSectorSize, [](unsigned char* at) { std::memset(at, 0xFF, kSectorSize); }) != 0)
        return -EIO;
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
    if (any && take_from(adapter_dir, faults, armed, "fail_program")) return -EIO;
    bool bad = any && take_from(adapter_dir, faults, armed, "bad_program");
    if (!bad) {
        const unsigned char* in = static_cast<const unsigned char*>(data);
        // Programming only clears bits.
        if (change(adapter_dir, addr, len, [&](unsigned char* at) {
                for (size_t i = 0; i < len; ++i) at[i] &= in[i];
            }) != 0)
            return -EIO;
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
