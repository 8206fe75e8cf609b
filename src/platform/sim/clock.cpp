// The virtual clock: waits advance it instead of sleeping, and it is kept in
// the state directory so that every run on a host sees one timeline.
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
    static std::mutex mu;
    static std::map<std::string, int> fds;
    std::lock_guard<std::mutex> g(mu);
    auto it = fds.find(root);
    if (it != fds.end()) {
        struct stat kept, now;
        if (::fstat(it->second, &kept) == 0 && ::stat((root + "/sim/clock").c_str(), &now) == 0 &&
            kept.st_ino == now.st_ino && kept.st_dev == now.st_dev)
            return it->second;
        ::close(it->second);
        fds.erase(it);
    }
    make_dirs(root + "/sim");
    own_file(root + "/sim/clock");
    int fd = ::open((root + "/sim/clock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) fds[root] = fd;
    return fd;
}

uint64_t clock_update(const std::string& root, uint64_t add) {
    int fd = clock_fd(root);
    if (fd < 0) return 0;
    // The file lock keeps other processes out; threads of this one share the
    // descriptor, so they take turns here.
    static std::mutex turn;
    std::lock_guard<std::mutex> g(turn);
    ::flock(fd, add ? LOCK_EX : LOCK_SH);
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    uint64_t now = 0;
    if (n > 0) parse_u64(std::string(buf, static_cast<size_t>(n)), now);
    if (add) {
        now += add;
        std::string text = std::to_string(now) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            ssize_t w = ::pwrite(fd, text.data(), text.size(), 0);
            (void)w;
        }
    }
    ::flock(fd, LOCK_UN);
    return now;
}

}  // namespace

uint64_t clock_now_ms(const std::string& root) { return clock_update(root, 0); }
void clock_advance_ms(const std::string& root, uint64_t ms) {
    if (ms) clock_update(root, ms);
}

}  // namespace plat::sim
