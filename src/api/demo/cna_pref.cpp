// The properties file itself: open, read one key, rewrite by key.
#include "cna/cna_pref.h"

#include "cna/cna_log.h"
#include "cna/cna_read_once.h"
#include "cna/cna_semaphore.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct CNA_PROP_FILE {
    std::string path;
};

namespace {

// Lines are handled in pieces of at most this many characters, as a
// 1,024-byte line reader sees them.
constexpr size_t kMaxPiece = 1023;
constexpr size_t kMaxPropertiesFile = 4u << 20;

using plat::Fd;

// Calls `each` with the pieces of `text`: up to and including a newline, at
// most kMaxPiece characters each.
template <typename Each>
void for_each_piece(std::string_view text, Each&& each) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        size_t len = std::min(end - pos, kMaxPiece);
        each(text.substr(pos, len));
        pos += len;
    }
}

// Tokens of a piece between separators, one at a time; a run of separators
// counts as one. A NUL ends the piece, as it ends a C line.
class Tokens {
public:
    Tokens(std::string_view piece, const char* separators)
        : piece_(piece.substr(0, piece.find('\0'))), separators_(separators) {}
    // The next token; false after the last.
    bool next(std::string_view& token) {
        size_t start = piece_.find_first_not_of(separators_, pos_);
        if (start == std::string_view::npos) {
            pos_ = piece_.size();
            return false;
        }
        size_t end = piece_.find_first_of(separators_, start);
        if (end == std::string_view::npos) end = piece_.size();
        token = piece_.substr(start, end - start);
        pos_ = end;
        return true;
    }

private:
    std::string_view piece_;
    const char* separators_;
    size_t pos_ = 0;
};

enum class Lookup { Missing, NoValue, Value };

// What the token `next` after a key says of it (`has_next` false: the key
// is the piece's last token): its value, without a final carriage return.
Lookup value_after(bool has_next, std::string_view next, std::string_view& value) {
    if (!has_next) return Lookup::NoValue;
    value = next;
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    // "k=" ended by CR LF holds no value, like "k=" ended by LF.
    return value.empty() ? Lookup::NoValue : Lookup::Value;
}

// Every token of a text with what it says as a key, from one walk over the
// text: the first piece holding a token equal to the key decides. A listing
// asks a store of a hundred ports for thousands of keys; scanning the whole
// text for each made the run quadratic in the store's size. The tokens are
// kept in one sorted array (not a node per token): the store is read and
// indexed again whenever its text changes, into the memory of the last
// index of that store.
class KeyIndex {
public:
    KeyIndex() = default;
    explicit KeyIndex(std::string_view text) { assign(text); }
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // Indexes `text` (kept as a copy) in place of what was indexed.
    void assign(std::string_view text) {
        text_.assign(text);
        entries_.clear();
        // About one token per separator: room for them at once.
        size_t bound = 1;
        for (char c : text_) bound += c == '=' || c == '\n';
        entries_.reserve(std::min(bound, text_.size() / 2 + 1));
        for_each_piece(text_, [&](std::string_view piece) {
            Tokens t(piece, "=\n");
            std::string_view key, next;
            bool has_key = t.next(key);
            while (has_key) {
                const bool has_next = t.next(next);
                std::string_view v;
                const Lookup found = value_after(has_next, next, v);
                entries_.push_back(Entry{key, found, v});
                key = next;
                has_key = has_next;
            }
        });
        // The first occurrence in file order decides: among equal keys the
        // one that starts first in the text sorts first (a stable sort
        // would take a buffer of the array's size at every index).
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            const int c = a.key.compare(b.key);
            return c < 0 || (c == 0 && a.key.data() < b.key.data());
        });
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                       entries_.end());
    }

    const std::string& text() const { return text_; }
    // What the text says of `key`; `value` (with Lookup::Value) points into
    // the text.
    Lookup find(std::string_view key, std::string_view& value) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.key < k; });
        if (it == entries_.end() || it->key != key) return Lookup::Missing;
        if (it->found == Lookup::Value) value = it->value;
        return it->found;
    }

private:
    struct Entry {
        std::string_view key;
        Lookup found;
        std::string_view value;
    };
    std::string text_;  // the views below point into it
    std::vector<Entry> entries_;
};

// The index of a store read by this thread (at first that of no text), and
// the pass it was last read in.
struct KeptIndex {
    std::pair<uint64_t, uint64_t> state{};
    KeyIndex index;
};

thread_local std::map<std::string, KeptIndex, std::less<>> t_indexes;

// Looks `key` up in the file at `path`: 0 with `found` set, or the read's
// negative errno. Within a pass the text read first stands for the file, so
// its index answers without a read. Otherwise the file is read each time,
// and its index is built again only when the text differs. `value` points
// into the index, good until the next look-up.
int read_store(const std::string& path, std::string& text, size_t max);

int look_up(const std::string& path, std::string_view key, std::string_view& value, Lookup& found) {
    const auto state = cna::read_once::kept_state();
    KeptIndex& kept = t_indexes[path];
    if (state.first == 0 || kept.state != state) {
        // Read into memory this thread keeps: most reads find the text
        // indexed already, and a store read by key, key after key, would
        // otherwise cost a new buffer of the file's size at each.
        static thread_local std::string text;
        // Through the store's own checks: no link, no FIFO, a trusted owner.
        if (int r = cna::read_once::read_file(path, text, kMaxPropertiesFile, read_store); r < 0) return r;
        if (kept.index.text() != text) kept.index.assign(text);
        kept.state = state;
    }
    found = kept.index.find(key, value);
    return 0;
}

bool holds_line_syntax(const char* text) { return std::strpbrk(text, "=\r\n") != nullptr; }

int read_fd(int fd, std::string& out) {
    out.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = plat::read(fd, buf, sizeof buf);
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return 0;
        if (out.size() + static_cast<size_t>(n) > kMaxPropertiesFile) return -EFBIG;
        out.append(buf, static_cast<size_t>(n));
    }
}

// A demo file that is refused leaves the run without adapters: the user
// is told once which file was not used and why, not only the log.
void tell_refused(const std::string& path, const std::string& why) {
    CNA_LOG_ERROR("Preference file %s refused: %s", path.c_str(), why.c_str());
    static std::atomic<bool> told{false};
    if (path != kAgentPropertiesName || told.exchange(true)) return;
    plat::console_printf(2, "The demo file %s is not used: %s.\n", path.c_str(), why.c_str());
}

// The store is read and rewritten by root in folders others may write to
// (the working folder): it is a plain file in its folder, reached without
// following a link and without waiting on a FIFO, owned by this user or
// root, writable by nobody else and without a second name (another user may
// have linked some file of root's there); anything else is not a store.
int open_store(const std::string& path, int flags, Fd& folder, Fd& fd, std::string& name) {
    folder.reset(plat::open_folder_of(path, name));
    if (folder.get() < 0) return folder.get();
    fd.reset(plat::open_in(folder.get(), name, flags));
    if (fd.get() < 0) {
        const int rc = fd.get();
        if (rc == -ELOOP)
            tell_refused(path, "it is a link");
        else if (rc == -EINVAL)
            tell_refused(path, "it is not a regular file");
        else if (rc != -ENOENT)
            CNA_LOG_ERROR("Preference file %s refused: errno %d-%s", path.c_str(), -rc, std::strerror(-rc));
        return rc;
    }
    unsigned owner = 0, mode = 0;
    uint64_t links = 0;
    const unsigned me = plat::effective_uid();
    if (plat::file_owner(fd.get(), owner) != 0 || plat::file_mode(fd.get(), mode) != 0 ||
        plat::file_links(fd.get(), links) != 0)
        return -EIO;
    if (owner != me && owner != 0) {
        tell_refused(path, "it belongs to another user (uid " + std::to_string(owner) + ")");
        return -EPERM;
    }
    if ((mode & 0002) != 0) {
        tell_refused(path, "others may write to it");
        return -EPERM;
    }
    if (links > 1) {
        tell_refused(path, "it has more than one link");
        return -EPERM;
    }
    return 0;
}

// The name in its folder, kept by the thread: a store read by key is opened
// at every read.
std::string& store_name() {
    static thread_local std::string name;
    return name;
}

int check_store(const std::string& path, int flags) {
    Fd folder, fd;
    std::string& name = store_name();
    return open_store(path, flags & ~O_NOFOLLOW, folder, fd, name);
}

int read_store(const std::string& path, std::string& text, size_t max) {
    Fd folder, fd;
    std::string& name = store_name();
    if (int r = open_store(path, O_RDONLY, folder, fd, name); r < 0) return r;
    if (int r = read_fd(fd.get(), text); r < 0) return r;
    return text.size() > max ? -EFBIG : 0;
}

// Opens the store for reading and writing and takes its exclusive lock. A
// writer that held the lock before may have renamed a new file over the one
// opened here; then the new file is opened and locked instead. Each round
// that finds a replaced file means another writer finished, so this ends.
int open_locked(const std::string& path, Fd& folder, Fd& fd, std::string& name) {
    for (;;) {
        if (int r = open_store(path, O_RDWR, folder, fd, name); r < 0) return r;
        // Another user can take the lock of a file it can read and keep it:
        // the wait ends after the time a taker of the adapter lock waits.
        if (int r = plat::lock_file_within(fd.get(), true, kAccessMutexDefaultTimeout); r < 0) {
            if (r == -ETIMEDOUT) CNA_LOG_ERROR("Preference file %s: its lock is held by another process", path.c_str());
            if (r == -EINTR) CNA_LOG_ERROR("Preference file %s: the wait for its lock ended by a signal", path.c_str());
            return r;
        }
        Fd now(plat::open_in(folder.get(), name, O_RDONLY));
        if (now.get() >= 0 && plat::same_file(fd.get(), now.get())) return 0;
    }
}

// Writes `data` to a new file beside the store in the folder held open and
// renames it over the store there. On failure the store is untouched and
// the new file is gone. The store keeps settings: its rewrite is a change,
// refused whole when the run was told to end before it, else finished.
bool replace_file(int folder, const std::string& name, int old_fd, const std::string& data) {
    if (!plat::change_write_may_begin()) {
        CNA_LOG_DEBUG("Preference file %s not written: the run is ending", name.c_str());
        return false;
    }
    unsigned mode = 0644;
    plat::file_mode(old_fd, mode);
    // Mode and name both of the file read: another file put at the name
    // meanwhile is not replaced.
    plat::Replacement out;
    int r = out.begin_rewrite(folder, name, old_fd, mode);
    if (r < 0 && r != -ESTALE) {
        CNA_LOG_ERROR("Failed to create temp file for %s: %s", name.c_str(), std::strerror(-r));
        return false;
    }
    if (r == 0 && out.write(data) != 0) {
        CNA_LOG_ERROR("Failed to write to temp file!");
        return false;
    }
    if (r == 0) r = out.commit();
    if (r == -ESTALE) {
        CNA_LOG_ERROR("Preference file %s not written: it was replaced while it was being updated", name.c_str());
        return false;
    }
    if (r != 0) {
        CNA_LOG_ERROR("Failed to write to preference file!");
        return false;
    }
    return true;
}

// The file's content with `key` set to `value`, into `out`.
void with_key(std::string_view text, std::string_view key, std::string_view value, std::string& out) {
    out.clear();
    out.reserve(text.size() + key.size() + value.size() + 3);
    auto put_line = [&] { out.append(key).append("=").append(value).append("\n"); };
    bool matched = false;
    for_each_piece(text, [&](std::string_view piece) {
        bool match = false;
        // The last token keeps its newline, so it matches only on a last
        // line that has none.
        Tokens t(piece, "=");
        for (std::string_view token; t.next(token);)
            if (token == key) match = true;
        if (match) {
            put_line();
            matched = true;
        } else {
            out.append(piece);
        }
    });
    if (!matched) {
        if (!text.empty() && text.back() != '\n') out += '\n';
        put_line();
    }
}

// Opens the named file, or the demo file when none is given; `owned` keeps
// what this call opened.
CNA_PROP_FILE* stream_or_demo(CNA_PROP_FILE* given, std::unique_ptr<CNA_PROP_FILE>& owned) {
    if (given) return given;
    owned.reset(cnaPrefOpenPreferenceFile(kAgentPropertiesName));
    return owned.get();
}

}  // namespace

CNA_PROP_FILE* cnaPropFileOpen(const char* path, bool writable) {
    if (!path || !*path) return nullptr;
    if (cna::read_once::can_open(path, (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW, check_store) < 0) return nullptr;
    auto file = std::make_unique<CNA_PROP_FILE>();
    file->path = path;
    return file.release();
}

void cnaPropFileClose(CNA_PROP_FILE* file) { std::unique_ptr<CNA_PROP_FILE> owned(file); }

CNA_PROP_FILE* cnaPrefOpenPreferenceFile(const char* preferenceFileName) {
    if (!preferenceFileName) return nullptr;
    if (int rc = cna::read_once::can_open(preferenceFileName, O_RDWR | O_NOFOLLOW, check_store); rc < 0) {
        CNA_LOG_DEBUG("errno %d-%s opening file %s", -rc, std::strerror(-rc), preferenceFileName);
        return nullptr;
    }
    auto file = std::make_unique<CNA_PROP_FILE>();
    file->path = preferenceFileName;
    return file.release();
}

int cnaPrefClosePreferenceFile(CNA_PROP_FILE* preferenceFile) {
    cnaPropFileClose(preferenceFile);
    return 0;
}

char* cnaPrefGetProperty(CNA_PROP_FILE* file, const char* key) {
    static thread_local char value[kMaxPiece + 1];
    if (!key) return nullptr;
    std::unique_ptr<CNA_PROP_FILE> owned;
    CNA_PROP_FILE* f = stream_or_demo(file, owned);
    if (!f) return nullptr;
    std::string_view found;
    Lookup lookup = Lookup::Missing;
    if (look_up(f->path, key, found, lookup) < 0 || lookup != Lookup::Value) return nullptr;
    // A value is one piece of a line: it fits.
    const size_t len = std::min(found.size(), sizeof value - 1);
    std::memcpy(value, found.data(), len);
    value[len] = '\0';
    return value;
}

int cnaPrefSetProperty(CNA_PROP_FILE* preferenceFile, const char* key, const char* value) {
    if (!key || !value) return -1;
    const cna::PropertyChange change{key, value};
    return cna::set_properties(preferenceFile, std::span(&change, 1), false) == 0 ? 0 : -1;
}

namespace cna {

int set_properties(CNA_PROP_FILE* preferenceFile, std::span<const PropertyChange> changes, bool existing_only) {
    for (const PropertyChange& c : changes) {
        if (c.key.empty()) return -1;
        // A line end or "=" would add keys to the file or cut this one short.
        if (holds_line_syntax(c.key.c_str()) || holds_line_syntax(c.value.c_str())) {
            CNA_LOG_ERROR("Property %s: value refused, it holds \"=\" or a line end", c.key.c_str());
            return -1;
        }
        // Longer lines would read back as two pieces.
        if (c.key.size() + c.value.size() + 2 > kMaxPiece) return -1;
    }
    std::unique_ptr<CNA_PROP_FILE> owned;
    CNA_PROP_FILE* f = stream_or_demo(preferenceFile, owned);
    if (!f) {
        CNA_LOG_DEBUG("Failed to open preference file (%s)", kAgentPropertiesName);
        return -1;
    }
    const std::string& path = f->path;
    Fd folder, fd;
    std::string& name = store_name();
    if (int r = open_locked(path, folder, fd, name); r < 0) {
        CNA_LOG_ERROR("errno %d-%s opening file %s", -r, std::strerror(-r), path.c_str());
        return -1;
    }
    // Into memory the thread keeps, like the reads by key.
    static thread_local std::string text, next;
    if (read_fd(fd.get(), text) < 0) {
        CNA_LOG_ERROR("Failed to read preference file!");
        return -1;
    }
    // Whether a key exists is judged on the text read under the lock: what
    // an earlier read (or this pass's kept copy) saw may be gone by now.
    if (existing_only) {
        const KeyIndex index(text);
        std::string_view ignored;
        for (const PropertyChange& c : changes)
            if (index.find(c.key, ignored) != Lookup::Value) {
                CNA_LOG_DEBUG("Property %s was not found", c.key.c_str());
                return 1;
            }
    }
    for (const PropertyChange& c : changes) {
        // The value as a C text, as the checks above read it.
        with_key(text, c.key, c.value.c_str(), next);
        text.swap(next);
    }
    // The lock goes with the descriptor, after the new file is in place.
    bool replaced = replace_file(folder.get(), name, fd.get(), text);
    read_once::files_changed();
    return replaced ? 0 : -1;
}

}  // namespace cna

int cnaFixPathString(char* /*path*/) { return 0; }
