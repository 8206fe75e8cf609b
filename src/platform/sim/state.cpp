// Small text files that hold the simulated host's state between runs.
#include "host_fs.h"
#include "sim.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

namespace plat::sim {

bool file_read(const std::string& path, std::string& out) { return hostfs::read_file(path, out); }

bool file_write(const std::string& path, const std::string& data) {
    // A reader in another process never sees half a file.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = hostfs::open(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < data.size();) {
        ssize_t n = hostfs::write(fd, data.data() + done, data.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = hostfs::close(fd) == 0 && ok;
    ok = ok && hostfs::rename(tmp, path) == 0;
    if (!ok) hostfs::unlink(tmp);
    // Read again from the file by whatever the same request reads next.
    fcache::forget(path);
    return ok;
}

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    // Mostly the folder is there already: one call.
    int rc = hostfs::mkdir(path, 0755);
    if (rc == 0 || rc == -EEXIST) return true;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            rc = hostfs::mkdir(path.substr(0, i), 0755);
            if (rc != 0 && rc != -EEXIST) return false;
        }
    }
    return true;
}

namespace {

// Calls `take` with the name and value of each name=value line of `text`,
// in order: '#' lines, empty lines and lines without '=' are skipped.
template <class Take>
void kv_lines(std::string_view text, Take take) {
    for_each_line(text, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        // Names may hold blanks ("tx dma map error"); values never hold '='.
        size_t eq = line.rfind('=');
        if (eq == std::string_view::npos) return;
        take(line.substr(0, eq), line.substr(eq + 1));
    });
}

std::mutex g_parsed_mu;
// The parse of each file, with the stamp of the content it was made from.
std::unordered_map<std::string, std::pair<uint64_t, std::shared_ptr<const KvView>>> g_parsed;

// The parse kept for the file at `path` while its content is still the one
// of `stamp`; null when there is none.
std::shared_ptr<const KvView> kept_parse(const std::string& path, uint64_t stamp) {
    std::lock_guard<std::mutex> g(g_parsed_mu);
    auto it = g_parsed.find(path);
    return it != g_parsed.end() && it->second.first == stamp ? it->second.second : nullptr;
}

}  // namespace

KvList kv_parse(const std::string& text) {
    // Sized to its lines: a parse is kept per interface for the whole run,
    // and the slack of a doubling vector would nearly double it.
    size_t n = 0;
    kv_lines(text, [&](std::string_view, std::string_view) { ++n; });
    KvList kv;
    kv.reserve(n);
    kv_lines(text, [&](std::string_view k, std::string_view v) { kv.emplace_back(k, v); });
    return kv;
}

KvView::KvView(std::string text) : text_(std::move(text)) {
    // Offsets are 32-bit: a state file is a few KiB; lines past 4 GiB are not taken.
    const std::string_view all(text_);
    kv_lines(all, [&](std::string_view k, std::string_view v) {
        const size_t name = static_cast<size_t>(k.data() - all.data());
        const size_t value = static_cast<size_t>(v.data() - all.data());
        if (value + v.size() > UINT32_MAX) return;
        spans_.push_back(Span{static_cast<uint32_t>(name), static_cast<uint32_t>(k.size()),
                              static_cast<uint32_t>(value), static_cast<uint32_t>(v.size())});
    });
    spans_.shrink_to_fit();
}

KvList KvView::list() const {
    KvList kv;
    kv.reserve(size());
    for (size_t i = 0; i < size(); ++i) kv.emplace_back(name(i), value(i));
    return kv;
}

namespace {
// The parse of the file at `path` and the stamp of the content it was made
// from; `memo` (under g_parsed_mu) is filled for the path.
std::shared_ptr<const KvView> view_at(const std::string& path, uint64_t& stamp, fcache::Memo* memo) {
    // The parse of a file is kept as long as its content was not read again;
    // readers share it, so a look-up copies nothing.
    static const auto none = std::make_shared<const KvView>();
    stamp = 0;
    if (!fcache::stamp(path, stamp, memo)) return none;
    if (auto kept = kept_parse(path, stamp)) return kept;
    std::string text;
    if (!fcache::read(path, text, &stamp)) return none;
    auto kv = std::make_shared<const KvView>(std::move(text));
    std::lock_guard<std::mutex> g(g_parsed_mu);
    g_parsed[path] = {stamp, kv};
    return kv;
}

// What is known of each port's state files, by its device's serial: a
// request asks for its port's driver state several times, and a listing
// asks for every port's again and again. Each part holds while the file's
// stamp (or mark) stays the one it was taken at. Under g_parsed_mu; let go
// whole should ever so many devices have been asked for.
struct Counted {
    bool known = false;
    uint64_t mark = 0;
    size_t n = 0;
    fcache::Memo memo;
};
struct PortState {
    uint64_t stamp = 0;  // of the driver state `view` was parsed from
    fcache::Memo memo;
    std::shared_ptr<const KvView> view;
    Counted stats, selftests;
};
std::unordered_map<uint64_t, PortState> g_ports;
constexpr size_t kPortsKept = 4096;

PortState& port_state(uint64_t serial) {
    if (g_ports.size() >= kPortsKept && g_ports.find(serial) == g_ports.end()) g_ports.clear();
    return g_ports[serial];
}

// The name=value lines of the file at `path`, read from the file.
size_t count_lines(const std::string& path) {
    std::string text;
    size_t n = 0;
    if (hostfs::read_file(path, text)) kv_lines(text, [&](std::string_view, std::string_view) { ++n; });
    return n;
}
}  // namespace

std::shared_ptr<const KvView> kv_view(const std::string& path) {
    uint64_t stamp = 0;
    return view_at(path, stamp, nullptr);
}

size_t if_count(const DevCtx& dev, IfList list) {
    // Counted without building the list, and kept under the file's mark
    // rather than with its content: a driver reports how many statistics it
    // has at every look at the port, and mostly nothing asks for the
    // statistics themselves.
    const bool stats = list == IfList::stats;
    {
        std::lock_guard<std::mutex> g(g_parsed_mu);
        PortState& p = port_state(dev.serial);
        const Counted& c = stats ? p.stats : p.selftests;
        uint64_t mark = 0;
        if (c.known && fcache::mark_of(c.memo, mark) && mark == c.mark) return c.n;
    }
    const std::string path = dev.if_dir + (stats ? "/stats" : "/selftests");
    fcache::Memo memo;
    const uint64_t mark = fcache::mark(path, &memo);
    const size_t n = count_lines(path);
    if (mark != 0) {
        std::lock_guard<std::mutex> g(g_parsed_mu);
        PortState& p = port_state(dev.serial);
        (stats ? p.stats : p.selftests) = Counted{true, mark, n, memo};
    }
    return n;
}

KvList kv_load(const std::string& path) { return kv_view(path)->list(); }

bool kv_save(const std::string& path, const KvList& kv) {
    std::string text;
    for (const auto& [k, v] : kv) text += k + "=" + v + "\n";
    return file_write(path, text);
}

std::string kv_get(const KvList& kv, const std::string& key, const std::string& def) {
    for (const auto& [k, v] : kv)
        if (k == key) return v;
    return def;
}

bool KvView::find(std::string_view key, std::string_view& value) const {
    for (const Span& s : spans_)
        if (s.name_len == key.size() && std::memcmp(text_.data() + s.name, key.data(), key.size()) == 0) {
            value = at(s.value, s.value_len);
            return true;
        }
    return false;
}

std::string kv_get(const KvView& kv, std::string_view key, const std::string& def) {
    std::string_view value;
    return kv.find(key, value) ? std::string(value) : def;
}

void kv_set(KvList& kv, const std::string& key, const std::string& value) {
    for (auto& [k, v] : kv)
        if (k == key) { v = value; return; }
    kv.emplace_back(key, value);
}

bool parse_u64(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    // Plain decimal of up to 19 digits (no overflow), the values of nearly
    // every state file, is taken without a copy; anything else as strtoull
    // takes it.
    if (text[0] >= '1' && text[0] <= '9') {
        uint64_t v = 0;
        size_t i = 0;
        for (; i < text.size() && i < 19 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
        if (i == text.size() || (text[i] != '\0' && (text[i] < '0' || text[i] > '9'))) {
            size_t rest = i;
            while (rest < text.size() && (text[rest] == ' ' || text[rest] == '\n')) ++rest;
            if (rest == text.size()) {
                out = v;
                return true;
            }
        }
    }
    const std::string copy(text);
    const char* s = copy.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 0);
    if (errno != 0 || end == s) return false;
    while (*end == ' ' || *end == '\n') ++end;
    if (*end != '\0') return false;
    out = v;
    return true;
}

uint64_t new_dev_serial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

DevCtx dev_ctx(const std::string& root, const std::string& ifname) {
    DevCtx d;
    d.root = root;
    d.ifname = ifname;
    d.dev_dir = root + "/sys/class/net/" + ifname + "/device";
    d.if_dir = root + "/sim/if/" + ifname;
    std::string id;
    if (fcache::read(d.dev_dir + "/sim_adapter", id)) {
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty() && id.find('/') == std::string::npos) d.adapter_dir = root + "/sim/adapters/" + id;
    }
    return d;
}

KvList if_state(const DevCtx& dev) { return kv_load(dev.if_dir + "/driver"); }

std::shared_ptr<const KvView> if_view(const DevCtx& dev) {
    {
        std::lock_guard<std::mutex> g(g_parsed_mu);
        const PortState& p = port_state(dev.serial);
        uint64_t stamp = 0;
        if (p.view && fcache::stamp_of(p.memo, stamp) && stamp == p.stamp) return p.view;
    }
    const std::string path = dev.if_dir + "/driver";
    fcache::Memo memo;
    uint64_t stamp = 0;
    auto view = view_at(path, stamp, &memo);
    std::lock_guard<std::mutex> g(g_parsed_mu);
    PortState& p = port_state(dev.serial);
    p.stamp = stamp;
    p.memo = memo;
    p.view = view;
    return view;
}

bool if_state_save(const DevCtx& dev, const KvList& kv) {
    make_dirs(dev.if_dir);
    return kv_save(dev.if_dir + "/driver", kv);
}

std::string if_get(const DevCtx& dev, const std::string& key, const std::string& def) {
    return kv_get(*if_view(dev), key, def);
}

uint64_t if_get_u64(const DevCtx& dev, const std::string& key, uint64_t def) {
    uint64_t v = 0;
    return parse_u64(if_get(dev, key), v) ? v : def;
}

void if_set(const DevCtx& dev, const std::string& key, const std::string& value) {
    KvList kv = if_state(dev);
    kv_set(kv, key, value);
    if_state_save(dev, kv);
}

void log_request(const DevCtx& dev, const std::string& line) {
    make_dirs(dev.if_dir);
    own_file(dev.if_dir + "/requests");
    hostfs::append_file(dev.if_dir + "/requests", line + "\n");
}

}  // namespace plat::sim
