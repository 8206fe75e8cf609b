// The simulated storage-management library. It serves the converged
// (Tazmir) adapters of a simulated host from the state the host generator
// wrote below LANVORA_SIM_ROOT, and keeps what is written there. It stands
// for an outside library, so it uses plain POSIX calls and nothing of
// lanvora but the simulator's change bell and file copy, built in.
#include "wqm_sim_records.h"

#include "../change_bell.h"
#include "../file_copy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#define WQM_EXPORT extern "C" __attribute__((visibility("default")))

namespace wqmsim {
namespace {

bool read_file(const std::string& path, std::string& out, size_t max = 1u << 20) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < max) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return n >= 0;
}

// A test host may share its files with a pristine host (hard links): a file
// changed in place gets a copy of its own first, so the pristine one stays.
bool own_file(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return true;
    int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    std::string tmp = path + ".own." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    bool ok = fd >= 0 && plat::sim::copy_file_content(from, fd);
    ::close(from);
    ok = fd >= 0 && ::close(fd) == 0 && ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// A props file's "key=value" lines, as views into its kept text sorted by
// key; of lines with the same key the last holds.
class Props {
public:
    explicit Props(std::string_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view line = text.substr(pos, nl - pos);
            pos = nl + 1;
            size_t eq = line.find('=');
            if (eq == std::string_view::npos || line[0] == '#') continue;
            entries_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
            failures_ = failures_ || line.starts_with(kFailure);
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        // Of equal keys the first kept is the last line.
        auto last = std::unique(entries_.rbegin(), entries_.rend(),
                                [](const Entry& a, const Entry& b) { return a.first == b.first; });
        entries_.erase(entries_.begin(), last.base());
        entries_.shrink_to_fit();
    }

    const std::string_view* find(std::string_view key) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.first < k; });
        return it != entries_.end() && it->first == key ? &it->second : nullptr;
    }

    // Some key names a status an entry point answers instead of working.
    bool has_failures() const { return failures_; }
    static constexpr std::string_view kFailure = "fail_";

private:
    using Entry = std::pair<std::string_view, std::string_view>;
    std::vector<Entry> entries_;
    bool failures_ = false;
};

// ---- option-ROM regions ----
struct Region {
    uint32_t code = 0, size = 0, offset = 0;
};

std::vector<Region> parse_layout(const std::string& text) {
    std::vector<Region> regions;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        Region r;
        if (std::sscanf(text.substr(pos, nl - pos).c_str(), "%x %x %x", &r.code, &r.size, &r.offset) == 3 &&
            static_cast<uint64_t>(r.offset) + r.size <= kFlashSize)
            regions.push_back(r);
        pos = nl + 1;
    }
    return regions;
}

// ---- state files, kept per process ----
// Reading every state file afresh at every call made this library the
// dearest part of a listing. The files are kept here (parsed where that
// is asked for) and forgotten when the kernel's change notices on their
// folders name them. A change another process makes is queued before its
// write returns, so reading the queue at the start of every call sees all
// that was changed before; the queue is read only when the bell rang (it
// rings for whatever this thread learned of through a system call, see
// change_bell.h). Where notices cannot be had, each call reads afresh.

struct Kept {
    bool ok = false;  // the file could be read
    std::string text;
    std::optional<Props> props;  // views into `text`: made once the record stays where it is
    std::optional<std::vector<Region>> regions;
};

// Events that say a name now stands for another file (or none).
constexpr uint32_t kReplaced = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kWatched = kReplaced | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class Store {
public:
    ~Store() { stop(); }
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // At the start of every call that reads state.
    void begin(std::string_view root) {
        if (forked_) {
            // The parent's notices are not this process's to read.
            forked_ = false;
            stop();
        }
        if (root != root_) {
            stop();
            root_ = root;
        }
        if (fleeting_) forget_files();
        // A drain that lost track stops the watching; it starts afresh here.
        if (notify_ >= 0 && bell_.rang(notify_)) drain();
        if (notify_ == kNotTried) {
            notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (notify_ < 0) notify_ = kUnavailable;
        }
    }

    Kept& file(const std::string& path) {
        auto it = files_.find(path);
        if (it != files_.end()) return it->second;
        // Watched before it is read, so a change after the read is noticed.
        if (!watch(path)) fleeting_ = true;
        Kept k;
        k.ok = read_file(path, k.text);
        return files_.emplace(path, std::move(k)).first->second;
    }

    // The file open for reading: a descriptor, or -errno (-ENOENT: no file).
    int reader(const std::string& path) {
        auto it = readers_.find(path);
        if (it != readers_.end()) return it->second;
        if (!watch(path)) fleeting_ = true;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int r = fd >= 0 ? fd : -errno;
        if (r >= 0 || r == -ENOENT) readers_.emplace(path, r);
        return r;
    }

    // After this process changed the file: it may be another file now.
    void forget(const std::string& path) {
        erase(path);
        forget_flash(path);
        drop_reader(path);
    }

    // Reads `size` bytes at `offset` of the flash file at `path`; what the
    // file does not hold (or no file) reads as erased flash. False when the
    // file could not be read.
    bool read_flash(const std::string& path, uint8_t* buf, uint32_t size, uint32_t offset);

    void after_fork() { forked_ = true; }

    const std::string& root() const { return root_; }
    // Changes whenever a kept file is forgotten: what is made of kept files
    // holds while it stays the same.
    uint64_t generation() const { return generation_; }

private:
    static constexpr int kNotTried = -2;
    static constexpr int kUnavailable = -1;

    // The flash of the adapter read last, kept in a few aligned blocks:
    // discovery reads the same small regions of an adapter a dozen times,
    // one adapter after the other. The room is taken once and reused, as
    // fresh memory is dearer than the reads it would save; larger reads (a
    // boot-code region) go to the file every time.
    static constexpr uint32_t kBlock = 16 * 1024;
    static constexpr uint32_t kKeptBlocks = 4;
    static constexpr uint32_t kNoBlock = UINT32_MAX;
    struct Flash {
        std::string path;
        std::vector<uint8_t> room;  // kKeptBlocks blocks once used
        std::array<uint32_t, kKeptBlocks> held;  // the block number in each slot, or kNoBlock
        Flash() { clear(); }
        void clear() { held.fill(kNoBlock); }
        uint8_t* slot(uint32_t i) { return room.data() + size_t{i} * kBlock; }
        // The slot holding block `b`, or kKeptBlocks.
        uint32_t find(uint32_t b) const {
            return static_cast<uint32_t>(std::find(held.begin(), held.end(), b) - held.begin());
        }
    };

    void forget_flash(const std::string& path) {
        if (path == flash_.path) flash_.clear();
    }

    struct Folder {
        std::vector<std::string> paths;  // one folder may be reached by several
        std::map<std::string, bool> names;  // entries that matter: true for a folder on the way
    };

    void erase(const std::string& path) {
        if (files_.erase(path)) ++generation_;
    }

    void drop_reader(const std::string& path) {
        auto it = readers_.find(path);
        if (it == readers_.end()) return;
        if (it->second >= 0) ::close(it->second);
        readers_.erase(it);
    }

    void forget_files() {
        files_.clear();
        ++generation_;
        flash_.clear();
        for (auto& [path, fd] : readers_)
            if (fd >= 0) ::close(fd);
        readers_.clear();
        fleeting_ = false;
    }

    // Forgets everything and stops watching; the next call starts afresh.
    void stop() {
        forget_files();
        bell_.forget();
        if (notify_ >= 0) ::close(notify_);
        if (notify_ != kUnavailable) notify_ = kNotTried;
        folders_.clear();
        wds_.clear();
    }

    // Gives up the notices for good: every call reads afresh from now on.
    // What the current call already holds stays until the next one begins.
    void unavailable() {
        bell_.forget();
        if (notify_ >= 0) ::close(notify_);
        notify_ = kUnavailable;
        folders_.clear();
        wds_.clear();
        fleeting_ = true;
    }

    // Watches every folder from the root down to the file's, each for the
    // entry that leads on. False when a change there could go unnoticed.
    bool watch(const std::string& path) {
        if (notify_ < 0) return false;
        if (path.size() <= root_.size() + 1 || path.compare(0, root_.size(), root_) != 0 ||
            path[root_.size()] != '/')
            return false;
        std::string dir = root_;
        size_t pos = root_.size();
        for (bool first = true;; first = false) {
            int wd = folder(dir);
            if (wd == -ENOENT || wd == -ENOTDIR) return !first;  // its parent watches for it
            if (wd < 0) {
                unavailable();
                return false;
            }
            while (pos < path.size() && path[pos] == '/') ++pos;
            size_t next = path.find('/', pos);
            if (next == std::string::npos) {
                folders_[wd].names.emplace(path.substr(pos), false);
                return true;
            }
            folders_[wd].names[path.substr(pos, next - pos)] = true;
            dir = path.substr(0, next);
            pos = next;
        }
    }

    // The folder's watch descriptor, or -errno.
    int folder(const std::string& dir) {
        auto it = wds_.find(dir);
        if (it != wds_.end()) return it->second;
        int wd = ::inotify_add_watch(notify_, dir.c_str(), kWatched);
        if (wd < 0) return -errno;
        wds_.emplace(dir, wd);
        folders_[wd].paths.push_back(dir);
        return wd;
    }

    void drain() {
        alignas(struct inotify_event) char buf[8192];
        bool all = false;
        for (;;) {
            ssize_t n = ::read(notify_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    all = true;
                    continue;
                }
                auto f = folders_.find(ev->wd);
                if (f == folders_.end()) continue;
                // A folder moved, removed or replaced: the paths may lead
                // elsewhere now.
                if (ev->len == 0 || ev->name[0] == '\0' || (ev->mask & (IN_IGNORED | IN_UNMOUNT))) {
                    all = true;
                    continue;
                }
                auto name = f->second.names.find(ev->name);
                if (name == f->second.names.end()) continue;
                if (name->second) {
                    all = true;
                    continue;
                }
                for (const std::string& dir : f->second.paths) {
                    const std::string path = dir + "/" + ev->name;
                    erase(path);
                    forget_flash(path);
                    // A descriptor still reads the file's changed content.
                    if (ev->mask & kReplaced) drop_reader(path);
                }
            }
            // A read that left room for one more notice emptied the queue.
            if (static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buf) break;
        }
        if (all) stop();
    }

    int notify_ = kNotTried;  // the inotify descriptor, or kNotTried / kUnavailable
    plat::sim::ChangeBell bell_;  // rung by what `notify_` holds
    bool fleeting_ = false;   // something kept is not watched: forget it at the next call
    bool forked_ = false;
    std::string root_;
    std::map<int, Folder> folders_;  // by watch descriptor
    std::map<std::string, int> wds_;  // by folder path
    std::map<std::string, Kept> files_;  // by path
    uint64_t generation_ = 1;
    std::map<std::string, int> readers_;  // by path: descriptor or -ENOENT
    Flash flash_;
};

bool Store::read_flash(const std::string& path, uint8_t* buf, uint32_t size, uint32_t offset) {
    if (size == 0) return true;
    // Bytes the call could not read read as erased flash too.
    auto fill = [buf, size](size_t held) { std::memset(buf + held, 0xFF, size - held); };
    const uint32_t first = offset / kBlock;
    const auto last = static_cast<uint32_t>((uint64_t{offset} + size - 1) / kBlock);
    if (last - first >= kKeptBlocks) {
        int fd = reader(path);
        ssize_t n = fd >= 0 ? ::pread(fd, buf, size, offset) : fd == -ENOENT ? 0 : -1;
        fill(n > 0 ? static_cast<size_t>(n) : 0);
        return n >= 0;
    }
    if (path != flash_.path) {
        flash_.clear();
        flash_.path = path;
    }
    if (flash_.room.empty()) flash_.room.resize(size_t{kKeptBlocks} * kBlock);
    // The blocks not kept, from the first missing to the last, in one read.
    uint32_t from = last + 1, to = first;
    for (uint32_t b = first; b <= last; ++b)
        if (flash_.find(b) == kKeptBlocks) {
            from = std::min(from, b);
            to = b;
        }
    if (from <= to) {
        int fd = reader(path);
        if (fd < 0 && fd != -ENOENT) {
            fill(0);
            return false;
        }
        // Kept blocks between the missing ones are read again with them.
        for (uint32_t b = from; b <= to; ++b)
            if (uint32_t i = flash_.find(b); i != kKeptBlocks) flash_.held[i] = kNoBlock;
        const uint32_t count = to - from + 1;
        // Room for them is made from blocks outside the read: the kept ones
        // it needs stay (it spans no more blocks than are kept).
        if (std::count(flash_.held.begin(), flash_.held.end(), kNoBlock) < count)
            for (uint32_t& held : flash_.held)
                if (held < first || held > last) held = kNoBlock;
        std::array<struct iovec, kKeptBlocks> iov{};
        std::array<uint32_t, kKeptBlocks> slots{};
        for (uint32_t i = 0; i < count; ++i) {
            slots[i] = flash_.find(kNoBlock);
            flash_.held[slots[i]] = from + i;
            iov[i] = {flash_.slot(slots[i]), kBlock};
        }
        ssize_t n = fd >= 0 ? ::preadv(fd, iov.data(), static_cast<int>(count), off_t{from} * kBlock) : 0;
        if (n < 0) {
            for (uint32_t i = 0; i < count; ++i) flash_.held[slots[i]] = kNoBlock;
            fill(0);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const auto held = static_cast<size_t>(std::clamp<ssize_t>(n - ssize_t{i} * kBlock, 0, kBlock));
            std::memset(flash_.slot(slots[i]) + held, 0xFF, kBlock - held);
        }
    }
    for (uint32_t b = first, done = 0; b <= last; ++b) {
        const uint32_t at = b == first ? offset % kBlock : 0;
        const uint32_t n = std::min(kBlock - at, size - done);
        std::memcpy(buf + done, flash_.slot(flash_.find(b)) + at, n);
        done += n;
    }
    return true;
}

// One lock over handles and kept state: calls run one at a time.
std::mutex gMutex;
Store gStore;
// Handle h is slot h - 1. As many as are opened: the library names no limit
// (an injected fault still answers "no more device handles").
std::vector<int> gHandles;

void store_after_fork() { gStore.after_fork(); }
[[maybe_unused]] const bool gForkHook = ::pthread_atfork(nullptr, nullptr, store_after_fork) == 0;

bool write_file(const std::string& path, const std::string& data) {
    int fd = own_file(path) ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    if (fd >= 0) ::close(fd);
    gStore.forget(path);
    return ok;
}

std::string_view get(const Props& p, std::string_view key) {
    const std::string_view* v = p.find(key);
    return v ? *v : std::string_view{};
}

unsigned long num(const Props& p, std::string_view key, unsigned long def = 0) {
    const std::string_view* v = p.find(key);
    if (!v || v->empty()) return def;
    return std::strtoul(std::string(*v).c_str(), nullptr, 0);
}

void put_text(char* dst, size_t size, std::string_view text) {
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// "20:00:..." or plain hexadecimal digits into n bytes.
void put_hex(uint8_t* dst, size_t n, std::string_view text) {
    std::memset(dst, 0, n);
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i < n && 2 * i + 1 < digits.size(); ++i)
        dst[i] = static_cast<uint8_t>(std::strtoul(digits.substr(2 * i, 2).c_str(), nullptr, 16));
}

void put_version(uint8_t* dst, std::string_view text) {
    unsigned v[4] = {};
    std::sscanf(std::string(text).c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(v[i]);
}

std::string instance_dir(const std::string& root, unsigned instance) {
    char name[16];
    std::snprintf(name, sizeof name, "%03u", instance);
    return root + "/sim/wqm/" + name;
}

// One library instance as its props file tells, with what is made of that
// file and the adapter's layout, kept while the store's generation holds.
struct Instance {
    unsigned number = 0;
    uint64_t generation = 0;
    std::string dir;
    std::string adapter_dir;
    std::string flash;  // the adapter's flash file
    const Props* props = nullptr;
    const std::vector<Region>* regions = nullptr;  // once asked for
    std::optional<NodeProperty> node;
    std::optional<ChipProperty> chip;
};
// By number; a record is made again when asked for in a later generation
// (not before, so one a call holds stays until the call ends).
std::map<unsigned, Instance> gInstances;

// A call into the library: it holds the lock and reads the state as it
// stands when the call begins.
class Call {
public:
    Call() : lock_(gMutex) {
        const char* r = std::getenv("LANVORA_SIM_ROOT");
        std::string_view root = r ? r : "";
        while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
        if (root.empty()) return;
        gStore.begin(root);
        root_ = &gStore.root();
    }

    Instance* instance(unsigned number) {
        if (!root_) return nullptr;
        auto cached = gInstances.find(number);
        if (cached != gInstances.end() && cached->second.generation == gStore.generation()) return &cached->second;
        std::string dir = instance_dir(*root_, number);
        Kept& k = gStore.file(dir + "/props");
        if (!k.ok) return nullptr;
        if (!k.props) k.props.emplace(k.text);
        Instance& in = gInstances[number];
        in = Instance{};
        in.number = number;
        in.generation = gStore.generation();
        in.dir = std::move(dir);
        in.props = &*k.props;
        const std::string_view adapter = get(*in.props, "adapter");
        if (adapter.empty()) in.adapter_dir = in.dir;
        else if (adapter[0] == '/') in.adapter_dir = adapter;
        else in.adapter_dir = *root_ + "/" + std::string(adapter);
        in.flash = in.adapter_dir + "/wqm/flash.bin";
        return &in;
    }

    Instance* device(int handle) {
        if (handle < 1 || static_cast<size_t>(handle) > gHandles.size()) return nullptr;
        int number = gHandles[handle - 1];
        if (number < 0) return nullptr;
        return instance(static_cast<unsigned>(number));
    }

    bool has_instance(unsigned number) {
        return root_ && gStore.file(instance_dir(*root_, number) + "/props").ok;
    }

private:
    std::lock_guard<std::mutex> lock_;
    const std::string* root_ = nullptr;  // none: no simulated host
};

// A status the state asks an entry point to answer instead of working.
uint32_t injected(const Instance& in, const char* entry) {
    if (!in.props->has_failures()) return 0;
    return static_cast<uint32_t>(num(*in.props, std::string(Props::kFailure) + entry, 0));
}

const std::vector<Region>& layout(Instance& in) {
    if (!in.regions) {
        Kept& k = gStore.file(in.adapter_dir + "/wqm/layout");
        if (!k.regions) k.regions = k.ok ? parse_layout(k.text) : std::vector<Region>{};
        in.regions = &*k.regions;
    }
    return *in.regions;
}

std::optional<Region> find_region(Instance& in, uint32_t code) {
    for (const Region& r : layout(in))
        if (r.code == code) return r;
    return std::nullopt;
}

uint32_t flash_read(const Instance& in, uint8_t* buf, uint32_t size, uint32_t offset) {
    return gStore.read_flash(in.flash, buf, size, offset) ? kSuccess : kIoError;
}

uint32_t flash_write(const Instance& in, const uint8_t* buf, uint32_t size, uint32_t offset) {
    const std::string& path = in.flash;
    bool owned = own_file(path);
    gStore.forget(path);  // a copy of its own replaced it, or it was made now
    if (!owned) return kIoError;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return kIoError;
    ssize_t n = ::pwrite(fd, buf, size, offset);
    ::close(fd);
    return n == static_cast<ssize_t>(size) ? kSuccess : kIoError;
}

// The adapter answers "resetting" while its busy count lasts.
bool take_busy(const Instance& in) {
    std::string path = in.adapter_dir + "/wqm/busy";
    const Kept& k = gStore.file(path);
    if (!k.ok) return false;
    long count = std::strtol(k.text.c_str(), nullptr, 0);
    if (count <= 0) return false;
    write_file(path, std::to_string(count - 1) + "\n");
    return true;
}

// The converged chip takes option-ROM region requests on port 1 only.
bool region_port_ok(const Instance& in, uint16_t port) {
    unsigned long id = num(*in.props, "device_id");
    if (id == 0x8000 || id == 0x8001) return port == 1;
    return port <= 1;
}

uint32_t update_region(int Device, uint16_t port, uint8_t* buf, uint32_t size, uint32_t code, const char* entry) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, entry)) return f;
    if (!region_port_ok(*in, port)) return kNoSuchPort;
    if (!buf || size == 0) return kInvalidParameter;
    auto region = find_region(*in, code);
    if (!region) return kRegionNotFound;
    if (size > region->size) return kInvalidParameter;
    if (take_busy(*in)) return kAdapterResetting;
    return flash_write(*in, buf, size, region->offset);
}

// VPD length: up to and including the end tag, else the whole area.
uint32_t vpd_length(const uint8_t* v, uint32_t size) {
    uint32_t pos = 0;
    while (pos < size) {
        uint8_t tag = v[pos];
        if (tag == 0x78) return pos + 1;
        if (tag & 0x80) {
            if (pos + 3 > size) break;
            pos += 3 + (v[pos + 1] | v[pos + 2] << 8);
        } else {
            pos += 1 + (tag & 0x07);
        }
    }
    return size;
}

const char* const kStatNames[12] = {
    "ControllerErrorCount", "DeviceErrorCount",  "IOCount",           "MegabyteCount",
    "LipResetCount",        "InterruptCount",    "LinkFailureCount",  "LossOfSyncCount",
    "LossOfSignalCount",    "PrimitiveSeqProtocolErrorCount", "InvalidTransmissionWordCount", "InvalidCRCCount",
};

struct ErrorText {
    uint32_t code;
    const char* text;
};
const ErrorText kErrorTexts[] = {
    {kSuccess, "Success"},
    {kNoMoreHandles, "No more device handles available"},
    {kAdapterResetting, "Adapter is resetting, retry later"},
    {kInvalidHandle, "Invalid device handle"},
    {kInvalidParameter, "Invalid parameter"},
    {kRegionNotFound, "Flash region not found in option ROM layout"},
    {kNoSuchPort, "No such HBA port"},
    {kNoTransceiver, "Transceiver not present or not readable"},
    {kNoSuchInstance, "No device at this instance"},
    {kBufferTooSmall, "Buffer too small"},
    {kIoError, "Device I/O error"},
};

}  // namespace
}  // namespace wqmsim

using namespace wqmsim;

WQM_EXPORT void WQGetVersion(char* pVersion, uint32_t VersionSize) {
    if (pVersion && VersionSize) std::snprintf(pVersion, VersionSize, "%s", "5.02.01  ");
}

WQM_EXPORT char* WQGetErrorString(uint32_t ErrorCode) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == ErrorCode) return const_cast<char*>(e.text);
    return const_cast<char*>("Unknown error");
}

WQM_EXPORT uint32_t WQOpenDevice(uint32_t Instance, int* pDeviceHandle) {
    if (!pDeviceHandle) return kInvalidParameter;
    Call call;
    auto in = call.instance(Instance);
    if (!in) return kNoSuchInstance;
    if (uint32_t f = injected(*in, "WQOpenDevice")) return f;
    size_t slot = 0;
    while (slot < gHandles.size() && gHandles[slot] >= 0) ++slot;
    if (slot == gHandles.size()) gHandles.push_back(-1);
    gHandles[slot] = static_cast<int>(Instance);
    *pDeviceHandle = static_cast<int>(slot + 1);
    return kSuccess;
}

WQM_EXPORT uint32_t WQCloseDevice(int Device) {
    std::lock_guard<std::mutex> g(gMutex);
    if (Device < 1 || static_cast<size_t>(Device) > gHandles.size() || gHandles[Device - 1] < 0) return kInvalidHandle;
    gHandles[Device - 1] = -1;
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetHbaDeviceNodeProperty(int Device, NodeProperty* p) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetHbaDeviceNodeProperty")) return f;
    if (!p) return kInvalidParameter;
    // Discovery asks a dozen times an instance: the record is made once.
    if (!in->node) {
        const Props& pr = *in->props;
        NodeProperty& n = in->node.emplace();
        std::memset(&n, 0, sizeof n);
        put_hex(n.WWN, 8, get(pr, "node_wwn"));
        put_text(n.Manufacturer, sizeof n.Manufacturer, get(pr, "manufacturer"));
        put_text(n.Model, sizeof n.Model, get(pr, "model"));
        put_text(reinterpret_cast<char*>(n.SerialNumber), sizeof n.SerialNumber, get(pr, "serial"));
        put_text(n.DriverVersion, sizeof n.DriverVersion, get(pr, "driver_version"));
        put_text(n.FirmwareVersion, sizeof n.FirmwareVersion, get(pr, "fw_version"));
        put_text(n.OptionRomVersion, sizeof n.OptionRomVersion, get(pr, "optrom_version"));
        n.NumberOfPorts = static_cast<uint16_t>(num(pr, "ports", 2));
        n.InterfaceType = static_cast<uint16_t>(num(pr, "interface_type", 4));
        n.BIValid = static_cast<uint32_t>(num(pr, "bi_valid", 7));
        put_version(n.BIFwVersion, get(pr, "bi_fw_version"));
        put_version(n.BIEfiVersion, get(pr, "bi_efi_version"));
        put_version(n.BIFCodeVersion, get(pr, "bi_fcode_version"));
        put_version(n.MpiFwVersion, get(pr, "mpi_fw_version"));
    }
    *p = *in->node;
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetHbaDevicePortProperty(int Device, uint16_t HbaDevPortNum, PortProperty* p) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetHbaDevicePortProperty")) return f;
    if (!p) return kInvalidParameter;
    if (HbaDevPortNum != 0) return kNoSuchPort;
    const Props& pr = *in->props;
    std::memset(p, 0, sizeof *p);
    put_hex(p->WWN, 8, get(pr, "port_wwn"));
    put_hex(p->PortID, 3, get(pr, "port_id"));
    p->PortType = 1;
    p->PortState = static_cast<uint8_t>(num(pr, "port_state", 1));
    put_text(p->DeviceName, sizeof p->DeviceName, get(pr, "model"));
    p->PortSpeed = static_cast<uint32_t>(num(pr, "port_speed", 10000));
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetHbaDeviceChipProperty(int Device, ChipProperty* p) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetHbaDeviceChipProperty")) return f;
    if (!p) return kInvalidParameter;
    if (!in->chip) {
        const Props& pr = *in->props;
        ChipProperty& c = in->chip.emplace();
        std::memset(&c, 0, sizeof c);
        c.VendorID = static_cast<uint16_t>(num(pr, "vendor_id"));
        c.DeviceID = static_cast<uint16_t>(num(pr, "device_id"));
        c.SubVendorID = static_cast<uint16_t>(num(pr, "subsys_vendor"));
        c.SubSystemID = static_cast<uint16_t>(num(pr, "subsys_device"));
        c.PciBusNumber = static_cast<uint16_t>(num(pr, "pci_bus"));
        c.PciSlotNumber = static_cast<uint16_t>(num(pr, "pci_slot"));
        c.ChipType = static_cast<uint16_t>(num(pr, "chip_type", 2));
        c.PortNumber = static_cast<uint8_t>(num(pr, "port"));
    }
    *p = *in->chip;
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetHbaDeviceDriverProperty(int Device, DriverProperty* p) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetHbaDeviceDriverProperty")) return f;
    if (!p) return kInvalidParameter;
    std::memset(p, 0, sizeof *p);
    put_text(reinterpret_cast<char*>(p->Version), sizeof p->Version, get(*in->props, "driver_version"));
    p->NumberOfBus = 1;
    p->TargetsPerBus = 256;
    p->LunsPerTarget = 256;
    p->MaximumTransferLen = 0x100000;
    p->DmaBitAddresses = 64;
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetNVRam(int Device, uint16_t HbaDevPortNum, uint32_t Mode, uint8_t* pBuffer,
                               uint32_t BufferSize) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetNVRam")) return f;
    if (HbaDevPortNum != 0) return kNoSuchPort;
    if (!pBuffer || (Mode != 1 && Mode != 2)) return kInvalidParameter;
    if (BufferSize < kNvramSize) return kBufferTooSmall;
    const Kept& image = gStore.file(in->dir + (Mode == 1 ? "/nvram_current.bin" : "/nvram_initial.bin"));
    if (!image.ok) return kIoError;
    std::memset(pBuffer, 0, BufferSize);
    std::memcpy(pBuffer, image.text.data(), std::min(image.text.size(), kNvramSize));
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetVariableValue(int /*Device*/, void* pNVRam, int parmNumber) {
    if (!pNVRam || parmNumber < 0 || static_cast<unsigned>(parmNumber) > kNvramVarEnd) return 0;
    const auto* b = static_cast<const uint8_t*>(pNVRam) + 2 * parmNumber;
    return static_cast<uint32_t>(b[0] | b[1] << 8);
}

WQM_EXPORT uint32_t WQGetVpd(int Device, uint16_t HbaDevPortNum, uint8_t* pBuffer, uint32_t* pBufferSize) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetVpd")) return f;
    if (HbaDevPortNum != 0) return kNoSuchPort;
    if (!pBuffer || !pBufferSize) return kInvalidParameter;
    // The function's FC VPD region: 0x14 for port 0, 0x16 for port 1.
    auto region = find_region(*in, num(*in->props, "port") == 0 ? 0x14 : 0x16);
    if (!region) return kRegionNotFound;
    std::vector<uint8_t> vpd(region->size);
    if (uint32_t s = flash_read(*in, vpd.data(), region->size, region->offset)) return s;
    uint32_t len = vpd_length(vpd.data(), region->size);
    if (*pBufferSize < len) {
        *pBufferSize = len;
        return kBufferTooSmall;
    }
    std::memcpy(pBuffer, vpd.data(), len);
    *pBufferSize = len;
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetBeaconControl(int Device, uint32_t* pUpdateMode) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetBeaconControl")) return f;
    if (!pUpdateMode) return kInvalidParameter;
    *pUpdateMode = static_cast<uint32_t>(num(*in->props, "beacon"));
    return kSuccess;
}

WQM_EXPORT uint32_t WQUpdateOptionRomEx(int Device, uint16_t HbaDevPortNum, uint8_t* pBuffer, uint32_t BufferSize,
                                        uint32_t Region) {
    return update_region(Device, HbaDevPortNum, pBuffer, BufferSize, Region, "WQUpdateOptionRomEx");
}

WQM_EXPORT uint32_t WQUpdateOptionRomEx2(int Device, uint16_t HbaDevPortNum, uint8_t* pBuffer, uint32_t BufferSize,
                                         uint32_t Region) {
    return update_region(Device, HbaDevPortNum, pBuffer, BufferSize, Region, "WQUpdateOptionRomEx2");
}

WQM_EXPORT uint32_t WQGetOptionRomEx(int Device, uint16_t HbaDevPortNum, uint8_t* pBuffer, uint32_t BufferSize,
                                     uint32_t Region) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetOptionRomEx")) return f;
    if (!region_port_ok(*in, HbaDevPortNum)) return kNoSuchPort;
    if (!pBuffer || BufferSize == 0) return kInvalidParameter;
    auto region = find_region(*in, Region);
    if (!region) return kRegionNotFound;
    if (BufferSize > region->size) return kInvalidParameter;
    return flash_read(*in, pBuffer, BufferSize, region->offset);
}

WQM_EXPORT uint32_t WQGetOptionRomLayout(int Device, uint16_t HbaDevPortNum, OptRomLayout* pLayout) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetOptionRomLayout")) return f;
    if (HbaDevPortNum > 1) return kNoSuchPort;
    if (!pLayout) return kInvalidParameter;
    const std::vector<Region>& regions = layout(*in);
    uint32_t room = pLayout->NoOfRegions;
    uint32_t n = static_cast<uint32_t>(regions.size());
    // The count is always given, so a caller can size its second request.
    pLayout->NoOfRegions = n;
    pLayout->Size = 8 + 8 * n;
    for (uint32_t i = 0; i < n && i < room; ++i) {
        pLayout->RegionList[i].Region = regions[i].code;
        pLayout->RegionList[i].Size = regions[i].size;
    }
    return room < n ? kBufferTooSmall : kSuccess;
}

WQM_EXPORT uint32_t WQGetOptionRomOffset(int Device, uint16_t HbaDevPortNum, uint8_t* pBuffer, uint32_t BufferSize,
                                         uint32_t Offset) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetOptionRomOffset")) return f;
    if (HbaDevPortNum > 1) return kNoSuchPort;
    if (!pBuffer || BufferSize == 0 || static_cast<uint64_t>(Offset) + BufferSize > kFlashSize)
        return kInvalidParameter;
    return flash_read(*in, pBuffer, BufferSize, Offset);
}

WQM_EXPORT uint32_t WQGetSFPData(int Device, uint16_t HbaDevPortNum, SfpData* pData, uint32_t BufferSize) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetSFPData")) return f;
    if (HbaDevPortNum != 0) return kNoSuchPort;
    if (!pData) return kInvalidParameter;
    if (BufferSize < sizeof(SfpData)) return kBufferTooSmall;
    const Kept& pages = gStore.file(in->dir + "/sfp.bin");
    if (!pages.ok) return kNoTransceiver;
    std::memset(pData, 0, sizeof *pData);
    std::memcpy(pData, pages.text.data(), std::min(pages.text.size(), sizeof(SfpData)));
    return kSuccess;
}

WQM_EXPORT uint32_t WQGetStatistics(int Device, uint16_t HbaDevPortNum, Statistics* pStats) {
    Call call;
    auto in = call.device(Device);
    if (!in) return kInvalidHandle;
    if (uint32_t f = injected(*in, "WQGetStatistics")) return f;
    if (HbaDevPortNum != 0) return kNoSuchPort;
    if (!pStats) return kInvalidParameter;
    std::memset(pStats, 0, sizeof *pStats);
    for (int i = 0; i < 12; ++i)
        pStats->Counter[i] = static_cast<uint32_t>(num(*in->props, std::string("stat_") + kStatNames[i]));
    return kSuccess;
}

WQM_EXPORT uint32_t WQFindAllInstances(void) { return kSuccess; }

#ifndef WQM_SIM_WITHOUT_INSTANCE_COUNT
WQM_EXPORT uint32_t WQGetNumberOfAdapters(void) {
    Call call;
    uint32_t n = 0;
    while (n < 4096 && call.has_instance(n)) ++n;
    return n;
}
#endif
