#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lanvora-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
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
std::string drain(int fd) {
    std::string s;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) { s.append(buf, static_cast<size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return s;
}
}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& sim_root, const std::string& input, const std::string& cwd) {
    std::string path = program.find('/') == std::string::npos ? bin_dir() + "/" + program : program;
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (sim_root.empty()) ::unsetenv("LANVORA_SIM_ROOT");
        else ::setenv("LANVORA_SIM_ROOT", sim_root.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread writer([&] {
        size_t done = 0;
        while (done < input.size()) {
            ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(in[1]);
    });
    RunResult r;
    std::thread errreader([&] { r.err = drain(err[0]); });
    r.out = drain(out[0]);
    errreader.join();
    writer.join();
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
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
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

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

}  // namespace testsupport
