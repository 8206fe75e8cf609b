#include "testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <memory>
#include <sstream>
#include <poll.h>
#include <stdexcept>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Adds (or takes off) `flag` among the attributes of `path`.
bool change_attribute(const std::string& path, unsigned flag, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int attr = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0;
    if (ok) {
        attr = on ? attr | static_cast<int>(flag) : attr & ~static_cast<int>(flag);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &attr) == 0;
    }
    ::close(fd);
    return ok;
}
}  // namespace

bool FileAttribute::set() { return set_ = change_attribute(path_, flag_, true); }
FileAttribute::~FileAttribute() {
    if (set_) change_attribute(path_, flag_, false);
}

TempDir::TempDir() {
    std::error_code ec;
    const std::filesystem::path top = std::filesystem::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temporary folder (TMPDIR): " + ec.message());
    std::string tmpl = (top / "lanvora-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("no folder made in " + top.string() + ": " + std::strerror(errno));
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Hosts made here, at the top or one level down, take their semaphore
    // sets with them.
    remove_host_semaphores(path_);
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
        if (e.is_directory(ec)) remove_host_semaphores(e.path().string());
    std::filesystem::remove_all(path_, ec);
}

std::vector<int> host_semaphore_keys(const std::string& root) {
    std::vector<int> keys;
    std::ifstream in(root + "/sim/sem_keys");
    std::string line;
    while (std::getline(in, line)) {
        long key = std::strtol(line.c_str(), nullptr, 16);
        if (key > 0) keys.push_back(static_cast<int>(key));
    }
    return keys;
}

void remove_semaphore(int key) {
    int id = ::semget(static_cast<key_t>(key), 0, 0);
    if (id >= 0) ::semctl(id, 0, IPC_RMID);
}

void remove_host_semaphores(const std::string& root) {
    for (int key : host_semaphore_keys(root)) remove_semaphore(key);
}

std::string bin_dir() {
    const char* d = std::getenv("LANVORA_BIN_DIR");
    if (d && *d) return d;
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
}

namespace {
// Feeds `input` to `in` (closed once written, or at once when there is
// none) while reading `out` and `err` to their ends, all in one loop: the
// run's output never waits on a full pipe, and no thread is started for it.
void exchange(int in, int out, int err, const std::string& input, RunResult& r) {
    if (input.empty()) {
        ::close(in);
        in = -1;
    } else {
        ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
    }
    int reads[2] = {out, err};
    std::string* sinks[2] = {&r.out, &r.err};
    size_t done = 0;
    char buf[8192];
    while (reads[0] >= 0 || reads[1] >= 0 || in >= 0) {
        // A negative descriptor is passed over by poll.
        pollfd fds[3] = {{reads[0], POLLIN, 0}, {reads[1], POLLIN, 0}, {in, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            ssize_t n = ::read(reads[i], buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(reads[i]);
                reads[i] = -1;
            }
        }
        if (fds[2].revents != 0) {
            ssize_t n = ::write(in, input.data() + done, input.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            if (done == input.size() || n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                ::close(in);
                in = -1;
            }
        }
    }
    for (int fd : {reads[0], reads[1], in})
        if (fd >= 0) ::close(fd);
}
}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& sim_root, const std::string& input, const std::string& cwd) {
    std::string path = program.find('/') == std::string::npos ? bin_dir() + "/" + program : program;
    // Close-on-exec, so that a program started meanwhile by another thread
    // holds no end of these pipes.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LANVORA_SIM_ROOT=", 17) != 0) env_text.emplace_back(*e);
    if (!sim_root.empty()) env_text.push_back("LANVORA_SIM_ROOT=" + sim_root);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(path.data());
    std::vector<std::string> arg_text = args;
    for (auto& a : arg_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Spawned, not forked: a fork copies the test program's whole address
    // space only for the child to throw it away at exec.
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    ::posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    ::posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    if (!cwd.empty()) ::posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        RunResult r;
        // As a shell tells them apart: no such folder to run in, no program.
        std::error_code ec;
        r.exit_code = !cwd.empty() && !std::filesystem::is_directory(cwd, ec) ? 126 : 127;
        return r;
    }
    RunResult r;
    exchange(in[1], out[0], err[0], input, r);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

namespace {
// A stream being captured: the descriptor it was, and the file in memory
// that takes its place.
struct Capture {
    int fd;
    int saved = -1;
    int file = -1;
};
Capture g_stdout{1};
Capture g_stderr{2};

void capture(Capture& c) {
    if (c.file >= 0) throw std::logic_error("stream " + std::to_string(c.fd) + " is captured already");
    std::fflush(nullptr);
    c.file = ::memfd_create("captured", MFD_CLOEXEC);
    c.saved = ::dup(c.fd);
    if (c.file < 0 || c.saved < 0 || ::dup2(c.file, c.fd) < 0)
        throw std::runtime_error("stream " + std::to_string(c.fd) + " not captured: " + std::strerror(errno));
}

std::string captured(Capture& c) {
    if (c.file < 0) throw std::logic_error("stream " + std::to_string(c.fd) + " is not captured");
    std::fflush(nullptr);
    ::dup2(c.saved, c.fd);
    ::close(c.saved);
    std::string text;
    char buf[8192];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(c.file, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    ::close(c.file);
    c.file = c.saved = -1;
    return text;
}
}  // namespace

void setup_failed(const std::string& why) {
    const std::string line = std::string(program_invocation_short_name) + ": test set-up failed: " + why + "\n";
    const int fd = g_stderr.file >= 0 ? g_stderr.saved : 2;
    if (::write(fd, line.data(), line.size()) < 0) {
    }
    std::exit(1);
}

void capture_stdout() { capture(g_stdout); }
void capture_stderr() { capture(g_stderr); }
std::string captured_stdout() { return captured(g_stdout); }
std::string captured_stderr() { return captured(g_stderr); }

std::FILE* memory_file() {
    const int fd = ::memfd_create("file", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "w+");
    if (f == nullptr) ::close(fd);
    return f;
}

int ending_of(const std::function<void()>& call) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        call();
        ::_exit(kReturnedCode);
    }
    int status = -1;
    if (pid < 0) return status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string read_text(const std::string& path) {
    // Flash images are read after every step of some tests: in as few
    // reads as the file's size allows.
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        size_t room = out.capacity() - out.size();
        if (room >= sizeof buf) {
            size_t at = out.size();
            out.resize(out.capacity());
            ssize_t n = ::read(fd, &out[at], room);
            out.resize(at + static_cast<size_t>(n > 0 ? n : 0));
            if (n <= 0) break;
            continue;
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

void write_text(const std::string& path, const std::string& text) {
    // A file a simulated host shares with its pristine copy is replaced, not
    // changed (see host_cache.h).
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) ::unlink(path.c_str());
    write_whole(path, text);
}

namespace {
// A file the test makes gets 0644 whatever the umask of whoever runs the
// tests: a settings file its group may write is refused, and what a
// program's file keeps of the file it replaces must start from known bits.
// A file already there keeps its own.
void put_file(const std::string& path, const std::string& text, int how) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::fchmod(fd, 0644);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | how | O_CLOEXEC);
    }
    if (fd < 0) return;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}
}  // namespace

void write_whole(const std::string& path, const std::string& text) { put_file(path, text, O_TRUNC); }
void append_text(const std::string& path, const std::string& text) { put_file(path, text, O_APPEND); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') { lines.push_back(cur); cur.clear(); }
        else cur.push_back(c);
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void expect_in_order(const std::string& text, const std::vector<std::string>& needles) {
    size_t pos = 0;
    for (const auto& n : needles) {
        const size_t found = text.find(n, pos);
        ASSERT_NE(found, std::string::npos) << "missing (in order): " << n << "\n--- in:\n" << text;
        pos = found + n.size();
    }
}

namespace {

class TestEndUndo : public ::testing::EmptyTestEventListener {
public:
    void add(void (*undo)()) {
        if (std::find(undos_.begin(), undos_.end(), undo) == undos_.end()) undos_.push_back(undo);
    }

private:
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (auto undo : undos_) undo();
        undos_.clear();
    }
    std::vector<void (*)()> undos_;
};

}  // namespace

void undo_at_test_end(void (*undo)()) {
    // Added at the first use, between two events, when the listener list is
    // not being walked; gtest owns it from then on.
    static TestEndUndo* const listener = [] {
        auto owned = std::make_unique<TestEndUndo>();
        TestEndUndo* raw = owned.get();
        ::testing::UnitTest::GetInstance()->listeners().Append(owned.release());
        return raw;
    }();
    listener->add(undo);
}

}  // namespace testsupport
