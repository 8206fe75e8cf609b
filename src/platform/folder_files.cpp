// Names in a folder held open, and whole-file replacement through them: for
// files in folders other users may write to (the working folder, /tmp).
#include "backend.h"
#include "platform/device_path.h"
#include "platform/held_folder.h"

#include <cerrno>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace detail {
Backend& current_backend();
}  // namespace detail

namespace {

constexpr int kTempTries = 16;
constexpr size_t kTagDigits = 16;
constexpr size_t kRandomDigits = 12;
constexpr std::string_view kTempEnd = ".tmp";
// Short and of one length: it fits wherever the name it stands in for does.
constexpr size_t kTempSize = 1 + kTagDigits + 1 + kRandomDigits + kTempEnd.size();

// ".<tag>." where the tag is a hash of `name`: what every temporary name
// beside `name` starts with, so that a leftover is known by its name.
void temp_tag(const std::string& name, std::string& out) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    static const char kHex[] = "0123456789abcdef";
    out.assign(1, '.');
    for (size_t i = 0; i < kTagDigits; ++i) out += kHex[(h >> (60 - 4 * i)) & 0xf];
    out += '.';
}

// A name for a new file beside `name`, into `temp`: hidden, random after the
// tag, one allocation at most (a rewrite makes one at every commit).
void temp_name(const std::string& name, std::string& temp) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned char bytes[kRandomDigits] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy to be had: the exclusive create still refuses a planted
        // name, only a guess becomes easier.
        const uint64_t t = monotonic_ms() ^ (static_cast<uint64_t>(pid()) << 32);
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(t >> (i % 8 * 8));
    }
    temp.reserve(kTempSize);
    temp_tag(name, temp);
    for (unsigned char b : bytes) temp += kDigits[b % (sizeof kDigits - 1)];
    temp.append(kTempEnd);
}

bool is_temp_of(const std::string& tag, const std::string& candidate) {
    return candidate.size() == kTempSize && candidate.compare(0, tag.size(), tag) == 0 &&
           candidate.compare(kTempSize - kTempEnd.size(), std::string::npos, kTempEnd) == 0;
}

// A lock held on a temporary file while its writer lives: a leftover of a
// run that was killed is the one that can be locked.
int lock_now(int fd) { return detail::current_backend().lock_fd(fd, LOCK_EX | LOCK_NB); }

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
int Backend::chgrp_fd(int fd, unsigned gid) {
    return ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(gid)) == 0 ? 0 : -errno;
}
void Backend::clear_nonblock(int fd) {
    if (const int fl = ::fcntl(fd, F_GETFL); fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}
int Backend::list_at(int folder, std::vector<std::string>& names) {
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return -errno;
    DIR* d = ::fdopendir(own);
    if (!d) {
        const int e = errno;
        ::close(own);
        return -e;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
    return 0;
}
int Backend::open_unnamed_at(int folder, unsigned mode) {
    // It gets its name through /proc (linkat of a descriptor needs more rights).
    if (::access("/proc/self/fd", F_OK) != 0) return -EOPNOTSUPP;
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // Older kernels and some file systems know no unnamed files.
    return errno == EISDIR || errno == EINVAL || errno == ENOENT ? -EOPNOTSUPP : -errno;
}
int Backend::link_unnamed_at(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : -errno;
}
int Backend::replace_step(int, const std::string&, bool) { return 0; }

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

int create_temp_in(int folder, const std::string& name, std::string& temp, unsigned mode) {
    int fd = -EEXIST;
    for (int i = 0; i < kTempTries && fd == -EEXIST; ++i) {
        temp_name(name, temp);
        fd = detail::current_backend().open_at(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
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

int file_links(int fd, uint64_t& links) {
    struct stat st;
    int rc = detail::current_backend().stat_fd(fd, st);
    if (rc < 0) return rc;
    links = static_cast<uint64_t>(st.st_nlink);
    return 0;
}

Replacement::~Replacement() { drop(); }

void Replacement::drop_new() {
    if (fd_ >= 0) plat::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temp_.empty()) remove_in(folder_, temp_);
    temp_.clear();
}

void Replacement::drop_file() {
    drop_new();
    rewrite_ = false;
}

void Replacement::drop() {
    drop_file();
    if (own_folder_ && folder_ >= 0) plat::close(folder_);
    folder_ = -1;
    own_folder_ = false;
}

namespace {
// Whether only root or the running user can have put what stands at a name
// in the folder: in one another user owns, or that a group or others may
// write, anybody among them may have moved a file of ours (an old report) to
// the name.
bool names_only_ours(int folder) {
    struct stat st;
    if (detail::current_backend().stat_fd(folder, st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return (st.st_uid == 0 || st.st_uid == effective_uid()) && (st.st_mode & 0022) == 0;
}

// What stands at `name`, as one descriptor opened without reading showed it
// (a file its owner may only write is replaced as an open for writing would
// replace it); -ENOENT when nothing stands there.
int stat_of_name(int folder, const std::string& name, struct stat& st) {
    Backend& be = detail::current_backend();
    const int fd = be.open_at(folder, name, O_PATH | O_NOFOLLOW, 0);
    if (fd < 0) return fd;
    const int rc = be.stat_fd(fd, st);
    plat::close(fd);
    if (rc < 0) return rc;
    if (S_ISLNK(st.st_mode)) return -ELOOP;
    return S_ISREG(st.st_mode) ? 0 : -EINVAL;
}
}  // namespace

// What the file at the name (`at`, or none) passes on, by the rule above
// class Replacement; set-id bits were its owner's to give, not ours.
void Replacement::inherit(const struct stat* at, unsigned mode, unsigned at_most) {
    keep_mode_ = false;
    bound_group_ = false;
    create_mode_ = mode;
    if (!at || !S_ISREG(at->st_mode) || at->st_nlink != 1 || at->st_uid != effective_uid()) return;
    const unsigned bits = static_cast<unsigned>(at->st_mode & 0777) & at_most;
    if (names_only_ours(folder_)) {
        // The user's own file, as he left it: bits and group stay, set at
        // the commit; until then only he may open the new content.
        keep_mode_ = true;
        create_mode_ = 0600;
        mode_ = bits;
        group_ = static_cast<unsigned>(at->st_gid);
    } else {
        // Anybody may have moved any file of ours here: it only takes bits
        // away from what a new file gets (the open applies the umask). Its
        // group's bits are for its group only (start).
        create_mode_ = mode & bits;
        bound_group_ = true;
        group_ = static_cast<unsigned>(at->st_gid);
    }
}

int Replacement::begin(const std::string& path, unsigned mode, unsigned at_most) {
    drop();
    // A name for a folder is never a file to write, whether or not the
    // folder exists.
    if (!path.empty() && path.back() == '/') return -EISDIR;
    std::string name;
    int folder = open_folder_of(path, name);
    if (folder < 0) return folder;
    folder_ = folder;
    own_folder_ = true;
    name_ = name;
    // What stands at the name now must be a plain file, or nothing.
    struct stat at {};
    const int existing = stat_of_name(folder, name, at);
    if (existing < 0 && existing != -ENOENT) return existing;
    if (int rc = replaceable_in(folder, name); rc < 0) return rc;
    inherit(existing == 0 ? &at : nullptr, mode, at_most);
    return start();
}

int Replacement::begin_in(int folder, const std::string& name, unsigned mode) {
    if (folder != folder_) drop();
    drop_file();
    folder_ = folder;
    name_ = name;
    if (int rc = replaceable_in(folder, name); rc < 0) return rc;
    struct stat at {};
    inherit(stat_of_name(folder, name, at) == 0 ? &at : nullptr, mode, 0777);
    return start();
}

int Replacement::begin_rewrite(int folder, const std::string& name, int read_fd, unsigned mode) {
    if (folder != folder_) drop();
    drop_file();
    folder_ = folder;
    name_ = name;
    struct stat read {};
    if (int rc = detail::current_backend().stat_fd(read_fd, read); rc < 0) return rc;
    if (!S_ISREG(read.st_mode)) return -EINVAL;
    read_dev_ = static_cast<uint64_t>(read.st_dev);
    read_ino_ = static_cast<uint64_t>(read.st_ino);
    rewrite_ = true;
    if (int rc = still_the_file_read(); rc < 0) return rc;
    if (int rc = replaceable_in(folder, name); rc < 0) return rc;
    inherit(&read, mode, 0777);
    return start();
}

// 0 while the name stands for the file begin_rewrite was given; -ESTALE
// once another file stands there, or none.
int Replacement::still_the_file_read() const {
    struct stat at {};
    const int rc = detail::current_backend().stat_at(folder_, name_, at);
    if (rc == -ENOENT) return -ESTALE;
    if (rc < 0) return rc;
    return static_cast<uint64_t>(at.st_dev) == read_dev_ && static_cast<uint64_t>(at.st_ino) == read_ino_ ? 0
                                                                                                       : -ESTALE;
}

int Replacement::start() {
    int rc = create(create_mode_);
    if (rc < 0 || !bound_group_) return rc;
    // The system gave the new file its group (the folder's set-group-ID one
    // or the user's): where that is not the group of the file at the name,
    // that group gets no more than others do.
    struct stat st;
    if (rc = detail::current_backend().stat_fd(fd_, st); rc < 0) return rc;
    const unsigned made = static_cast<unsigned>(st.st_mode & 0777);
    const unsigned bounded = (made & ~070u) | (made & (made & 07) << 3);
    if (static_cast<unsigned>(st.st_gid) == group_ || bounded == made) return 0;
    // Made anew rather than narrowed: one of that group may already hold
    // the first open, and would read through it what is written later.
    drop_new();
    create_mode_ = bounded;
    return create(bounded);
}

int Replacement::create(unsigned mode) {
    // The new content stays without a name until the commit where the file
    // system allows it: a run killed meanwhile leaves no file behind.
    int fd = detail::current_backend().open_unnamed_at(folder_, mode);
    if (fd >= 0) {
        fd_ = fd;
        unnamed_ = true;
        // Locked before it has a name: no commit of another run takes it
        // for a leftover.
        return lock_now(fd_);
    }
    return create_named(mode);
}

// The kept group, then the kept bits. Where the running user may not give
// the file that group, the bits meant for it would go to another group.
int Replacement::set_kept_mode() {
    Backend& be = detail::current_backend();
    struct stat st;
    if (int rc = be.stat_fd(fd_, st); rc < 0) return rc;
    unsigned mode = mode_;
    if (static_cast<unsigned>(st.st_gid) != group_) {
        const int rc = be.chgrp_fd(fd_, group_);
        if (rc == -EPERM)
            mode &= ~0070u;
        else if (rc < 0)
            return rc;
    }
    return set_file_mode(fd_, mode);
}

// A named temporary file, locked and still named once locked: another run's
// commit may just have found it free and be removing it.
int Replacement::create_named(unsigned mode) {
    Backend& be = detail::current_backend();
    for (int i = 0; i < kTempTries; ++i) {
        const int fd = create_temp_in(folder_, name_, temp_, mode);
        if (fd < 0) {
            temp_.clear();
            return fd;
        }
        struct stat st;
        if (lock_now(fd) == 0 && be.stat_fd(fd, st) == 0 && st.st_nlink > 0) {
            fd_ = fd;
            return 0;
        }
        be.close(fd);
        remove_in(folder_, temp_);
    }
    temp_.clear();
    return -EEXIST;
}

int Replacement::write(const std::string& data) {
    if (fd_ < 0) return -EBADF;
    if (int rc = detail::current_backend().replace_step(folder_, name_, false); rc < 0) return rc;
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

// Temporary files of this name that earlier runs of the same user left
// when they were killed between naming theirs and the rename.
void Replacement::remove_leftovers(unsigned owner) {
    std::vector<std::string> names;
    std::string tag;
    if (detail::current_backend().list_at(folder_, names) < 0) return;
    temp_tag(name_, tag);
    for (const std::string& n : names) {
        if (!is_temp_of(tag, n)) continue;
        const int fd = open_in(folder_, n, O_RDONLY);
        if (fd < 0) continue;
        unsigned uid = 0;
        if (file_owner(fd, uid) == 0 && uid == owner && lock_now(fd) == 0) remove_in(folder_, n);
        plat::close(fd);
    }
}

int Replacement::commit() {
    if (fd_ < 0) return -EBADF;
    int rc = detail::current_backend().replace_step(folder_, name_, true);
    if (rc == 0) rc = sync_file(fd_);
    if (rc == 0 && keep_mode_) rc = set_kept_mode();
    unsigned owner = 0;
    if (rc == 0) rc = file_owner(fd_, owner);
    if (rc == 0 && unnamed_) rc = name_unnamed();
    // As late as can be: no rename compares what it replaces, so a swap
    // between this look and the rename still goes unseen.
    if (rc == 0 && rewrite_) rc = still_the_file_read();
    if (rc == 0) rc = rename_in(folder_, temp_, name_);
    if (rc == 0) temp_.clear();
    // Closed only now: the lock keeps the named file from other runs'
    // clean-up until the rename.
    const int closed = plat::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (rc < 0) return rc;
    remove_leftovers(owner);
    return closed;
}

}  // namespace plat
