// Driver attributes of the diagnostic side: diagnostic mode, external
// loopback and the RSS ring count.
#include "host_fs.h"
#include "models.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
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
    // Runs `io` on a descriptor of `path` opened with `flags`; false when the
    // file cannot be owned or opened.
    template <class Io>
    bool with(const std::string& path, int flags, Io io) {
        const std::string folder = path.substr(0, path.find_last_of('/'));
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
                bool ok = io(fd);
                hostfs::close(fd);
                return ok;
            }
            it = kept_.emplace(path, Kept{fd, epoch}).first;
        }
        return io(it->second.fd);
    }

    // Runs `io` on the descriptor kept for `path`, when one is kept and the
    // name still stands for its file; false otherwise.
    template <class Io>
    bool with_kept(const std::string& path, Io io) {
        const uint64_t epoch = fcache::dir_epoch(path.substr(0, path.find_last_of('/')));
        std::lock_guard<std::mutex> g(mu_);
        auto it = kept_.find(path);
        if (it == kept_.end() || epoch == 0 || it->second.epoch != epoch) return false;
        return io(it->second.fd);
    }

private:
    static constexpr size_t kKept = 256;
    struct Kept {
        int fd;
        uint64_t epoch;
    };
    std::mutex mu_;
    std::unordered_map<std::string, Kept> kept_;
};

KeptFiles& kept_files() {
    static KeptFiles* k = new KeptFiles;  // used until the process ends
    return *k;
}

bool write_in_place(const std::string& path, const void* data, size_t len) {
    // A file of the length written already (the usual case) needs no
    // truncate, which costs far more than asking for the length.
    bool ok = kept_files().with(path, O_RDWR | O_CREAT, [&](int fd) {
        return hostfs::pwrite(fd, data, len, 0) == static_cast<ssize_t>(len) &&
               (hostfs::lseek(fd, 0, SEEK_END) == static_cast<off_t>(len) || hostfs::ftruncate(fd, len) == 0);
    });
    fcache::forget(path);
    return ok;
}

bool append_to(const std::string& path, const void* data, size_t len) {
    return kept_files().with(path, O_WRONLY | O_CREAT | O_APPEND,
                             [&](int fd) { return hostfs::write(fd, data, len) == static_cast<ssize_t>(len); });
}

// The text a sysfs store sees: up to the first NUL or line end.
std::string written_text(const void* buf, size_t len) {
    std::string s(static_cast<const char*>(buf), len);
    size_t end = s.find_first_of(std::string("\0\n", 2));
    return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

ssize_t diag_mode_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    // Once switched here, the mode is read where it was written: one read
    // instead of opening the file anew (each switch drops it from the
    // cache).
    ssize_t n = -EIO;
    if (kept_files().with_kept(dev.dev_dir + "/diag_mode", [&](int fd) {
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
    const char text[2] = {c, '\n'};
    if (!write_in_place(dev.dev_dir + "/diag_mode", text, sizeof text)) return -EIO;
    // Every switch is kept so that the order of bindings can be followed.
    // The interface's folder is made by the first switch.
    const std::string log = dev.if_dir + "/diag_mode_log";
    if (!append_to(log, &c, 1)) {
        make_dirs(dev.if_dir);
        if (!append_to(log, &c, 1)) return -EIO;
    }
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
