// What an adapter said within one pass over the adapters (see vn_read_once.h).
#include "driver/vn_read_once.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vn::read_once {

namespace {

// Bumped by every flash change; a thread's kept reads older than it are dropped.
std::atomic<uint64_t> g_changes{0};
std::atomic<uint64_t> g_passes{0};

struct AttrKey {
    std::string interface, attr;
    int flags;
    size_t size;
    uint64_t off;
    bool full;
    bool operator<(const AttrKey& o) const {
        return std::tie(interface, attr, flags, size, off, full) <
               std::tie(o.interface, o.attr, o.flags, o.size, o.off, o.full);
    }
};

struct Kept {
    int depth = 0;
    uint64_t pass = 0;
    uint64_t seen = 0;  // g_changes when the kept reads were made
    std::map<AttrKey, std::vector<unsigned char>> attrs;
    std::map<std::pair<std::string, uint32_t>, uint32_t> words;
    std::map<std::string, std::vector<unsigned char>> other;

    // True when reads may be kept; drops them when the flash changed since.
    bool usable() {
        if (depth == 0) return false;
        uint64_t now = g_changes.load(std::memory_order_acquire);
        if (now != seen) {
            clear();
            seen = now;
        }
        return true;
    }
    void clear() {
        attrs.clear();
        words.clear();
        other.clear();
    }
};

thread_local Kept t_kept;

}  // namespace

Scope::Scope() {
    if (t_kept.depth++ > 0) return;
    t_kept.seen = g_changes.load(std::memory_order_acquire);
    t_kept.pass = g_passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

Scope::~Scope() {
    if (--t_kept.depth > 0) return;
    t_kept.clear();
    t_kept.pass = 0;
}

bool active() { return t_kept.depth > 0; }

uint64_t pass() { return t_kept.pass; }

AttrRead attr(const char* interface, const char* attr, int flags, void* buf, size_t size, uint64_t off, bool full) {
    const bool keep = t_kept.usable() && interface;
    AttrKey key;
    if (keep) {
        key = AttrKey{interface, attr, flags, size, off, full};
        if (auto it = t_kept.attrs.find(key); it != t_kept.attrs.end()) {
            std::memcpy(buf, it->second.data(), it->second.size());
            return {true, static_cast<ssize_t>(it->second.size())};
        }
    }
    plat::Fd fd = plat::open_device_attr(interface, attr, flags);
    if (!fd) return {false, -1};
    ssize_t n = full ? plat::pread_full(fd.get(), buf, size, off) : plat::pread(fd.get(), buf, size, off);
    if (keep && n >= 0) {
        const auto* p = static_cast<const unsigned char*>(buf);
        t_kept.attrs.emplace(std::move(key), std::vector<unsigned char>(p, p + n));
    }
    return {true, n};
}

bool kept(const std::string& key, void* buf, size_t size) {
    if (!t_kept.usable()) return false;
    auto it = t_kept.other.find(key);
    if (it == t_kept.other.end() || it->second.size() != size) return false;
    std::memcpy(buf, it->second.data(), size);
    return true;
}

void keep(const std::string& key, const void* buf, size_t size) {
    if (!t_kept.usable()) return;
    const auto* p = static_cast<const unsigned char*>(buf);
    t_kept.other[key].assign(p, p + size);
}

bool kept_word(const char* device, uint32_t addr, uint32_t& value) {
    if (!device || !t_kept.usable()) return false;
    auto it = t_kept.words.find({device, addr});
    if (it == t_kept.words.end()) return false;
    value = it->second;
    return true;
}

void keep_word(const char* device, uint32_t addr, uint32_t value) {
    if (device && t_kept.usable()) t_kept.words[{device, addr}] = value;
}

void flash_changed() { g_changes.fetch_add(1, std::memory_order_acq_rel); }

void setting_changed() { g_changes.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace vn::read_once
