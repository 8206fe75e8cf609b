#include "file_copy.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace plat::sim {

// The kernel copies from file to file where the file system lets it (no
// pass through this process: a flash image is 4 MB); else, or from where
// that stopped, through a buffer.
bool copy_file_content(int from, int to) {
    off_t at = 0;
    for (off_t to_at = 0;;) {
        ssize_t n = ::copy_file_range(from, &at, to, &to_at, size_t{1} << 30, 0);
        if (n == 0) return true;
        if (n < 0 && errno != EINTR) break;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (::pwrite(to, buf, static_cast<size_t>(n), at) != n) return false;
        at += n;
    }
}

}  // namespace plat::sim
