// The seam's entry points: pick the backend once, then forward.
#include "backend.h"

#include "platform/device_path.h"
#include "platform/held_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/file.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<uint64_t> g_calls{0};

#ifndef LANVORA_SIMULATOR
// A library on this seam loaded by a program that lends its own seam (see
// lanvora_platform_seam below) takes that one: one view of the host per
// process. Only the loading program's exported names are searched, and a
// seam of another layout is refused.
Backend* seam_lent_by_program() {
    using Lend = Backend* (*)(unsigned);
    auto lend = reinterpret_cast<Lend>(::dlsym(RTLD_DEFAULT, "lanvora_platform_seam"));
    return lend ? lend(kSeamLayout) : nullptr;
}
#endif

Backend& backend() {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    static std::unique_ptr<Backend> owned;
    static Backend* const b = []() -> Backend* {
#ifdef LANVORA_SIMULATOR
        const char* root = std::getenv("LANVORA_SIM_ROOT");
        if (root && *root) owned = make_sim_backend(root);
#else
        if (Backend* lent = seam_lent_by_program()) return lent;
#endif
        if (!owned) owned = make_linux_backend();
        return owned.get();
    }();
    return *b;
}

std::atomic<uint64_t> g_opens{0};
std::atomic<uint64_t> g_requests{0};

}  // namespace

void write_out_backend_records() { backend().write_out_records(); }

std::string resolve(const std::string& path) { return backend().resolve(path); }
int open(const std::string& path, int flags, unsigned mode) {
    // A refused path helper answers "": that must open nothing anywhere.
    if (path.empty()) return -ENOENT;
    g_opens.fetch_add(1, std::memory_order_relaxed);
    const int fd = backend().open(path, flags, mode);
    if (fd >= 0 && (flags & O_ACCMODE) != O_RDONLY && is_setting_attr_path(path)) remember_setting_fd(fd);
    return fd;
}
ssize_t read(int fd, void* buf, size_t len) {
    // Whatever asked for the input must show before the answer is read.
    if (fd == 0) {
        console_flush();
        if (const int rc = detail::wait_for_input(); rc < 0) return rc;
    }
    return backend().read(fd, buf, len);
}
ssize_t write(int fd, const void* buf, size_t len) {
    if (setting_fd(fd) && !change_write_may_begin()) return -EINTR;
    return backend().write(fd, buf, len);
}
ssize_t pread(int fd, void* buf, size_t len, uint64_t off) { return backend().pread(fd, buf, len, off); }
ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t off) {
    if (setting_fd(fd) && !change_write_may_begin()) return -EINTR;
    return backend().pwrite(fd, buf, len, off);
}
off_t lseek(int fd, off_t offset, int whence) { return backend().lseek(fd, offset, whence); }
int close(int fd) {
    forget_setting_fd(fd);
    return backend().close(fd);
}
int read_link(const std::string& path, std::string& target) { return backend().read_link(path, target); }

int read_file(const std::string& path, std::string& out, size_t max_size) {
    out.clear();
    // The host's files are outside input too: a FIFO, device or folder
    // placed at one reads as missing rather than holding start-up.
    Fd f(open_input_file(path));
    return f ? read_rest(f.get(), out, max_size) : f.error();
}

int open_input_file(const std::string& path) {
    // Nor may a terminal put there become the run's controlling terminal.
    Fd f = Fd::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!f) return f.error();
    if (!is_regular_file(f.get())) return -EINVAL;
    // Only the open was not to wait; a plain file's reads never do.
    return f.release();
}

static int read_input_fd(int fd, std::string& out, size_t max_size) {
    // A plain file tells its size: one past the bound (a sparse one of any
    // size costs nothing to make) is refused before a byte of it is read,
    // since start-up reads the settings this way on every run.
    struct stat st;
    if (int rc = backend().stat_fd(fd, st); rc != 0) return rc;
    if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > max_size) return -EFBIG;
    return read_rest(fd, out, max_size);
}

int read_input_file(const std::string& path, std::string& out, size_t max_size) {
    out.clear();
    Fd f(open_input_file(path));
    return f ? read_input_fd(f.get(), out, max_size) : f.error();
}

int write_file(const std::string& path, const std::string& data) {
    Fd f = Fd::open(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!f) return f.error();
    return write_all(f.get(), data);
}

int append_file(const std::string& path, const std::string& data) {
    // A log names its file in the settings: a FIFO or a device placed there
    // must neither stall the open nor take the text.
    Fd f = Fd::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
    if (!f) return f.error();
    if (!is_regular_file(f.get())) return -EINVAL;
    return write_all(f.get(), data);
}

int open_log_file(const std::string& path) {
    Fd f = Fd::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (!f) return f.error();
    struct stat st;
    if (int rc = backend().stat_fd(f.get(), st); rc != 0) return rc;
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || !owned_by_root_or_me(f.get())) return -EPERM;
    return f.release();
}

int append_log_file(const std::string& path, const std::string& data) {
    Fd f(open_log_file(path));
    if (!f) return f.error();
    return write_all(f.get(), data);
}

bool owned_by_root_or_me(int fd) {
    struct stat st;
    if (backend().stat_fd(fd, st) != 0) return false;
    return st.st_uid == 0 || st.st_uid == effective_uid() || st.st_uid == ::geteuid();
}

const char* distrust_of(int fd, unsigned foreign_writers, unsigned& mode) {
    uint64_t links = 0;
    if (!is_regular_file(fd)) return "it is not a regular file";
    if (!owned_by_root_or_me(fd)) return "it belongs to another user";
    if (file_mode(fd, mode) != 0 || (mode & foreign_writers) != 0)
        return (foreign_writers & 0020) != 0 ? "group or others may write to it" : "others may write to it";
    if (file_links(fd, links) != 0 || links > 1) return "it has more than one link";
    return nullptr;
}

int open_trusted_input_file(const std::string& path, unsigned foreign_writers, const char*& why) {
    why = nullptr;
    Fd f(open_input_file(path));
    if (!f) return f.error();
    unsigned mode = 0;
    why = distrust_of(f.get(), foreign_writers, mode);
    return why != nullptr ? -EPERM : f.release();
}

int read_trusted_input_file(const std::string& path, std::string& out, unsigned foreign_writers, const char*& why,
                            size_t max_size) {
    out.clear();
    Fd f(open_trusted_input_file(path, foreign_writers, why));
    return f ? read_input_fd(f.get(), out, max_size) : f.error();
}

int list_dir(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    int rc = backend().list_dir(path, names);
    if (rc < 0) return rc;
    std::sort(names.begin(), names.end());
    return 0;
}

bool exists(const std::string& path) {
    struct stat st;
    return backend().stat_path(path, st) == 0;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return backend().stat_path(path, st) == 0 && S_ISDIR(st.st_mode);
}

int file_size(const std::string& path, uint64_t& size) {
    struct stat st;
    int rc = backend().stat_path(path, st);
    if (rc < 0) return rc;
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

int file_mtime(const std::string& path, int64_t& mtime_ns) {
    struct stat st;
    int rc = backend().stat_path(path, st);
    if (rc < 0) return rc;
    mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

int make_dir(const std::string& path, unsigned mode) { return backend().make_dir(path, mode); }
int rename_file(const std::string& from, const std::string& to) { return backend().rename_file(from, to); }
int remove_file(const std::string& path) { return backend().remove_file(path); }

int Backend::stat_path(const std::string& path, struct stat& st) {
    return ::stat(resolve(path).c_str(), &st) == 0 ? 0 : -errno;
}
int Backend::list_dir(const std::string& path, std::vector<std::string>& names) {
    DIR* d = ::opendir(resolve(path).c_str());
    if (!d) return -errno;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return 0;
}
int Backend::make_dir(const std::string& path, unsigned mode) {
    return ::mkdir(resolve(path).c_str(), mode) == 0 ? 0 : -errno;
}
int Backend::rename_file(const std::string& from, const std::string& to) {
    return ::rename(resolve(from).c_str(), resolve(to).c_str()) == 0 ? 0 : -errno;
}
int Backend::remove_file(const std::string& path) {
    return ::unlink(resolve(path).c_str()) == 0 ? 0 : -errno;
}
int Backend::stat_fd(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 ? 0 : -errno; }
int Backend::lock_fd(int fd, int op) {
    int r;
    do { r = ::flock(fd, op); } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}
int Backend::sync_fd(int fd) { return ::fsync(fd) < 0 ? -errno : 0; }

// Locks and file identity (file_lock.cpp) reach the backend through these.
namespace detail {
Backend& current_backend() { return backend(); }
}  // namespace detail

}  // namespace plat

#ifdef LANVORA_SIMULATOR
// A program with the simulator lends its seam to the libraries it loads when
// it exports this name (a link choice: -Wl,--export-dynamic-symbol), so a
// library built on the seam as shipped sees the program's simulated host.
extern "C" __attribute__((visibility("default"))) plat::Backend* lanvora_platform_seam(unsigned layout) {
    return layout == plat::kSeamLayout ? &plat::backend() : nullptr;
}
#endif

namespace plat {

int current_dir(std::string& dir) {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return -errno;
    dir = buf;
    return 0;
}

int ethtool(const std::string& ifname, void* cmd) {
    if (!valid_ifname(ifname)) return -ENODEV;
    g_requests.fetch_add(1, std::memory_order_relaxed);
    if (cmd != nullptr && is_ethtool_set(*static_cast<const uint32_t*>(cmd)) && !change_write_may_begin())
        return -EINTR;
    return backend().ethtool(ifname, cmd);
}
int if_ioctl(unsigned long request, struct ifreq* ifr) {
    if (!ifr || !valid_ifname(std::string(ifr->ifr_name, ::strnlen(ifr->ifr_name, IFNAMSIZ)))) return -ENODEV;
    g_requests.fetch_add(1, std::memory_order_relaxed);
    if (is_interface_set(request) && !change_write_may_begin()) return -EINTR;
    return backend().if_ioctl(request, ifr);
}
int run(const std::vector<std::string>& argv, std::string& output, int& exit_status) {
    console_flush();  // held text leaves before the program runs, never after or twice
    return backend().run(argv, output, exit_status);
}

void* dl_open(const std::string& name) { return backend().dl_open(name); }
void* dl_sym(void* handle, const char* symbol) { return handle ? ::dlsym(handle, symbol) : nullptr; }
int dl_close(void* handle) { return handle ? ::dlclose(handle) : 0; }
std::string dl_error() {
    const char* e = ::dlerror();
    return e ? e : "";
}

uint64_t monotonic_ms() { return backend().monotonic_ms(); }
uint64_t wall_time_ms() { return backend().wall_time_ms(); }
int64_t wall_time() { return static_cast<int64_t>(backend().wall_time_ms() / 1000); }
void sleep_ms(uint64_t ms) {
    console_flush();  // progress shown so far is seen during the wait
    backend().sleep_ms(ms);
}
// Too short a wait to show progress by: the console is left as it is.
void sleep_us(uint64_t us) { backend().sleep_us(us); }
void signals_default_after_last_look(const int* sigs, size_t count) {
    backend().after_last_signal_look();
    for (size_t i = 0; i < count; ++i) {
        struct sigaction old {};
        if (::sigaction(sigs[i], nullptr, &old) != 0) continue;
        // A signal the parent had ignored stays ignored.
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sigs[i], &sa, nullptr);
    }
}

bool sleep_unless_interrupted_ms(uint64_t ms) {
    console_flush();
    if (interrupted()) return false;
    // A simulated host's waits take no real time: only a signal already
    // taken can end one.
    if (is_simulated()) {
        backend().sleep_ms(ms);
        return !interrupted();
    }
    return detail::wait_unless_interrupted_ms(ms);
}
void sleep_for_peer_ms(uint64_t ms) {
    console_flush();
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    if (is_simulated()) backend().sleep_ms(ms);
}

namespace {

struct BackgroundWorkers {
    std::mutex mu;
    std::condition_variable idle;
    int running = 0;
    int parked = 0;  // of the running ones, waiting on the simulated clock

    bool idle_now() const { return running <= parked; }
};

BackgroundWorkers& background_workers() {
    static BackgroundWorkers* w = new BackgroundWorkers;  // workers may end during exit
    return *w;
}

}  // namespace

int Backend::start_thread(pthread_t& thread, void* (*fn)(void*), void* arg) {
    return -::pthread_create(&thread, nullptr, fn, arg);
}

int start_thread(pthread_t& thread, void* (*fn)(void*), void* arg) { return backend().start_thread(thread, fn, arg); }

int Backend::join_thread(pthread_t thread) { return ::pthread_join(thread, nullptr); }

int join_thread(pthread_t thread) { return backend().join_thread(thread); }

void background_worker_started() {
    BackgroundWorkers& w = background_workers();
    std::lock_guard<std::mutex> lock(w.mu);
    ++w.running;
}

void background_worker_ended() {
    BackgroundWorkers& w = background_workers();
    std::lock_guard<std::mutex> lock(w.mu);
    if (w.running > 0) --w.running;
    if (w.idle_now()) w.idle.notify_all();
}

void background_worker_parked(bool parked) {
    BackgroundWorkers& w = background_workers();
    std::lock_guard<std::mutex> lock(w.mu);
    if (parked) ++w.parked;
    else if (w.parked > 0) --w.parked;
    if (w.idle_now()) w.idle.notify_all();
}

void sleep_for_background_ms(uint64_t ms) {
    if (is_simulated()) {
        console_flush();  // the workers' lines come after what was shown so far
        BackgroundWorkers& w = background_workers();
        std::unique_lock<std::mutex> lock(w.mu);
        // A bound, not a timing: a worker that never ends (a continuous
        // test) still lets the waiter go on. A signal wakes no condition, so
        // the wait looks for one in short steps: a run told to end goes on.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!w.idle_now() && !interrupted() && std::chrono::steady_clock::now() < give_up)
            w.idle.wait_for(lock, std::chrono::milliseconds(50));
    }
    sleep_ms(ms);
}

unsigned Backend::effective_uid() { return ::geteuid(); }
unsigned Backend::real_uid() { return ::getuid(); }
unsigned Backend::effective_gid() { return ::getegid(); }
int pid() { return ::getpid(); }

bool Backend::user_name(unsigned uid, std::string& name) {
    struct passwd pw, *res = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &res) != 0 || !res) return false;
    name = pw.pw_name;
    return true;
}

bool Backend::group_name(unsigned gid, std::string& name) {
    struct group gr, *res = nullptr;
    std::vector<char> buf(16384);
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &res) != 0 || !res) return false;
    name = gr.gr_name;
    return true;
}

int Backend::host_uname(struct utsname* out) { return ::uname(out) == 0 ? 0 : -errno; }

unsigned effective_uid() { return backend().effective_uid(); }
unsigned real_uid() { return backend().real_uid(); }
unsigned effective_gid() { return backend().effective_gid(); }
bool user_name(unsigned uid, std::string& name) { return backend().user_name(uid, name); }
bool group_name(unsigned gid, std::string& name) { return backend().group_name(gid, name); }
int host_uname(struct utsname* out) { return backend().host_uname(out); }

std::string executable_path() {
    std::string target;
    if (read_link("/proc/" + std::to_string(pid()) + "/exe", target) != 0) return {};
    return target;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int user_sem_key(int key, unsigned user) {
    if (user == 0) return key;
    // FNV-1a of the user's ID, folded into the key; never IPC_PRIVATE.
    uint32_t k = static_cast<uint32_t>(key);
    for (unsigned char c : std::to_string(user)) k = (k ^ c) * 16777619u;
    k &= 0x7FFFFFFFu;
    return k == 0 ? 1 : static_cast<int>(k);
}
int Backend::sem_key(int key, int& system_key) {
    system_key = user_sem_key(key, ::geteuid());
    return 0;
}
int sem_system_key(int key) {
    int system_key = 0;
    backend().sem_key(key, system_key);
    return system_key;
}

int sem_get(int key, int nsems, int flags) {
    int system_key = 0;
    if (const int rc = backend().sem_key(key, system_key); rc < 0) return rc;
    int r = ::semget(static_cast<key_t>(system_key), nsems, flags);
    return r < 0 ? -errno : r;
}
#ifdef LANVORA_SIMULATOR
namespace {

// On a simulated host time is virtual: a caller that finds a semaphore
// taken and waits before it asks again does not wait at all, so while
// another process holds the set it asks again and again, as fast as the
// processor lets it, and takes that processor from the holder. There a
// refused take first waits in the kernel, a little real time, for the
// holder to give the semaphore back. A take that succeeds so is a take that
// came a moment later; one that does not is refused as before. A holder at
// work (running) is waited for so; one that is not (it may be waiting for
// this caller) only a few times in a run of refusals, so that a set held
// for good costs its callers little real time. A set held by this very
// process (another thread, which may be waiting for this one) is asked as
// before.
constexpr long kSimWaitNs = 2000000;
constexpr int kSimWaitsForAWorker = 1000;
constexpr int kSimWaitsForAnIdler = 20;

struct Refusals {
    int id = -1;
    short num = 0;
    int waits = 0;  // for a holder at work
    int idle = 0;   // for one that is not
    bool ours = false;
};
thread_local Refusals t_refusals;

// The status file of the holder last asked about stays open: a run of
// refusals asks about one holder again and again.
struct HolderStat {
    int pid = 0;
    int fd = -1;
    ~HolderStat() { drop(); }
    void drop() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        pid = 0;
    }
    // Its status line, or 0 bytes when the process is gone.
    ssize_t read(int of, char* buf, size_t len) {
        // A descriptor kept from before names the process that had the
        // number then: one that fails is opened anew, once.
        if (pid == of && fd >= 0) {
            ssize_t n = ::pread(fd, buf, len, 0);
            if (n > 0) return n;
        }
        drop();
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%d/stat", of);
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        pid = of;
        ssize_t n = ::pread(fd, buf, len, 0);
        if (n > 0) return n;
        drop();
        return 0;
    }
};
thread_local HolderStat t_holder;

// The process is running or in the middle of a call (not asleep, stopped
// or gone).
bool at_work(int pid) {
    char buf[512];
    ssize_t n = t_holder.read(pid, buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* end = std::strrchr(buf, ')');  // the name may hold anything
    return end && end[1] == ' ' && (end[2] == 'R' || end[2] == 'D');
}

int sim_wait_for(int id, const struct sembuf& asked) {
    Refusals& r = t_refusals;
    if (r.id != id || r.num != static_cast<short>(asked.sem_num)) r = Refusals{id, static_cast<short>(asked.sem_num)};
    if (r.ours || r.waits >= kSimWaitsForAWorker || r.idle >= kSimWaitsForAnIdler) return -EAGAIN;
    const int holder = ::semctl(id, asked.sem_num, GETPID);
    if (holder <= 0 || holder == ::getpid()) {
        r.ours = true;
        return -EAGAIN;
    }
    ++(at_work(holder) ? r.waits : r.idle);
    struct sembuf sb = asked;
    sb.sem_flg = static_cast<short>(sb.sem_flg & ~IPC_NOWAIT);
    const struct timespec limit {0, kSimWaitNs};
    if (::semtimedop(id, &sb, 1, &limit) == 0) {
        r = Refusals{};
        return 0;
    }
    return errno == EAGAIN || errno == EINTR ? -EAGAIN : -errno;
}

}  // namespace
#endif

int sem_op(int id, short num, short op, short flags) {
    struct sembuf sb;
    sb.sem_num = static_cast<unsigned short>(num);
    sb.sem_op = op;
    sb.sem_flg = flags;
    int r;
    do { r = ::semop(id, &sb, 1); } while (r < 0 && errno == EINTR);
#ifdef LANVORA_SIMULATOR
    if (r == 0) {
        if (op < 0 && t_refusals.id == id && t_refusals.num == num) t_refusals = Refusals{};
        return 0;
    }
    const int err = errno;
    if (err == EAGAIN && op < 0 && (flags & IPC_NOWAIT) && backend().simulated()) return sim_wait_for(id, sb);
    return -err;
#else
    return r < 0 ? -errno : 0;
#endif
}
int sem_ctl_setval(int id, int num, int value) {
    return ::semctl(id, num, SETVAL, value) < 0 ? -errno : 0;
}
int sem_ctl_getval(int id, int num) {
    int r = ::semctl(id, num, GETVAL);
    return r < 0 ? -errno : r;
}

int sem_stat(int id, unsigned& mode, int64_t& otime) {
    struct semid_ds ds {};
    if (::semctl(id, 0, IPC_STAT, &ds) < 0) return -errno;
    mode = ds.sem_perm.mode & 0777;
    otime = static_cast<int64_t>(ds.sem_otime);
    return 0;
}
int sem_owner(int id, unsigned& uid, unsigned& cuid, int& nsems) {
    struct semid_ds ds {};
    if (::semctl(id, 0, IPC_STAT, &ds) < 0) return -errno;
    uid = backend().set_owner_seen(ds.sem_perm.uid);
    cuid = backend().set_owner_seen(ds.sem_perm.cuid);
    nsems = static_cast<int>(ds.sem_nsems);
    return 0;
}
int sem_remove(int id) { return ::semctl(id, 0, IPC_RMID) < 0 ? -errno : 0; }

bool is_simulated() { return backend().simulated(); }
SeamCounts seam_counts() {
    return SeamCounts{g_opens.load(std::memory_order_relaxed), g_requests.load(std::memory_order_relaxed),
                      g_calls.load(std::memory_order_relaxed)};
}
std::string sim_root() { return backend().root(); }

}  // namespace plat
