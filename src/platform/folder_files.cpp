// Names in a folder held open, and whole-file replacement through them: for
// files in folders other users may write to (the working folder, /tmp).
#include "backend.h"
#include "platform/device_path.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

namespace {

constexpr int kTempTries = 16;

// A name for a new file beside `name`, into `temp`: hidden, random, one
// allocation at most (a rewrite makes one at every commit).
void temp_name(const std::string& name, std::string& temp) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[12] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy to be had: the exclusive create still refuses a planted
        // name, only a guess becomes easier.
        const uint64_t t = monotonic_ms() ^ (static_cast<uint64_t>(pid()) << 32);
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(t >> (i % 8 * 8));
    }
    constexpr std::string_view kEnd = ".tmp";
    temp.clear();
    temp.reserve(1 + name.size() + 1 + sizeof bytes + kEnd.size());
    temp.append(1, '.').append(name).append(1, '.');
    for (unsigned char b : bytes) temp += kDigits[b % (sizeof kDigits - 1)];
    temp.append(kEnd);
}

}  // namespace

int Backend::open_folder(const std::string& path) {
    int fd = ::open(resolve(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}
int Backend::open_at(int folder, const std::string& name, int flags, unsigned mode) {
    return os::open_at(folder, name.c_str(), flags, mode);
}
int Backend::rename_at(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : -errno;
}
int Backend::unlink_at(int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : -errno;
}
int Backend::chmod_fd(int fd, unsigned mode) { return ::fchmod(fd, mode) == 0 ? 0 : -errno; }
void Backend::clear_nonblock(int fd) {
    if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}
int Backend::open_unnamed_at(int folder) {
    // It gets its name through /proc (linkat of a descriptor needs more rights).
    if (::access("/proc/self/fd", F_OK) != 0) return -EOPNOTSUPP;
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Older kernels and some file systems know no unnamed files.
    return errno == EISDIR || errno == EINVAL || errno == ENOENT ? -EOPNOTSUPP : -errno;
}
int Backend::link_unnamed_at(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : -errno;
}
int Backend::replace_step(const std::string&, bool) { return 0; }

int open_folder_of(const std::string& path, std::string& name) {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    name.assign(slash == std::string_view::npos ? p : p.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return -EINVAL;
#ifdef LANVORA_SIMULATOR
    // Into memory the thread keeps: a store read by key opens its folder at
    // every read.
    static thread_local std::string dir;
#else
    // No object with a destructor per thread in the layer as shipped: one
    // keeps a library loaded with dlopen (the plug-in) mapped after dlclose.
    std::string dir;
#endif
    dir.assign(slash == std::string_view::npos ? "." : slash == 0 ? "/" : p.substr(0, slash));
    return detail::current_backend().open_folder(dir);
}

int open_in(int folder, const std::string& name, int flags, unsigned mode) {
    Backend& be = detail::current_backend();
    int fd = be.open_at(folder, name, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st;
    if (be.stat_fd(fd, st) != 0 || !S_ISREG(st.st_mode)) {
        be.close(fd);
        return -EINVAL;
    }
    // Only the open was not to wait; reads and writes of a plain file never do.
    be.clear_nonblock(fd);
    return fd;
}

int create_temp_in(int folder, const std::string& name, std::string& temp) {
    int fd = -EEXIST;
    for (int i = 0; i < kTempTries && fd == -EEXIST; ++i) {
        temp_name(name, temp);
        fd = detail::current_backend().open_at(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    }
    return fd;
}

int rename_in(int folder, const std::string& from, const std::string& to) {
    return detail::current_backend().rename_at(folder, from, to);
}
int remove_in(int folder, const std::string& name) { return detail::current_backend().unlink_at(folder, name); }
int set_file_mode(int fd, unsigned mode) { return detail::current_backend().chmod_fd(fd, mode); }

int file_owner(int fd, unsigned& uid) {
    struct stat st;
    int rc = detail::current_backend().stat_fd(fd, st);
    if (rc < 0) return rc;
    uid = st.st_uid;
    return 0;
}

Replacement::~Replacement() { drop(); }

void Replacement::drop() {
    if (fd_ >= 0) plat::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temp_.empty()) remove_in(folder_, temp_);
    temp_.clear();
    if (own_folder_ && folder_ >= 0) plat::close(folder_);
    folder_ = -1;
    own_folder_ = false;
}

int Replacement::begin(const std::string& path, unsigned mode) {
    drop();
    std::string name;
    int folder = open_folder_of(path, name);
    if (folder < 0) return folder;
    folder_ = folder;
    own_folder_ = true;
    // What stands at the name now must be a plain file, or nothing.
    int existing = open_in(folder, name, O_RDONLY);
    if (existing >= 0)
        plat::close(existing);
    else if (existing != -ENOENT)
        return existing;
    return begin_in(folder, name, mode);
}

int Replacement::begin_in(int folder, const std::string& name, unsigned mode) {
    if (folder != folder_) drop();
    folder_ = folder;
    name_ = name;
    mode_ = mode;
    // The new content stays without a name until the commit where the file
    // system allows it: a run killed meanwhile leaves no file behind.
    int fd = detail::current_backend().open_unnamed_at(folder);
    if (fd >= 0) {
        fd_ = fd;
        unnamed_ = true;
        return 0;
    }
    fd = create_temp_in(folder, name, temp_);
    if (fd < 0) {
        temp_.clear();
        return fd;
    }
    fd_ = fd;
    return 0;
}

int Replacement::write(const std::string& data) {
    if (fd_ < 0) return -EBADF;
    if (int rc = detail::current_backend().replace_step(name_, false); rc < 0) return rc;
    return plat::write_all(fd_, data);
}

int Replacement::name_unnamed() {
    int rc = -EEXIST;
    for (int i = 0; i < kTempTries && rc == -EEXIST; ++i) {
        temp_name(name_, temp_);
        rc = detail::current_backend().link_unnamed_at(fd_, folder_, temp_);
    }
    if (rc < 0) temp_.clear();
    return rc;
}

int Replacement::commit() {
    if (fd_ < 0) return -EBADF;
    int rc = detail::current_backend().replace_step(name_, true);
    if (rc == 0) rc = sync_file(fd_);
    if (rc == 0) rc = set_file_mode(fd_, mode_);
    if (rc == 0 && unnamed_) rc = name_unnamed();
    const int closed = plat::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (rc == 0) rc = closed;
    if (rc == 0) rc = rename_in(folder_, temp_, name_);
    if (rc == 0) temp_.clear();
    return rc;
}

}  // namespace plat
