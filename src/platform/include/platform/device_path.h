// Checked paths to an interface's sysfs files, and a descriptor that closes
// itself.
//
// An interface name comes from the command line, a configuration file or a
// caller of the libraries; spliced into a path unchecked, "../../tmp/x" or
// "a/b" would name a file that belongs to no device. Every per-interface path
// is built here, from a name that passed `valid_ifname`, so a bad name opens
// nothing at all.
#pragma once

#include "platform/platform.h"

#include <string>

namespace plat {

// The kernel's limit on interface names, terminator included.
constexpr size_t kIfNameSize = 16;

// A usable interface name: not empty, shorter than kIfNameSize, no '/', not
// "." or "..".
bool valid_ifname(const char* ifname);
bool valid_ifname(const std::string& ifname);

// "/sys/class/net/<if>/device/<attr>". `attr` may hold subfolders
// ("hwmon/hwmon0/temp1_input") but no empty, "." or ".." part and no leading
// '/'. Empty when the name or the attribute is unusable; the seam opens no
// empty path.
std::string device_attr_path(const char* ifname, const std::string& attr);
// "/sys/class/net/<if>/<rel>" (with the same checks), or "/sys/class/net/<if>"
// when `rel` is empty.
std::string net_path(const char* ifname, const std::string& rel = {});
// True when a path handed in by a caller is one device_attr_path builds: an
// entry point that takes a whole path opens nothing else.
bool is_device_attr_path(const char* path);

// A seam descriptor, closed when it goes out of scope. A failed open leaves
// the negative errno in it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    static Fd open(const std::string& path, int flags, unsigned mode = 0644) { return Fd(plat::open(path, flags, mode)); }

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    explicit operator bool() const { return ok(); }
    // The negative errno of a failed open (0 when open).
    int error() const { return fd_ < 0 ? fd_ : 0; }
    // Gives the descriptor up without closing it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) plat::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports the close's result.
    int close() {
        int rc = fd_ >= 0 ? plat::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_ = -1;
};

// Repeat a positioned transfer until `len` bytes moved, so a short read or
// write is finished rather than taken for the whole. A transfer that moves
// nothing ends it. The bytes moved, or the negative errno of a failed
// transfer.
ssize_t pread_full(int fd, void* buf, size_t len, uint64_t offset);
ssize_t pwrite_full(int fd, const void* buf, size_t len, uint64_t offset);
// Writes all `len` bytes at the file position, however many writes that
// takes: 0, or the negative errno of the failed write (-EIO for a write that
// moves nothing).
[[nodiscard]] int write_all(int fd, const void* buf, size_t len);
[[nodiscard]] inline int write_all(int fd, const std::string& data) { return write_all(fd, data.data(), data.size()); }

// Whether `path` opens with `flags`: 0, or the negative errno of the open.
// Nothing stays open.
[[nodiscard]] inline int can_open(const std::string& path, int flags) { return Fd::open(path, flags).error(); }

// Opens a device attribute of `ifname`; for an unusable name nothing is
// opened and the Fd holds -ENODEV.
Fd open_device_attr(const char* ifname, const std::string& attr, int flags, unsigned mode = 0644);

}  // namespace plat
