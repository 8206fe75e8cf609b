// Advisory locks and file identity on descriptors of the seam. Both
// platforms hand out real descriptors, so these act on them directly.
#include "platform/platform.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

int lock_file(int fd, bool exclusive) {
    int r;
    do { r = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH); } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}

int unlock_file(int fd) { return ::flock(fd, LOCK_UN) < 0 ? -errno : 0; }

bool same_file(int fd, const std::string& path) {
    struct stat a, b;
    if (::fstat(fd, &a) != 0 || ::stat(resolve(path).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int file_mode(int fd, unsigned& mode) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -errno;
    mode = static_cast<unsigned>(st.st_mode & 07777);
    return 0;
}

bool is_regular_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int sync_file(int fd) { return ::fsync(fd) < 0 ? -errno : 0; }

}  // namespace plat
