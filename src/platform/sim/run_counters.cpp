/*
 * Keeps one set of counters for the whole process and, on save, writes them with the platform
 * layer's call count over a counters file that already exists.
 */
#include "run_counters.h"

#include "host_fs.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace plat::sim::counters {

Run& run() {
    static Run r;
    return r;
}

void save(const std::string& root) {
    const std::string path = root + "/sim/counters";
    struct stat st {};
    // The file's presence is the switch; the open below has no O_CREAT, so it cannot create one
    // either.
    if (hostfs::stat(path, st) != 0) return;
    const Run& r = run();
    const std::string text = "register_reads=" + std::to_string(r.register_reads.load()) +
                             "\nregister_writes=" + std::to_string(r.register_writes.load()) +
                             "\nseam_calls=" + std::to_string(plat::seam_counts().calls) +
                             "\nflash_bytes_read=" + std::to_string(r.flash_bytes_read.load()) + "\n";
    int fd = hostfs::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    hostfs::write(fd, text.data(), text.size());
    hostfs::close(fd);
}

}  // namespace plat::sim::counters
