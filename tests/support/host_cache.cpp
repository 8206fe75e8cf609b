#include "host_cache.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport::hostcache {

namespace {

// The modification time of every file of a pristine host.
constexpr time_t kPristineTime = 946684800;  // 2000-01-01

std::string hex(size_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%zx", v);
    return b;
}

size_t stamp_of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return std::hash<std::string>{}(std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                                    "/" + std::to_string(st.st_size));
}

// What a pristine host is made from: this build of the generator (the test
// program) and the library it copies into hosts (bin/../lib).
std::string build_stamp(std::string& program) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    program = exe.filename().string();
    size_t s = stamp_of(exe.string());
    for (const auto& e : fs::directory_iterator(exe.parent_path().parent_path() / "lib", ec))
        s = s * 31 + stamp_of(e.path().string());
    return program + "-" + hex(s);
}

void set_pristine_times(const std::string& dir) {
    std::error_code ec;
    const struct timespec t[2] = {{kPristineTime, 0}, {kPristineTime, 0}};
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            ::utimensat(AT_FDCWD, it->path().c_str(), t, AT_SYMLINK_NOFOLLOW);
}

// The pristine host for `adapters`, written when the cache lacks it.
bool pristine(const std::string& cache_dir, const std::vector<std::string>& adapters, std::string& dir,
              std::string& err) {
    std::string program;
    std::string stamp = build_stamp(program);
    std::string key;
    for (const auto& a : adapters) key += a + ",";
    dir = cache_dir + "/" + stamp + "-" + hex(std::hash<std::string>{}(key));
    std::error_code ec;
    if (fs::is_directory(dir + "/sim", ec)) return true;

    fs::create_directories(cache_dir, ec);
    // Hosts of earlier builds of this program are of no more use.
    for (const auto& e : fs::directory_iterator(cache_dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(program + "-", 0) == 0 && name.rfind(stamp + "-", 0) != 0) fs::remove_all(e.path(), ec);
    }
    // Written aside and renamed, so that a concurrent test never sees half a
    // host; the first of two concurrent writers wins.
    std::string tmp = dir + ".new." + std::to_string(::getpid());
    plat::sim::HostOptions opt;
    opt.adapters = adapters;
    opt.force = true;
    if (!plat::sim::generate_host(tmp, opt, err)) {
        fs::remove_all(tmp, ec);
        return false;
    }
    set_pristine_times(tmp);
    if (::rename(tmp.c_str(), dir.c_str()) != 0) fs::remove_all(tmp, ec);
    if (fs::is_directory(dir + "/sim", ec)) return true;
    err = "cannot keep the pristine host " + dir;
    return false;
}

bool clear(const std::string& root, std::string& err) {
    std::error_code ec;
    fs::create_directories(root, ec);
    for (const auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
    if (ec) err = "cannot clear " + root + ": " + ec.message();
    return !ec;
}

bool link_tree(const std::string& from, const std::string& to, std::string& err) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string at = to + it->path().string().substr(from.size());
        if (it->is_symlink(ec)) {
            fs::create_symlink(fs::read_symlink(it->path(), ec), at, ec);
        } else if (it->is_directory(ec)) {
            fs::create_directory(at, ec);
        } else if (::link(it->path().c_str(), at.c_str()) != 0) {
            fs::copy_file(it->path(), at, ec);  // another file system
        }
        if (ec) break;
    }
    if (ec) err = "cannot copy the pristine host " + from + " to " + to + ": " + ec.message();
    return !ec;
}

}  // namespace

bool make_host(const std::string& cache_dir, const std::string& root, const plat::sim::HostOptions& opt,
               std::string& err) {
    std::string dir;
    return pristine(cache_dir, opt.adapters, dir, err) && clear(root, err) && link_tree(dir, root, err) &&
           plat::sim::apply_host_overrides(root, opt, err);
}

std::vector<std::string> changed_shared_files(const std::string& root) {
    std::vector<std::string> changed;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) continue;
        if (st.st_mtim.tv_sec != kPristineTime || st.st_mtim.tv_nsec != 0) changed.push_back(it->path().string());
    }
    return changed;
}

void forget_pristine_hosts(const std::string& cache_dir) {
    std::string program;
    std::string stamp = build_stamp(program);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache_dir, ec))
        if (e.path().filename().string().rfind(stamp + "-", 0) == 0) fs::remove_all(e.path(), ec);
}

}  // namespace testsupport::hostcache
