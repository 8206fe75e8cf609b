// Injected faults, read from <root>/sim/faults (format in sim.h).
#include "host_fs.h"
#include "nor_flash.h"
#include "sim.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>
#include <unordered_map>
#include <unistd.h>

namespace plat::sim {

namespace {

struct Rule {
    std::string scope, op, what;
    int effect = 0;  // negative errno or one of the k* effects of sim.h
    std::string link;  // what a planted link points to, or the file swapped in
    uint64_t value = 0;  // the seconds of kKeepRunning, the signal of kRaiseSignal, the milliseconds of kPause
    uint64_t after = 0;
    uint64_t seen = 0;
    uint64_t times = 0;  // 0: every matching operation from `after` on
    uint64_t fired = 0;

    bool names(const DevCtx& dev, const std::string& o, const std::string& w) const {
        return (scope == "*" || scope == dev.ifname) && op == o && (what == "*" || what == w);
    }
};

struct FaultSet {
    std::string root;
    std::string file;    // <root>/sim/faults
    uint64_t stamp = 0;  // of the file's content the rules were parsed from
    fcache::Memo memo;  // of `file`, under g_mu
    hostfs::Unchanged watch;  // of the file in a memory host
    bool known = false;
    std::vector<Rule> rules;
};

struct ErrnoName {
    const char* name;
    int value;
};
constexpr ErrnoName kErrnos[] = {
    {"EPERM", EPERM},   {"ENOENT", ENOENT},         {"EIO", EIO},         {"ENXIO", ENXIO},
    {"E2BIG", E2BIG},   {"EBADF", EBADF},           {"EAGAIN", EAGAIN},   {"ENOMEM", ENOMEM},
    {"EACCES", EACCES}, {"EFAULT", EFAULT},         {"EBUSY", EBUSY},     {"EEXIST", EEXIST},
    {"ENODEV", ENODEV}, {"EINVAL", EINVAL},         {"ENOSPC", ENOSPC},   {"ERANGE", ERANGE},
    {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ETIMEDOUT", ETIMEDOUT},
    {"EADDRNOTAVAIL", EADDRNOTAVAIL},
};

bool parse_effect(const std::string& text, int& effect, std::string& link, uint64_t& value) {
    if (text.rfind("running=", 0) == 0) {
        effect = kKeepRunning;
        return parse_u64(text.substr(8), value) && value <= 1000000000;  // seconds, kept clear of overflow
    }
    if (text.rfind("signal=", 0) == 0) {
        effect = kRaiseSignal;
        return parse_u64(text.substr(7), value) && value >= 1 && value <= 31;
    }
    if (text.rfind("pause=", 0) == 0) {
        effect = kPause;
        return parse_u64(text.substr(6), value) && value <= 60000;  // milliseconds of real time
    }
    if (text.rfind("link=", 0) == 0 && text.size() > 5) {
        effect = kPlantLink;
        link = text.substr(5);
        return true;
    }
    if (text.rfind("swap=", 0) == 0 && text.size() > 5) {
        effect = kSwapIn;
        link = text.substr(5);
        return true;
    }
    if (text == "held") { effect = kHeld; return true; }
    if (text == "absent") { effect = -ENOENT; return true; }
    if (text == "unsupported") { effect = -EOPNOTSUPP; return true; }
    if (text == "short") { effect = kShortTransfer; return true; }
    if (text == "kill") { effect = kKillProcess; return true; }
    if (text.rfind("errno=", 0) == 0) {
        std::string e = text.substr(6);
        for (const auto& n : kErrnos)
            if (e == n.name) { effect = -n.value; return true; }
        uint64_t v = 0;
        if (parse_u64(e, v) && v > 0 && v < 4096) { effect = -static_cast<int>(v); return true; }
    }
    return false;
}

std::vector<Rule> parse_rules(const std::string& text) {
    std::vector<Rule> rules;
    for_each_line(text, [&](std::string_view line) {
        line = line.substr(0, line.find('#'));
        std::vector<std::string> words;
        for_each_word(line, [&](std::string_view w) { words.emplace_back(w); });
        if (words.size() < 4) return;
        Rule r;
        r.scope = words[0];
        r.op = words[1];
        r.what = words[2];
        if (!parse_effect(words[3], r.effect, r.link, r.value)) return;
        for (size_t i = 4; i < words.size(); ++i) {
            const std::string& extra = words[i];
            if (extra.rfind("after=", 0) == 0) parse_u64(extra.substr(6), r.after);
            if (extra.rfind("times=", 0) == 0) parse_u64(extra.substr(6), r.times);
        }
        rules.push_back(r);
    });
    return rules;
}

std::mutex g_mu;
std::unordered_map<std::string, FaultSet> g_sets;  // by host root
FaultSet* g_last = nullptr;  // the set looked at last (one host, mostly)
// Every set is known and holds no rule (see faults_quiet); changed under g_mu.
std::atomic<bool> g_quiet{false};

void update_quiet() {
    bool quiet = true;
    for (const auto& [root, fs] : g_sets) quiet = quiet && fs.known && fs.rules.empty();
    g_quiet.store(quiet, std::memory_order_release);
}

FaultSet& set_of(const std::string& root) {
    if (g_last && g_last->root == root) return *g_last;
    FaultSet& fs = g_sets[root];
    if (fs.file.empty()) {
        fs.root = root;
        fs.file = root + "/sim/faults";
        g_quiet.store(false, std::memory_order_release);  // not known yet
    }
    g_last = &fs;  // stays where it is: sets are never removed
    return fs;
}

// Reloads the rules when the file changed since the last look
// (a rewritten file starts its counts afresh).
void current(FaultSet& fs) {
    // Asked at every open: a file of a memory host nothing changed in since
    // needs no look at its stamp.
    const bool same = fs.watch.since_last_look(fs.file);
    if (fs.known && same) return;
    uint64_t stamp = 0;
    bool present = fcache::stamp(fs.file, stamp, &fs.memo);
    if (fs.known && stamp == fs.stamp) return;
    std::string text;
    present = present && fcache::read(fs.file, text, &stamp);
    fs.known = true;
    fs.stamp = stamp;
    fs.rules = present ? parse_rules(text) : std::vector<Rule>{};
    update_quiet();
}

}  // namespace

namespace {
const Rule* take(const DevCtx& dev, const std::string& op, const std::string& what, bool reload) {
    FaultSet& fs = set_of(dev.root);
    if (reload || !fs.known) current(fs);
    for (Rule& r : fs.rules) {
        if (!r.names(dev, op, what)) continue;
        if (r.seen++ < r.after) continue;
        if (r.times && r.fired >= r.times) continue;
        ++r.fired;
        return &r;
    }
    return nullptr;
}
int take_rule(const DevCtx& dev, const std::string& op, const std::string& what, bool reload, uint64_t* value) {
    if (!reload && faults_quiet()) return 0;
    std::lock_guard<std::mutex> g(g_mu);
    const Rule* r = take(dev, op, what, reload);
    if (r && value) *value = r->value;
    return r ? r->effect : 0;
}
}  // namespace

namespace {
int fault_with_text(const DevCtx& dev, const std::string& op, const std::string& what, std::string& text,
                    uint64_t* value = nullptr) {
    std::lock_guard<std::mutex> g(g_mu);
    const Rule* r = take(dev, op, what, true);
    if (!r) return 0;
    text = r->link;
    if (value) *value = r->value;
    return r->effect;
}
}  // namespace

int rename_fault(const DevCtx& dev, const std::string& name, std::string& link) {
    return fault_with_text(dev, "rename", name, link);
}

int user_file_fault(const DevCtx& dev, const std::string& name, std::string& swap_in) {
    if (faults_quiet()) return 0;
    return fault_with_text(dev, "file", name, swap_in);
}

bool faults_quiet() { return g_quiet.load(std::memory_order_acquire); }

namespace {
// A refused request may leave the flash semaphore held for good: what was
// done under it is in the log before the caller can look.
int logged(const DevCtx& dev, int effect) {
    if (effect != 0 && !dev.adapter_dir.empty()) nor::flush_log(dev.adapter_dir);
    return effect;
}
}  // namespace

int fault_for(const DevCtx& dev, const std::string& op, const std::string& what, bool reload) {
    return logged(dev, take_rule(dev, op, what, reload, nullptr));
}

int fault_for(const DevCtx& dev, const std::string& op, const std::string& what, uint64_t& value, bool reload) {
    value = 0;
    return logged(dev, take_rule(dev, op, what, reload, &value));
}

int replace_fault(const DevCtx& dev, const std::string& op, const std::string& name, uint64_t& value,
                  std::string& swap_in) {
    value = 0;
    return logged(dev, fault_with_text(dev, op, name, swap_in, &value));
}

void raise_signal_of(int effect, uint64_t value) {
    if (effect == kRaiseSignal) ::kill(::getpid(), static_cast<int>(value));
}

bool fault_rules_for(const DevCtx& dev, const std::string& op, const std::string& what) {
    if (faults_quiet()) return false;
    std::lock_guard<std::mutex> g(g_mu);
    for (const Rule& r : set_of(dev.root).rules)
        if (r.names(dev, op, what)) return true;
    return false;
}

}  // namespace plat::sim
