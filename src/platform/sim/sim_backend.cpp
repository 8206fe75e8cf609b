// The simulated host behind the platform seam.
#include "../backend.h"
#include "host_fs.h"
#include "models.h"
#include "sim.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <net/if.h>
#include <linux/sockios.h>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <unistd.h>
#include <vector>

namespace plat {
namespace sim {
// Answered by the simulated driver (driver_ethtool.cpp, driver_ioctl.cpp,
// programs.cpp).
int sim_ethtool(const DevCtx& dev, void* cmd);
int sim_if_ioctl(const DevCtx& dev, unsigned long request, struct ifreq* ifr);
int sim_run(const std::string& root, const std::vector<std::string>& argv, std::string& output,
            int& exit_status);
}  // namespace sim

namespace {

bool has_prefix(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// `path` is `dir` or lies below it.
bool under(const std::string& path, const std::string& dir) {
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

class SimBackend final : public Backend {
public:
    explicit SimBackend(std::string root) : root_(std::move(root)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) cwd_ = cwd;
        sim::DevCtx host;
        host.root = root_;
        host_ctx_ = std::make_shared<const sim::DevCtx>(std::move(host));
        net_dir_ = root_ + "/sys/class/net";
    }

    std::string resolve(const std::string& path) override {
        return into_host(path) ? root_ + path : path;
    }

    // A system path that lies in the host (resolve's rule, without building
    // a string: it runs at every open).
    bool into_host(const std::string& path) const {
        // Not /tmp: what a user names there (a trace file, an image) is the
        // user's, as on the real machine.
        static const char* const kSystem[] = {"/sys", "/proc", "/etc", "/opt", "/var", "/dev"};
        // Paths already inside the state directory (a test's temporary
        // files) are taken as they are.
        if (under(path, root_)) return false;
        // The working directory is the user's, wherever it lies: a file
        // named there (a trace file, a configuration) is never moved into
        // the host.
        if (cwd_.size() > 1 && under(path, cwd_)) return false;
        for (const char* dir : kSystem)
            if (under(path, dir)) return true;
        return false;
    }

    int open(const std::string& path, int flags, unsigned mode) override {
        sim::fcache::Batch batch;
        std::string host = resolve(path);
        std::shared_ptr<const sim::DevCtx> dev;
        std::string attr;
        const sim::AttrModel* model = nullptr;
        if (device_attr(path, dev, attr)) {
            int f = sim::fault_for(*dev, "open", attr);
            if (f < 0) return f;
            // A port without a device folder (the loopback) is asked for
            // its attributes at every request.
            if (!dev->ifname.empty() && sim::fcache::gone(dev->dev_dir)) return -ENOENT;
            if (!dev->ifname.empty()) model = sim::find_attr_model(attr);
            // Only the register window and the flash answer from the chip's
            // state (registers, scripts, the flash image).
            if (model && (attr == "crb" || attr == "flash" || attr == "membar")) sim::chip_revalidate(*dev);
        }
        if (int fd = open_handle(dev, attr, model, host, flags); fd != kNoHandle) return fd;
        // A system file outside the device folders that the host does not
        // have (the network settings of other distributions, leases of
        // another DHCP client), once found missing, is told so by the
        // watched listings, without a walk of the path by the system.
        const bool system_file = dev == host_ctx_ && !(flags & O_CREAT) && root_user() && into_host(path);
        if (system_file && sim::fcache::absent(host, root_)) return -ENOENT;
        // A change in place leaves a pristine host this one shares files with
        // as it was. What is written to a model reaches the model, never
        // this file: only a truncating open changes it.
        bool to_file = !(model && model->write) || (flags & O_TRUNC);
        if ((flags & O_ACCMODE) != O_RDONLY && to_file && host.size() > root_.size() && under(host, root_) &&
            !sim::own_file(host))
            return -EIO;
        int fd = open_device_file(dev.get(), attr, host, flags, mode);
        if (fd == -ENOENT && system_file) sim::fcache::missing(host, root_);
        if (fd < 0) return fd;
        keep(fd, record(std::move(dev), std::move(attr), model));
        return fd;
    }

    // A descriptor a model answers, or a handle, keeps its position here:
    // the model reads and writes at offsets and the file's own position is
    // never moved.
    ssize_t read(int fd, void* buf, size_t len) override {
        return sequential(fd, "read", [&] { return sim::hostfs::read(fd, buf, len); },
                          [&](uint64_t off) { return pread(fd, buf, len, off); });
    }
    ssize_t write(int fd, const void* buf, size_t len) override {
        return sequential(fd, "write", [&] { return sim::hostfs::write(fd, buf, len); },
                          [&](uint64_t off) { return pwrite(fd, buf, len, off); });
    }
    ssize_t pread(int fd, void* buf, size_t len, uint64_t off) override {
        std::shared_ptr<const Open> kept = lookup(fd);
        if (!kept || kept->attr.empty()) return sim::hostfs::pread(fd, buf, len, off);
        sim::fcache::Batch batch;
        const Open& o = *kept;
        if (!o.model && o.handle.load() && (o.flags & O_ACCMODE) == O_WRONLY) return -EBADF;
        int f = sim::fault_for(*o.dev, "read", o.attr, false);
        if (f < 0) return f;
        auto transfer = [&](void* to) {
            if (o.model && o.model->read) return o.model->read(*o.dev, to, len, off);
            if (o.handle.load()) return read_content(o, to, len, off);
            return sim::hostfs::pread(fd, to, len, off);
        };
        if (f != sim::kShortTransfer) return transfer(buf);
        // A short read delivers only the bytes it reports; the rest of the
        // caller's buffer stays as it was.
        std::vector<char> staged(len);
        ssize_t n = transfer(staged.data());
        if (n <= 0) return n;
        n /= 2;
        std::memcpy(buf, staged.data(), static_cast<size_t>(n));
        return n;
    }
    ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t off) override {
        std::shared_ptr<const Open> kept = lookup(fd);
        if (!kept || kept->attr.empty()) return sim::hostfs::pwrite(fd, buf, len, off);
        sim::fcache::Batch batch;
        const Open& o = *kept;
        if (!o.model && o.handle.load() && (o.flags & O_ACCMODE) == O_RDONLY) return -EBADF;
        int f = sim::fault_for(*o.dev, "write", o.attr, false);
        if (f < 0) return f;
        if (f == sim::kShortTransfer) len /= 2;
        if (o.model && o.model->write) return o.model->write(*o.dev, buf, len, off);
        if (int rc = as_file(fd); rc < 0) return rc;
        return sim::hostfs::pwrite(fd, buf, len, off);
    }
    off_t lseek(int fd, off_t offset, int whence) override {
        std::shared_ptr<const Open> o = lookup(fd);
        if (!o || !o->own_pos) return sim::hostfs::lseek(fd, offset, whence);
        off_t to;
        if (whence == SEEK_SET || whence == SEEK_CUR) {
            to = (whence == SEEK_SET ? 0 : o->pos.load()) + offset;
            if (to < 0) return -EINVAL;
        } else {
            // The file's end, or whatever else the system knows of it.
            if (int rc = as_file(fd); rc < 0) return rc;
            to = sim::hostfs::lseek(fd, offset, whence);
            if (to < 0) return to;
        }
        o->pos.store(to);
        return to;
    }
    int close(int fd) override {
        {
            std::lock_guard<std::mutex> g(mu_);
            open_.erase(fd);
        }
        return sim::hostfs::close(fd);
    }
    int read_link(const std::string& path, std::string& target) override {
        // The program finds its installation folder through its own exe
        // link; on a simulated host that folder lies inside the state
        // directory so that every host has its own configuration and trace.
        if (has_prefix(path, "/proc/") && path.size() > 4 && path.compare(path.size() - 4, 4, "/exe") == 0) {
            target = root_ + "/install/lanvora";
            return 0;
        }
        return sim::hostfs::readlink(resolve(path), target);
    }

    int stat_path(const std::string& path, struct stat& st) override { return sim::hostfs::stat(resolve(path), st); }
    int list_dir(const std::string& path, std::vector<std::string>& names) override {
        return sim::hostfs::list(resolve(path), names);
    }
    int make_dir(const std::string& path, unsigned mode) override { return sim::hostfs::mkdir(resolve(path), mode); }
    int rename_file(const std::string& from, const std::string& to) override {
        return sim::hostfs::rename(resolve(from), resolve(to));
    }
    int remove_file(const std::string& path) override { return sim::hostfs::unlink(resolve(path)); }
    int stat_fd(int fd, struct stat& st) override { return sim::hostfs::fstat(fd, st); }
    int lock_fd(int fd, int op) override {
        if (int rc = as_file(fd); rc < 0) return rc;
        return sim::hostfs::flock(fd, op);
    }
    int sync_fd(int fd) override {
        if (int rc = as_file(fd); rc < 0) return rc;
        return sim::hostfs::fsync(fd);
    }

    int ethtool(const std::string& ifname, void* cmd) override {
        if (!cmd) return -EFAULT;
        sim::fcache::Batch batch;
        std::shared_ptr<const sim::DevCtx> dev = interface(ifname);
        return dev ? sim::sim_ethtool(*dev, cmd) : -ENODEV;
    }
    int if_ioctl(unsigned long request, struct ifreq* ifr) override {
        if (!ifr) return -EFAULT;
        char name[IFNAMSIZ + 1] = {};
        std::memcpy(name, ifr->ifr_name, IFNAMSIZ);
        if (request == SIOCETHTOOL) return ethtool(name, ifr->ifr_data);
        sim::fcache::Batch batch;
        std::shared_ptr<const sim::DevCtx> dev = interface(name);
        return dev ? sim::sim_if_ioctl(*dev, request, ifr) : -ENODEV;
    }
    int run(const std::vector<std::string>& argv, std::string& output, int& exit_status) override {
        sim::fcache::Batch batch;
        return sim::sim_run(root_, argv, output, exit_status);
    }
    void* dl_open(const std::string& name) override {
        // A simulated host offers exactly the libraries placed in
        // <root>/sim/lib; nothing of the real system loads in their place.
        std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        return ::dlopen((root_ + "/sim/lib/" + base).c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    uint64_t monotonic_ms() override { return sim::clock_now_ms(root_); }
    uint64_t wall_time_ms() override {
        // The virtual clock starts at a fixed date so that runs repeat.
        return 1767225600000ull + sim::clock_now_ms(root_);
    }
    void sleep_ms(uint64_t ms) override { sim::clock_advance_ms(root_, ms); }

    unsigned effective_uid() override { return sim::identity_euid(root_); }
    unsigned effective_gid() override { return sim::identity_egid(root_); }
    bool user_name(unsigned uid, std::string& name) override { return sim::identity_user_name(root_, uid, name); }
    bool group_name(unsigned gid, std::string& name) override { return sim::identity_group_name(root_, gid, name); }
    int host_uname(struct utsname* out) override {
        sim::fcache::Batch batch;
        return sim::identity_uname(root_, out);
    }
    int sem_key(int key) override { return sim::identity_sem_key(root_, key); }

    bool simulated() const override { return true; }
    std::string root() const override { return root_; }

private:
    struct Open {
        std::shared_ptr<const sim::DevCtx> dev;
        std::string attr;
        const sim::AttrModel* model = nullptr;
        bool own_pos = false;  // a model answers it, or it was opened as a handle
        mutable std::atomic<off_t> pos{0};  // when own_pos
        // A handle (see open_handle) until something asks for the file
        // itself; then `host` is opened with `flags` in its place.
        mutable std::atomic<bool> handle{false};
        std::string host;
        int flags = 0;
    };

    // Not a descriptor number nor a negative errno.
    static constexpr int kNoHandle = INT_MIN;

    // A driver attribute a model answers, opened without creating or
    // truncating, needs no file opened while nothing asks for the file
    // itself. (A plain attribute is opened: mostly read once, it would cost
    // the handle and a read of the file into the cache.) Such an open is a
    // handle: a path-only descriptor of the file (found in the kept device
    // folder; the file system opens nothing, and the descriptor shows the
    // file and its status), after the checks the system's open would make:
    // the name is there and is a plain file, and the caller may open it
    // (root; others open the file). Whatever needs the file opened (a write
    // to it, a lock, its end) opens it in the handle's place (as_file).
    // kNoHandle when the open must go to the file now.
    int open_handle(const std::shared_ptr<const sim::DevCtx>& dev, const std::string& attr,
                    const sim::AttrModel* model, const std::string& host, int flags) {
        constexpr int kPlain = O_ACCMODE | O_CLOEXEC | O_NONBLOCK | O_LARGEFILE | O_NOCTTY;
        if (!model || !dev || dev->ifname.empty() || attr.empty() || attr.find('/') != std::string::npos ||
            (flags & ~kPlain) != 0 || (flags & O_ACCMODE) == O_ACCMODE || sim::hostfs::memory() || !root_user())
            return kNoHandle;
        KindSeen seen;
        int fd = open_device_file(dev.get(), attr, host, O_PATH | (flags & O_CLOEXEC), 0, &seen);
        if (fd == -ENOENT) return fd;
        if (fd < 0) return kNoHandle;
        if (!seen.plain_file) {
            struct stat st;
            if (sim::hostfs::fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
                os::close(fd);
                return kNoHandle;
            }
            note_plain_file(dev.get(), attr, seen.epoch);
            // The write that switches a mode in place needs not ask again.
            sim::own_file_seen(host, st, seen.epoch);
        }
        auto o = record(dev, attr, model);
        o->own_pos = true;
        o->handle.store(true);
        o->host = host;
        o->flags = flags;
        keep(fd, std::move(o));
        return fd;
    }

    // What a descriptor was opened as.
    static std::shared_ptr<Open> record(std::shared_ptr<const sim::DevCtx> dev, std::string attr,
                                        const sim::AttrModel* model) {
        auto o = std::make_shared<Open>();
        o->dev = std::move(dev);
        o->attr = std::move(attr);
        o->model = model;
        o->own_pos = model != nullptr;
        return o;
    }
    void keep(int fd, std::shared_ptr<const Open> o) {
        std::lock_guard<std::mutex> g(mu_);
        open_[fd] = std::move(o);
    }

    // A plain attribute's content at `off`, as a read of the file now gives it.
    static ssize_t read_content(const Open& o, void* to, size_t len, uint64_t off) {
        std::string text;
        if (!sim::fcache::read(o.host, text) || off >= text.size()) return 0;
        size_t n = std::min(len, text.size() - static_cast<size_t>(off));
        std::memcpy(to, text.data() + off, n);
        return static_cast<ssize_t>(n);
    }

    static bool root_user() {
        static const bool root = ::geteuid() == 0;  // the program never changes who it is
        return root;
    }

    // Puts the attribute's file itself behind a handle (same number); 0 for
    // any other descriptor.
    int as_file(int fd) {
        std::shared_ptr<const Open> o = lookup(fd);
        if (!o || !o->handle.load()) return 0;
        std::lock_guard<std::mutex> g(handle_mu_);
        if (!o->handle.load()) return 0;
        // What is written to the file itself changes it in place (see open).
        if ((o->flags & O_ACCMODE) != O_RDONLY && !(o->model && o->model->write) && !sim::own_file(o->host))
            return -EIO;
        int real = open_device_file(o->dev.get(), o->attr, o->host, o->flags, 0);
        if (real < 0) return real;
        int rc = ::dup3(real, fd, o->flags & O_CLOEXEC) < 0 ? -errno : 0;
        os::close(real);
        if (rc == 0) o->handle.store(false);
        return rc;
    }

    // A driver attribute is opened in its device folder, kept open while the
    // folder and the link to it stay the same (the folder's epoch): the
    // system then walks one name instead of the whole path and its link.
    // `seen`, when given, tells whether the name was found to be a plain
    // file since the folder's names last changed.
    struct KindSeen {
        bool plain_file = false;
        uint64_t epoch = 0;  // of the kept folder; 0: none kept
    };
    int open_device_file(const sim::DevCtx* dev, const std::string& attr, const std::string& host, int flags,
                         unsigned mode, KindSeen* seen = nullptr) {
        if (!dev || dev->ifname.empty() || attr.empty() || attr.find('/') != std::string::npos ||
            sim::hostfs::memory() || host.size() != dev->dev_dir.size() + 1 + attr.size() ||
            host.compare(0, dev->dev_dir.size(), dev->dev_dir) != 0)
            return sim::hostfs::open(host, flags, mode);
        const uint64_t epoch = sim::fcache::dir_epoch(dev->dev_dir);
        std::lock_guard<std::mutex> g(dirs_mu_);
        auto it = dirs_.find(dev->dev_dir);
        if (it != dirs_.end() && it->second.epoch != epoch) {
            os::close(it->second.fd);
            dirs_.erase(it);
            it = dirs_.end();
        }
        if (it == dirs_.end()) {
            int dir = -1;
            if (epoch != 0 && dirs_.size() < kKeptDirs) dir = os::open(dev->dev_dir, O_PATH | O_DIRECTORY, 0);
            if (dir < 0) return sim::hostfs::open(host, flags, mode);
            it = dirs_.emplace(dev->dev_dir, KeptDir{dir, epoch, {}}).first;
        }
        if (seen) *seen = {it->second.plain_files.count(attr) != 0, epoch};
        return os::open_at(it->second.fd, attr.c_str(), flags, mode);
    }

    // The attribute of a device folder kept since `epoch` is a plain file,
    // as its status showed.
    void note_plain_file(const sim::DevCtx* dev, const std::string& attr, uint64_t epoch) {
        std::lock_guard<std::mutex> g(dirs_mu_);
        auto it = dirs_.find(dev->dev_dir);
        if (epoch != 0 && it != dirs_.end() && it->second.epoch == epoch) it->second.plain_files.insert(attr);
    }

    // "/sys/class/net/<if>/device/<attr>" names a driver attribute; any
    // other system file is named by its system path, so that faults can be
    // injected on it too. False for the program's own files.
    bool device_attr(const std::string& path, std::shared_ptr<const sim::DevCtx>& dev, std::string& attr) {
        static const std::string kNet = "/sys/class/net/";
        std::string p;
        if (path.size() > root_.size() && under(path, root_)) p = path.substr(root_.size());
        else if (into_host(path)) p = path;
        else return false;
        dev = host_ctx_;
        attr = p;
        if (!has_prefix(p, kNet)) return true;
        size_t if_end = p.find('/', kNet.size());
        if (if_end == std::string::npos) return true;
        static const std::string kDev = "/device/";
        if (p.compare(if_end, kDev.size(), kDev) != 0) return true;
        dev = device(p.substr(kNet.size(), if_end - kNet.size()));
        attr = p.substr(if_end + kDev.size());
        return true;
    }

    // No model answers the descriptor and no fault strikes `op` on it.
    // A read or write at the descriptor's position, made as the positioned
    // call at that position so that models and faults see one kind of call.
    // A plain file with no fault for it is transferred as it is.
    template <class Direct, class At>
    ssize_t sequential(int fd, const char* op, Direct direct, At at) {
        std::shared_ptr<const Open> o = lookup(fd);
        if (o && o->own_pos) {
            off_t pos = o->pos.load();
            ssize_t n = at(static_cast<uint64_t>(pos));
            if (n > 0) o->pos.store(pos + n);
            return n;
        }
        if (plain(o, op)) return direct();
        off_t pos = sim::hostfs::lseek(fd, 0, SEEK_CUR);
        if (pos < 0) return direct();
        ssize_t n = at(static_cast<uint64_t>(pos));
        if (n > 0) sim::hostfs::lseek(fd, pos + n, SEEK_SET);
        return n;
    }

    bool plain(const std::shared_ptr<const Open>& o, const char* op) {
        if (!o || o->attr.empty()) return true;
        if (o->own_pos) return false;
        return !sim::fault_rules_for(*o->dev, op, o->attr);
    }

    // What was opened at `fd` (null for a descriptor of no open here); shared
    // so that a transfer does not copy it.
    std::shared_ptr<const Open> lookup(int fd) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = open_.find(fd);
        return it == open_.end() ? nullptr : it->second;
    }

    // An interface's device, kept while the file naming its adapter reads
    // the same (building it anew at every request cost more than the
    // request).
    std::shared_ptr<const sim::DevCtx> device(const std::string& ifname) {
        Kept* k;
        {
            std::lock_guard<std::mutex> g(mu_);
            auto it = devices_.find(ifname);
            if (it == devices_.end())
                it = devices_.emplace(ifname, Kept{root_ + "/sys/class/net/" + ifname + "/device/sim_adapter", nullptr, 0})
                         .first;
            k = &it->second;  // stays where it is: never removed
        }
        uint64_t stamp = 0;
        sim::fcache::stamp(k->adapter_file, stamp);
        std::lock_guard<std::mutex> g(mu_);
        if (!k->dev || k->stamp != stamp || stamp == 0) {
            k->dev = std::make_shared<const sim::DevCtx>(sim::dev_ctx(root_, ifname));
            k->stamp = stamp;
        }
        return k->dev;
    }

    // The device of an interface the host has, as the driver's requests
    // name it; null for no such interface.
    std::shared_ptr<const sim::DevCtx> interface(const std::string& ifname) {
        if (ifname.empty() || ifname.find('/') != std::string::npos || !sim::fcache::listed(net_dir_, ifname))
            return nullptr;
        return device(ifname);
    }

    struct Kept {
        std::string adapter_file;  // the device's "sim_adapter"
        std::shared_ptr<const sim::DevCtx> dev;
        uint64_t stamp = 0;
    };

    std::string root_;
    std::string cwd_;  // at start
    std::string net_dir_;  // the host's /sys/class/net
    // The context of files outside a device folder: the host alone.
    std::shared_ptr<const sim::DevCtx> host_ctx_;
    std::mutex mu_;
    std::map<int, std::shared_ptr<const Open>> open_;
    std::mutex handle_mu_;
    // Device folders open for the attribute opens in them, by host path.
    struct KeptDir {
        int fd;
        uint64_t epoch;
        std::unordered_set<std::string> plain_files;  // names found to be plain files
    };
    static constexpr size_t kKeptDirs = 160;
    std::mutex dirs_mu_;
    std::unordered_map<std::string, KeptDir> dirs_;
    std::map<std::string, Kept> devices_;  // by interface
};

}  // namespace

namespace sim {
namespace {
void (*g_before_first_use)() = nullptr;
}  // namespace

void set_before_first_use(void (*hook)()) { g_before_first_use = hook; }
}  // namespace sim

std::unique_ptr<Backend> make_sim_backend(const std::string& root) {
    if (sim::g_before_first_use) sim::g_before_first_use();
    return std::make_unique<SimBackend>(root);
}

}  // namespace plat

