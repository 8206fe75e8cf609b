// The virtual clock: waits advance it instead of sleeping, and it is kept in
// the state directory so that every run on a host sees one timeline.
#include "host_fs.h"
#include "sim.h"

#include "../backend.h"

#include "platform/immortal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::sim {

namespace {

constexpr size_t kPage = 4096;

// The clock file stays open; a host written again or put in place of this
// one (another file at the path) is noticed and that file opened. Its first
// page is mapped too: every wait of every process of a host moves the clock,
// and a write through the mapping neither costs a call nor wakes each
// process watching the folder (as a write to the file does).
//
// Every process of a host takes its turn at the clock through a mutex kept
// in sim/clock.lock, mapped shared: a turn nobody else wants costs no call
// (a file lock costs two at every read and every wait, and a program that
// waits in steps of a millisecond makes a great many). The mutex is robust:
// one whose holder died is taken over. Where it cannot be had (a memory
// host) the clock file itself is locked.
struct Turn {
    static constexpr uint32_t kReady = 0x6c6f636b;
    uint32_t ready;  // kReady once the mutex is set up
    pthread_mutex_t mu;
};

struct Kept {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t epoch = 0;     // of the folder when the file was last known to be this one
    char* map = nullptr;    // the file's first page, or null (a memory host)
    size_t len = 0;         // the text's length when last read or written here; 0 when not known
    int turn_fd = -1;
    dev_t turn_dev = 0;
    ino_t turn_ino = 0;
    Turn* turn = nullptr;
};

std::mutex g_mu;                     // the kept files
std::mutex g_turn;                   // threads of this process take turns at the clock
// Never destroyed: code that runs from static destructors still moves the
// clock.
plat::Immortal<std::map<std::string, Kept>> g_kept;

void drop(Kept& k) {
    if (k.map) ::munmap(k.map, kPage);
    hostfs::close(k.fd);
    if (k.turn) ::munmap(k.turn, sizeof(Turn));
    if (k.turn_fd >= 0) hostfs::close(k.turn_fd);
    k = Kept{};
}

std::string turn_path(const std::string& root) { return root + "/sim/clock.lock"; }

// Opens (and the first time sets up) the host's clock mutex; false leaves
// the file lock to keep processes apart.
bool open_turn(const std::string& root, Kept& k) {
    const std::string path = turn_path(root);
    own_file(path);
    k.turn_fd = hostfs::open(path, O_RDWR | O_CREAT, 0644);
    if (k.turn_fd < 0) return false;
    // Set up once, by whoever comes first, under the file's lock.
    hostfs::flock(k.turn_fd, LOCK_EX);
    struct stat st;
    bool ok = hostfs::fstat(k.turn_fd, st) == 0 &&
              (st.st_size >= static_cast<off_t>(sizeof(Turn)) || hostfs::ftruncate(k.turn_fd, sizeof(Turn)) == 0);
    void* m = ok ? ::mmap(nullptr, sizeof(Turn), PROT_READ | PROT_WRITE, MAP_SHARED, k.turn_fd, 0) : MAP_FAILED;
    if (m != MAP_FAILED) {
        auto* t = static_cast<Turn*>(m);
        if (t->ready != Turn::kReady) {
            pthread_mutexattr_t a;
            ::pthread_mutexattr_init(&a);
            ::pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
            ::pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
            ok = ::pthread_mutex_init(&t->mu, &a) == 0;
            ::pthread_mutexattr_destroy(&a);
            if (ok) t->ready = Turn::kReady;
        }
        if (ok) {
            k.turn = t;
            k.turn_dev = st.st_dev;
            k.turn_ino = st.st_ino;
        } else {
            ::munmap(m, sizeof(Turn));
        }
    }
    hostfs::flock(k.turn_fd, LOCK_UN);
    if (!k.turn) {
        hostfs::close(k.turn_fd);
        k.turn_fd = -1;
    }
    return k.turn != nullptr;
}

// Both files are still the ones at their paths.
bool still_there(const std::string& root, const Kept& k) {
    struct stat now;
    if (hostfs::stat(root + "/sim/clock", now) != 0 || k.ino != now.st_ino || k.dev != now.st_dev) return false;
    if (!k.turn) return true;
    return hostfs::stat(turn_path(root), now) == 0 && k.turn_ino == now.st_ino && k.turn_dev == now.st_dev;
}

// Holds the clock against every other process of the host.
class HostTurn {
public:
    HostTurn(Kept& k, bool exclusive) : k_(k) {
        if (k.turn) {
            int r = ::pthread_mutex_lock(&k.turn->mu);
            if (r == EOWNERDEAD) r = ::pthread_mutex_consistent(&k.turn->mu);
            if (r == 0) {
                mutex_ = true;
                return;
            }
        }
        hostfs::flock(k.fd, exclusive ? LOCK_EX : LOCK_SH);
    }
    ~HostTurn() {
        if (mutex_)
            ::pthread_mutex_unlock(&k_.turn->mu);
        else
            hostfs::flock(k_.fd, LOCK_UN);
    }
    HostTurn(const HostTurn&) = delete;
    HostTurn& operator=(const HostTurn&) = delete;

private:
    Kept& k_;
    bool mutex_ = false;
};

// A child made by fork would share the parent's open file, and with it the
// file lock that keeps the two apart: it opens the file anew.
void before_fork() {
    g_turn.lock();
    g_mu.lock();
}
void after_fork_in_parent() {
    g_mu.unlock();
    g_turn.unlock();
}
void after_fork_in_child() {
    for (auto& [root, k] : *g_kept) drop(k);
    g_kept->clear();
    g_mu.unlock();
    g_turn.unlock();
}

Kept* clock_file(const std::string& root) {
    static const bool hooked = ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child) == 0;
    (void)hooked;
    const std::string path = root + "/sim/clock";
    uint64_t epoch = fcache::dir_epoch(root + "/sim");
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_kept->find(root);
    if (it != g_kept->end()) {
        if (epoch != 0 && epoch == it->second.epoch) return &it->second;
        if (still_there(root, it->second)) {
            it->second.epoch = epoch;
            return &it->second;
        }
        drop(it->second);
        g_kept->erase(it);
    }
    make_dirs(root + "/sim");
    own_file(path);
    Kept k;
    k.fd = hostfs::open(path, O_RDWR | O_CREAT, 0644);
    struct stat st;
    if (k.fd < 0) return nullptr;
    if (hostfs::fstat(k.fd, st) != 0) {
        hostfs::close(k.fd);
        return nullptr;
    }
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    // The file just opened is the one at the path as of `epoch`: the next
    // look needs no status of the two files unless the folder changed since.
    k.epoch = epoch;
    if (!hostfs::memory()) {
        void* m = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, k.fd, 0);
        if (m != MAP_FAILED) k.map = static_cast<char*>(m);
        open_turn(root, k);
    }
    return &((*g_kept)[root] = k);
}

// Reads (and with `add` advances) the clock in the host's turn, so that two
// processes sleeping at once both count.
uint64_t clock_update(const std::string& root, uint64_t add) {
    // The host's turn keeps other processes out; threads of this one share
    // it, so they take turns here.
    std::lock_guard<std::mutex> g(g_turn);
    Kept* k = clock_file(root);
    if (!k) return 0;
    const int fd = k->fd;
    HostTurn turn(*k, add != 0);
    char buf[32] = {};
    ssize_t n = -1;
    // The mapping is read only within the file's length (past it lies no
    // page to read); whoever changes the length holds the turn. The length
    // this process last saw still holds while a newline ends the text there:
    // the text only grows (a longer number moves its newline on) and a file
    // put in place is another file (noticed above). Otherwise it is asked for.
    bool mapped = k->map && k->len > 0 && k->len < sizeof buf && k->map[k->len - 1] == '\n';
    for (size_t i = 0; mapped && i + 1 < k->len; ++i) mapped = k->map[i] >= '0' && k->map[i] <= '9';
    struct stat st;
    if (!mapped && k->map && hostfs::fstat(fd, st) == 0 && st.st_size > 0 &&
        static_cast<size_t>(st.st_size) <= kPage) {
        mapped = true;
        k->len = static_cast<size_t>(st.st_size);
    }
    if (mapped) {
        n = static_cast<ssize_t>(std::min(sizeof buf - 1, k->len));
        std::memcpy(buf, k->map, static_cast<size_t>(n));
    } else {
        k->len = 0;
        n = hostfs::pread(fd, buf, sizeof buf - 1, 0);
    }
    uint64_t now = 0;
    if (n > 0) parse_u64(std::string_view(buf, static_cast<size_t>(n)), now);
    if (add) {
        now += add;
        std::string text = std::to_string(now) + "\n";
        if (mapped && text.size() == k->len) {
            std::memcpy(k->map, text.data(), text.size());
        } else if (static_cast<ssize_t>(text.size()) >= n || hostfs::ftruncate(fd, 0) == 0) {
            // The time only grows, so its text covers the old one; what was
            // there is cut only when it was longer (not a number of ours).
            ssize_t w = hostfs::pwrite(fd, text.data(), text.size(), 0);
            k->len = w == static_cast<ssize_t>(text.size()) ? text.size() : 0;
        }
    }
    return now;
}

}  // namespace

namespace {

// Threads of this process waiting for the clock to reach a time, and the
// threads being joined (whose waits end at once). A waiter counts as a
// parked worker until its time has come: the thread that moves the clock
// there takes it off, so that a poll after that move waits for the worker.
struct ClockWaiter {
    pthread_t thread;
    std::string root;
    uint64_t until;
    bool parked;
};
struct ClockWaits {
    std::mutex mu;
    std::condition_variable moved;
    std::vector<ClockWaiter*> waiting;
    std::vector<pthread_t> joining;
    std::atomic<int> count{0};  // of `waiting`, read without the mutex
};
plat::Immortal<ClockWaits> g_waits;

bool same_thread(pthread_t a, pthread_t b) { return ::pthread_equal(a, b) != 0; }

void advance_to(const std::string& root, uint64_t until) {
    const uint64_t now = clock_now_ms(root);
    if (now < until) clock_advance_ms(root, until - now);
}

}  // namespace

uint64_t clock_now_ms(const std::string& root) { return clock_update(root, 0); }
void clock_advance_ms(const std::string& root, uint64_t ms) {
    if (!ms) return;
    const uint64_t now = clock_update(root, ms);
    if (g_waits->count.load() == 0) return;
    // Taken after the clock's own locks: a waiter reads the clock under it.
    std::lock_guard<std::mutex> g(g_waits->mu);
    for (ClockWaiter* c : g_waits->waiting)
        if (c->parked && c->root == root && c->until <= now) {
            c->parked = false;
            plat::background_worker_parked(false);
        }
    g_waits->moved.notify_all();
}

void clock_wait_until(const std::string& root, uint64_t until_ms) {
    // A bound, not a timing: a wait nobody ends (no join comes, the clock
    // stands) ends by itself, as the driver call it stands for would.
    constexpr auto kBound = std::chrono::seconds(10);
    ClockWaits& w = *g_waits;
    ClockWaiter me{::pthread_self(), root, until_ms, true};
    {
        std::unique_lock<std::mutex> lock(w.mu);
        // Listed before it counts as parked: a poll that sees it parked moves
        // the clock, and that move must find it here to wake it at its time.
        w.waiting.push_back(&me);
        w.count.fetch_add(1);
        plat::background_worker_parked(true);
        const auto give_up = std::chrono::steady_clock::now() + kBound;
        const auto joined = [&] {
            return std::any_of(w.joining.begin(), w.joining.end(), [&](pthread_t t) { return same_thread(t, me.thread); });
        };
        while (me.parked && !joined() && clock_now_ms(root) < until_ms)
            if (w.moved.wait_until(lock, give_up) == std::cv_status::timeout) break;
        w.waiting.erase(std::find(w.waiting.begin(), w.waiting.end(), &me));
        w.count.fetch_sub(1);
        if (me.parked) plat::background_worker_parked(false);
    }
    advance_to(root, until_ms);
}

void clock_join_begin(pthread_t thread) {
    ClockWaits& w = *g_waits;
    std::string root;
    uint64_t until = 0;
    {
        std::lock_guard<std::mutex> g(w.mu);
        w.joining.push_back(thread);
        for (const ClockWaiter* c : w.waiting)
            if (same_thread(c->thread, thread)) {
                root = c->root;
                until = c->until;
            }
        w.moved.notify_all();
    }
    if (!root.empty()) advance_to(root, until);
}

void clock_join_end(pthread_t thread) {
    ClockWaits& w = *g_waits;
    std::lock_guard<std::mutex> g(w.mu);
    auto at = std::find_if(w.joining.begin(), w.joining.end(), [&](pthread_t t) { return same_thread(t, thread); });
    if (at != w.joining.end()) w.joining.erase(at);
}

}  // namespace plat::sim
