// Host files read once per pass over the adapters (see cna_read_once.h).
#include "cna/cna_read_once.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <linux/ethtool.h>
#include <map>
#include <string_view>
#include <utility>

namespace cna {

namespace {

// Bumped by every write of a file this library reads; a thread's kept texts
// older than it are dropped.
std::atomic<uint64_t> g_writes{0};

struct Text {
    int rc = 0;
    std::string text;
};

// Kept answers by path and a number (a read's bound, an open's flags),
// looked up without a copy of the path.
struct ByPath {
    using is_transparent = void;
    template <class A, class B, class N>
    bool operator()(const std::pair<A, N>& a, const std::pair<B, N>& b) const {
        const int c = std::string_view(a.first).compare(std::string_view(b.first));
        return c < 0 || (c == 0 && a.second < b.second);
    }
};

// What this thread read in the pass named `pass`, with no write since.
struct Kept {
    uint64_t pass = 0;
    uint64_t seen = 0;
    std::map<std::pair<std::string, size_t>, Text, ByPath> files;
    std::map<std::pair<std::string, int>, int, ByPath> opens;
    // Folders a missing file was looked for in, and whether they exist: the
    // host's files by interface name (DHCP leases, interface scripts) are
    // looked for per port in folders most hosts lack.
    std::map<std::string, bool> folders;

    bool usable() {
        const uint64_t now_pass = vn::read_once::pass();
        if (now_pass == 0) {
            if (pass != 0) *this = Kept{};
            return false;
        }
        const uint64_t now = g_writes.load(std::memory_order_acquire);
        if (now_pass != pass || now != seen) *this = Kept{now_pass, now, {}, {}, {}};
        return true;
    }
};

thread_local Kept t_kept;

}  // namespace

namespace read_once {

int read_file(const std::string& path, std::string& text, size_t max) {
    return read_file(path, text, max, [](const std::string& p, std::string& t, size_t m) {
        return plat::read_file(p, t, m);
    });
}

int read_file(const std::string& path, std::string& text, size_t max, Reader reader) {
    if (!t_kept.usable()) return reader(path, text, max);
    if (auto it = t_kept.files.find(std::pair<std::string_view, size_t>(path, max)); it != t_kept.files.end()) {
        text = it->second.text;
        return it->second.rc;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    auto known = folder.empty() ? t_kept.folders.end() : t_kept.folders.find(folder);
    int rc;
    if (known != t_kept.folders.end() && !known->second) {
        text.clear();
        rc = -ENOENT;  // what opening it would answer
    } else {
        rc = reader(path, text, max);
        if (rc == -ENOENT && !folder.empty() && known == t_kept.folders.end())
            t_kept.folders.emplace(folder, plat::exists(folder));
    }
    // A missing file is as telling as a present one; it too is asked once.
    t_kept.files.emplace(std::make_pair(path, max), Text{rc, rc == 0 ? text : std::string()});
    return rc;
}

int can_open(const std::string& path, int flags) {
    return can_open(path, flags, &plat::can_open);
}

int can_open(const std::string& path, int flags, Opener opener) {
    const bool keep = t_kept.usable();
    if (keep)
        if (auto it = t_kept.opens.find(std::pair<std::string_view, int>(path, flags)); it != t_kept.opens.end())
            return it->second;
    int rc = opener(path, flags);
    if (keep) t_kept.opens.emplace(std::make_pair(path, flags), rc);
    return rc;
}

int drvinfo(const std::string& ifname, ::ethtool_drvinfo& info) {
    // The key the tool library keeps its own answer under: one request
    // serves both layers.
    const std::string key = "drvinfo/" + ifname;
    if (vn::read_once::kept(key, &info, sizeof info)) return 0;
    info = ethtool_drvinfo{};
    info.cmd = ETHTOOL_GDRVINFO;
    int rc = plat::ethtool(ifname, &info);
    if (rc == 0) vn::read_once::keep(key, &info, sizeof info);
    return rc;
}

void files_changed() { g_writes.fetch_add(1, std::memory_order_acq_rel); }

std::pair<uint64_t, uint64_t> kept_state() {
    if (!t_kept.usable()) return {0, 0};
    return {t_kept.pass, t_kept.seen};
}

}  // namespace read_once

}  // namespace cna
