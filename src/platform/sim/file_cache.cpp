// The simulator's state files, read through a per-process cache that an
// inotify watch on their folders keeps true (see fcache in sim.h).
#include "change_bell.h"
#include "host_fs.h"
#include "sim.h"

#include "platform/immortal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <dirent.h>
#include <pthread.h>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sim::fcache {

namespace {

// Every change of a file's content (a write, a truncate, an open that
// truncates) gives IN_MODIFY; closing a descriptor opened for writing tells
// nothing more, and the drivers' files are opened read-write at nearly
// every request.
constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events that change which file a name stands for.
constexpr uint32_t kStructural = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

// Tables by name looked up with a view of the name (no string built for a
// look-up).
struct ByName {
    using is_transparent = void;
    size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, ByName, ByName>;

struct Entry {
    bool present = false;
    std::string content;
    uint64_t stamp = 0;  // unique per read from the file
};

struct Dir {
    int wd = -1;  // -1: not watched (never cached)
    uint64_t epoch = 0;
    // Changes whenever an entry or a mark of the folder is dropped, or its
    // watch: a Memo of one of its entries holds while it stays.
    uint64_t gen = 0;
    NameMap<Entry> files;  // by name
    NameMap<uint64_t> marks;  // by name: files watched for change without their content
    bool listed = false;  // `names` holds the folder's entries
    bool list_ok = false;  // and the folder could be read
    std::unordered_set<std::string, ByName, ByName> names;
    // Not watched: the folder is not there, as its parent's kept listing
    // shows (a port without a device folder, asked at every request). Any
    // change of that name in the parent drops this record.
    bool missing = false;
    Entry absent;  // what any file in it reads as meanwhile
};

using DirNode = NameMap<Dir>::value_type;

struct State {
    std::mutex mu;
    int fd = -2;  // -2: not tried yet, -1: no inotify here
    // By folder path; looked up at every request, so hashed (an element
    // stays where it is when the table grows, and none is ever erased).
    NameMap<Dir> dirs;
    std::map<int, DirNode*> by_wd;  // elements of `dirs`
    // The folders found last: a request asks for the same few folders
    // several times (the port's device folder, its state folder), and
    // comparing a path costs a fraction of hashing it.
    static constexpr size_t kRecent = 8;
    DirNode* recent[kRecent] = {};
    size_t recent_next = 0;
    uint64_t stamps = 0;
    uint64_t epochs = 0;
    uint64_t gens = 0;
    // Changes when the tables are left to a parent's copy (after a fork):
    // no Memo of before holds.
    uint64_t era = 1;
    std::string top;  // the host's top folder (set_top); empty when not told
};

State& state() {
    static Immortal<State> s;  // outlives every static destructor that reads a file
    return *s;
}


// Rung when the change notices may hold anything (see change_bell.h).
ChangeBell& bell() {
    static Immortal<ChangeBell> b;  // used until the process ends
    return *b;
}

thread_local int t_batch = 0;
thread_local bool t_drained = false;  // the changes were looked at in this batch

// Looks at the changes: at every use outside a batch, at the first inside.
void look(State& s);

// Whatever was kept of the folder's entries may be gone: no Memo of them holds.
void dropped(State& s, Dir& d) { d.gen = ++s.gens; }

// Forgets the content and the mark of the folder's file `name`.
void forget_name(State& s, Dir& d, std::string_view name) {
    // An empty table is not hashed into.
    auto erase = [name](auto& table) {
        auto it = table.empty() ? table.end() : table.find(name);
        if (it == table.end()) return false;
        table.erase(it);
        return true;
    };
    const bool file = erase(d.files);
    const bool mark = erase(d.marks);
    if (file || mark) dropped(s, d);
}

// Forgets what is known of the folder's content.
void forget_content(State& s, Dir& d) {
    d.files.clear();
    d.marks.clear();
    d.listed = false;
    d.missing = false;
    d.epoch = ++s.epochs;
    dropped(s, d);
}

// Two paths of one length are the same: compared from their ends, where
// the paths asked one after the other differ (a port's number, a file's
// name), so that most others are told apart by one word.
bool same_path(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + a.size() - 8, 8);
        std::memcpy(&y, b.data() + b.size() - 8, 8);
        if (x != y) return false;
    }
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The folder's record, null when there is none.
DirNode* find_dir(State& s, std::string_view dir) {
    for (DirNode* n : s.recent)
        if (n && same_path(n->first, dir)) return n;
    auto it = s.dirs.find(dir);
    if (it == s.dirs.end()) return nullptr;
    DirNode* n = &*it;
    s.recent[s.recent_next++ % State::kRecent] = n;
    return n;
}

// The folder's record, made when there is none.
DirNode& dir_node(State& s, std::string_view dir) {
    if (DirNode* n = find_dir(s, dir)) return *n;
    DirNode* n = &*s.dirs.emplace(std::string(dir), Dir{}).first;
    s.recent[s.recent_next++ % State::kRecent] = n;
    return *n;
}

// Forgets what is known of the folder and stops watching it; a later read
// there watches the folder found at the path then.
void unwatch(State& s, Dir& d) {
    if (d.wd >= 0) {
        ::inotify_rm_watch(s.fd, d.wd);
        s.by_wd.erase(d.wd);
    }
    d.wd = -1;
    forget_content(s, d);
}

// `path` and every folder below it: what names them may be another folder now
// (moved, removed, a link pointed elsewhere).
void drop_below(State& s, const std::string& path) {
    // Rare (a folder or link replaced): a look at every folder known will do.
    for (auto& [p, d] : s.dirs)
        if (p.compare(0, path.size(), path) == 0 && (p.size() == path.size() || p[path.size()] == '/')) unwatch(s, d);
}

void forget_all(State& s) {
    for (auto& [path, d] : s.dirs) unwatch(s, d);
}

// The tables a child made by fork inherits, left unfreed: freeing them
// writes allocator bookkeeping into pages shared with the parent, and each
// such page is then copied. Kept reachable, so leak checks see no leak.
struct Inherited {
    NameMap<Dir> dirs;
    std::map<int, DirNode*> by_wd;
};
std::vector<Inherited>& inherited() {
    static Immortal<std::vector<Inherited>> v;
    return *v;
}

// A child made by fork shares the parent's inotify descriptor; reading it
// would take the parent's events, so the child starts afresh.
void after_fork_in_child() {
    State& s = state();
    bell().forget();
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -2;
    inherited().push_back(Inherited{std::move(s.dirs), std::move(s.by_wd)});
    s.dirs.clear();
    s.by_wd.clear();
    std::fill(std::begin(s.recent), std::end(s.recent), nullptr);
    ++s.era;
}

bool ready(State& s) {
    if (s.fd == -2) {
        s.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        static bool hooked = [] { return ::pthread_atfork(nullptr, nullptr, after_fork_in_child) == 0; }();
        (void)hooked;
    }
    return s.fd >= 0;
}

void drain(State& s) {
    if (!ready(s) || !bell().rang(s.fd)) return;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(s.fd, buf, sizeof buf);
        if (n <= 0) return;
        // A read that left room for one more notice of the longest name
        // emptied the queue; whatever comes later is looked at next time.
        const bool emptied = static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buf;
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                forget_all(s);
                continue;
            }
            auto w = s.by_wd.find(ev->wd);
            if (w == s.by_wd.end()) continue;
            DirNode& node = *w->second;
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The folder went, and with it what lay below its path.
                drop_below(s, node.first);
                continue;
            }
            Dir& dir = node.second;
            if (ev->len > 0) {
                forget_name(s, dir, ev->name);
            } else {
                dir.files.clear();
                dir.marks.clear();
                dropped(s, dir);
            }
            if (ev->mask & kStructural) {
                dir.epoch = ++s.epochs;
                dir.listed = false;
                if (ev->len > 0) drop_below(s, node.first + "/" + ev->name);
            }
        }
        if (emptied) return;
    }
}

std::string parent_of(const std::string& dir) {
    size_t slash = dir.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : dir.substr(0, slash);
}

void note_missing(State& s, const std::string& dir, Dir& d);

bool within_top(const State& s, const std::string& dir) {
    return !s.top.empty() && dir.compare(0, s.top.size(), s.top) == 0 &&
           (dir.size() == s.top.size() || dir[s.top.size()] == '/');
}

// The top, removed while a file below it is still open, tells of its
// removal only once that file is closed, and meanwhile another folder may
// stand at its path. So before a folder is watched below the top with
// nothing watched in between to tell, the top is asked again whether its
// path still names the folder watched.
void confirm_top(State& s, const std::string& dir) {
    if (!within_top(s, dir) || dir.size() == s.top.size()) return;
    for (std::string up = parent_of(dir); up.size() > s.top.size(); up = parent_of(up)) {
        const DirNode* n = find_dir(s, up);
        if (n && n->second.wd >= 0) return;
    }
    const DirNode* t = find_dir(s, s.top);
    if (!t || t->second.wd < 0) return;
    if (::inotify_add_watch(s.fd, s.top.c_str(), kEvents) != t->second.wd) drop_below(s, s.top);
}

Dir* watched(State& s, std::string_view dir_name, bool guard = true);

// The folders above `dir` watched up to the top (the parent only above the
// top, or when no top was told): a folder moved or removed anywhere above a
// watched one is told by the watch of the folder holding it. A folder
// watched already has its way up watched.
void watch_above(State& s, const std::string& dir) {
    for (std::string up = parent_of(dir); !up.empty(); up = parent_of(up)) {
        const DirNode* n = find_dir(s, up);
        const bool had = n && n->second.wd >= 0;
        if (!had && !watched(s, up, false)) return;
        if (had || !within_top(s, up) || up.size() == s.top.size()) return;
    }
}

// The folder's record, watched when it can be, and the folders above it
// (watch_above), so that a folder moved or a link replaced at the path is
// noticed.
Dir* watched(State& s, std::string_view dir_name, bool guard) {
    if (!ready(s)) return nullptr;
    DirNode& node = dir_node(s, dir_name);
    const std::string& dir = node.first;
    Dir& d = node.second;
    if (d.wd < 0) {
        if (d.missing) return nullptr;
        if (guard) confirm_top(s, dir);
        d.wd = ::inotify_add_watch(s.fd, dir.c_str(), kEvents);
        if (d.wd < 0) {
            if (errno == ENOENT && guard) note_missing(s, dir, d);
            return nullptr;
        }
        // Another path for a folder already watched gives the same number.
        auto old = s.by_wd.find(d.wd);
        if (old != s.by_wd.end() && old->second != &node) {
            old->second->second.wd = -1;
            forget_content(s, old->second->second);
        }
        s.by_wd[d.wd] = &node;
        forget_content(s, d);
        // The records above may be made now: `d` stays valid (map).
        if (guard) watch_above(s, dir);
    }
    return &d;
}

void split(std::string_view path, std::string_view& dir, std::string_view& name) {
    size_t slash = path.find_last_of('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool read_file(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A regular file that gives less than asked is at its end.
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
    ::close(fd);
    return true;
}

}  // namespace

namespace {
void look(State& s) {
    if (t_batch > 0 && t_drained) return;
    drain(s);
    t_drained = t_batch > 0;
}
}  // namespace

// The changes are looked at when the batch first uses the cache: a request
// that reads no state file costs nothing.
Batch::Batch() {
    if (hostfs::memory()) return;  // nothing to watch: every read asks the memory host
    if (t_batch++ == 0) t_drained = false;
}
Batch::~Batch() {
    if (!hostfs::memory()) --t_batch;
}

// The cached entry of a file in a watched folder, read on first use.
const Entry& entry(State& s, Dir& d, std::string_view name, const std::string& path) {
    auto it = d.files.find(name);
    if (it == d.files.end()) {
        Entry e;
        e.present = read_file(path, e.content);
        e.stamp = ++s.stamps;
        it = d.files.emplace(std::string(name), std::move(e)).first;
    }
    return it->second;
}

namespace {
// What `memo` kept, while nothing kept of its folder was dropped since
// (the changes looked at already); null otherwise.
const void* recalled(const State& s, const Memo* memo) {
    if (!memo || !memo->dir || memo->era != s.era || static_cast<const Dir*>(memo->dir)->gen != memo->gen)
        return nullptr;
    return memo->entry;
}

void remember(const State& s, Memo* memo, const Dir& d, const void* entry) {
    if (memo) *memo = Memo{&d, entry, d.gen, s.era};
}
}  // namespace

// The entry of `path`, the changes looked at first; null when its folder
// cannot be watched (then the file itself is asked).
const Entry* cached(State& s, const std::string& path, Memo* memo = nullptr) {
    look(s);
    if (const void* kept = recalled(s, memo)) return static_cast<const Entry*>(kept);
    std::string_view dir, name;
    split(path, dir, name);
    Dir* d = watched(s, dir);
    if (d) {
        const Entry& e = entry(s, *d, name, path);
        remember(s, memo, *d, &e);
        return &e;
    }
    DirNode* m = find_dir(s, dir);
    return m && m->second.missing ? &m->second.absent : nullptr;
}

bool read(const std::string& path, std::string& out, uint64_t* stamp) {
    // A host in memory is read as cheaply as this cache: its version numbers
    // are the stamps.
    if (hostfs::memory()) {
        uint64_t v = hostfs::read_versioned(path, out);
        if (stamp) *stamp = v;
        return v != 0;
    }
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    const Entry* e = cached(s, path);
    if (!e) {
        if (stamp) *stamp = ++s.stamps;  // unwatched: changed, as far as anyone can tell
        return read_file(path, out);
    }
    if (stamp) *stamp = e->stamp;
    if (e->present) out = e->content;
    return e->present;
}

bool stamp(const std::string& path, uint64_t& out, Memo* memo) {
    if (hostfs::memory()) {
        out = hostfs::version(path);
        return out != 0;
    }
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    const Entry* e = cached(s, path, memo);
    if (!e) {
        out = ++s.stamps;
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    out = e->stamp;
    return e->present;
}

namespace {
// `value` of what the memo kept, the changes looked at first; false when
// the memo no longer holds.
template <class Value>
bool recall(const Memo& memo, uint64_t& out, Value value) {
    if (hostfs::memory()) return false;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    const void* kept = recalled(s, &memo);
    if (!kept) return false;
    out = value(kept);
    return true;
}
}  // namespace

bool stamp_of(const Memo& memo, uint64_t& out) {
    return recall(memo, out, [](const void* e) { return static_cast<const Entry*>(e)->stamp; });
}

bool mark_of(const Memo& memo, uint64_t& out) {
    return recall(memo, out, [](const void* m) { return *static_cast<const uint64_t*>(m); });
}

uint64_t dir_epoch(const std::string& dir) {
    if (hostfs::memory()) return hostfs::epoch(dir);
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    Dir* d = watched(s, dir);
    return d ? d->epoch : 0;
}

namespace {
// The watched folder's listing, read again after any change of its names;
// false when the folder cannot be read (then it tells nothing).
bool listing(Dir& d, std::string_view dir) {
    if (!d.listed) {
        d.names.clear();
        d.list_ok = false;
        if (DIR* h = ::opendir(std::string(dir).c_str())) {
            while (const struct dirent* e = ::readdir(h))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    d.names.emplace(e->d_name);
            ::closedir(h);
            d.list_ok = true;
        }
        d.listed = true;
    }
    return d.list_ok;
}

// Whether the folder at `dir` has an entry `name` by its kept listing;
// `known` false when the folder cannot be watched or read.
bool listed_entry(State& s, std::string_view dir, std::string_view name, bool& known) {
    known = false;
    Dir* d = watched(s, dir);
    if (!d || !listing(*d, dir)) return false;
    known = true;
    return d->names.find(name) != d->names.end();
}

// `dir`, which could not be watched for want of it, is missing for as long
// as its parent's listing has no such name (a link there that leads
// nowhere is a name: it stays unknown).
void note_missing(State& s, const std::string& dir, Dir& d) {
    std::string_view parent, name;
    split(dir, parent, name);
    if (parent == "/" || parent == "." || name.empty() || name == "." || name == "..") return;
    bool known = false;
    if (listed_entry(s, parent, name, known) || !known) return;
    d.missing = true;
    d.absent = Entry{false, {}, ++s.stamps};
}

bool plain_name(std::string_view name) { return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX; }

// Whether `path` (of plain names below the folder of its first `top_len`
// characters) is missing by the listings of the folders on its way, looked
// at from the top: a folder that has no entry of the next name ends the
// way. With `learn`, folders whose listing is not kept are watched and
// listed; without, they end the way unanswered (false). The first folder
// below the top (the host's /etc, /var) is taken to be there: the top's
// own listing is not asked.
bool missing_below(State& s, std::string_view path, size_t top_len, bool learn) {
    const size_t first = path.find('/', top_len + 1);
    if (first == std::string_view::npos) return false;
    for (size_t at = first + 1; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view dir = path.substr(0, at - 1), name = path.substr(at, end - at);
        bool known = false;
        if (learn) {
            if (!listed_entry(s, dir, name, known)) return known;
        } else {
            const DirNode* d = find_dir(s, dir);
            if (!d || d->second.wd < 0 || !d->second.listed || !d->second.list_ok) return false;
            if (d->second.names.find(name) == d->second.names.end()) return true;
        }
        at = end + 1;
    }
    return false;
}

// `path` lies below `top` and is made of plain names only ("a//b", "a/./b"
// and "a/../b" are left to the system).
bool plain_below(const std::string& path, const std::string& top) {
    if (top.empty() || path.size() <= top.size() + 1 || path.compare(0, top.size(), top) != 0 ||
        path[top.size()] != '/')
        return false;
    for (size_t at = top.size() + 1; at <= path.size();) {
        size_t end = std::min(path.find('/', at), path.size());
        if (!plain_name(std::string_view(path).substr(at, end - at))) return false;
        at = end + 1;
    }
    return true;
}
}  // namespace

bool listed(const std::string& dir, const std::string& name) {
    if (hostfs::memory()) {
        struct stat st;
        return name != "." && name != ".." && hostfs::lstat(dir + "/" + name, st) == 0;
    }
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    bool known = false;
    const bool there = listed_entry(s, dir, name, known);
    if (known) return there;
    struct stat st;
    return ::stat((dir + "/" + name).c_str(), &st) == 0;
}

bool names(const std::string& dir, std::vector<std::string>& out) {
    if (hostfs::memory()) return false;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    Dir* d = watched(s, dir);
    if (!d || !listing(*d, dir)) return false;
    out.assign(d->names.begin(), d->names.end());
    return true;
}

bool gone(const std::string& dir) {
    if (hostfs::memory()) return false;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    watched(s, dir);
    const DirNode* d = find_dir(s, dir);
    return d && d->second.missing;
}

bool absent(const std::string& path, const std::string& top) {
    if (hostfs::memory() || !plain_below(path, top)) return false;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    return missing_below(s, path, top.size(), false);
}

void missing(const std::string& path, const std::string& top) {
    if (hostfs::memory() || !plain_below(path, top)) return;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    missing_below(s, path, top.size(), true);
}


void forget(const std::string& path) {
    if (hostfs::memory()) return;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    std::string_view dir, name;
    split(path, dir, name);
    if (DirNode* d = find_dir(s, dir)) forget_name(s, d->second, name);
}

void set_top(const std::string& top) {
    if (hostfs::memory()) return;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    std::string t = top;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    if (t == s.top) return;
    s.top = std::move(t);
    // Folders watched before (a host written before the first request)
    // are watched again, with their way up.
    forget_all(s);
}

void settle() {
    if (hostfs::memory()) return;
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    drain(s);
}

uint64_t mark(const std::string& path, Memo* memo) {
    if (hostfs::memory()) return hostfs::version(path);
    State& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    look(s);
    if (const void* kept = recalled(s, memo)) return *static_cast<const uint64_t*>(kept);
    std::string_view dir, name;
    split(path, dir, name);
    Dir* d = watched(s, dir);
    if (!d) return 0;
    auto it = d->marks.find(name);
    if (it == d->marks.end()) it = d->marks.emplace(std::string(name), ++s.stamps).first;
    remember(s, memo, *d, &it->second);
    return it->second;
}

}  // namespace plat::sim::fcache
