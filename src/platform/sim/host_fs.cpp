// The simulated host's files: the system's calls, or a host held in memory
// (see host_fs.h).
#include "host_fs.h"
#include "node_reuse.h"

#include "../backend.h"
#include "tools/simhost.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

namespace plat::sim {

namespace {

// Contents are kept in blocks shared with the loaded host until written, so
// that putting a 4 MiB flash image back costs a copy of its block list.
constexpr size_t kBlock = 4096;
// Descriptors of the memory host lie far above any the system hands out.
constexpr int kFdBase = 1 << 28;
constexpr dev_t kDev = 0x4d454d;  // one device for every memory file
constexpr int kMaxLinks = 40;
constexpr size_t kKeptPaths = 8192;  // paths whose resolution is kept

using Block = std::shared_ptr<std::string>;

struct Contents {
    mode_t mode = S_IFREG | 0644;
    std::string target;  // of a link
    std::vector<Block> blocks;
    uint64_t size = 0;
    int64_t mtime_ns = 0;
};

struct Inode {
    uint64_t ino = 0;
    uint64_t version = 0;
    Contents cur;
    std::shared_ptr<const Contents> loaded;  // null for a file made since the load
    bool dirty = false;
};
using Node = std::shared_ptr<Inode>;

struct OpenFile {
    Node node;
    uint64_t pos = 0;
    int flags = 0;
};

int64_t now_ns() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool is_dir(const Node& n) { return S_ISDIR(n->cur.mode); }
bool is_link(const Node& n) { return S_ISLNK(n->cur.mode); }
bool writable(int flags) { return (flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR; }

// The folder part of `path` into `out`.
void parent_into(std::string_view path, std::string& out) {
    const size_t slash = path.find_last_of('/');
    if (slash == 0 || slash == std::string_view::npos)
        out.assign("/");
    else
        out.assign(path.substr(0, slash));
}

std::string parent_of(const std::string& path) {
    std::string out;
    parent_into(path, out);
    return out;
}

// Components of an absolute path, with "." and empty ones dropped.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        if (!part.empty() && part != ".") out.push_back(std::move(part));
        at = end + 1;
    }
    return out;
}

class Store {
public:
    std::mutex mu;
    std::string root;
    std::atomic<uint64_t> changes{1};  // see hostfs::changes

    bool covers(const std::string& path) const {
        return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
    }
    static bool is_fd(int fd) { return fd >= kFdBase; }

    // ---- loading and putting back ----

    bool load(const std::string& dir, std::string& err) {
        root = dir;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        std::string up;
        for (const std::string& part : components(parent_of(root))) {
            up += "/" + part;
            add(up, make(S_IFDIR | 0755));
        }
        add("/", make(S_IFDIR | 0755));
        if (!load_tree(root, err)) return false;
        for (auto& [path, node] : names_) node->loaded = std::make_shared<const Contents>(node->cur);
        loaded_ = names_;
        return true;
    }

    void reset() {
        changes.fetch_add(1, std::memory_order_release);
        for (const Node& n : dirty_) {
            n->cur = *n->loaded;
            n->version = ++versions_;
            n->dirty = false;
        }
        dirty_.clear();
        // Where a path leads changes only with a folder or a link: a reset
        // that puts back plain files alone keeps what was found (every input
        // of a fuzz run would otherwise look up all its paths anew).
        bool structure = false;
        auto shapes = [](const Node& n) { return is_dir(n) || is_link(n); };
        for (const std::string& path : moved_) {
            auto now = names_.find(path);
            if (now != names_.end() && shapes(now->second)) structure = true;
            auto l = loaded_.find(path);
            if (l != loaded_.end()) {
                if (shapes(l->second)) structure = true;
                name_nodes_.put(names_, path, l->second);
            } else {
                // Paths leading to it were never kept (see lookup).
                drop_name(path);
            }
        }
        moved_nodes_.clear(moved_);
        ++generation_;
        if (structure) forget_paths();
        else forget_made();
    }

    // ---- names ----

    // The inode a path names, following links (the last one only with
    // `follow`). `where` gets the path of the last component as found.
    int lookup(const std::string& path, bool follow, Node& node, std::string& where) {
        // Where a path leads changes only when a folder or link does: what
        // was found is kept until then.
        auto& known = paths_[follow ? 1 : 0];
        auto hit = known.find(path);
        if (hit != known.end()) {
            where = hit->second;
            auto it = names_.find(where);
            if (it == names_.end()) {
                node.reset();
                return -ENOENT;
            }
            node = it->second;
            return 0;
        }
        int rc = resolve(path, follow, node, where);
        if ((rc == 0 || rc == -ENOENT) && !where.empty() && !(node && is_link(node) && follow)) {
            // A name made since the load (a rewrite's temporary file, of a
            // new name each time) is kept until the reset only, in nodes
            // kept from the last: what an input keeps is gone when it ends,
            // and a store read by key, again and again, finds its file's
            // path without resolving it.
            const bool loaded = loaded_.count(where) != 0;
            if (loaded || made_ < kKeptPaths) {
                if (known.size() >= kKeptPaths) forget_paths();
                path_nodes_[follow ? 1 : 0].put(known, path, where);
                if (!loaded) note_made(follow, path);
            }
        }
        return rc;
    }

    // lookup without the path found, for the calls that only read.
    int find(const std::string& path, bool follow, Node& node) {
        auto& known = paths_[follow ? 1 : 0];
        auto hit = known.find(path);
        if (hit == known.end()) return lookup(path, follow, node, found_);
        auto it = names_.find(hit->second);
        if (it == names_.end()) {
            node.reset();
            return -ENOENT;
        }
        node = it->second;
        return 0;
    }

    int resolve(const std::string& path, bool follow, Node& node, std::string& where) {
        int hops = 0;
        // A link's target, once one is followed; until then `path` itself.
        std::string target;
        const std::string* p = &path;
        for (;;) {
            where.clear();
            // The folder part and the folder it leads to go into memory the
            // store keeps: a path not known yet costs no copies of it.
            const size_t slash = p->find_last_of('/');
            parent_into(*p, parent_);
            int rc = resolve_dir(parent_, dir_, hops);
            if (rc < 0) return rc;
            const std::string_view name = std::string_view(*p).substr(slash == std::string::npos ? 0 : slash + 1);
            if (name == "..") {
                where = parent_of(dir_);
            } else if (name.empty() || name == ".") {
                where = dir_;
            } else {
                where.reserve(dir_.size() + 1 + name.size());
                if (dir_ != "/") where = dir_;
                where += '/';
                where += name;
            }
            auto it = names_.find(where);
            if (it == names_.end()) {
                node.reset();
                return -ENOENT;
            }
            if (!follow || !is_link(it->second)) {
                node = it->second;
                return 0;
            }
            if (++hops > kMaxLinks) return -ELOOP;
            const std::string& t = it->second->cur.target;
            target = !t.empty() && t[0] == '/' ? t : parent_of(where) + "/" + t;
            p = &target;
        }
    }

    int stat(const std::string& path, bool follow, struct stat& st) {
        Node n;
        int rc = find(path, follow, n);
        if (rc < 0) return rc;
        fill(n, st);
        return 0;
    }

    int open(const std::string& path, int flags, unsigned mode) {
        Node n;
        bool nofollow = (flags & O_NOFOLLOW) != 0;
        // Only a file to be made needs the path it will have (found_ is
        // where find puts it).
        std::string& where = found_;
        where.clear();
        int rc = (flags & O_CREAT) ? lookup(path, !nofollow, n, where) : find(path, !nofollow, n);
        if (rc == 0 && nofollow && is_link(n)) return -ELOOP;
        if (rc == -ENOENT && !where.empty() && (flags & O_CREAT)) {
            if (!folder_of_is_dir(where)) return -ENOENT;
            n = make(S_IFREG | (mode & 07777));
            add(where, n);
            moved_nodes_.insert(moved_, where);
            changed(where, false);
        } else if (rc < 0) {
            return rc;
        } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
            return -EEXIST;
        }
        if (is_dir(n) && writable(flags)) return -EISDIR;
        if ((flags & O_DIRECTORY) && !is_dir(n)) return -ENOTDIR;
        if ((flags & O_TRUNC) && writable(flags) && !is_dir(n)) truncate(n, 0);
        int fd = next_fd_++;
        fd_nodes_.put(fds_, fd, OpenFile{n, 0, flags});
        return fd;
    }

    int close(int fd) {
        OpenFile gone;
        return fd_nodes_.take(fds_, fd, gone) ? 0 : -EBADF;
    }

    OpenFile* file(int fd) {
        auto it = fds_.find(fd);
        return it == fds_.end() ? nullptr : &it->second;
    }

    ssize_t pread(OpenFile& f, void* buf, size_t len, uint64_t off) {
        if ((f.flags & O_ACCMODE) == O_WRONLY) return -EBADF;
        if (is_dir(f.node)) return -EISDIR;
        const Contents& c = f.node->cur;
        if (off >= c.size) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(len, c.size - off));
        char* out = static_cast<char*>(buf);
        for (size_t done = 0; done < n;) {
            uint64_t at = off + done;
            size_t in_block = static_cast<size_t>(at % kBlock);
            size_t take = std::min(n - done, kBlock - in_block);
            // A block holds the bytes up to the last one written in it; the
            // rest of it reads as zeros.
            const std::string& b = *c.blocks[at / kBlock];
            const size_t have = b.size() > in_block ? std::min(take, b.size() - in_block) : 0;
            if (have) std::memcpy(out + done, b.data() + in_block, have);
            if (have < take) std::memset(out + done + have, 0, take - have);
            done += take;
        }
        return static_cast<ssize_t>(n);
    }

    ssize_t pwrite(OpenFile& f, const void* buf, size_t len, uint64_t off) {
        if (!writable(f.flags)) return -EBADF;
        if (len == 0) return 0;
        Node& n = f.node;
        if (off + len > n->cur.size) grow(n, off + len);
        touch(n);
        const char* in = static_cast<const char*>(buf);
        for (size_t done = 0; done < len;) {
            uint64_t at = off + done;
            size_t in_block = static_cast<size_t>(at % kBlock);
            size_t put = std::min(len - done, kBlock - in_block);
            Block& whole = n->cur.blocks[static_cast<size_t>(at / kBlock)];
            if (put == kBlock && whole.use_count() > 1) {
                // A block written whole is not copied first (a flash image
                // written over a page at a time).
                whole = std::make_shared<std::string>(in + done, put);
            } else {
                std::string& b = own_block(n, at / kBlock);
                if (b.size() < in_block + put) b.resize(in_block + put, '\0');
                std::memcpy(b.data() + in_block, in + done, put);
            }
            done += put;
        }
        return static_cast<ssize_t>(len);
    }

    void truncate(Node& n, uint64_t size) {
        touch(n);
        if (size > n->cur.size) {
            grow(n, size);
            return;
        }
        n->cur.size = size;
        n->cur.blocks.resize(static_cast<size_t>((size + kBlock - 1) / kBlock));
        // What lay past the new end reads as zeros if the file grows again.
        if (size % kBlock && n->cur.blocks.back()->size() > size % kBlock)
            own_block(n, size / kBlock).resize(static_cast<size_t>(size % kBlock));
    }

    int unlink(const std::string& path) {
        Node n;
        std::string where;
        int rc = lookup(path, false, n, where);
        if (rc < 0) return rc;
        if (is_dir(n)) return -EISDIR;
        drop_name(where);
        moved_nodes_.insert(moved_, where);
        changed(where, is_link(n));
        return 0;
    }

    int rename(const std::string& from, const std::string& to) {
        Node n, old;
        std::string& src = from_;
        std::string& dst = to_;
        int rc = lookup(from, false, n, src);
        if (rc < 0) return rc;
        rc = lookup(to, false, old, dst);
        if (rc < 0 && rc != -ENOENT) return rc;
        if (dst.empty()) return rc;
        if (!folder_of_is_dir(dst)) return -ENOENT;
        if (src == dst) return 0;
        if (old && is_dir(old) != is_dir(n)) return is_dir(old) ? -EISDIR : -ENOTDIR;
        if (is_dir(n) && dst.compare(0, src.size() + 1, src + "/") == 0) return -EINVAL;
        drop_name(src);
        moved_nodes_.insert(moved_, src);
        const bool structure = is_dir(n) || is_link(n) || (old && is_link(old));
        changed(src, structure);
        if (!is_dir(n)) {
            name_nodes_.put(names_, dst, n);
            moved_nodes_.insert(moved_, dst);
            changed(dst, structure);
            return 0;
        }
        // A folder moves with everything below it.
        std::vector<std::pair<std::string, Node>> moving{{dst, n}};
        const std::string below = src + "/";
        for (const auto& [path, node] : names_)
            if (path.compare(0, below.size(), below) == 0) moving.emplace_back(dst + path.substr(src.size()), node);
        erase_below(src);
        if (old) erase_below(dst);
        for (auto& [path, node] : moving) {
            name_nodes_.put(names_, path, node);
            moved_nodes_.insert(moved_, path);
            changed(path, structure);
        }
        return 0;
    }

    int mkdir(const std::string& path, unsigned mode) {
        Node n;
        std::string where;
        int rc = lookup(path, false, n, where);
        if (rc == 0) return -EEXIST;
        if (rc != -ENOENT || where.empty()) return rc;
        if (!folder_of_is_dir(where)) return -ENOENT;
        add(where, make(S_IFDIR | (mode & 07777)));
        moved_nodes_.insert(moved_, where);
        changed(where, true);
        return 0;
    }

    int readlink(const std::string& path, std::string& target) {
        Node n;
        std::string where;
        int rc = lookup(path, false, n, where);
        if (rc < 0) return rc;
        if (!is_link(n)) return -EINVAL;
        target = n->cur.target;
        return 0;
    }

    int list(const std::string& path, std::vector<std::string>& out) {
        Node n;
        std::string where;
        int rc = lookup(path, true, n, where);
        if (rc < 0) return rc;
        if (!is_dir(n)) return -ENOTDIR;
        out.clear();
        std::string prefix = where == "/" ? "/" : where + "/";
        for (const auto& [name, node] : names_)
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                name.find('/', prefix.size()) == std::string::npos)
                out.push_back(name.substr(prefix.size()));
        return 0;
    }

    // The whole content and version of the file at `path` (0 when there is
    // none, or it is no plain file).
    uint64_t read_whole(const std::string& path, std::string& out) {
        Node n;
        if (find(path, true, n) != 0 || !S_ISREG(n->cur.mode)) return 0;
        out.resize(static_cast<size_t>(n->cur.size));
        OpenFile f{n, 0, O_RDONLY};
        pread(f, out.data(), out.size(), 0);
        return n->version;
    }

    uint64_t version(const std::string& path) {
        Node n;
        return find(path, true, n) == 0 ? n->version : 0;
    }
    // Grows with every name made, removed or replaced in `dir`, and with
    // every reset.
    uint64_t epoch(const std::string& dir) {
        auto it = dir_epochs_.find(dir);
        return generation_ << 32 | (it == dir_epochs_.end() ? 0 : it->second);
    }

    void fill(const Node& n, struct stat& st) const {
        st = {};
        st.st_dev = kDev;
        st.st_ino = static_cast<ino_t>(n->ino);
        st.st_mode = n->cur.mode;
        // Every file of a host held in memory is the running user's: he
        // loaded the host or the process made it.
        static const uid_t uid = ::getuid();
        static const gid_t gid = ::getgid();
        st.st_uid = uid;
        st.st_gid = gid;
        st.st_nlink = 1;
        st.st_size = static_cast<off_t>(is_link(n) ? n->cur.target.size() : n->cur.size);
        st.st_blksize = kBlock;
        st.st_mtim.tv_sec = static_cast<time_t>(n->cur.mtime_ns / 1000000000);
        st.st_mtim.tv_nsec = static_cast<long>(n->cur.mtime_ns % 1000000000);
    }

private:
    std::unordered_map<std::string, Node> names_;   // every path of the host and its ancestors
    std::unordered_map<std::string, Node> loaded_;  // the names as loaded
    std::set<std::string> moved_;         // names made, removed or replaced since
    // The nodes of names gone and of the last reset's changes, kept: every
    // input of a fuzz run makes and renames files of new names, which then
    // cost no allocation for their entries.
    NodeReuse<decltype(names_)> name_nodes_;
    NodeReuse<decltype(moved_)> moved_nodes_;
    std::vector<Node> dirty_;             // loaded files written since
    std::unordered_map<int, OpenFile> fds_;
    NodeReuse<decltype(fds_)> fd_nodes_;
    // The folders a path's folder part resolved to, and where whole paths
    // led (without and with the last link followed), while no folder or
    // link changed.
    std::unordered_map<std::string, std::string> dirs_;
    std::unordered_map<std::string, std::string> paths_[2];
    NodeReuse<std::unordered_map<std::string, std::string>> path_nodes_[2];
    // The first made_ entries: paths kept since the reset that lead to names
    // made since the load, and whether the last link was followed (the
    // strings keep their memory for the next input's).
    std::vector<std::pair<bool, std::string>> made_paths_;
    size_t made_ = 0;
    // What resolve and find work in, kept for the next call (mu is held).
    std::string parent_, dir_, found_, from_, to_;
    int next_fd_ = kFdBase;
    uint64_t versions_ = 0;
    uint64_t inos_ = 0;
    uint64_t generation_ = 1;  // resets so far, plus one
    std::unordered_map<std::string, uint64_t> dir_epochs_;  // names changed, by folder

    Node make(mode_t mode) {
        auto n = std::make_shared<Inode>();
        n->ino = ++inos_;
        n->version = ++versions_;
        n->cur.mode = mode;
        n->cur.mtime_ns = now_ns();
        return n;
    }
    void add(const std::string& path, Node n) { name_nodes_.put(names_, path, std::move(n)); }
    // The name goes; its inode with it unless something else holds it.
    void drop_name(const std::string& path) {
        Node gone;
        name_nodes_.take(names_, path, gone);
    }
    // Whether the folder part of `path` names a folder of the host.
    bool folder_of_is_dir(const std::string& path) {
        parent_into(path, parent_);
        auto parent = names_.find(parent_);
        return parent != names_.end() && is_dir(parent->second);
    }

    // A name in the folder of `path` changed; `structure` when a folder or
    // link came or went, which may change what other paths lead to.
    void changed(const std::string& path, bool structure) {
        changes.fetch_add(1, std::memory_order_release);
        parent_into(path, parent_);
        ++dir_epochs_[parent_];
        if (structure) forget_paths();
    }

    void forget_paths() {
        dirs_.clear();
        paths_[0].clear();
        paths_[1].clear();
        made_ = 0;
    }

    void note_made(bool follow, const std::string& path) {
        if (made_ == made_paths_.size()) made_paths_.emplace_back();
        made_paths_[made_].first = follow;
        made_paths_[made_].second.assign(path);
        ++made_;
    }
    // The paths kept to names made since the load go, their nodes kept.
    void forget_made() {
        for (size_t i = 0; i < made_; ++i) {
            const auto& [follow, path] = made_paths_[i];
            path_nodes_[follow ? 1 : 0].erase(paths_[follow ? 1 : 0], path);
        }
        made_ = 0;
    }

    void erase_below(const std::string& dir) {
        const std::string prefix = dir + "/";
        for (auto it = names_.begin(); it != names_.end();) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) {
                ++it;
                continue;
            }
            moved_nodes_.insert(moved_, it->first);
            changed(it->first, true);
            it = names_.erase(it);
        }
    }

    // A folder path with every link in it followed.
    int resolve_dir(const std::string& dir, std::string& out, int& hops) {
        auto cached = dirs_.find(dir);
        if (cached != dirs_.end()) {
            out = cached->second;
            return 0;
        }
        std::vector<std::string> todo = components(dir);
        std::reverse(todo.begin(), todo.end());
        std::string cur;
        while (!todo.empty()) {
            std::string part = std::move(todo.back());
            todo.pop_back();
            if (part == "..") {
                cur = cur.empty() ? cur : parent_of(cur);
                if (cur == "/") cur.clear();
                continue;
            }
            std::string next = cur + "/" + part;
            auto it = names_.find(next);
            if (it == names_.end()) return -ENOENT;
            if (is_link(it->second)) {
                if (++hops > kMaxLinks) return -ELOOP;
                const std::string& t = it->second->cur.target;
                std::vector<std::string> more = components(t);
                for (auto m = more.rbegin(); m != more.rend(); ++m) todo.push_back(*m);
                if (!t.empty() && t[0] == '/') cur.clear();
                continue;
            }
            if (!is_dir(it->second)) return -ENOTDIR;
            cur = std::move(next);
        }
        out = cur.empty() ? "/" : cur;
        dirs_[dir] = out;
        return 0;
    }

    void touch(Node& n) {
        changes.fetch_add(1, std::memory_order_release);
        if (n->loaded && !n->dirty) {
            n->dirty = true;
            dirty_.push_back(n);
        }
        n->version = ++versions_;
        n->cur.mtime_ns = now_ns();
    }

    void grow(Node& n, uint64_t size) {
        size_t blocks = static_cast<size_t>((size + kBlock - 1) / kBlock);
        // A new block holds nothing (reads as zeros) until written: a small
        // file costs the bytes it holds, not a zeroed page.
        while (n->cur.blocks.size() < blocks) n->cur.blocks.push_back(std::make_shared<std::string>());
        n->cur.size = size;
    }

    // A block of this file alone, copied first when the loaded host (or
    // another copy) still shares it.
    std::string& own_block(Node& n, uint64_t index) {
        Block& b = n->cur.blocks[static_cast<size_t>(index)];
        if (b.use_count() > 1) b = std::make_shared<std::string>(*b);
        return *b;
    }

    bool load_tree(const std::string& dir, std::string& err) {
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            err = dir + ": not a folder";
            return false;
        }
        add(dir, make(S_IFDIR | (st.st_mode & 07777)));
        DIR* h = ::opendir(dir.c_str());
        if (!h) {
            err = dir + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> entries;
        while (const struct dirent* e = ::readdir(h))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.push_back(e->d_name);
        ::closedir(h);
        for (const std::string& name : entries) {
            const std::string path = dir + "/" + name;
            if (::lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                if (!load_tree(path, err)) return false;
            } else if (S_ISLNK(st.st_mode)) {
                Node n = make(S_IFLNK | 0777);
                if (os::read_link(path, n->cur.target) != 0) continue;
                add(path, n);
            } else if (S_ISREG(st.st_mode)) {
                Node n = make(S_IFREG | (st.st_mode & 07777));
                std::string data;
                // No memory host is in place while one loads: this reads the disk.
                if (!hostfs::read_file(path, data)) {
                    err = path + ": cannot be read";
                    return false;
                }
                OpenFile f{n, 0, O_RDWR};
                pwrite(f, data.data(), data.size(), 0);
                n->cur.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
                add(path, n);
            }
        }
        return true;
    }
};

Store* g_store = nullptr;

// The memory host when `path` lies in it.
Store* store_for(const std::string& path) { return g_store && g_store->covers(path) ? g_store : nullptr; }
Store* store_for(int fd) { return g_store && Store::is_fd(fd) ? g_store : nullptr; }

}  // namespace

bool use_memory_host(const std::string& root, std::string& err) {
    if (g_store) {
        err = "a memory host is loaded already";
        return false;
    }
    auto s = std::make_unique<Store>();
    if (!s->load(root, err)) return false;
    g_store = s.release();  // lives as long as the process: kept descriptors use it to the end
    return true;
}

void reset_memory_host() {
    if (!g_store) return;
    std::lock_guard<std::mutex> g(g_store->mu);
    g_store->reset();
}

namespace hostfs {

bool memory() { return g_store != nullptr; }

int open(const std::string& path, int flags, unsigned mode) {
    Store* s = store_for(path);
    if (!s) return os::open(path, flags, mode);
    std::lock_guard<std::mutex> g(s->mu);
    return s->open(path, flags, mode);
}

ssize_t pread(int fd, void* buf, size_t len, uint64_t offset) {
    Store* s = store_for(fd);
    if (!s) return os::pread(fd, buf, len, offset);
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    return f ? s->pread(*f, buf, len, offset) : -EBADF;
}

ssize_t pwrite(int fd, const void* buf, size_t len, uint64_t offset) {
    Store* s = store_for(fd);
    if (!s) return os::pwrite(fd, buf, len, offset);
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    return f ? s->pwrite(*f, buf, len, offset) : -EBADF;
}

ssize_t read(int fd, void* buf, size_t len) {
    Store* s = store_for(fd);
    if (!s) return os::read(fd, buf, len);
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    if (!f) return -EBADF;
    ssize_t n = s->pread(*f, buf, len, f->pos);
    if (n > 0) f->pos += static_cast<uint64_t>(n);
    return n;
}

ssize_t write(int fd, const void* buf, size_t len) {
    Store* s = store_for(fd);
    if (!s) return os::write(fd, buf, len);
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    if (!f) return -EBADF;
    if (f->flags & O_APPEND) f->pos = f->node->cur.size;
    ssize_t n = s->pwrite(*f, buf, len, f->pos);
    if (n > 0) f->pos += static_cast<uint64_t>(n);
    return n;
}

off_t lseek(int fd, off_t offset, int whence) {
    Store* s = store_for(fd);
    if (!s) return os::lseek(fd, offset, whence);
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    if (!f) return -EBADF;
    int64_t base = whence == SEEK_SET ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(f->pos)
                   : whence == SEEK_END ? static_cast<int64_t>(f->node->cur.size)
                                        : -1;
    if (base < 0 || base + offset < 0) return -EINVAL;
    f->pos = static_cast<uint64_t>(base + offset);
    return static_cast<off_t>(f->pos);
}

int ftruncate(int fd, uint64_t size) {
    Store* s = store_for(fd);
    if (!s) return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    if (!f || !writable(f->flags)) return f ? -EINVAL : -EBADF;
    s->truncate(f->node, size);
    return 0;
}

int fstat(int fd, struct stat& st) {
    Store* s = store_for(fd);
    if (!s) return ::fstat(fd, &st) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    OpenFile* f = s->file(fd);
    if (!f) return -EBADF;
    s->fill(f->node, st);
    return 0;
}

int fchmod(int fd, unsigned mode) {
    Store* s = store_for(fd);
    if (!s) return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->file(fd) ? 0 : -EBADF;
}

int fchgrp(int fd, unsigned gid) {
    Store* s = store_for(fd);
    if (!s) return ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(gid)) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->file(fd) ? 0 : -EBADF;
}

int flock(int fd, int op) {
    Store* s = store_for(fd);
    if (!s) {
        int r;
        do { r = ::flock(fd, op); } while (r < 0 && errno == EINTR);
        return r < 0 ? -errno : 0;
    }
    // One process holds the memory host: there is nobody to keep out.
    std::lock_guard<std::mutex> g(s->mu);
    return s->file(fd) ? 0 : -EBADF;
}

int fsync(int fd) {
    Store* s = store_for(fd);
    if (!s) return ::fsync(fd) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->file(fd) ? 0 : -EBADF;
}

int close(int fd) {
    Store* s = store_for(fd);
    if (!s) return os::close(fd);
    std::lock_guard<std::mutex> g(s->mu);
    return s->close(fd);
}

int stat(const std::string& path, struct stat& st) {
    Store* s = store_for(path);
    if (!s) return ::stat(path.c_str(), &st) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->stat(path, true, st);
}

int lstat(const std::string& path, struct stat& st) {
    Store* s = store_for(path);
    if (!s) return ::lstat(path.c_str(), &st) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->stat(path, false, st);
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path, st) == 0;
}

int unlink(const std::string& path) {
    Store* s = store_for(path);
    if (!s) return ::unlink(path.c_str()) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->unlink(path);
}

int rename(const std::string& from, const std::string& to) {
    Store* a = store_for(from);
    Store* b = store_for(to);
    if (!a && !b) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
    if (a != b) return -EXDEV;  // between the memory host and the disk
    std::lock_guard<std::mutex> g(a->mu);
    return a->rename(from, to);
}

int mkdir(const std::string& path, unsigned mode) {
    Store* s = store_for(path);
    if (!s) return ::mkdir(path.c_str(), mode) == 0 ? 0 : -errno;
    std::lock_guard<std::mutex> g(s->mu);
    return s->mkdir(path, mode);
}

int readlink(const std::string& path, std::string& target) {
    Store* s = store_for(path);
    if (!s) return os::read_link(path, target);
    std::lock_guard<std::mutex> g(s->mu);
    return s->readlink(path, target);
}

int list(const std::string& dir, std::vector<std::string>& names) {
    Store* s = store_for(dir);
    if (s) {
        std::lock_guard<std::mutex> g(s->mu);
        return s->list(dir, names);
    }
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -errno;
    while (const struct dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
    return 0;
}

bool read_file(const std::string& path, std::string& out) {
    int fd = open(path, O_RDONLY, 0);
    if (fd < 0) return false;
    out.clear();
    char buf[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A state file gives less than asked only at its end: no read more
        // to be told so.
        if (static_cast<size_t>(n) < sizeof buf) break;
    }
    close(fd);
    return ok;
}

bool append_file(const std::string& path, const std::string& data) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    return close(fd) == 0 && ok;
}

uint64_t read_versioned(const std::string& path, std::string& out) {
    Store* s = store_for(path);
    if (!s) return 0;
    std::lock_guard<std::mutex> g(s->mu);
    return s->read_whole(path, out);
}

uint64_t version(const std::string& path) {
    Store* s = store_for(path);
    if (!s) return 0;
    std::lock_guard<std::mutex> g(s->mu);
    return s->version(path);
}

uint64_t changes() { return g_store ? g_store->changes.load(std::memory_order_acquire) : 0; }

bool holds(const std::string& path) { return store_for(path) != nullptr; }
bool holds(int fd) { return store_for(fd) != nullptr; }

uint64_t epoch(const std::string& dir) {
    if (!g_store) return 0;
    std::lock_guard<std::mutex> g(g_store->mu);
    return g_store->epoch(dir);
}

}  // namespace hostfs

}  // namespace plat::sim
