// Folders held open and the names in them.
#include "platform/held_folder.h"

#include "backend.h"
#include "platform/device_path.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

int Backend::read_link_at(int folder, const std::string& name, std::string& target) {
    char buf[4096];
    const ssize_t n = ::readlinkat(folder, name.c_str(), buf, sizeof buf);
    if (n < 0) return -errno;
    if (static_cast<size_t>(n) == sizeof buf) return -ENAMETOOLONG;
    target.assign(buf, static_cast<size_t>(n));
    return 0;
}
int Backend::make_dir_at(int folder, const std::string& name, unsigned mode) {
    return ::mkdirat(folder, name.c_str(), mode) == 0 ? 0 : -errno;
}
int Backend::stat_at(int folder, const std::string& name, struct stat& st) {
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}
int Backend::inode_flags(int fd, unsigned& flags) {
    int attr = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &attr) != 0) return -errno;
    flags = static_cast<unsigned>(attr);
    return 0;
}

namespace {

constexpr int kFolderTries = 16;
// As many links as the system follows on one path.
constexpr int kMaxLinks = 40;

// A folder whose names only root or the running user can change: theirs,
// and written by nobody else, or only with the sticky bit (as /tmp).
bool keeps_names(int folder) {
    unsigned mode = 0;
    if (!owned_by_root_or_me(folder) || file_mode(folder, mode) != 0) return false;
    return (mode & S_ISVTX) != 0 || (mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The names of `path` between its slashes, in front of `rest`.
void put_in_front(const std::string& path, std::vector<std::string>& rest) {
    std::vector<std::string> names;
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    rest.insert(rest.begin(), names.begin(), names.end());
}

// Attributes under which the system renames no name over a file, nor any
// name in a folder.
bool fixed(int fd) {
    unsigned flags = 0;
    return detail::current_backend().inode_flags(fd, flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

std::string random_chars(size_t n) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[16] = {};
    n = std::min(n, sizeof bytes);
    // Without entropy the exclusive create still refuses a planted name.
    if (::getrandom(bytes, n, 0) != static_cast<ssize_t>(n)) {
        const uint64_t t = monotonic_ms() ^ (static_cast<uint64_t>(pid()) << 32);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(t >> (i % 8 * 8));
    }
    std::string out;
    for (size_t i = 0; i < n; ++i) out += kDigits[bytes[i] % (sizeof kDigits - 1)];
    return out;
}

}  // namespace

int open_folder_in(int folder, const std::string& name) {
    return detail::current_backend().open_at(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
}

int list_in(int folder, std::vector<std::string>& names) {
    names.clear();
    const int rc = detail::current_backend().list_at(folder, names);
    std::sort(names.begin(), names.end());
    return rc;
}

int remove_folder_in(int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

int read_rest(int fd, std::string& out, size_t max_size) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = plat::read(fd, buf, sizeof buf);
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return 0;
        if (out.size() + static_cast<size_t>(n) > max_size) return -EFBIG;
        out.append(buf, static_cast<size_t>(n));
    }
}

int read_in(int folder, const std::string& name, std::string& out, size_t max_size) {
    out.clear();
    const Fd f(open_in(folder, name, O_RDONLY | O_CLOEXEC));
    return f ? read_rest(f.get(), out, max_size) : f.error();
}

int open_trusted_folder(const std::string& path, std::string& resolved) {
    Backend& be = detail::current_backend();
    std::string start = path;
    if (start.empty()) return -ENOENT;
    if (start[0] != '/') {
        std::string here;
        if (int rc = current_dir(here); rc < 0) return rc;
        start = here + "/" + start;
    }
    start = be.resolve(start);
    // The folders from / down, held open, and their names: ".." goes back
    // up the folders walked, never through the name of one.
    std::vector<Fd> held;
    std::vector<std::string> names;
    held.emplace_back(be.open_folder("/"));
    if (!held.back()) return held.back().error();
    if (!keeps_names(held.back().get())) return -EPERM;
    std::vector<std::string> rest;
    put_in_front(start, rest);
    for (int links = 0; !rest.empty();) {
        const std::string name = rest.front();
        rest.erase(rest.begin());
        if (name == ".") continue;
        if (name == "..") {
            if (held.size() > 1) {
                held.pop_back();
                names.pop_back();
            }
            continue;
        }
        const int folder = held.back().get();
        struct stat st {};
        if (int rc = be.stat_at(folder, name, st); rc < 0) return rc;
        if (S_ISLNK(st.st_mode)) {
            // A link of another user's passes on nothing, not even a place;
            // one of root's or ours in a folder others cannot change stays.
            if (st.st_uid != 0 && st.st_uid != effective_uid()) return -EPERM;
            std::string target;
            if (++links > kMaxLinks) return -ELOOP;
            if (int rc = be.read_link_at(folder, name, target); rc < 0) return rc;
            if (!target.empty() && target[0] == '/') {
                held.resize(1);
                names.clear();
            }
            put_in_front(target, rest);
            continue;
        }
        Fd next(open_folder_in(folder, name));
        if (!next) return next.error();
        if (!keeps_names(next.get())) return -EPERM;
        held.push_back(std::move(next));
        names.push_back(name);
    }
    resolved.clear();
    for (const auto& n : names) resolved += "/" + n;
    if (resolved.empty()) resolved = "/";
    return held.back().release();
}

int make_private_folder_in(int folder, const std::string& prefix, std::string& name) {
    for (int i = 0; i < kFolderTries; ++i) {
        name = prefix + random_chars(6);
        const int rc = detail::current_backend().make_dir_at(folder, name, 0700);
        if (rc == -EEXIST) continue;
        if (rc < 0) return rc;
        const int fd = open_folder_in(folder, name);
        if (fd < 0) (void)remove_folder_in(folder, name);
        return fd;
    }
    return -EEXIST;
}

int replaceable_in(int folder, const std::string& name) {
    Backend& be = detail::current_backend();
    if (fixed(folder)) return -EPERM;
    struct stat at {};
    const int rc = be.stat_at(folder, name, at);
    if (rc == -ENOENT) return 0;
    if (rc < 0) return rc;
    struct stat dir {};
    if (int d = be.stat_fd(folder, dir); d < 0) return d;
    // In a folder with the sticky bit only root, the folder's owner and the
    // name's own owner may rename over a name.
    const unsigned me = effective_uid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && at.st_uid != me && dir.st_uid != me) return -EPERM;
    if (!S_ISREG(at.st_mode)) return 0;
    // A file we cannot open has no attributes to tell: the rename decides.
    const Fd file(open_in(folder, name, O_RDONLY | O_CLOEXEC));
    return file && fixed(file.get()) ? -EPERM : 0;
}

}  // namespace plat
