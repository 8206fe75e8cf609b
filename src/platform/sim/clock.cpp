// The virtual clock: waits advance it instead of sleeping, and it is kept in
// the state directory so that every run on a host sees one timeline.
#include "host_fs.h"
#include "sim.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace plat::sim {

namespace {

// Reads (and with `add` advances) the clock under an exclusive lock, so that
// two processes sleeping at once both count.
// The clock file stays open; a host written again or put in place of this
// one (another file at the path) is noticed and that file opened.
int clock_fd(const std::string& root) {
    struct Kept {
        int fd;
        dev_t dev;
        ino_t ino;
        uint64_t epoch;  // of the folder when the file was last known to be this one
    };
    static std::mutex mu;
    static std::map<std::string, Kept> fds;
    const std::string path = root + "/sim/clock";
    uint64_t epoch = fcache::dir_epoch(root + "/sim");
    std::lock_guard<std::mutex> g(mu);
    auto it = fds.find(root);
    if (it != fds.end()) {
        if (epoch != 0 && epoch == it->second.epoch) return it->second.fd;
        struct stat now;
        if (hostfs::stat(path, now) == 0 && it->second.ino == now.st_ino && it->second.dev == now.st_dev) {
            it->second.epoch = epoch;
            return it->second.fd;
        }
        hostfs::close(it->second.fd);
        fds.erase(it);
    }
    make_dirs(root + "/sim");
    own_file(path);
    int fd = hostfs::open(path, O_RDWR | O_CREAT, 0644);
    struct stat st;
    if (fd >= 0 && hostfs::fstat(fd, st) == 0) fds[root] = Kept{fd, st.st_dev, st.st_ino, 0};
    return fd;
}

uint64_t clock_update(const std::string& root, uint64_t add) {
    int fd = clock_fd(root);
    if (fd < 0) return 0;
    // The file lock keeps other processes out; threads of this one share the
    // descriptor, so they take turns here.
    static std::mutex turn;
    std::lock_guard<std::mutex> g(turn);
    hostfs::flock(fd, add ? LOCK_EX : LOCK_SH);
    char buf[32] = {};
    ssize_t n = hostfs::pread(fd, buf, sizeof buf - 1, 0);
    uint64_t now = 0;
    if (n > 0) parse_u64(std::string(buf, static_cast<size_t>(n)), now);
    if (add) {
        now += add;
        std::string text = std::to_string(now) + "\n";
        // The time only grows, so its text covers the old one; what was
        // there is cut only when it was longer (not a number of ours).
        if (static_cast<ssize_t>(text.size()) >= n || hostfs::ftruncate(fd, 0) == 0) {
            ssize_t w = hostfs::pwrite(fd, text.data(), text.size(), 0);
            (void)w;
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
