#include "simhost_fixture.h"

#include "host_cache.h"
#include "simhost.h"
#include "testsupport.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The folder is named before main, so LANVORA_SIM_ROOT names it from the
// start; the host is put there only when a test first needs it (many never
// do), and a test that resets the host first gets only that one.
struct SharedHost {
    std::string root;
    bool owned = true;
    bool made = false;
    bool clean = true;      // no pristine file was changed in place
    std::string made_from;  // the pristine host the host is a copy of
    std::set<int> sem_keys;  // semaphore keys of the hosts reset away
    std::recursive_mutex mu;

    SharedHost() {
        // A test that runs this executable again as a child names the host
        // the child is to use.
        const char* given = std::getenv("LANVORA_TEST_SIM_ROOT");
        if (given && *given) {
            root = given;
            owned = false;
            made = true;
            ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
            return;
        }
        // Only named here: a copy of a pristine host is moved to the name
        // when a test first needs the host (no folder made and removed for
        // the many processes that never do).
        std::random_device rd;
        char name[64];
        std::snprintf(name, sizeof name, "lanvora-simhost-%d-%08x%08x", static_cast<int>(::getpid()), rd(), rd());
        std::error_code ec;
        const std::filesystem::path top = std::filesystem::temp_directory_path(ec);
        if (ec) setup_failed("no temporary folder (TMPDIR) for the simulated host: " + ec.message());
        root = (top / name).string();
        ::setenv("LANVORA_SIM_ROOT", root.c_str(), 1);
    }
    ~SharedHost() {
        if (!owned) return;
        // The host's semaphore sets go with it (every process of the host is
        // done by now), also those of hosts this one replaced.
        for (int key : host_semaphore_keys(root)) sem_keys.insert(key);
        for (int key : sem_keys) remove_semaphore(key);
        // A copy goes back for a later test process to mend and use.
        if (clean && !made_from.empty()) {
            hostcache::put_back(root, made_from);
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    bool generate(const std::vector<std::string>& options, std::string* err = nullptr) {
        std::lock_guard<std::recursive_mutex> g(mu);
        if (!owned) {
            if (err) *err = "the host belongs to the parent test";
            return false;
        }
        // The switches made on the host it replaces go to that host.
        plat::sim::write_out_switch_logs();
        // A reset takes the listed keys away with the host's files; the sets
        // stay in use by this process and are removed at its end.
        for (int key : host_semaphore_keys(root)) sem_keys.insert(key);
        std::vector<std::string> args = options;
        args.push_back("--force");
        args.push_back(root);
        plat::sim::HostOptions opt;
        std::string r, e;
        bool help = false;
        bool ok = plat::sim::parse_host_options(args, opt, r, help, e) &&
                  hostcache::make_host(hostcache::cache_dir(), root, opt, made_from, e);
        made = true;
        if (err) *err = e;
        return ok;
    }
    void ensure() {
        std::lock_guard<std::recursive_mutex> g(mu);
        if (made) return;
        std::string err;
        if (!generate({}, &err)) setup_failed("simulated host not generated: " + err);
    }
};

SharedHost& shared() {
    static SharedHost host;
    return host;
}

// A file the host shares with its pristine copy must never change in place
// (the copy would change for every later test): such a change fails the run.
class SharedFilesCheck : public ::testing::Environment {
public:
    void TearDown() override {
        SharedHost& h = shared();
        std::lock_guard<std::recursive_mutex> g(h.mu);
        if (!h.owned || !h.made) return;
        auto changed = h.made_from.empty() ? hostcache::changed_shared_files(h.root)
                                           : hostcache::changed_shared_files(h.root, h.made_from);
        for (const auto& f : changed)
            ADD_FAILURE() << f << " was changed in place while shared with a pristine host";
        if (!changed.empty()) {
            h.clean = false;
            hostcache::forget_pristine_hosts(hostcache::cache_dir());
        }
    }
};

[[maybe_unused]] const bool g_created = [] {
    shared();
    plat::sim::set_before_first_use([] { shared().ensure(); });
    ::testing::AddGlobalTestEnvironment(new SharedFilesCheck);
    return true;
}();

// Replaced, not changed, when shared with the pristine host.
void unshare(const std::string& host_path) {
    struct stat st;
    if (::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) ::unlink(host_path.c_str());
}

}  // namespace

const std::string& sim_host() {
    shared().ensure();
    return shared().root;
}

void reset_sim_host(const std::vector<std::string>& options) {
    std::string err;
    if (!shared().generate(options, &err)) setup_failed("simulated host not generated: " + err);
}

std::string sim_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') return sim_host() + path;
    return sim_host() + "/" + path;
}

std::string sim_read(const std::string& path) {
    plat::sim::write_out_switch_logs();
    return read_text(sim_path(path));
}

namespace {

// Whether the file at `p` is of the host's own (not shared) and `size` long.
bool own_of_length(const std::string& p, size_t size) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           static_cast<size_t>(st.st_size) == size;
}

// Writes `text` over the file at `p`, of the same length and of its own, in
// place: only the 4 KiB blocks that differ. The file is read in large pieces
// (a flash image put back before every trial of a sweep would otherwise cost
// a thousand reads). With `touch`, its time is set even when nothing
// differed, as a whole write would. False when it could not (the caller then
// writes it whole).
bool write_in_place(const std::string& p, const std::string& text, bool touch) {
    int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr size_t kBlock = 4096;
    constexpr size_t kPiece = 256 * kBlock;
    std::string now(std::min(kPiece, text.size()), '\0');
    bool ok = true, wrote = false;
    for (size_t piece = 0; ok && piece < text.size(); piece += kPiece) {
        size_t len = std::min(kPiece, text.size() - piece);
        ok = ::pread(fd, now.data(), len, static_cast<off_t>(piece)) == static_cast<ssize_t>(len);
        for (size_t at = 0; ok && at < len; at += kBlock) {
            size_t n = std::min(kBlock, len - at);
            if (std::memcmp(now.data() + at, text.data() + piece + at, n) == 0) continue;
            ok = ::pwrite(fd, text.data() + piece + at, n, static_cast<off_t>(piece + at)) ==
                 static_cast<ssize_t>(n);
            wrote = true;
        }
    }
    if (ok && touch && !wrote) ok = ::futimens(fd, nullptr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void sim_write(const std::string& path, const std::string& text) {
    std::string p = sim_path(path);
    // A flash image is some MiB; tests change a few bytes of it at a time.
    constexpr size_t kLarge = 65536;
    if (text.size() >= kLarge && own_of_length(p, text.size()) && write_in_place(p, text, true)) return;
    unshare(p);
    write_whole(p, text);
}

void sim_restore(const std::string& path, const std::string& text) {
    const std::string p = sim_path(path);
    if (!own_of_length(p, text.size()) || !write_in_place(p, text, false)) sim_write(path, text);
}

void sim_set_faults(const std::string& lines) {
    // A new file, so that the simulator notices the change at once.
    std::string path = sim_path("sim/faults");
    std::string tmp = path + ".new";
    ::unlink(tmp.c_str());
    write_whole(tmp, lines);
    std::filesystem::rename(tmp, path);
}

}  // namespace testsupport
