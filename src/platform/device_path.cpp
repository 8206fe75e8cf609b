/*
 * Turns an interface name and a relative part into a path below /sys/class/net, and moves whole
 * buffers over calls that may transfer less than asked. The path builders check both parts before
 * joining them, and answer a refused part with an empty string, which open_device_attr turns into
 * an error without opening anything. The full-length loops keep no state between calls and pass on
 * a negative result as it came.
 */
#include "platform/device_path.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace plat {

namespace {

// Relative, and no part of it leaves the folder it starts in.
bool contained(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        size_t end = rel.find('/', start);
        // A trailing '/' leaves an empty last part, which names the folder itself.
        bool last = end == std::string_view::npos;
        std::string_view part = rel.substr(start, last ? std::string_view::npos : end - start);
        // Only the last part may be empty: "queues/" passes, while "a//b" is refused at its middle
        // part and "a/../b" at "..".
        if ((part.empty() && !last) || part == "." || part == "..") return false;
        if (last) return true;
        start = end + 1;
    }
}

}  // namespace

bool valid_ifname(const char* ifname) {
    if (!ifname || !*ifname) return false;
    // The limit counts the terminating NUL, so the longest accepted name has kIfNameSize - 1
    // characters; strnlen looks no further than that.
    if (::strnlen(ifname, kIfNameSize) >= kIfNameSize) return false;
    if (std::strchr(ifname, '/')) return false;
    return std::strcmp(ifname, ".") != 0 && std::strcmp(ifname, "..") != 0;
}

bool valid_ifname(const std::string& ifname) {
    // c_str() would end at an embedded NUL, and whatever follows it would go unchecked.
    return ifname.find('\0') == std::string::npos && valid_ifname(ifname.c_str());
}

namespace {
// "/sys/class/net/<ifname>", and "/<sub><rel>" after it when either is
// given, made in one string (a path is made at every open of a driver
// attribute); the parts are checked by the caller.
std::string under_net(const char* ifname, std::string_view sub, std::string_view rel) {
    static constexpr std::string_view kNet = "/sys/class/net/";
    const size_t name_len = std::strlen(ifname);
    std::string path;
    path.reserve(kNet.size() + name_len + 1 + sub.size() + rel.size());
    path.append(kNet).append(ifname, name_len);
    if (!sub.empty() || !rel.empty()) path.append(1, '/').append(sub).append(rel);
    return path;
}
}  // namespace

std::string net_path(const char* ifname, const std::string& rel) {
    // An empty `rel` is allowed and gives the interface's own folder, whereas device_attr_path
    // refuses an empty attribute.
    if (!valid_ifname(ifname) || (!rel.empty() && !contained(rel))) return {};
    return under_net(ifname, {}, rel);
}

std::string device_attr_path(const char* ifname, const std::string& attr) {
    if (!contained(attr) || !valid_ifname(ifname)) return {};
    return under_net(ifname, "device/", attr);
}

bool is_device_attr_path(const char* path) {
    static constexpr char kNet[] = "/sys/class/net/";
    static constexpr char kDevice[] = "/device/";
    if (path == nullptr || std::strncmp(path, kNet, sizeof kNet - 1) != 0) return false;
    const std::string p = path;
    const size_t slash = p.find('/', sizeof kNet - 1);
    if (slash == std::string::npos || p.compare(slash, sizeof kDevice - 1, kDevice) != 0) return false;
    const std::string ifname = p.substr(sizeof kNet - 1, slash - (sizeof kNet - 1));
    // Rebuilding the path applies the same checks as making one: for
    // "/sys/class/net/eth0/device/../x" the attribute is "../x", the result is empty, and the
    // comparison fails.
    return device_attr_path(ifname.c_str(), p.substr(slash + sizeof kDevice - 1)) == p;
}

// A count below `len` means the end came first; an error after some bytes hides how many were
// read.
ssize_t pread_full(int fd, void* buf, size_t len, uint64_t offset) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = plat::pread(fd, static_cast<char*>(buf) + done, len - done, offset + done);
        if (n < 0) return n;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// A write of zero bytes ends the loop with a short count, so the caller must compare it with
// `len`; write_all reports -EIO there.
ssize_t pwrite_full(int fd, const void* buf, size_t len, uint64_t offset) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = plat::pwrite(fd, static_cast<const char*>(buf) + done, len - done, offset + done);
        if (n < 0) return n;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int write_all(int fd, const void* buf, size_t len) {
    size_t done = 0;
    while (done < len) {
        ssize_t n = plat::write(fd, static_cast<const char*>(buf) + done, len - done);
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return -EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

Fd open_device_attr(const char* ifname, const std::string& attr, int flags, unsigned mode) {
    std::string path = device_attr_path(ifname, attr);
    if (path.empty()) return Fd(-ENODEV);
    return Fd::open(path, flags, mode);
}

}  // namespace plat
