// Who and where the program runs on a simulated host. Host name, kernel
// release, user and group names, the effective IDs and the System V
// semaphore keys come from the state directory, never from the machine that
// runs the simulation, so runs repeat anywhere and two hosts never share a
// semaphore.
//
//   <root>/sim/identity                 "euid=N" and "egid=N" lines (0 when absent),
//                                       "uid=N" (the real user; the effective one when absent)
//   <root>/etc/passwd, <root>/etc/group the names, in the usual colon format
//   <root>/etc/hostname                 the host name
//   <root>/proc/sys/kernel/osrelease    the kernel release
//   <root>/sim/sem_keys                 the semaphore keys handed out, "0x%08x" a line
//
// A host is the machine user's who made its folders: no other machine user,
// root included, runs on it.
#include "host_fs.h"
#include "sim.h"

#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace plat::sim {

namespace {

std::string first_line(const std::string& path, const std::string& def) {
    // Asked at every uname: through the state cache.
    std::string text;
    if (!fcache::read(path, text)) return def;
    text = text.substr(0, text.find('\n'));
    return text.empty() ? def : text;
}

// The name whose third field is `id` in a passwd or group file.
bool name_of(const std::string& path, unsigned id, std::string& name) {
    std::string text;
    if (!file_read(path, text)) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string n, pw, num;
        if (!std::getline(fields, n, ':') || !std::getline(fields, pw, ':') || !std::getline(fields, num, ':')) continue;
        uint64_t v = 0;
        if (parse_u64(num, v) && v == id && !n.empty()) {
            name = n;
            return true;
        }
    }
    return false;
}

// The IDs the identity file gives ("uid" absent: the effective one).
struct Ids {
    unsigned euid = 0, egid = 0, ruid = 0;
};

Ids parse_ids(const KvView& kv) {
    Ids ids;
    uint64_t v = 0;
    if (parse_u64(kv_get(kv, "euid"), v)) ids.euid = static_cast<unsigned>(v);
    if (parse_u64(kv_get(kv, "egid"), v)) ids.egid = static_cast<unsigned>(v);
    ids.ruid = parse_u64(kv_get(kv, "uid"), v) ? static_cast<unsigned>(v) : ids.euid;
    return ids;
}

// The identity of the host at `root`, under a path named once per host:
// every stat of a file the runs made asks for the user. A host held in
// memory changes only through the memory host: while nothing in it changed,
// the IDs taken last stand without a look at the file.
Ids ids_of(const std::string& root) {
    thread_local std::string last_root, path;
    thread_local hostfs::Unchanged watch;
    thread_local Ids kept;
    if (path.empty() || root != last_root) {
        last_root = root;
        path = root + "/sim/identity";
        watch = hostfs::Unchanged{};
    }
    if (watch.since_last_look(path)) return kept;
    kept = parse_ids(*kv_view(path));
    return kept;
}

void copy(char* dst, size_t cap, const std::string& src) {
    size_t n = std::min(src.size(), cap - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

unsigned identity_euid(const std::string& root) { return ids_of(root).euid; }
unsigned identity_ruid(const std::string& root) { return ids_of(root).ruid; }
unsigned identity_egid(const std::string& root) { return ids_of(root).egid; }

bool identity_user_name(const std::string& root, unsigned uid, std::string& name) {
    return name_of(root + "/etc/passwd", uid, name);
}

bool identity_group_name(const std::string& root, unsigned gid, std::string& name) {
    return name_of(root + "/etc/group", gid, name);
}

int identity_uname(const std::string& root, struct utsname* out) {
    std::memset(out, 0, sizeof *out);
    copy(out->sysname, sizeof out->sysname, "Linux");
    copy(out->nodename, sizeof out->nodename, first_line(root + "/etc/hostname", "simhost"));
    copy(out->release, sizeof out->release, first_line(root + "/proc/sys/kernel/osrelease", "0.0.0-sim"));
    copy(out->version, sizeof out->version, "#1 SMP");
    copy(out->machine, sizeof out->machine, "x86_64");
    return 0;
}

namespace {
// 0, or the negative errno of the failed open or write.
int note_key_on_disk(const std::string& path, const char* line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        // A host folder without the simulator's own (a host without
        // adapters) still lists its keys, or its sets outlive it.
        ::mkdir(path.substr(0, path.find_last_of('/')).c_str(), 0755);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (fd < 0) return -errno;
    const size_t len = std::strlen(line);
    const ssize_t w = ::write(fd, line, len);
    const int rc = w == static_cast<ssize_t>(len) ? 0 : w < 0 ? -errno : -EIO;
    ::close(fd);
    return rc;
}

// A set whose key the host does not list would outlive the host: none is
// made, and the user is told once.
int unlisted(const std::string& path, int rc) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        console_printf(2, "The simulated host's list of semaphore keys %s cannot be written (%s): no set is made.\n",
                       path.c_str(), std::strerror(-rc));
    return rc;
}
}  // namespace

int identity_sem_key(const std::string& root, int key, int& system_key) {
    // FNV-1a over the state directory, folded into the caller's key.
    uint32_t h = 2166136261u;
    for (unsigned char c : root) h = (h ^ c) * 16777619u;
    uint32_t k = (static_cast<uint32_t>(key) ^ h) & 0x7FFFFFFFu;
    if (k == 0) k = 1;  // never IPC_PRIVATE
    system_key = static_cast<int>(k);
    // The host lists the keys its processes used (sim/sem_keys), so that
    // whoever removes the host can remove its semaphore sets with it.
    char line[16];
    std::snprintf(line, sizeof line, "0x%08x\n", k);
    const std::string path = root + "/sim/sem_keys";
    if (hostfs::memory()) {
        // A host held in memory still lists its keys on the disk: the sets
        // are the system's, and outlive every reset of the host.
        static std::mutex mu;
        static std::set<std::string> noted;
        std::lock_guard<std::mutex> g(mu);
        const std::string entry = path + "\n" + line;
        if (noted.count(entry)) return 0;
        if (const int rc = note_key_on_disk(path, line); rc < 0) return unlisted(path, rc);
        noted.insert(entry);
        return 0;
    }
    std::string known;
    fcache::read(path, known);
    if (known.find(line) != std::string::npos) return 0;
    const int rc = own_file(path) ? note_key_on_disk(path, line) : -EIO;
    return rc < 0 ? unlisted(path, rc) : 0;
}

std::string machine_user_named(unsigned uid) {
    std::string named = "uid " + std::to_string(uid);
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name && *found->pw_name)
        named = std::string(found->pw_name) + " (" + named + ")";
    return named;
}

bool host_of_another(const std::string& root, unsigned user, unsigned& owner) {
    // The state folder, and the simulator's own in it: whoever made them
    // made the host.
    for (const std::string& folder : {root, root + "/sim"}) {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid == user) continue;
        owner = st.st_uid;
        return true;
    }
    return false;
}

}  // namespace plat::sim
