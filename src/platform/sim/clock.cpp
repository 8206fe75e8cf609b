// The virtual clock: waits advance it instead of sleeping, and it is kept in
// the state directory so that every run on a host sees one timeline.
#include "host_fs.h"
#include "sim.h"

#include "platform/immortal.h"

#include <algorithm>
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

namespace plat::sim {

namespace {

constexpr size_t kPage = 4096;

// The clock file stays open; a host written again or put in place of this
// one (another file at the path) is noticed and that file opened. Its first
// page is mapped too: every wait of every process of a host moves the clock,
// and a write through the mapping neither costs a call nor wakes each
// process watching the folder (as a write to the file does).
struct Kept {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t epoch = 0;     // of the folder when the file was last known to be this one
    char* map = nullptr;    // the file's first page, or null (a memory host)
    size_t len = 0;         // the text's length when last read or written here; 0 when not known
};

std::mutex g_mu;                     // the kept files
std::mutex g_turn;                   // threads of this process take turns at the clock
// Never destroyed: code that runs from static destructors still moves the
// clock.
plat::Immortal<std::map<std::string, Kept>> g_kept;

void drop(Kept& k) {
    if (k.map) ::munmap(k.map, kPage);
    hostfs::close(k.fd);
    k = Kept{};
}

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
        struct stat now;
        if (hostfs::stat(path, now) == 0 && it->second.ino == now.st_ino && it->second.dev == now.st_dev) {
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
    if (!hostfs::memory()) {
        void* m = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, k.fd, 0);
        if (m != MAP_FAILED) k.map = static_cast<char*>(m);
    }
    return &((*g_kept)[root] = k);
}

// Reads (and with `add` advances) the clock under an exclusive lock, so that
// two processes sleeping at once both count.
uint64_t clock_update(const std::string& root, uint64_t add) {
    // The file lock keeps other processes out; threads of this one share the
    // descriptor, so they take turns here.
    std::lock_guard<std::mutex> g(g_turn);
    Kept* k = clock_file(root);
    if (!k) return 0;
    const int fd = k->fd;
    hostfs::flock(fd, add ? LOCK_EX : LOCK_SH);
    char buf[32] = {};
    ssize_t n = -1;
    // The mapping is read only within the file's length (past it lies no
    // page to read); whoever changes the length holds the lock. The length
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
    if (n > 0) parse_u64(std::string(buf, static_cast<size_t>(n)), now);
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
    hostfs::flock(fd, LOCK_UN);
    return now;
}

}  // namespace

uint64_t clock_now_ms(const std::string& root) { return clock_update(root, 0); }
void clock_advance_ms(const std::string& root, uint64_t ms) {
    if (ms) clock_update(root, ms);
}

}  // namespace plat::sim
