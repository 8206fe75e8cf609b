// The simulated host behind the platform seam.
#include "../backend.h"
#include "host_fs.h"
#include "models.h"
#include "nor_flash.h"
#include "node_reuse.h"
#include "run_counters.h"
#include "sim.h"
#include "tools/simhost.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <net/if.h>
#include <linux/sockios.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <csignal>
#include <dirent.h>
#include <sys/file.h>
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

bool has_prefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// `path` is `dir` or lies below it.
bool under(std::string_view path, std::string_view dir) {
    return has_prefix(path, dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

class SimBackend;

// The backend in use, for the harnesses' count of its handles.
std::mutex g_live_mu;
SimBackend* g_live = nullptr;

// Counts every change of a backend's table of descriptors (one kept, one
// dropped, a backend gone): a thread's last look-up stands while it holds.
std::atomic<uint64_t> g_table_changes{0};

class SimBackend final : public Backend {
public:
    explicit SimBackend(std::string root) : root_(std::move(root)) {
        {
            std::lock_guard<std::mutex> g(g_live_mu);
            g_live = this;
        }
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
        sim::fcache::set_top(root_);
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
    // resolve(path) without a copy of a path that stays as it is: `moved`
    // gets the host's path only when it differs.
    const std::string& resolved(const std::string& path, std::string& moved) const {
        return resolved(path, into_host(path), moved);
    }
    // The same, told whether into_host(path) holds.
    const std::string& resolved(const std::string& path, bool in_host, std::string& moved) const {
        return in_host ? moved.assign(root_).append(path) : path;
    }

    // A system path that lies in the host (resolve's rule, without building
    // a string: it runs at every open).
    bool into_host(const std::string& path) const {
        // Paths already inside the state directory (a test's temporary
        // files) are taken as they are.
        if (under(path, root_)) return false;
        // The working directory is the user's, wherever it lies: a file
        // named there (a trace file, a configuration) is never moved into
        // the host.
        if (cwd_.size() > 1 && under(path, cwd_)) return false;
        // Not /tmp: what a user names there (a trace file, an image) is the
        // user's, as on the real machine.
        if (sim::in_host_system_folder(path)) return true;
        // The program's private folders below /tmp (statistics baselines)
        // are the host's, so that runs on one host share them.
        return has_prefix(path, "/tmp/lnavora-stats-");
    }

    int open(const std::string& path, int flags, unsigned mode) override {
        sim::fcache::Batch batch;
        const bool in_host = into_host(path);
        if (!in_host) swap_in_before_open(path);
        std::string moved;
        const std::string& host = resolved(path, in_host, moved);
        std::shared_ptr<const sim::DevCtx> dev;
        // Into memory the thread keeps (copied into the descriptor's record):
        // nothing below opens through this backend again.
        static thread_local std::string attr;
        attr.clear();
        const sim::AttrModel* model = nullptr;
        if (device_attr(path, in_host, dev, attr)) {
            if (int f = open_fault(*dev, attr); f < 0) return f;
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
        const bool system_file = dev == host_ctx_ && !(flags & O_CREAT) && root_user() && in_host;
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
        keep(fd, record(std::move(dev), attr, model));
        return fd;
    }

    // The fault for opening a driver attribute or a system file: a negative
    // errno, else 0 once a signal it sends is on its way (a signal in the
    // midst of a walk that only reads).
    int open_fault(const sim::DevCtx& dev, const std::string& attr) {
        uint64_t sig = 0;
        const int f = sim::fault_for(dev, "open", attr, sig);
        sim::raise_signal_of(f, sig);
        return f < 0 ? f : 0;
    }

    // Another user wins a race on a name of the user's own: the file the
    // fault names is renamed over it just before the open.
    void swap_in_before_open(const std::string& path) {
        if (sim::faults_quiet() || under(path, root_)) return;
        std::string from;
        const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (sim::user_file_fault(*host_ctx_, name, from) == sim::kSwapIn) sim::hostfs::rename(from, path);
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
        if (!o.model && o.unopened() && (o.flags & O_ACCMODE) == O_WRONLY) return -EBADF;
        uint64_t sig = 0;
        const int f = sim::faults_quiet() ? 0 : sim::fault_for(*o.dev, "read", o.attr, sig, false);
        // A signal in the midst of a read: the read is still answered.
        sim::raise_signal_of(f, sig);
        if (f < 0) return f;
        auto transfer = [&](void* to) {
            if (o.model && o.model->read) return o.model->read(*o.dev, to, len, off);
            if (o.unopened()) return read_content(o, to, len, off);
            return sim::hostfs::pread(o.handle ? o.file.load() : fd, to, len, off);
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
        if (!o.model && o.unopened() && (o.flags & O_ACCMODE) == O_RDONLY) return -EBADF;
        int f = sim::faults_quiet() ? 0 : sim::fault_for(*o.dev, "write", o.attr, false);
        if (f < 0) return f;
        if (f == sim::kShortTransfer) len /= 2;
        if (o.model && o.model->write) return o.model->write(*o.dev, buf, len, off);
        const int file = file_of(fd);
        if (file < 0) return file;
        return sim::hostfs::pwrite(file, buf, len, off);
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
            const int file = file_of(fd);
            if (file < 0) return file;
            to = sim::hostfs::lseek(file, offset, whence);
            if (to < 0) return to;
        }
        o->pos.store(to);
        return to;
    }
    int close(int fd) override {
        std::shared_ptr<const Open> o;
        {
            std::lock_guard<std::mutex> g(mu_);
            if (folder_nodes_.erase(folders_, fd) && fd >= kFolderBase) return 0;
            if (open_nodes_.take(open_, fd, o)) g_table_changes.fetch_add(1, std::memory_order_release);
        }
        int rc = 0;
        if (!o || !o->handle) {
            rc = sim::hostfs::close(fd);
        } else if (const int file = o->file.load(); file >= 0) {
            rc = sim::hostfs::close(file);
        }
        if (o) spare(std::move(o));
        return rc;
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

    int stat_path(const std::string& path, struct stat& st) override {
        std::string moved;
        return sim::hostfs::stat(resolved(path, moved), st);
    }
    int list_dir(const std::string& path, std::vector<std::string>& names) override {
        // The host's folders (the ports under /sys/class/net, listed several
        // times a run) are listed from what is kept of them while they stay.
        sim::fcache::Batch batch;
        if (into_host(path) && sim::fcache::names(resolve(path), names)) return 0;
        return sim::hostfs::list(resolve(path), names);
    }
    int make_dir(const std::string& path, unsigned mode) override { return sim::hostfs::mkdir(resolve(path), mode); }
    int rename_file(const std::string& from, const std::string& to) override {
        std::string moved_from, moved_to;
        return sim::hostfs::rename(resolved(from, moved_from), resolved(to, moved_to));
    }
    int remove_file(const std::string& path) override {
        std::string moved;
        return sim::hostfs::unlink(resolved(path, moved));
    }
    int stat_fd(int fd, struct stat& st) override {
        // A folder of the memory host held open is asked by its path.
        const int file = fd >= kFolderBase ? 0 : file_of(fd);
        if (file < 0) return file;
        const std::string folder = fd >= kFolderBase ? folder_path(fd) : std::string();
        if (fd >= kFolderBase && folder.empty()) return -EBADF;
        const int rc = fd >= kFolderBase ? sim::hostfs::stat(folder, st) : sim::hostfs::fstat(file, st);
        if (rc == 0) st.st_uid = file_owner_seen(st);
        return rc;
    }
    int stat_at(int folder, const std::string& name, struct stat& st) override {
        const int rc = folder >= kFolderBase ? sim::hostfs::lstat(in_folder(folder, name), st)
                                             : Backend::stat_at(folder, name, st);
        if (rc == 0) st.st_uid = file_owner_seen(st);
        return rc;
    }
    int read_link_at(int folder, const std::string& name, std::string& target) override {
        return folder >= kFolderBase ? sim::hostfs::readlink(in_folder(folder, name), target)
                                     : Backend::read_link_at(folder, name, target);
    }
    int make_dir_at(int folder, const std::string& name, unsigned mode) override {
        return folder >= kFolderBase ? make_dir(in_folder(folder, name), mode) : Backend::make_dir_at(folder, name, mode);
    }
    // A host held in memory keeps no attributes.
    int inode_flags(int fd, unsigned& flags) override {
        flags = 0;
        if (fd >= kFolderBase || sim::hostfs::holds(fd)) return 0;
        const int file = file_of(fd);
        return file < 0 ? file : Backend::inode_flags(file, flags);
    }
    int lock_fd(int fd, int op) override {
        const int file = file_of(fd);
        return file < 0 ? file : sim::hostfs::flock(file, op);
    }
    // The holder is another real process: a refusal waits a little real
    // time for it, and the virtual clock runs on by a large step, so that
    // a lock held for good is given up after little real time.
    int lock_fd_within(int fd, int op, uint64_t timeout_ms) override {
        constexpr uint64_t kStepMs = 1000;
        constexpr struct timespec kRealWait = {0, 2000000};
        for (uint64_t waited = 0;; waited += kStepMs) {
            int r = lock_fd(fd, op | LOCK_NB);
            if (r != -EWOULDBLOCK) return r;
            if (interrupted()) return -EINTR;
            if (waited >= timeout_ms) return -ETIMEDOUT;
            ::nanosleep(&kRealWait, nullptr);
            sleep_ms(kStepMs);
        }
    }
    int sync_fd(int fd) override {
        const int file = file_of(fd);
        return file < 0 ? file : sim::hostfs::fsync(file);
    }
    // A system file opened in a folder held open meets the faults and is
    // told apart from the user's files as one opened by its path is.
    // A host held in memory has no folder descriptors: a number of this
    // backend's own stands for the folder, and its names are reached by path.
    int open_folder(const std::string& path) override {
        const bool in_memory = sim::hostfs::memory() && (into_host(path) || under(path, root_));
        const int fd = in_memory ? kFolderBase + static_cast<int>(folder_numbers_.fetch_add(1) % kHandles)
                                 : Backend::open_folder(path);
        if (fd >= 0) {
            std::lock_guard<std::mutex> g(mu_);
            folder_nodes_.put(folders_, fd, path == "/" ? std::string_view() : std::string_view(path));
        }
        return fd;
    }
    // The path of a folder held open ("" for one not held).
    std::string folder_path(int folder) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = folders_.find(folder);
        return it == folders_.end() ? std::string() : it->second.empty() ? std::string("/") : it->second;
    }
    std::string in_folder(int folder, const std::string& name) {
        std::string path;
        in_folder(folder, name, path);
        return path;
    }
    // The same into `path` (empty for a folder not held).
    void in_folder(int folder, const std::string& name, std::string& path) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = folders_.find(folder);
        path.clear();
        if (it != folders_.end()) path.append(it->second).append(1, '/').append(name);
    }
    int open_at(int folder, const std::string& name, int flags, unsigned mode) override {
        // Made at every open in a folder held: into memory the thread keeps
        // (open never comes back here).
        static thread_local std::string path;
        in_folder(folder, name, path);
        if (folder >= kFolderBase) return path.empty() ? -EBADF : open(path, flags, mode);
        std::shared_ptr<const sim::DevCtx> dev;
        std::string attr;
        const bool system = !path.empty() && path[0] == '/' && device_attr(path, dev, attr);
        if (system)
            if (int f = open_fault(*dev, attr); f < 0) return f;
        const int fd = Backend::open_at(folder, name, flags, mode);
        if (fd >= 0 && system) keep(fd, record(std::move(dev), std::move(attr), nullptr));
        return fd;
    }
    int rename_at(int folder, const std::string& from, const std::string& to) override {
        std::string link;
        const int f = sim::rename_fault(*host_ctx_, to, link);
        if (f == sim::kKillProcess) killed();
        if (f < 0) return f;
        // Another user wins the race: a link stands at the name when the
        // rename comes.
        if (f == sim::kPlantLink && folder < kFolderBase) {
            ::unlinkat(folder, to.c_str(), 0);
            if (::symlinkat(link.c_str(), folder, to.c_str()) != 0) return -errno;
        }
        if (folder >= kFolderBase) {
            // Into memory the thread keeps: every rewrite renames in its folder.
            static thread_local std::string from_path, to_path;
            in_folder(folder, from, from_path);
            in_folder(folder, to, to_path);
            return rename_file(from_path, to_path);
        }
        return Backend::rename_at(folder, from, to);
    }
    // A host held in memory names every file it holds, and a file of the
    // host's system folders meets the faults by its name: both get a named
    // temporary file.
    int open_unnamed_at(int folder, unsigned mode) override {
        if (folder >= kFolderBase) return -EOPNOTSUPP;
        const std::string path = in_folder(folder, "new");
        std::shared_ptr<const sim::DevCtx> dev;
        std::string attr;
        if (!path.empty() && path[0] == '/' && device_attr(path, dev, attr)) return -EOPNOTSUPP;
        return Backend::open_unnamed_at(folder, mode);
    }
    int replace_step(int folder, const std::string& name, bool commit) override {
        uint64_t sig = 0;
        std::string from;
        const int f = sim::replace_fault(*host_ctx_, commit ? "commit" : "replace", name, sig, from);
        if (f == sim::kKillProcess) killed();
        // A signal while the new content is written, or at its sync and rename.
        sim::raise_signal_of(f, sig);
        // Another user who may rename names in the folder puts another file
        // at the name while the new content is on its way.
        if (f == sim::kSwapIn) rename_file(from, in_folder(folder, name));
        return f < 0 ? f : 0;
    }
    // A signal that comes after the run's last look at one, before the
    // default actions are back: the window a late signal could be lost in.
    void after_last_signal_look() override {
        uint64_t sig = 0;
        const int f = sim::fault_for(*host_ctx_, "exit", "*", sig);
        sim::raise_signal_of(f, sig);
    }
    // A signal at an exact point of a change: just before its first write
    // is decided on, or just after it was let through.
    void change_point(bool begun) override {
        uint64_t sig = 0;
        const int f = sim::fault_for(*host_ctx_, "change", begun ? "after" : "before", sig);
        sim::raise_signal_of(f, sig);
    }
    // A kill fault: the run ends there as by kill -9.
    void killed() {
        write_out_records();
        ::kill(::getpid(), SIGKILL);
    }
    int list_at(int folder, std::vector<std::string>& names) override {
        if (folder < kFolderBase) return Backend::list_at(folder, names);
        const std::string path = folder_path(folder);
        return path.empty() ? -EBADF : list_dir(path, names);
    }
    int chmod_fd(int fd, unsigned mode) override {
        const int file = file_of(fd);
        if (file < 0) return file;
        // A host held in memory keeps the modes it was loaded with.
        const int r = sim::hostfs::fchmod(file, mode);
        return r == -EBADF && sim::hostfs::memory() ? 0 : r;
    }
    int chgrp_fd(int fd, unsigned gid) override {
        const int file = file_of(fd);
        if (file < 0) return file;
        const int r = sim::hostfs::fchgrp(file, gid);
        return r == -EBADF && sim::hostfs::memory() ? 0 : r;
    }
    // A file of the memory host never waits: its descriptor is none of the
    // system's.
    void clear_nonblock(int fd) override {
        if (!sim::hostfs::holds(fd)) Backend::clear_nonblock(fd);
    }
    int unlink_at(int folder, const std::string& name) override {
        if (folder >= kFolderBase) {
            static thread_local std::string path;
            in_folder(folder, name, path);
            return remove_file(path);
        }
        return Backend::unlink_at(folder, name);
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
    void sleep_us(uint64_t us) override {
        uint64_t ms = 0;
        {
            std::lock_guard<std::mutex> g(short_waits_mu_);
            short_waits_us_ += us;
            ms = short_waits_us_ / 1000;
            short_waits_us_ %= 1000;
        }
        sim::clock_advance_ms(root_, ms);
    }

    unsigned effective_uid() override { return sim::identity_euid(root_); }
    unsigned real_uid() override { return sim::identity_ruid(root_); }
    unsigned effective_gid() override { return sim::identity_egid(root_); }
    bool user_name(unsigned uid, std::string& name) override { return sim::identity_user_name(root_, uid, name); }
    bool group_name(unsigned gid, std::string& name) override { return sim::identity_group_name(root_, gid, name); }
    int host_uname(struct utsname* out) override {
        sim::fcache::Batch batch;
        return sim::identity_uname(root_, out);
    }
    // The machine user's key (as on the machine), made the host's own.
    int sem_key(int key, int& system_key) override {
        return sim::identity_sem_key(root_, user_sem_key(key, real_user()), system_key);
    }
    // The sets the simulated runs made are the program's, whoever runs the
    // simulation; another machine user's are never taken for them.
    unsigned set_owner_seen(unsigned uid) override {
        return uid == real_user() ? sim::identity_euid(root_) : others_seen(uid);
    }
    int start_thread(pthread_t& thread, void* (*fn)(void*), void* arg) override {
        {
            sim::fcache::Batch batch;
            if (int f = sim::fault_for(*host_ctx_, "thread", "start"); f < 0) return f;
        }
        return Backend::start_thread(thread, fn, arg);
    }
    int join_thread(pthread_t thread) override {
        sim::clock_join_begin(thread);
        const int r = Backend::join_thread(thread);
        sim::clock_join_end(thread);
        return r;
    }

    ~SimBackend() override {
        sim::counters::save(root_);
        g_table_changes.fetch_add(1, std::memory_order_release);
        std::lock_guard<std::mutex> g(g_live_mu);
        if (g_live == this) g_live = nullptr;
    }

    // Handles open now, on attribute `attr` or (empty) any.
    size_t handles_open(const std::string& attr) {
        std::lock_guard<std::mutex> g(mu_);
        size_t n = 0;
        for (const auto& [fd, o] : open_) n += o->handle && (attr.empty() || o->attr == attr);
        return n;
    }

    void write_out_records() override {
        sim::write_out_switch_logs();
        sim::nor::write_out_logs();
    }
    bool simulated() const override { return true; }
    std::string root() const override { return root_; }

private:
    struct Open {
        std::shared_ptr<const sim::DevCtx> dev;
        std::string attr;
        const sim::AttrModel* model = nullptr;
        bool own_pos = false;  // a model answers it, or it was opened as a handle
        mutable std::atomic<off_t> pos{0};  // when own_pos
        // A handle (see open_handle): no descriptor of the system stands
        // behind its number until something asks for the file itself; then
        // `host` is opened with `flags` and kept in `file`.
        bool handle = false;
        mutable std::atomic<int> file{-1};
        std::string host;
        int flags = 0;
        bool unopened() const { return handle && file.load() < 0; }
        // As a new record, keeping what the strings hold (a record is reused).
        void clear() {
            dev.reset();
            attr.clear();
            model = nullptr;
            own_pos = false;
            pos.store(0);
            handle = false;
            file.store(-1);
            host.clear();
            flags = 0;
        }
    };

    // Not a descriptor number nor a negative errno.
    static constexpr int kNoHandle = INT_MIN;
    // Handles are numbered far above any descriptor the system or a memory
    // host hands out.
    static constexpr int kHandleBase = 1 << 29;
    static constexpr unsigned kHandles = 1u << 29;

    // A driver attribute opened without creating or truncating needs no
    // file opened while nothing asks for the file itself. Such an open is a
    // handle: a number of this backend's own, given after the checks the
    // system's open would make: the name is there and is a plain file (as
    // the kept device folder shows it; asked of the system once while the
    // folder's names stay), and the caller may open it (root; others open
    // the file). The drivers open the same few attributes of a port again
    // and again, and each open and close was two calls, mostly for a read
    // the model answers or the state cache holds. Whatever needs the file
    // opened (a write a model does not take, a lock, its end, its status)
    // opens it behind the handle (file_of). kNoHandle when the open must go
    // to the file now.
    int open_handle(const std::shared_ptr<const sim::DevCtx>& dev, const std::string& attr,
                    const sim::AttrModel* model, const std::string& host, int flags) {
        constexpr int kPlain = O_ACCMODE | O_CLOEXEC | O_NONBLOCK | O_LARGEFILE | O_NOCTTY;
        if ((flags & ~kPlain) != 0 || (flags & O_ACCMODE) == O_ACCMODE || !root_user() ||
            !in_device_dir(dev.get(), attr, host))
            return kNoHandle;
        if (int rc = plain_attr(*dev, attr, host); rc != 0) return rc == -ENOENT ? rc : kNoHandle;
        // An open for writing of a file the model does not write fails as
        // the open of the file itself would (see open).
        if (writes_shared_file(flags, model, host)) return -EIO;
        const unsigned n = handles_.fetch_add(1);
        if (n >= kHandles) return kNoHandle;
        auto o = record(dev, attr, model);
        o->own_pos = true;
        o->handle = true;
        o->host = host;
        o->flags = flags;
        const int fd = kHandleBase + static_cast<int>(n);
        keep(fd, std::move(o));
        return fd;
    }

    // 0 when the attribute's name in the kept device folder is a plain file,
    // -ENOENT when there is no such name, kNoHandle when it cannot be told
    // (no folder kept) or is anything else.
    int plain_attr(const sim::DevCtx& dev, const std::string& attr, const std::string& host) {
        const uint64_t epoch = sim::fcache::dir_epoch(dev.dev_dir);
        struct stat st;
        {
            std::lock_guard<std::mutex> g(dirs_mu_);
            KeptDir* d = kept_dir(dev, epoch);
            if (!d) return kNoHandle;
            // One listing of the folder tells every plain file and every
            // missing name; a link or anything else is asked one by one.
            if (!d->list_tried) list_kept(*d);
            if (d->listed) {
                const char type = listed_as(d->names, attr);
                if (type == kPlain) return 0;
                if (type == kUnlisted) return -ENOENT;
            }
            if (d->plain_files.count(attr)) return 0;
            // Follows a link at the name, as the open would.
            if (::fstatat(d->fd, attr.c_str(), &st, 0) != 0) return errno == ENOENT ? -ENOENT : kNoHandle;
            if (!S_ISREG(st.st_mode)) return kNoHandle;
            d->plain_files.insert(attr);
        }
        // The write that switches a mode in place needs not ask again.
        sim::own_file_seen(host, st, epoch);
        return 0;
    }

    // What a descriptor was opened as: a record of a closed one that
    // nothing holds any more, or a new one.
    std::shared_ptr<Open> record(std::shared_ptr<const sim::DevCtx> dev, const std::string& attr,
                                 const sim::AttrModel* model) {
        std::shared_ptr<Open> o;
        {
            std::lock_guard<std::mutex> g(mu_);
            for (auto it = spare_records_.begin(); it != spare_records_.end(); ++it)
                if (it->use_count() == 1) {
                    o = std::move(*it);
                    spare_records_.erase(it);
                    break;
                }
        }
        if (o) o->clear();
        else o = std::make_shared<Open>();
        o->dev = std::move(dev);
        o->attr.assign(attr);
        o->model = model;
        o->own_pos = model != nullptr;
        return o;
    }
    // Keeps the record of a closed descriptor for a later open: the same
    // files opened and closed again and again then cost no allocation.
    void spare(std::shared_ptr<const Open> o) {
        std::lock_guard<std::mutex> g(mu_);
        if (spare_records_.size() < kSpareRecords) spare_records_.push_back(std::const_pointer_cast<Open>(std::move(o)));
    }
    void keep(int fd, std::shared_ptr<const Open> o) {
        std::lock_guard<std::mutex> g(mu_);
        open_nodes_.put(open_, fd, std::move(o));
        g_table_changes.fetch_add(1, std::memory_order_release);
    }

    // A plain attribute's content at `off`, as a read of the file now gives it.
    // Read from the file, not through the state cache: the drivers keep what
    // they read of an attribute for their pass, while the cache would keep
    // each whole file (a function's 4 KiB configuration space) to the end of
    // the run. Only the file's head is kept, in its kept device folder while
    // the file's mark stays: the passes of a run read each port's vendor and
    // the head of its configuration space again and again.
    ssize_t read_content(const Open& o, void* to, size_t len, uint64_t off) {
        // Both taken before the file is read: a change after that shows.
        const uint64_t mark = sim::fcache::mark(o.host);
        const uint64_t epoch = sim::fcache::dir_epoch(o.dev->dev_dir);
        std::lock_guard<std::mutex> g(dirs_mu_);
        KeptDir* d = kept_dir(*o.dev, epoch);
        if (!d) return read_at(sim::hostfs::open(o.host, O_RDONLY | O_CLOEXEC), to, len, off);
        if (mark == 0 || off > kHead || len > kHead - off)
            return read_at(os::open_at(d->fd, o.attr.c_str(), O_RDONLY | O_CLOEXEC, 0), to, len, off);
        Head& h = d->heads[o.attr];
        if (h.mark != mark) {
            const ssize_t n = read_at(os::open_at(d->fd, o.attr.c_str(), O_RDONLY | O_CLOEXEC, 0), h.bytes, kHead, 0);
            h.len = static_cast<size_t>(n);
            h.mark = mark;
        }
        // The head holds the whole file when the file is shorter.
        const size_t n = off >= h.len ? 0 : std::min(len, h.len - static_cast<size_t>(off));
        std::memcpy(to, h.bytes + off, n);
        return static_cast<ssize_t>(n);
    }

    // Reads from `fd`, which it closes; 0 when `fd` is an error or the read fails.
    static ssize_t read_at(int fd, void* to, size_t len, uint64_t off) {
        if (fd < 0) return 0;
        ssize_t n = sim::hostfs::pread(fd, to, len, off);
        sim::hostfs::close(fd);
        return n < 0 ? 0 : n;
    }

    static bool root_user() {
        static const bool root = ::geteuid() == 0;  // the program never changes who it is
        return root;
    }
    // The machine's user running the simulation (asked at every status of a
    // file, once a process).
    static uid_t real_user() {
        static const uid_t uid = ::getuid();
        return uid;
    }

    // The owner of a file of the machine as the host shows it: what the
    // simulated runs made belongs to the host's user. Root's folders and
    // links stay root's: they are the system's, on the way to every path.
    unsigned file_owner_seen(const struct stat& st) {
        if (st.st_uid == real_user()) return sim::identity_ruid(root_);
        if (st.st_uid == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return 0;
        return others_seen(st.st_uid);
    }
    // Another machine user's ID, root's included, never shows as one of the
    // identity's, whatever sim/identity names: where it would, it shows as
    // the overflow ID, as an ID a user namespace does not map.
    unsigned others_seen(unsigned uid) {
        const unsigned euid = sim::identity_euid(root_), ruid = sim::identity_ruid(root_);
        if (uid != euid && uid != ruid) return uid;
        unsigned other = kOverflowId;
        while (other == euid || other == ruid) --other;
        return other;
    }
    static constexpr unsigned kOverflowId = 65534;

    // The system's descriptor for `fd`: `fd` itself, or for a handle the
    // attribute's file, opened behind it the first time; a negative errno
    // when it cannot be opened.
    int file_of(int fd) {
        std::shared_ptr<const Open> o = lookup(fd);
        if (!o || !o->handle) return fd;
        if (int file = o->file.load(); file >= 0) return file;
        std::lock_guard<std::mutex> g(handle_mu_);
        if (int file = o->file.load(); file >= 0) return file;
        // What is written to the file itself changes it in place (see open).
        if (writes_shared_file(o->flags, o->model, o->host)) return -EIO;
        int file = open_device_file(o->dev.get(), o->attr, o->host, o->flags, 0);
        if (file >= 0) o->file.store(file);
        return file;
    }

    // An open with `flags` would write to the attribute's file itself (no
    // model takes the writes) while a pristine host shares it.
    static bool writes_shared_file(int flags, const sim::AttrModel* model, const std::string& host) {
        return (flags & O_ACCMODE) != O_RDONLY && !(model && model->write) && !sim::own_file(host);
    }

    // `host` is the file of attribute `attr` directly in the device's folder
    // on a host on disk.
    static bool in_device_dir(const sim::DevCtx* dev, const std::string& attr, const std::string& host) {
        return dev && !dev->ifname.empty() && !attr.empty() && attr.find('/') == std::string::npos &&
               !sim::hostfs::memory() && host.size() == dev->dev_dir.size() + 1 + attr.size() &&
               host.compare(0, dev->dev_dir.size(), dev->dev_dir) == 0;
    }

    // A driver attribute is opened in its device folder, kept open while the
    // folder and the link to it stay the same (the folder's epoch): the
    // system then walks one name instead of the whole path and its link.
    int open_device_file(const sim::DevCtx* dev, const std::string& attr, const std::string& host, int flags,
                         unsigned mode) {
        if (!in_device_dir(dev, attr, host)) return sim::hostfs::open(host, flags, mode);
        const uint64_t epoch = sim::fcache::dir_epoch(dev->dev_dir);
        std::lock_guard<std::mutex> g(dirs_mu_);
        KeptDir* d = kept_dir(*dev, epoch);
        return d ? os::open_at(d->fd, attr.c_str(), flags, mode) : sim::hostfs::open(host, flags, mode);
    }

    // The kept folder's names as one text: per entry a type mark (kPlain
    // for a plain file, kOther for a link, a folder or an entry of no told
    // type) and the name, ended by a NUL; `listed` stays false when the
    // folder cannot be read. The folder's epoch drops the record at any
    // change of its names, so the listing holds while the record does.
    static constexpr char kPlain = 'f', kOther = 'o', kUnlisted = '\0';
    struct KeptDir;
    static void list_kept(KeptDir& d) {
        d.list_tried = true;
        d.names.clear();
        alignas(8) char buf[16384];
        ssize_t n;
        while ((n = ::getdents64(d.fd, buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
                if (e->d_reclen == 0) break;
                at += e->d_reclen;
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                d.names += e->d_type == DT_REG ? kPlain : kOther;
                d.names.append(e->d_name).push_back('\0');
            }
        }
        d.listed = n == 0;
        if (!d.listed) d.names.clear();
        d.names.shrink_to_fit();
    }
    // The type mark of `name` in a listing, kUnlisted when it has none.
    static char listed_as(std::string_view names, std::string_view name) {
        for (size_t at = 0; at < names.size();) {
            const size_t end = names.find('\0', at + 1);
            if (end == std::string_view::npos) break;
            if (names.substr(at + 1, end - at - 1) == name) return names[at];
            at = end + 1;
        }
        return kUnlisted;
    }
    // The device's folder kept at the folder's `epoch`, opened when it is
    // not; null when it cannot be kept. dirs_mu_ is held.
    KeptDir* kept_dir(const sim::DevCtx& dev, uint64_t epoch) {
        auto it = dirs_.find(dev.dev_dir);
        if (it != dirs_.end() && it->second.epoch != epoch) {
            os::close(it->second.fd);
            dirs_.erase(it);
            it = dirs_.end();
        }
        if (it == dirs_.end()) {
            if (epoch == 0 || dirs_.size() >= kKeptDirs) return nullptr;
            // Opened for reading, so that its listing needs no other open;
            // a folder that may not be read is kept all the same.
            bool readable = true;
            int dir = os::open(dev.dev_dir, O_RDONLY | O_DIRECTORY, 0);
            if (dir == -EACCES) {
                readable = false;
                dir = os::open(dev.dev_dir, O_PATH | O_DIRECTORY, 0);
            }
            if (dir < 0) return nullptr;
            // A folder that may not be read is never listed.
            it = dirs_.emplace(dev.dev_dir, KeptDir{.fd = dir, .epoch = epoch, .list_tried = !readable}).first;
        }
        return &it->second;
    }

    // "/sys/class/net/<if>/device/<attr>" names a driver attribute; any
    // other system file is named by its system path, so that faults can be
    // injected on it too. False for the program's own files.
    bool device_attr(const std::string& path, std::shared_ptr<const sim::DevCtx>& dev, std::string& attr) {
        return device_attr(path, into_host(path), dev, attr);
    }
    // The same, told whether into_host(path) holds.
    bool device_attr(const std::string& path, bool in_host, std::shared_ptr<const sim::DevCtx>& dev,
                     std::string& attr) {
        static const std::string kNet = "/sys/class/net/";
        // Worked out in `attr` itself: this runs at every open.
        if (path.size() > root_.size() && under(path, root_)) attr.assign(path, root_.size());
        else if (in_host) attr = path;
        else return false;
        dev = host_ctx_;
        if (!has_prefix(attr, kNet)) return true;
        size_t if_end = attr.find('/', kNet.size());
        if (if_end == std::string::npos) return true;
        static const std::string kDev = "/device/";
        if (attr.compare(if_end, kDev.size(), kDev) != 0) return true;
        dev = device(std::string_view(attr).substr(kNet.size(), if_end - kNet.size()));
        attr.erase(0, if_end + kDev.size());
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
    // so that a transfer does not copy it. The driver reads and writes one
    // register window by the ten thousand in a row: the thread's last
    // look-up is taken again while no descriptor was kept or dropped since.
    std::shared_ptr<const Open> lookup(int fd) {
        const uint64_t changes = g_table_changes.load(std::memory_order_acquire);
        LastLookup* last = last_lookup();
        if (last && last->owner == this && last->fd == fd && last->changes == changes) return last->open;
        std::shared_ptr<const Open> o;
        {
            std::lock_guard<std::mutex> g(mu_);
            auto it = open_.find(fd);
            if (it != open_.end()) o = it->second;
        }
        if (last) {
            last->owner = this;
            last->fd = fd;
            last->changes = changes;
            last->open = o;
        }
        return o;
    }

    struct LastLookup {
        const SimBackend* owner;
        int fd;
        uint64_t changes;  // g_table_changes when it was looked up
        std::shared_ptr<const Open> open;
        bool* gone;
        // Code that runs at exit after the thread's own objects are gone
        // (a flush of held output) looks up the table itself.
        ~LastLookup() { *gone = true; }
    };
    // The thread's last look-up; null once it is gone.
    static LastLookup* last_lookup() {
        thread_local bool gone = false;
        if (gone) return nullptr;
        thread_local LastLookup last{nullptr, -1, 0, nullptr, &gone};
        return &last;
    }

    // An interface's device, kept while the file naming its adapter reads
    // the same (building it anew at every request cost more than the
    // request).
    std::shared_ptr<const sim::DevCtx> device(std::string_view ifname) {
        std::lock_guard<std::mutex> g(mu_);
        // The driver makes several requests of one port in a row.
        if (!last_device_ || last_device_->first != ifname) {
            auto it = devices_.find(ifname);
            if (it == devices_.end()) {
                std::string file = root_;
                file.append("/sys/class/net/").append(ifname).append("/device/sim_adapter");
                it = devices_.emplace(std::string(ifname), Kept{std::move(file)}).first;
            }
            last_device_ = &*it;  // stays where it is: never removed
        }
        Kept& k = last_device_->second;
        uint64_t stamp = 0;
        sim::fcache::stamp(k.adapter_file, stamp, &k.memo);
        if (!k.dev || k.stamp != stamp || stamp == 0) {
            k.dev = std::make_shared<const sim::DevCtx>(sim::dev_ctx(root_, last_device_->first));
            k.stamp = stamp;
        }
        return k.dev;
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
        std::shared_ptr<const sim::DevCtx> dev{};
        uint64_t stamp = 0;
        sim::fcache::Memo memo{};  // of adapter_file, under mu_
    };

    std::string root_;
    std::string cwd_;  // at start
    // Microseconds waited that the clock has not counted yet (below 1 ms).
    std::mutex short_waits_mu_;
    uint64_t short_waits_us_ = 0;
    std::string net_dir_;  // the host's /sys/class/net
    // The context of files outside a device folder: the host alone.
    std::shared_ptr<const sim::DevCtx> host_ctx_;
    std::mutex mu_;
    std::map<int, std::shared_ptr<const Open>> open_;
    // Records of closed descriptors (see spare), under mu_.
    std::vector<std::shared_ptr<Open>> spare_records_;
    static constexpr size_t kSpareRecords = 8;
    sim::NodeReuse<decltype(open_)> open_nodes_;  // under mu_
    std::mutex handle_mu_;
    std::atomic<unsigned> handles_{0};  // handle numbers given
    // The first bytes of a plain attribute, as read at its mark.
    static constexpr size_t kHead = 64;
    struct Head {
        uint64_t mark = 0;  // 0: none kept
        size_t len = 0;
        char bytes[kHead];
    };
    // Device folders open for the attribute opens in them, by host path.
    struct KeptDir {
        int fd;
        uint64_t epoch;
        std::unordered_set<std::string> plain_files{};  // names asked one by one found to be plain files
        bool list_tried = false;
        bool listed = false;  // `names` holds the folder's listing (list_kept)
        std::string names{};
        std::unordered_map<std::string, Head> heads{};  // by name (read_content)
    };
    static constexpr size_t kKeptDirs = 160;
    std::mutex dirs_mu_;
    std::unordered_map<int, std::string> folders_;  // folders held open, by descriptor (under mu_)
    sim::NodeReuse<decltype(folders_)> folder_nodes_;
    static constexpr int kFolderBase = 1 << 30;     // above the handles
    std::atomic<unsigned> folder_numbers_{0};
    std::unordered_map<std::string, KeptDir> dirs_;
    std::map<std::string, Kept, std::less<>> devices_;  // by interface, under mu_
    std::pair<const std::string, Kept>* last_device_ = nullptr;  // found last, under mu_
};

}  // namespace

namespace sim {
namespace {
void (*g_before_first_use)() = nullptr;
}  // namespace

void set_before_first_use(void (*hook)()) { g_before_first_use = hook; }

bool in_host_system_folder(const std::string& path) {
    static constexpr std::string_view kSystem[] = {"/sys", "/proc", "/etc", "/opt", "/var", "/dev"};
    for (std::string_view dir : kSystem)
        if (under(path, dir)) return true;
    return false;
}

size_t open_sim_handles(const std::string& attr) {
    std::lock_guard<std::mutex> g(g_live_mu);
    return g_live ? g_live->handles_open(attr) : 0;
}
}  // namespace sim

namespace {
// A host is one machine user's: a run of any other, root included, ends
// here, before it touches anything of the host, with the program's answer
// for a user not privileged for an operation.
constexpr int kNotPrivileged = 169;

void refuse_another_users_host(const std::string& root) {
    unsigned owner = 0;
    if (!sim::host_of_another(root, ::getuid(), owner)) return;
    const std::string line = "The simulated host " + root + " belongs to " + sim::machine_user_named(owner) +
                             ": only that user may run on it.\n";
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(2, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
    ::_exit(kNotPrivileged);
}
}  // namespace

std::unique_ptr<Backend> make_sim_backend(const std::string& root) {
    if (sim::g_before_first_use) sim::g_before_first_use();
    refuse_another_users_host(root);
    return std::make_unique<SimBackend>(root);
}

}  // namespace plat

