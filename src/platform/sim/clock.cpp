// The virtual clock: waits advance it instead of sleeping, and it is kept in
// the state directory so that every run on a host sees one timeline.
#include "sim.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace plat::sim {

namespace {

// Reads (and with `add` advances) the clock under an exclusive lock, so that
// two processes sleeping at once both count.
uint64_t clock_update(const std::string& root, uint64_t add) {
    make_dirs(root + "/sim");
    std::string path = root + "/sim/clock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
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
    ::close(fd);
    return now;
}

}  // namespace

uint64_t clock_now_ms(const std::string& root) { return clock_update(root, 0); }
void clock_advance_ms(const std::string& root, uint64_t ms) {
    if (ms) clock_update(root, ms);
}

}  // namespace plat::sim
