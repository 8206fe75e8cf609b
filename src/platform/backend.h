// The two implementations behind the platform seam.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <memory>
#include <sys/stat.h>

namespace plat {

// Raised with every change of Backend's members: a seam lent across a
// library boundary (platform.cpp) must have the borrower's layout.
constexpr unsigned kSeamLayout = 10;

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string resolve(const std::string& path) = 0;
    virtual int open(const std::string& path, int flags, unsigned mode) = 0;
    virtual ssize_t read(int fd, void* buf, size_t len) = 0;
    virtual ssize_t write(int fd, const void* buf, size_t len) = 0;
    virtual ssize_t pread(int fd, void* buf, size_t len, uint64_t offset) = 0;
    virtual ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset) = 0;
    virtual off_t lseek(int fd, off_t offset, int whence) = 0;
    virtual int close(int fd) = 0;
    virtual int read_link(const std::string& path, std::string& target) = 0;

    // Files by path (as the seam's callers name them) and by descriptor
    // beyond reading and writing: the system's calls on resolve(path) unless
    // overridden. Results 0 or a negative errno; list_dir leaves the order.
    virtual int stat_path(const std::string& path, struct stat& st);
    virtual int list_dir(const std::string& path, std::vector<std::string>& names);
    virtual int make_dir(const std::string& path, unsigned mode);
    virtual int rename_file(const std::string& from, const std::string& to);
    virtual int remove_file(const std::string& path);
    virtual int stat_fd(int fd, struct stat& st);
    virtual int lock_fd(int fd, int op);  // flock operations
    // A lock taken with a bounded wait (op LOCK_EX or LOCK_SH).
    virtual int lock_fd_within(int fd, int op, uint64_t timeout_ms);
    virtual int sync_fd(int fd);
    // Names in a folder held open (open_folder_of).
    virtual int open_folder(const std::string& path);
    virtual int open_at(int folder, const std::string& name, int flags, unsigned mode);
    virtual int rename_at(int folder, const std::string& from, const std::string& to);
    virtual int unlink_at(int folder, const std::string& name);
    virtual int chmod_fd(int fd, unsigned mode);
    // Gives an open file the group `gid`, its owner as it is (fchown).
    virtual int chgrp_fd(int fd, unsigned gid);
    // The names in a folder held open, without . and .., in no order.
    virtual int list_at(int folder, std::vector<std::string>& names);
    // Clears O_NONBLOCK of a descriptor that has it (a file opened without
    // waiting, then read and written as usual).
    virtual void clear_nonblock(int fd);
    // A file without a name in the folder (O_TMPFILE), made with `mode` as
    // an open that creates does (the umask applies), and a name given to it
    // later; -EOPNOTSUPP where the folder's file system has no such files.
    virtual int open_unnamed_at(int folder, unsigned mode);
    virtual int link_unnamed_at(int fd, int folder, const std::string& name);
    // What the link `name` in the folder held open leads to.
    virtual int read_link_at(int folder, const std::string& name, std::string& target);
    // A new folder `name` in the folder held open, made with `mode` (less
    // the umask); -EEXIST where any name stands.
    virtual int make_dir_at(int folder, const std::string& name, unsigned mode);
    // What stands at `name` in the folder held open, a link not followed.
    virtual int stat_at(int folder, const std::string& name, struct stat& st);
    // The file system's attributes of an open file or folder (FS_IOC_GETFLAGS:
    // FS_IMMUTABLE_FL, FS_APPEND_FL, ...); -ENOTTY where it keeps none.
    virtual int inode_flags(int fd, unsigned& flags);
    // Each step of a file replacement of `name` in the folder held open (a
    // write of its content, or its commit before the new file gets a name):
    // 0, or a failure to give instead. A simulated host's faults strike here.
    virtual int replace_step(int folder, const std::string& name, bool commit);

    virtual int ethtool(const std::string& ifname, void* cmd) = 0;
    virtual int if_ioctl(unsigned long request, struct ifreq* ifr) = 0;
    virtual int run(const std::vector<std::string>& argv, std::string& output, int& exit_status) = 0;

    virtual void* dl_open(const std::string& name) = 0;

    virtual uint64_t monotonic_ms() = 0;
    virtual uint64_t wall_time_ms() = 0;
    virtual void sleep_ms(uint64_t ms) = 0;
    virtual void sleep_us(uint64_t us) = 0;

    // Identity and semaphore keys: the machine's own unless overridden.
    virtual unsigned effective_uid();
    virtual unsigned real_uid();
    virtual unsigned effective_gid();
    virtual bool user_name(unsigned uid, std::string& name);
    virtual bool group_name(unsigned gid, std::string& name);
    virtual int host_uname(struct utsname* out);
    // The system's key of the set the program names `key` (sem_system_key);
    // 0, or a negative errno when no set may be made under it.
    virtual int sem_key(int key, int& system_key);
    // The owner or creator of a semaphore set as the host shows it.
    virtual unsigned set_owner_seen(unsigned uid) { return uid; }
    virtual int start_thread(pthread_t& thread, void* (*fn)(void*), void* arg);
    virtual int join_thread(pthread_t thread);
    // Records the backend keeps in memory go where they belong, before the
    // process ends in a way that runs no exit handlers.
    virtual void write_out_records() {}
    // The run has taken its last look at a recorded signal and is about to
    // give the signals their default action back (a simulated host may
    // deliver one in between).
    virtual void after_last_signal_look() {}
    // The first write of a change is about to be decided on (`begun` false)
    // or was let through (`begun` true).
    virtual void change_point(bool begun) { (void)begun; }

    virtual bool simulated() const = 0;
    virtual std::string root() const = 0;
};

// A background worker waiting inside a driver call on a simulated host's
// clock: the clock does not move while the poll waits for the workers, so
// such a worker counts as done for the poll until it goes on.
void background_worker_parked(bool parked);

// Requests that set something on an adapter (setting_requests.cpp): a write
// of a change each.
bool is_ethtool_set(uint32_t cmd);
bool is_interface_set(unsigned long request);
bool is_setting_attr_path(const std::string& path);
// Descriptors opened for writing on such an attribute, until closed. Every
// write of the program asks setting_fd, so it finds a descriptor by its
// number alone, without a lock or a search: a slot per number modulo the
// table's size holds the one setting descriptor there; the rare second one
// whose slot was taken waits in a list looked at only while it is there.
void remember_setting_fd(int fd);
void forget_setting_fd(int fd);
namespace setting_fds {
inline constexpr unsigned kSlots = 1024;
extern std::atomic<int> slot[kSlots];  // the descriptor + 1, 0 for none
extern std::atomic<size_t> crowded;   // setting descriptors whose slot was taken
bool crowded_holds(int fd);
}  // namespace setting_fds
inline bool setting_fd(int fd) {
    if (fd < 0) return false;
    if (setting_fds::slot[static_cast<unsigned>(fd) % setting_fds::kSlots].load(std::memory_order_relaxed) == fd + 1)
        return true;
    return setting_fds::crowded.load(std::memory_order_relaxed) != 0 && setting_fds::crowded_holds(fd);
}

// Backend::write_out_records of the backend in use.
void write_out_backend_records();

std::unique_ptr<Backend> make_linux_backend();
// Defined by the simulator; `root` is the state directory.
std::unique_ptr<Backend> make_sim_backend(const std::string& root);

// The real system calls, shared by the simulator for plain files.
namespace os {
int open(const std::string& path, int flags, unsigned mode);
// `name` (one path component) in the folder open at `dir`.
int open_at(int dir, const char* name, int flags, unsigned mode);
ssize_t read(int fd, void* buf, size_t len);
ssize_t write(int fd, const void* buf, size_t len);
ssize_t pread(int fd, void* buf, size_t len, uint64_t offset);
ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset);
off_t lseek(int fd, off_t offset, int whence);
int close(int fd);
int read_link(const std::string& path, std::string& target);
int run(const std::vector<std::string>& argv, std::string& output, int& exit_status);
}  // namespace os

// `key` as the sets of `user` have it: itself for root, else a key of that
// user's own.
int user_sem_key(int key, unsigned user);

namespace detail {
// Before a read of standard input: waits until input or an interruption
// (input_interrupt) is there; -EINTR for the interruption, else 0.
int wait_for_input();
// A real wait of `ms` that a recorded interruption ends at once: true when
// it ran its full length.
bool wait_unless_interrupted_ms(uint64_t ms);
}  // namespace detail

}  // namespace plat
