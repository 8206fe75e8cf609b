// The real Linux platform.
#include "backend.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace os {

// The functions in this namespace turn the C library's -1 plus errno into one negative errno
// value, so a missing file gives -ENOENT. O_CLOEXEC is always added, so a descriptor opened here
// does not leak into a program started by run.
int open(const std::string& path, int flags, unsigned mode) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return fd < 0 ? -errno : fd;
}
int open_at(int dir, const char* name, int flags, unsigned mode) {
    int fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
    return fd < 0 ? -errno : fd;
}
ssize_t read(int fd, void* buf, size_t len) {
    ssize_t n;
    // A signal that arrives before any byte moved gives EINTR, and the call is simply made again.
    // A short count is returned as it is, so a caller that needs all of len must loop.
    do { n = ::read(fd, buf, len); } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}
ssize_t write(int fd, const void* buf, size_t len) {
    ssize_t n;
    do { n = ::write(fd, buf, len); } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}
ssize_t pread(int fd, void* buf, size_t len, uint64_t offset) {
    ssize_t n;
    do { n = ::pread(fd, buf, len, static_cast<off_t>(offset)); } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}
ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset) {
    ssize_t n;
    do { n = ::pwrite(fd, buf, len, static_cast<off_t>(offset)); } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
}
off_t lseek(int fd, off_t offset, int whence) {
    off_t r = ::lseek(fd, offset, whence);
    return r < 0 ? -errno : r;
}
// Not repeated on EINTR: Linux has already released the number by then, and a second close could
// hit a descriptor another thread has just been given.
int close(int fd) { return ::close(fd) < 0 ? -errno : 0; }

int read_link(const std::string& path, std::string& target) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return -errno;
    // readlink writes no terminating NUL, so the length has to come from n.
    target.assign(buf.data(), static_cast<size_t>(n));
    return 0;
}

// Returns 0 once the program has run, whatever its exit status; a negative errno means it was not
// started, and exit_status stays -1.
int run(const std::vector<std::string>& argv, std::string& output, int& exit_status) {
    output.clear();
    exit_status = -1;
    if (argv.empty()) return -EINVAL;
    int pipefd[2];
    // Close-on-exec keeps the pipe ends themselves out of the program; the dup2 copies on 1 and 2
    // lose that flag and stay open, so both streams arrive mixed in output.
    if (::pipe2(pipefd, O_CLOEXEC) < 0) return -errno;
    std::vector<char*> args;
    // The pointers borrow argv's strings, and the array is built before the fork so that the child
    // need not allocate.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // An exec failure is reported through a second pipe so that the caller
    // can tell "could not start" from "ran and failed".
    int errpipe[2];
    if (::pipe2(errpipe, O_CLOEXEC) < 0) {
        // Saved first, since the closes below may change errno.
        int e = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return -e;
    }
    pid_t child = ::fork();
    if (child < 0) {
        int e = errno;
        ::close(pipefd[0]); ::close(pipefd[1]); ::close(errpipe[0]); ::close(errpipe[1]);
        return -e;
    }
    if (child == 0) {
        // The program starts clean of this process's signal blocking and
        // of its ignored SIGPIPE.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        int devnull = ::open("/dev/null", O_RDONLY);
        // The program reads end of file on its input instead of taking the caller's.
        if (devnull >= 0) ::dup2(devnull, 0);
        ::execvp(args[0], args.data());
        int e = errno;
        ssize_t ignored = ::write(errpipe[1], &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ::close(errpipe[1]);
    char buf[4096];
    // The parent had to close its own write end first, or this loop would never see end of file.
    // Draining before waitpid matters too: a child blocked on a full pipe would never exit.
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) { output.append(buf, static_cast<size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(pipefd[0]);
    int exec_errno = 0;
    // A successful exec closes the write end, so this reads 0 bytes; a failed one leaves the
    // child's errno here.
    ssize_t en = ::read(errpipe[0], &exec_errno, sizeof exec_errno);
    ::close(errpipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Tested only after waitpid, so a child that failed to exec is reaped as well.
    if (en == static_cast<ssize_t>(sizeof exec_errno)) return -exec_errno;
    if (WIFEXITED(status)) exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) exit_status = 128 + WTERMSIG(status);
    return 0;
}

}  // namespace os

namespace {

class LinuxBackend final : public Backend {
public:
    // Paths go to the kernel unchanged, also in the Backend defaults that call resolve first.
    std::string resolve(const std::string& path) override { return path; }
    int open(const std::string& path, int flags, unsigned mode) override { return os::open(path, flags, mode); }
    ssize_t read(int fd, void* buf, size_t len) override { return os::read(fd, buf, len); }
    ssize_t write(int fd, const void* buf, size_t len) override { return os::write(fd, buf, len); }
    ssize_t pread(int fd, void* buf, size_t len, uint64_t off) override { return os::pread(fd, buf, len, off); }
    ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t off) override { return os::pwrite(fd, buf, len, off); }
    off_t lseek(int fd, off_t offset, int whence) override { return os::lseek(fd, offset, whence); }
    int close(int fd) override { return os::close(fd); }
    int read_link(const std::string& path, std::string& target) override { return os::read_link(path, target); }

    int ethtool(const std::string& ifname, void* cmd) override {
        struct ifreq ifr;
        std::memset(&ifr, 0, sizeof ifr);
        // A name must leave room for its NUL: with IFNAMSIZ at 16, 15 characters is the longest
        // accepted. The memset above supplies that NUL.
        if (ifname.size() >= IFNAMSIZ) return -ENODEV;
        std::memcpy(ifr.ifr_name, ifname.c_str(), ifname.size());
        // The kernel reads and fills the caller's buffer in place, so cmd must stay valid for the
        // call.
        ifr.ifr_data = static_cast<char*>(cmd);
        return if_ioctl(SIOCETHTOOL, &ifr);
    }
    int if_ioctl(unsigned long request, struct ifreq* ifr) override {
        // The socket carries no traffic; it only gives the ioctl a descriptor to act on, and lives
        // for this one call.
        int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) return -errno;
        int r = ::ioctl(s, request, ifr);
        int e = errno;
        ::close(s);
        return r < 0 ? -e : r;
    }
    int run(const std::vector<std::string>& argv, std::string& output, int& exit_status) override {
        return os::run(argv, output, exit_status);
    }
    // RTLD_NOW makes a library with unresolved symbols fail here, not at a later call into it.
    void* dl_open(const std::string& name) override { return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

    // For measuring intervals: unlike wall_time_ms, it does not jump when the system clock is set.
    uint64_t monotonic_ms() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    uint64_t wall_time_ms() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }
    void sleep_ms(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void sleep_us(uint64_t us) override { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

    bool simulated() const override { return false; }
    std::string root() const override { return {}; }
};

}  // namespace

std::unique_ptr<Backend> make_linux_backend() { return std::make_unique<LinuxBackend>(); }

}  // namespace plat
