// Files a host shares with a pristine copy (see own_file in sim.h).
#include "sim.h"
#include "file_copy.h"
#include "host_fs.h"

#include "platform/immortal.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sim {

namespace {

bool shared(const std::string& path, struct stat& st) {
    return hostfs::stat(path, st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool copy_to(int from, const std::string& to, mode_t mode) {
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
    if (out < 0) return false;
    const bool ok = copy_file_content(from, out);
    return ::close(out) == 0 && ok;
}

// Files found to be the host's own: they stay so until their folder changes
// (only a new link could share them again).
struct OwnFiles {
    std::mutex mu;
    std::map<std::string, uint64_t> epochs;  // the folder's epoch by path
    void note(const std::string& path, uint64_t epoch) {
        std::lock_guard<std::mutex> g(mu);
        epochs[path] = epoch;
    }
    bool known(const std::string& path, uint64_t epoch) {
        std::lock_guard<std::mutex> g(mu);
        auto it = epochs.find(path);
        return it != epochs.end() && it->second == epoch;
    }
};

OwnFiles& own_files() {
    static Immortal<OwnFiles> o;  // used until the process ends
    return *o;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// A host held in memory shares no file with a copy (its files are never
// links), so nothing is noted for it: every input of a fuzz run makes temporary
// files of new names, which would otherwise be noted until the process ends.
bool worth_noting(uint64_t folder_epoch) { return folder_epoch != 0 && !hostfs::memory(); }

}  // namespace

void own_file_seen(const std::string& path, const struct stat& st, uint64_t folder_epoch) {
    if (worth_noting(folder_epoch) && S_ISREG(st.st_mode) && st.st_nlink == 1) own_files().note(path, folder_epoch);
}

bool own_file(const std::string& path) {
    // Asked at every open for writing: a file of a memory host is known to
    // be its own without its folder's path or a status built for it.
    if (hostfs::holds(path)) return true;
    uint64_t epoch = fcache::dir_epoch(folder_of(path));
    if (epoch != 0 && own_files().known(path, epoch)) return true;
    struct stat st;
    if (!shared(path, st)) {
        if (worth_noting(epoch)) own_files().note(path, epoch);
        return true;
    }
    // Processes of one host take turns: the second finds the copy made.
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    int lock = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) return false;
    ::flock(lock, LOCK_EX);
    bool ok = true;
    if (shared(path, st)) {
        int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string tmp = path + ".own." + std::to_string(::getpid());
        ok = from >= 0 && copy_to(from, tmp, st.st_mode) && ::rename(tmp.c_str(), path.c_str()) == 0;
        if (from >= 0) ::close(from);
        if (!ok) ::unlink(tmp.c_str());
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

}  // namespace plat::sim
