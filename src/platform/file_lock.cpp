// Advisory locks and file identity on descriptors of the seam, through the
// backend that handed the descriptor out.
#include "backend.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

int lock_file(int fd, bool exclusive) { return detail::current_backend().lock_fd(fd, exclusive ? LOCK_EX : LOCK_SH); }

int lock_file_within(int fd, bool exclusive, uint64_t timeout_ms) {
    return detail::current_backend().lock_fd_within(fd, exclusive ? LOCK_EX : LOCK_SH, timeout_ms);
}

// Polls with LOCK_NB, so that an interruption and the deadline are noticed between tries. The lock
// is tried before the clock is looked at, so a timeout of 0 still makes one attempt. Sleeps are
// not shortened: with 250 ms, tries fall at about 0, 100, 200 and 300 ms, and only the last gives
// up.
int Backend::lock_fd_within(int fd, int op, uint64_t timeout_ms) {
    constexpr uint64_t kPollMs = 100;
    const uint64_t start = monotonic_ms();
    for (;;) {
        int r = lock_fd(fd, op | LOCK_NB);
        if (r != -EWOULDBLOCK) return r;
        if (interrupted()) return -EINTR;
        if (monotonic_ms() - start >= timeout_ms) return -ETIMEDOUT;
        sleep_ms(kPollMs);
    }
}

int unlock_file(int fd) { return detail::current_backend().lock_fd(fd, LOCK_UN); }

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    Backend& be = detail::current_backend();
    // False also covers a failed stat, so it does not prove that the files differ.
    if (be.stat_fd(fd, a) != 0 || be.stat_path(path, b) != 0) return false;
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_file(int fd, int other_fd) {
    struct stat a, b;
    Backend& be = detail::current_backend();
    if (be.stat_fd(fd, a) != 0 || be.stat_fd(other_fd, b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int file_mode(int fd, unsigned& mode) {
    struct stat st;
    int rc = detail::current_backend().stat_fd(fd, st);
    if (rc < 0) return rc;
    // Drops the file type but keeps the set-id and sticky bits: 0100644 becomes 0644. On failure
    // `mode` stays untouched.
    mode = static_cast<unsigned>(st.st_mode & 07777);
    return 0;
}

bool is_regular_file(int fd) {
    struct stat st;
    return detail::current_backend().stat_fd(fd, st) == 0 && S_ISREG(st.st_mode);
}

int sync_file(int fd) { return detail::current_backend().sync_fd(fd); }

}  // namespace plat
