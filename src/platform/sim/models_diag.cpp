// Driver attributes of the diagnostic side: diagnostic mode, external
// loopback and the RSS ring count.
#include "host_fs.h"
#include "models.h"

#include "platform/immortal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

namespace plat::sim {

namespace {

ssize_t read_text_at(const std::string& text, void* buf, size_t len, uint64_t off) {
    if (off >= text.size()) return 0;
    size_t n = std::min(len, text.size() - static_cast<size_t>(off));
    std::memcpy(buf, text.data() + off, n);
    return static_cast<ssize_t>(n);
}

ssize_t read_attr_file(const DevCtx& dev, const char* attr, void* buf, size_t len, uint64_t off) {
    // Through the state cache: the folder's watch drops it when any process
    // changes the file.
    std::string text;
    if (!fcache::read(dev.dev_dir + "/" + attr, text)) return -EIO;
    return read_text_at(text, buf, len, off);
}

// Descriptors of the files a model writes at nearly every request (the
// diagnostic mode and its log), opened once and used again while the
// folder shows no change of which file a name stands for (created, removed,
// renamed, linked). A host whose folders cannot be watched opens them at
// every write, as do more files than kKept at a time.
class KeptFiles {
public:
    struct Kept {
        int fd;
        uint64_t epoch;
        uint64_t id = 0;  // unique per descriptor kept
        // The file's content as this process last wrote it, true while the
        // file's mark stays `mark` (0: not known).
        uint64_t mark = 0;
        std::string text{};
        fcache::Memo mark_memo{};  // of the file's mark, under mu_
        // That content, when the file is known to hold it still.
        const std::string* known(const std::string& path) {
            return mark != 0 && fcache::mark(path, &mark_memo) == mark ? &text : nullptr;
        }
    };

    // Runs `io` on a descriptor of `path`, a file of `folder`, opened with
    // `flags` and its record (null when the descriptor is not kept); false
    // when the file cannot be owned or opened.
    template <class Io>
    bool with(const std::string& path, const std::string& folder, int flags, Io io) {
        uint64_t epoch = fcache::dir_epoch(folder);
        std::lock_guard<std::mutex> g(mu_);
        auto it = kept_.find(path);
        if (it != kept_.end() && (epoch == 0 || it->second.epoch != epoch)) {
            hostfs::close(it->second.fd);
            kept_.erase(it);
            it = kept_.end();
        }
        if (it == kept_.end()) {
            if (!own_file(path)) return false;
            int fd = hostfs::open(path, flags | O_CLOEXEC, 0644);
            if (fd < 0) return false;
            // Taken after the open, which may have made the file.
            epoch = fcache::dir_epoch(folder);
            if (epoch == 0 || kept_.size() >= kKept) {
                bool ok = io(fd, static_cast<Kept*>(nullptr));
                hostfs::close(fd);
                return ok;
            }
            it = kept_.emplace(path, Kept{fd, epoch, ++ids_}).first;
        }
        return io(it->second.fd, &it->second);
    }

    // Runs `io` on the descriptor kept for `path`, when one is kept and the
    // name still stands for its file; false otherwise.
    template <class Io>
    bool with_kept(const std::string& path, const std::string& folder, Io io) {
        const uint64_t epoch = fcache::dir_epoch(folder);
        std::lock_guard<std::mutex> g(mu_);
        auto it = kept_.find(path);
        if (it == kept_.end() || epoch == 0 || it->second.epoch != epoch) return false;
        return io(it->second.fd, &it->second);
    }

    // Notes the content a write through the kept descriptor `id` left the
    // file with, and the file's mark now.
    void note_content(const std::string& path, uint64_t id, std::string text) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = kept_.find(path);
        if (it == kept_.end() || it->second.id != id) return;
        it->second.text = std::move(text);
        it->second.mark = fcache::mark(path, &it->second.mark_memo);
    }

private:
    static constexpr size_t kKept = 256;
    uint64_t ids_ = 0;
    std::mutex mu_;
    std::unordered_map<std::string, Kept> kept_;
};

KeptFiles& kept_files() {
    static KeptFiles* k = new KeptFiles;  // used until the process ends
    return *k;
}

// Writes `text` over the file's start and cuts it there. `kept` gets the id
// of the descriptor kept for it (0: none), to note the content by
// (kept_content).
bool write_in_place(const std::string& path, const std::string& folder, const std::string& text, uint64_t& kept) {
    kept = 0;
    bool ok = kept_files().with(path, folder, O_RDWR | O_CREAT, [&](int fd, KeptFiles::Kept* k) {
        // A file this process wrote last, unchanged since, holds what it
        // wrote: the same text needs no write, and text of the same length
        // no look at the file's end. Otherwise a file of the length written
        // already (the usual case) needs no truncate, which costs far more
        // than asking for the length.
        const std::string* known = k ? k->known(path) : nullptr;
        if (k) kept = k->id;
        if (known && *known == text) return true;
        if (hostfs::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return false;
        return (known && known->size() == text.size()) ||
               hostfs::lseek(fd, 0, SEEK_END) == static_cast<off_t>(text.size()) ||
               hostfs::ftruncate(fd, text.size()) == 0;
    });
    fcache::forget(path);
    return ok;
}

// After the simulator's own writes: their change notices are taken now
// (the next request would read them anyway), so that the file's mark taken
// after them changes only when another writer changes the file.
void kept_content(const std::string& path, uint64_t kept, std::string text) {
    fcache::settle();
    if (kept != 0) kept_files().note_content(path, kept, std::move(text));
}

bool append_to(const std::string& path, const std::string& folder, const void* data, size_t len) {
    return kept_files().with(path, folder, O_WRONLY | O_CREAT | O_APPEND, [&](int fd, KeptFiles::Kept*) {
        return hostfs::write(fd, data, len) == static_cast<ssize_t>(len);
    });
}

// The text a sysfs store sees: up to the first NUL or line end.
std::string written_text(const void* buf, size_t len) {
    std::string s(static_cast<const char*>(buf), len);
    size_t end = s.find_first_of(std::string("\0\n", 2));
    return end == std::string::npos ? s : s.substr(0, end);
}

// The switches of diagnostic mode, gathered by port and appended to its log
// in one write: a write that grows a file costs the file system far more
// than the switch itself, and a listing switches every port several times.
// They go out when the process ends (or is ended by a signal or a fault),
// when a port has gathered kMaxGathered, and when asked
// (write_out_switch_logs). A child made by fork leaves the parent's to the
// parent.
class SwitchLogs;
SwitchLogs& switch_logs();

class SwitchLogs {
public:
    void add(const DevCtx& dev, char c) {
        std::call_once(hooked_, [] {
            std::atexit([] { switch_logs().write_out(); });
            ::pthread_atfork([] { switch_logs().mu_.lock(); }, [] { switch_logs().mu_.unlock(); },
                             [] {
                                 SwitchLogs& l = switch_logs();
                                 l.logs_.clear();
                                 l.mu_.unlock();
                             });
        });
        std::lock_guard<std::mutex> g(mu_);
        auto it = logs_.find(dev.if_dir);
        if (it == logs_.end()) it = logs_.emplace(dev.if_dir, Log{dev.root, {}}).first;
        it->second.chars += c;
        if (it->second.chars.size() >= kMaxGathered) write(it->first, it->second);
    }
    void write_out() {
        std::lock_guard<std::mutex> g(mu_);
        for (auto& [folder, log] : logs_) write(folder, log);
    }

private:
    static constexpr size_t kMaxGathered = 4096;
    struct Log {
        std::string root;
        std::string chars;
    };
    // The interface's folder is made by its first log; a host removed in the
    // meantime is not made again.
    static void write(const std::string& folder, Log& log) {
        if (log.chars.empty()) return;
        const std::string path = folder + "/diag_mode_log";
        struct stat st;
        if (!append_to(path, folder, log.chars.data(), log.chars.size()) && hostfs::stat(log.root, st) == 0 &&
            S_ISDIR(st.st_mode)) {
            make_dirs(folder);
            append_to(path, folder, log.chars.data(), log.chars.size());
        }
        log.chars.clear();
    }

    std::once_flag hooked_;
    std::mutex mu_;
    std::unordered_map<std::string, Log> logs_;  // by the interface's folder
};

SwitchLogs& switch_logs() {
    static Immortal<SwitchLogs> l;  // used by the write-out at exit
    return *l;
}

}  // namespace

void write_out_switch_logs() { switch_logs().write_out(); }

ssize_t diag_mode_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    // Once switched here, the mode is what was written while nobody else
    // changed the file, else read where it was written: one read instead of
    // opening the file anew (each switch drops it from the cache).
    const std::string mode = dev.dev_dir + "/diag_mode";
    ssize_t n = -EIO;
    if (kept_files().with_kept(mode, dev.dev_dir, [&](int fd, KeptFiles::Kept* k) {
            if (const std::string* text = k->known(mode)) {
                n = read_text_at(*text, buf, len, off);
                return true;
            }
            n = hostfs::pread(fd, buf, len, off);
            return n >= 0;
        }))
        return n;
    return read_attr_file(dev, "diag_mode", buf, len, off);
}

ssize_t diag_mode_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    if (len == 0) return 0;
    char c = *static_cast<const char*>(buf);
    if (c != '0' && c != '1') return -EINVAL;
    // Written in place: the file always holds one character and its line
    // end, so a reader sees the old mode or the new one.
    const std::string text{c, '\n'};
    const std::string mode = dev.dev_dir + "/diag_mode";
    uint64_t kept = 0;
    if (!write_in_place(mode, dev.dev_dir, text, kept)) return -EIO;
    // Every switch is kept so that the order of bindings can be followed.
    switch_logs().add(dev, c);
    kept_content(mode, kept, text);
    return static_cast<ssize_t>(len);
}

ssize_t elb_mode_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_text_at(if_get(dev, "elb_result", "0") + "\n", buf, len, off);
}

ssize_t elb_mode_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    if (len == 0) return 0;
    if (*static_cast<const char*>(buf) != '1') return -EINVAL;
    log_request(dev, "elb_mode 1");
    clock_advance_ms(dev.root, 2000);
    // The store reports a loopback that did not come back as an I/O error.
    if (if_get(dev, "elb_result", "0") != "0") return -EIO;
    return static_cast<ssize_t>(len);
}

ssize_t max_rss_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    return read_attr_file(dev, "max_rss", buf, len, off);
}

ssize_t max_rss_write(const DevCtx& dev, const void* buf, size_t len, uint64_t) {
    std::string text = written_text(buf, len);
    if (text != "2" && text != "4" && text != "8") return -EINVAL;
    if (!file_write(dev.dev_dir + "/max_rss", text + "\n")) return -EIO;
    log_request(dev, "max_rss " + text);
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
