#include "host_cache.h"

#include "testsupport.h"

#include "platform/immortal.h"

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport::hostcache {

namespace {

// The modification time of every file of a pristine host.
constexpr time_t kPristineTime = 946684800;  // 2000-01-01

std::string hex(size_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%zx", v);
    return b;
}

size_t stamp_of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    return std::hash<std::string>{}(std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                                    "/" + std::to_string(st.st_size));
}

// What a pristine host is made from: this build of the generator (the
// libraries that hold it) and the library it copies into hosts
// (bin/../lib). Every test program of a build shares the hosts; a program
// that is not told where the generator lies (a fuzz target) has hosts of its
// own, stamped with the program itself. The stamp starts with the name of
// the kind ("hosts" or the program's name) and a dash.
struct Stamp {
    std::string kind;
    std::string stamp;
};

const Stamp& build_stamp() {
    static const Stamp stamp = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        Stamp st{exe.filename().string(), ""};
        size_t s = stamp_of(exe.string());
#ifdef LANVORA_HOST_GENERATOR
        size_t libs = 0;
        for (const char* lib : {LANVORA_HOST_GENERATOR}) {
            size_t one = stamp_of(lib);
            if (one == 0) {
                libs = 0;
                break;
            }
            libs = libs * 31 + one;
        }
        if (libs != 0) {
            st.kind = "hosts";
            s = libs;
        }
#endif
        for (const auto& e : fs::directory_iterator(exe.parent_path().parent_path() / "lib", ec))
            s = s * 31 + stamp_of(e.path().string());
        st.stamp = st.kind + "-" + hex(s);
        return st;
    }();
    return stamp;
}

void set_pristine_times(const std::string& dir) {
    std::error_code ec;
    const struct timespec t[2] = {{kPristineTime, 0}, {kPristineTime, 0}};
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            ::utimensat(AT_FDCWD, it->path().c_str(), t, AT_SYMLINK_NOFOLLOW);
}

struct Entry;
void write_entries(const std::string& dir, const std::string& to);

// The pristine host for `adapters`, written when the cache lacks it.
bool pristine(const std::string& cache_dir, const std::vector<std::string>& adapters, std::string& dir,
              std::string& err) {
    const std::string& stamp = build_stamp().stamp;
    std::string key;
    for (const auto& a : adapters) key += a + ",";
    dir = cache_dir + "/" + stamp + "-" + hex(std::hash<std::string>{}(key));
    std::error_code ec;
    if (fs::is_directory(dir + "/sim", ec)) return true;

    fs::create_directories(cache_dir, ec);
    // One process writes a host; the others that want it meanwhile wait.
    int lock = ::open((dir + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    if (fs::is_directory(dir + "/sim", ec)) return true;
    // Hosts of earlier builds of the same kind are of no more use.
    const std::string kind = build_stamp().kind + "-";
    for (const auto& e : fs::directory_iterator(cache_dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind(kind, 0) == 0 && name.rfind(stamp + "-", 0) != 0) fs::remove_all(e.path(), ec);
    }
    // Written aside and renamed, so that a concurrent test never sees half a
    // host (nor one of another build's that takes the lock away).
    std::string tmp = dir + ".new." + std::to_string(::getpid());
    plat::sim::HostOptions opt;
    opt.adapters = adapters;
    opt.force = true;
    if (!plat::sim::generate_host(tmp, opt, err)) {
        fs::remove_all(tmp, ec);
        return false;
    }
    set_pristine_times(tmp);
    // Its entries listed beside it (a rename keeps the file numbers).
    write_entries(tmp, dir + ".entries");
    if (::rename(tmp.c_str(), dir.c_str()) != 0) {
        fs::remove_all(tmp, ec);
        fs::remove(dir + ".entries", ec);
    }
    if (fs::is_directory(dir + "/sim", ec)) return true;
    err = "cannot keep the pristine host " + dir;
    return false;
}

bool clear(const std::string& root, std::string& err) {
    std::error_code ec;
    fs::create_directories(root, ec);
    for (const auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
    if (ec) err = "cannot clear " + root + ": " + ec.message();
    return !ec;
}

// One entry of a host: what it is and, for a file, which file it shares.
struct Entry {
    mode_t type = 0;  // S_IFDIR, S_IFLNK or S_IFREG
    dev_t dev = 0;
    ino_t ino = 0;
    std::string target;  // of a link
};

using Entries = std::vector<std::pair<std::string, Entry>>;

// Calls `f` with each entry of the folder at `path` (the kernel's records,
// read without the status of the folder that opendir takes).
template <class F>
void for_each_entry(const std::string& path, F f) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(struct dirent64) char buf[8192];
    ssize_t n;
    while ((n = ::getdents64(fd, buf, sizeof buf)) > 0) {
        for (size_t at = 0; at + offsetof(struct dirent64, d_name) < static_cast<size_t>(n);) {
            const auto* de = reinterpret_cast<const struct dirent64*>(buf + at);
            if (de->d_reclen == 0 || at + de->d_reclen > static_cast<size_t>(n)) break;
            at += de->d_reclen;
            f(*de);
        }
    }
    ::close(fd);
}

// The entries below `dir` + `rel`, parents before their content. The kind
// and file number come from the directory itself (no stat per entry: a
// mend walks two trees of some 450 entries).
void walk(const std::string& dir, const std::string& rel, dev_t dev, Entries& out) {
    for_each_entry(dir + rel, [&](const struct dirent64& de) {
        const std::string name = de.d_name;
        if (name == "." || name == "..") return;
        const std::string r = rel + "/" + name;
        Entry e;
        e.dev = dev;
        e.ino = de.d_ino;
        e.type = de.d_type == DT_DIR ? S_IFDIR : de.d_type == DT_LNK ? S_IFLNK : de.d_type == DT_REG ? S_IFREG : 0;
        struct stat st;
        if (e.type == 0 && ::lstat((dir + r).c_str(), &st) == 0) {
            e.type = st.st_mode & S_IFMT;
            e.ino = st.st_ino;
        }
        if (e.type == S_IFLNK) {
            char buf[4096];
            ssize_t n = ::readlink((dir + r).c_str(), buf, sizeof buf);
            if (n > 0) e.target.assign(buf, static_cast<size_t>(n));
        }
        out.emplace_back(r, e);
        if (e.type == S_IFDIR) walk(dir, r, dev, out);
    });
}

Entries entries(const std::string& dir) {
    Entries out;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) walk(dir, "", st.st_dev, out);
    return out;
}

// The list of a pristine host's entries, a line each: kind, file number,
// path below the host and target of a link, separated by tabs.
void write_entries(const std::string& dir, const std::string& to) {
    std::string text;
    for (const auto& [rel, e] : entries(dir))
        text += std::to_string(e.type) + "\t" + std::to_string(e.ino) + "\t" + rel + "\t" + e.target + "\n";
    const std::string tmp = to + ".new." + std::to_string(::getpid());
    write_text(tmp, text);
    if (::rename(tmp.c_str(), to.c_str()) != 0) ::unlink(tmp.c_str());
}

bool read_entries(const std::string& pristine, std::map<std::string, Entry>& out) {
    struct stat st;
    if (::stat(pristine.c_str(), &st) != 0) return false;
    const std::string text = read_text(pristine + ".entries");
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (t3 == std::string::npos) return false;
        Entry e;
        e.type = static_cast<mode_t>(std::strtoul(line.c_str(), nullptr, 10));
        e.ino = static_cast<ino_t>(std::strtoull(line.c_str() + t1 + 1, nullptr, 10));
        e.dev = st.st_dev;
        e.target = line.substr(t3 + 1);
        out.emplace(line.substr(t2 + 1, t3 - t2 - 1), e);
    }
    return !out.empty();
}

// A pristine host never changes (see changed_shared_files), so its entries
// are read once per process: from the list written with it, or from the
// host itself where there is none.
const std::map<std::string, Entry>& pristine_entries(const std::string& pristine) {
    static std::map<std::string, std::map<std::string, Entry>> known;
    auto it = known.find(pristine);
    if (it != known.end()) return it->second;
    std::map<std::string, Entry>& want = known[pristine];
    if (read_entries(pristine, want)) return want;
    want.clear();
    for (auto& [rel, e] : entries(pristine)) want.emplace(rel, e);
    return want;
}

bool same(const Entry& want, const Entry& have) {
    if (want.type != have.type) return false;
    if (want.type == S_IFREG) return want.ino == have.ino && want.dev == have.dev;
    if (want.type == S_IFLNK) return want.target == have.target;
    return true;
}

// Makes the entry `rel` of `root` (and all below it) as `pristine` has it;
// `made` collects the folders made.
bool make_entry(const std::string& pristine, const std::string& root, const std::string& rel, const Entry& e,
                std::vector<std::string>& made, std::string& err) {
    std::error_code ec;
    const std::string at = root + rel;
    if (e.type == S_IFDIR) {
        fs::create_directory(at, ec);
        if (!ec) made.push_back(rel);
    } else if (e.type == S_IFLNK) {
        fs::create_symlink(e.target, at, ec);
    } else if (::link((pristine + rel).c_str(), at.c_str()) != 0) {
        fs::copy_file(pristine + rel, at, ec);
    }
    if (ec) err = "cannot mend " + at + ": " + ec.message();
    return !ec;
}

// Makes the copy at `root` of `pristine` whole again: what was changed,
// added or removed since is put right; the rest is left alone.
bool mend(const std::string& pristine, const std::string& root, std::string& err) {
    const std::map<std::string, Entry>& want = pristine_entries(pristine);
    std::error_code ec;
    std::string removed;  // the last subtree removed, whose entries go with it
    std::set<std::string> kept;  // entries found as the pristine host has them
    for (const auto& [rel, have] : entries(root)) {
        if (!removed.empty() && rel.compare(0, removed.size() + 1, removed + "/") == 0) continue;
        auto w = want.find(rel);
        if (w != want.end() && same(w->second, have)) {
            kept.insert(rel);
            continue;
        }
        fs::remove_all(root + rel, ec);
        removed = rel;
    }
    // Parents come before their entries in the map's order ("/a" < "/a/b").
    std::vector<std::string> made;
    for (const auto& [rel, e] : want)
        if (!kept.count(rel) && !make_entry(pristine, root, rel, e, made, err)) return false;
    return true;
}

// What changed in a host since it was last mended, from the kernel's notices
// on each of its folders (a change by any process shows): a reset then looks
// only at the entries named in them, not at the whole host. A folder counts
// as the one watched at its place only while its watch lives (it was not
// removed or moved away) and it has the watched folder's file number (a
// folder removed while still open elsewhere says so only when closed).
class Watch {
public:
    ~Watch() { stop(); }
    bool active() const { return fd_ >= 0 && pid_ == ::getpid(); }

    // Watches every folder of `root`, a whole copy of a pristine host with
    // the entries `want`.
    bool start(const std::string& root, const std::map<std::string, Entry>& want) {
        stop();
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return false;
        pid_ = ::getpid();
        root_ = root;
        bool ok = add("");
        for (const auto& [rel, e] : want)
            if (ok && e.type == S_IFDIR) ok = add(rel);
        if (!ok) stop();
        return ok;
    }
    void stop() {
        if (fd_ >= 0 && pid_ == ::getpid()) ::close(fd_);
        fd_ = -1;
        dirs_.clear();
        wd_of_.clear();
    }
    // Watches a folder made by a mend.
    bool add(const std::string& rel) {
        struct stat st;
        const std::string at = root_ + rel;
        constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
        int wd = ::inotify_add_watch(fd_, at.c_str(), kMask);
        if (wd < 0 || ::lstat(at.c_str(), &st) != 0) return false;
        dirs_[wd] = {rel, st.st_ino};
        wd_of_[rel] = wd;
        return true;
    }
    // The entries created, removed or moved since the last call (their
    // paths below the root); false when that is not known (too many notices,
    // the root itself moved or gone).
    bool changed(std::set<std::string>& paths) {
        // A root removed while a file below it is still open says so only
        // when that file is closed; another folder may stand there now.
        struct stat root;
        if (::lstat(root_.c_str(), &root) != 0 || !watched("", root.st_ino)) return false;
        alignas(struct inotify_event) char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return true;
            if (n <= 0) return false;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) return false;
                auto it = dirs_.find(ev->wd);
                if (it == dirs_.end()) continue;  // a folder no longer watched
                const std::string rel = it->second.rel;
                if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    if (rel.empty()) return false;
                    // Its parent names it; its place is no longer watched.
                    auto w = wd_of_.find(rel);
                    if (w != wd_of_.end() && w->second == ev->wd) wd_of_.erase(w);
                    if (ev->mask & IN_MOVE_SELF) ::inotify_rm_watch(fd_, ev->wd);
                    if (ev->mask & (IN_IGNORED | IN_MOVE_SELF)) dirs_.erase(it);
                    continue;
                }
                if (ev->len > 0) paths.insert(rel + "/" + ev->name);
            }
        }
    }
    // Whether the folder at `rel` with the file number `ino` is the one
    // watched there.
    bool watched(const std::string& rel, ino_t ino) const {
        auto w = wd_of_.find(rel);
        if (w == wd_of_.end()) return false;
        auto d = dirs_.find(w->second);
        return d != dirs_.end() && d->second.ino == ino;
    }

private:
    struct Dir {
        std::string rel;
        ino_t ino;
    };
    int fd_ = -1;
    pid_t pid_ = 0;
    std::string root_;
    std::map<int, Dir> dirs_;                // by watch
    std::map<std::string, int> wd_of_;       // the live watch of each place
};

// One watch per host of this process, by its root (kept to the very end:
// the fixture puts its host back from a static destructor).
Watch& watch_of(const std::string& root) {
    static plat::Immortal<std::map<std::string, Watch>> watches;
    return (*watches)[root];
}

// As mend, for a host whose changes since its last mend `watch` knows:
// only the entries named in them are looked at.
bool mend_changed(const std::string& pristine, const std::string& root, Watch& watch, bool& known,
                  std::string& err) {
    std::set<std::string> paths;
    known = watch.changed(paths);
    if (!known) return false;
    const std::map<std::string, Entry>& want = pristine_entries(pristine);
    std::error_code ec;
    std::string redone;  // the last entry made again with all below it
    bool lost = false;   // a folder made could not be watched
    for (const std::string& rel : paths) {  // parents before their entries
        if (!redone.empty() && rel.compare(0, redone.size() + 1, redone + "/") == 0) continue;
        const std::string at = root + rel;
        auto w = want.find(rel);
        struct stat st;
        bool there = ::lstat(at.c_str(), &st) == 0;
        if (there && w != want.end()) {
            Entry have;
            have.type = st.st_mode & S_IFMT;
            have.dev = st.st_dev;
            have.ino = st.st_ino;
            if (have.type == S_IFLNK) {
                char buf[4096];
                ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
                if (n > 0) have.target.assign(buf, static_cast<size_t>(n));
            }
            const bool folder_ok = have.type != S_IFDIR || watch.watched(rel, have.ino);
            if (same(w->second, have) && folder_ok) continue;
        }
        if (there) fs::remove_all(at, ec);
        redone = rel;
        if (w == want.end()) continue;
        std::vector<std::string> made;
        if (!make_entry(pristine, root, rel, w->second, made, err)) return false;
        const std::string below = rel + "/";
        for (auto it = want.lower_bound(below); it != want.end() && it->first.compare(0, below.size(), below) == 0;
             ++it)
            if (!make_entry(pristine, root, it->first, it->second, made, err)) return false;
        for (const std::string& dir : made) lost = !watch.add(dir) || lost;
    }
    if (lost) watch.stop();  // the next reset mends the whole host
    return true;
}

// Mends the host `root`, a copy of `pristine` that was mended before in
// this process: from what changed when that is known, else whole; the host
// is watched from then on.
bool mend_again(const std::string& pristine, const std::string& root, std::string& err) {
    Watch& watch = watch_of(root);
    if (watch.active()) {
        bool known = false;
        if (mend_changed(pristine, root, watch, known, err) || !err.empty()) return err.empty();
        watch.stop();
    }
    if (!mend(pristine, root, err)) return false;
    watch.start(root, pristine_entries(pristine));  // without it, every reset mends the whole host
    return true;
}

std::string pool_of(const std::string& pristine) { return pristine + ".pool"; }

// Takes a copy put back earlier: moved to `root` (an empty folder or none).
bool take_from_pool(const std::string& pristine, const std::string& root) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pool_of(pristine), ec))
        if (::rename(e.path().c_str(), root.c_str()) == 0) return true;  // else another process took it
    return false;
}

bool link_tree(const std::string& from, const std::string& to, std::string& err) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string at = to + it->path().string().substr(from.size());
        if (it->is_symlink(ec)) {
            fs::create_symlink(fs::read_symlink(it->path(), ec), at, ec);
        } else if (it->is_directory(ec)) {
            fs::create_directory(at, ec);
        } else if (::link(it->path().c_str(), at.c_str()) != 0) {
            fs::copy_file(it->path(), at, ec);  // another file system
        }
        if (ec) break;
    }
    if (ec) err = "cannot copy the pristine host " + from + " to " + to + ": " + ec.message();
    return !ec;
}

}  // namespace

bool make_host(const std::string& cache_dir, const std::string& root, const plat::sim::HostOptions& opt,
               std::string& made_from, std::string& err) {
    std::string dir;
    if (!pristine(cache_dir, opt.adapters, dir, err)) return false;
    bool ok;
    if (made_from == dir) {
        ok = mend_again(dir, root, err);
    } else {
        if (!made_from.empty()) put_back(root, made_from);
        made_from.clear();
        if (take_from_pool(dir, root)) {
            ok = mend(dir, root, err);
        } else {
            ok = clear(root, err) && link_tree(dir, root, err);
        }
    }
    if (!ok) return false;
    made_from = dir;
    return plat::sim::apply_host_overrides(root, opt, err);
}

void put_back(const std::string& root, const std::string& made_from) {
    watch_of(root).stop();
    std::error_code ec;
    // A few spare copies per pristine host are enough for the tests that run at once.
    constexpr int kKept = 8;
    // A pristine host gone (the program's own cache, at its end) keeps no pool.
    if (!fs::is_directory(made_from, ec)) {
        fs::remove_all(root, ec);
        return;
    }
    std::string pool = pool_of(made_from);
    fs::create_directories(pool, ec);
    int n = 0;
    for (auto it = fs::directory_iterator(pool, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    std::string to = pool + "/host." + std::to_string(::getpid()) + "." + hex(std::hash<std::string>{}(root));
    if (n < kKept && ::rename(root.c_str(), to.c_str()) == 0) return;
    fs::remove_all(root, ec);
}

namespace {

// Files below the open folder `dir` (named `path`) that are links yet no
// longer carry the pristine time. Each file is looked at from its folder:
// every test process runs this over its whole host.
void changed_below(int dir, const std::string& path, std::vector<std::string>& changed) {
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return;
    }
    while (const dirent* de = ::readdir(d)) {
        const std::string name = de->d_name;
        if (name == "." || name == "..") continue;
        if (de->d_type == DT_DIR) {
            int sub = ::openat(::dirfd(d), de->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) changed_below(sub, path + "/" + name, changed);
            continue;
        }
        if (de->d_type != DT_REG && de->d_type != DT_UNKNOWN) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            int sub = ::openat(::dirfd(d), de->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) changed_below(sub, path + "/" + name, changed);
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink < 2) continue;
        if (st.st_mtim.tv_sec != kPristineTime || st.st_mtim.tv_nsec != 0) changed.push_back(path + "/" + name);
    }
    ::closedir(d);
}

}  // namespace

std::vector<std::string> changed_shared_files(const std::string& root) {
    std::vector<std::string> changed;
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) changed_below(dir, root, changed);
    return changed;
}

std::vector<std::string> changed_shared_files(const std::string& root, const std::string& made_from) {
    // Every file the copy still shares is one of the pristine host's, at its
    // place there: a look at those (no folder read) finds each, wherever the
    // copy put it. A pristine host made again meanwhile (another process
    // found one changed) holds other files: then the copy is walked.
    const std::map<std::string, Entry>& want = pristine_entries(made_from);
    int dir = ::open(made_from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || want.empty()) {
        if (dir >= 0) ::close(dir);
        return changed_shared_files(root);
    }
    std::vector<std::string> changed;
    for (const auto& [rel, e] : want) {
        if (e.type != S_IFREG) continue;
        struct stat st;
        if (::fstatat(dir, rel.c_str() + 1, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != e.ino ||
            st.st_dev != e.dev) {
            ::close(dir);
            return changed_shared_files(root);
        }
        if (st.st_mtim.tv_sec != kPristineTime || st.st_mtim.tv_nsec != 0) changed.push_back(root + rel);
    }
    ::close(dir);
    return changed;
}

namespace {
// The temporary folder the program started with: a test may point TMPDIR
// for a while at a folder of its own, which goes with the test.
const std::string g_tmp_at_start = [] {
    std::error_code ec;
    return fs::temp_directory_path(ec).string();
}();
}  // namespace

std::string cache_dir() {
    // With the build, unless the temporary folder (where the hosts are
    // made; TMPDIR) lies on another file system: links reach only their
    // own, so they go there then, named after the build's folder.
    const std::string& tmp = g_tmp_at_start;
#ifdef LANVORA_HOST_CACHE
    const std::string build = LANVORA_HOST_CACHE;
#else
    const std::string build = tmp + "/lanvora-simhost-cache";
#endif
    std::error_code ec;
    fs::create_directories(build, ec);
    struct stat a, b;
    if (::stat(build.c_str(), &a) != 0 || ::stat(tmp.c_str(), &b) != 0 || a.st_dev == b.st_dev) return build;
    // The program's own cache then, which goes with it: a run leaves its
    // TMPDIR as it found it. The programs it starts (a test program run
    // again for one test) use it too; a cache whose program ended without
    // removing it (killed, or a forked child's) goes with the next program
    // that ends after it.
    static constexpr const char* kPrefix = "lanvora-simhost-cache-";
    static constexpr const char* kInherited = "LANVORA_TEST_HOST_CACHE";
    struct OwnCache {
        pid_t owner;
        std::string top, dir;
        ~OwnCache() {
            // A forked child that ends through exit() leaves it to its parent.
            if (owner <= 0 || ::getpid() != owner) return;
            std::error_code ec;
            fs::remove_all(dir, ec);
            for (const auto& e : fs::directory_iterator(top, ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind(kPrefix, 0) != 0) continue;
                char* end = nullptr;
                const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), &end, 10);
                if (end == nullptr || *end != '\0' || pid <= 0) continue;
                if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
            }
        }
    };
    static const OwnCache own = [&] {
        const char* inherited = std::getenv(kInherited);
        if (inherited != nullptr && fs::path(inherited).parent_path() == fs::path(tmp))
            return OwnCache{0, tmp, inherited};
        const pid_t pid = ::getpid();
        std::string dir = tmp + "/" + kPrefix + std::to_string(pid);
        ::setenv(kInherited, dir.c_str(), 1);
        // Made in place: a copy's end would sweep at start-up.
        return OwnCache{pid, tmp, std::move(dir)};
    }();
    return own.dir;
}

namespace {

// Hosts still there when the tests are done (a test program's static
// hosts) are checked then, while a failure still counts.
std::mutex g_live_mu;
std::set<Host*> g_live;

class LiveHostsCheck : public ::testing::Environment {
public:
    void TearDown() override {
        std::lock_guard<std::mutex> g(g_live_mu);
        for (Host* h : g_live) h->check();
    }
};

// A simulated host takes the system's folders (/var, /etc, ...) for its
// own: a test's file in a TMPDIR below one would be looked for in the host.
// Checked as the tests start (not when they are only listed).
class TmpdirCheck : public ::testing::Environment {
public:
    void SetUp() override {
        std::error_code ec;
        const fs::path top = fs::temp_directory_path(ec);
        if (!ec && plat::sim::in_host_system_folder(fs::absolute(top, ec).lexically_normal().string()))
            setup_failed("TMPDIR " + top.string() +
                         " lies in a system folder a simulated host takes for its own; name one elsewhere (below "
                         "/tmp, say)");
    }
};

[[maybe_unused]] const bool g_tmpdir_checked = [] {
    ::testing::AddGlobalTestEnvironment(new TmpdirCheck);
    return true;
}();

void watch_live(Host* h) {
    static const bool added = [] {
        ::testing::AddGlobalTestEnvironment(new LiveHostsCheck);
        return true;
    }();
    (void)added;
    std::lock_guard<std::mutex> g(g_live_mu);
    g_live.insert(h);
}

}  // namespace

Host::Host(const std::string& root, const std::vector<std::string>& options) : root_(root) {
    std::vector<std::string> args = options;
    args.push_back(root);
    plat::sim::HostOptions opt;
    std::string r, err;
    bool help = false;
    if (!plat::sim::parse_host_options(args, opt, r, help, err) || !make_host(cache_dir(), root, opt, made_from_, err))
        ADD_FAILURE() << "simulated host not made at " << root << ": " << err;
    watch_live(this);
}

bool Host::check() {
    if (!checked_ && !made_from_.empty()) {
        checked_ = true;
        for (const auto& f : changed_shared_files(root_, made_from_)) {
            ADD_FAILURE() << f << " was changed in place while shared with a pristine host";
            clean_ = false;
        }
        if (!clean_) forget_pristine_hosts(cache_dir());
    }
    return clean_;
}

Host::~Host() {
    {
        std::lock_guard<std::mutex> g(g_live_mu);
        g_live.erase(this);
    }
    // Every process of the host is done by now.
    remove_host_semaphores(root_);
    if (!made_from_.empty() && check()) {
        put_back(root_, made_from_);
        return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void forget_pristine_hosts(const std::string& cache_dir) {
    const std::string& stamp = build_stamp().stamp;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache_dir, ec))
        if (e.path().filename().string().rfind(stamp + "-", 0) == 0) fs::remove_all(e.path(), ec);
}

}  // namespace testsupport::hostcache
