// What an adapter said within one pass over the adapters (see vn_read_once.h).
#include "driver/vn_read_once.h"

#include "vn_handle_io.h"

#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vn::read_once {

namespace {

// Bumped by every flash change; a thread's kept reads older than it are dropped.
std::atomic<uint64_t> g_changes{0};
std::atomic<uint64_t> g_passes{0};
std::atomic<uint64_t> g_epochs{0};

// Hashes text keys by view, so a key is looked up without building a string.
// The hashes here are left without noexcept on purpose: the tables then keep
// each key's hash instead of hashing it again at every step of a walk and
// at every rehash.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// A kept attribute read. Whom it is kept for and the attribute are numbered
// by their names (Kept::name_id), so a key is a few numbers hashed at once.
struct AttrKey {
    uint32_t who = 0, attr = 0;
    int flags = 0;
    bool full = false;
    size_t size = 0;
    uint64_t off = 0;
    bool operator==(const AttrKey& o) const {
        return off == o.off && size == o.size && who == o.who && attr == o.attr && flags == o.flags && full == o.full;
    }
};

// Looked up by hash: a pass over many ports keeps thousands of reads, and
// the same few are asked for again and again.
struct AttrKeyHash {
    size_t operator()(const AttrKey& k) const {
        uint64_t h = k.off * 0x9e3779b97f4a7c15ULL + k.size;
        h ^= static_cast<uint64_t>(k.who) << 40 ^ static_cast<uint64_t>(k.attr) << 32 ^
             static_cast<uint64_t>(static_cast<uint32_t>(k.flags)) << 1 ^ (k.full ? 1 : 0);
        h *= 0xff51afd7ed558ccdULL;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// How many chips' flash is kept at once. A pass reads the ports of a chip
// one after the other, so the last few serve the re-reads of a port and its
// neighbours; a chip dropped earlier is read again when a later part of the
// pass asks (a few pages an adapter), and a pass over hundreds of adapters
// holds the flash of a few instead of all.
constexpr size_t kChipsKept = 4;

struct Kept {
    int depth = 0;
    uint64_t pass = 0;
    uint64_t seen = 0;  // g_changes when the kept reads were made
    uint64_t epoch = 0;  // names what is kept now (epoch())
    // Interfaces, chips and attribute names met in this pass, numbered in
    // the order met: the keys below hold numbers instead of names.
    TextMap<uint32_t> names;
    std::unordered_map<AttrKey, std::vector<unsigned char>, AttrKeyHash> attrs;
    // R4V flash words by chip, in runs of consecutive words by the address
    // of their first: the thousands of words of a region read in order make
    // one run (no allocation a word). The functions of one chip share its
    // flash, so two ports of an adapter read it once. A word is looked up
    // without building a name: the device asked last is compared first, and
    // its chip found by hash.
    struct Words {
        std::map<uint32_t, std::vector<uint32_t>> runs;  // word-aligned starts
        std::map<uint32_t, uint32_t> unaligned;
    };
    std::unordered_map<uint32_t, Words> words;  // by chip
    TextMap<uint32_t> device_chips;             // chip by bound device, once asked
    std::string last_device;
    Words* last_words = nullptr;
    TextMap<std::vector<unsigned char>> other;  // looked up per request
    TextMap<uint32_t> chips;                    // flash chip by interface, once asked
    // The attribute read asked for last, numbered: a caller reads many parts
    // of one attribute in a row, and they need no look-up by name.
    struct Asked {
        bool valid = false;
        bool flash = false;
        std::string interface, attr;
        uint32_t who = 0, attr_id = 0;
    } asked;
    // The chips whose flash is kept, the one used last at the back, and the
    // flash reads kept for each.
    std::vector<uint32_t> recent_chips;
    std::unordered_map<uint32_t, std::vector<AttrKey>> flash_keys;
    // The attribute last opened for a read that was not kept yet: a caller
    // reads several parts of one attribute in a row (the flash's table,
    // then its regions), so one descriptor serves them all. Only one is
    // held, so a pass over hundreds of ports holds no more descriptors.
    struct OpenAttr {
        std::string interface, attr;
        int flags = 0;
        plat::Fd fd;
    } open;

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
        epoch = g_epochs.fetch_add(1, std::memory_order_relaxed) + 1;
        open.fd.reset();
        names.clear();
        attrs.clear();
        words.clear();
        device_chips.clear();
        last_device.clear();
        last_words = nullptr;
        other.clear();
        chips.clear();
        asked.valid = false;
        recent_chips.clear();
        flash_keys.clear();
    }

    uint32_t name_id(std::string_view name) {
        if (auto it = names.find(name); it != names.end()) return it->second;
        const auto id = static_cast<uint32_t>(names.size());
        names.emplace(std::string(name), id);
        return id;
    }

    // Marks `chip`'s flash as used last, dropping what is kept of the chip
    // used longest ago when more than kChipsKept are kept.
    void touch_chip(uint32_t chip) {
        auto it = std::find(recent_chips.begin(), recent_chips.end(), chip);
        if (it != recent_chips.end()) {
            std::rotate(it, it + 1, recent_chips.end());
            return;
        }
        recent_chips.push_back(chip);
        if (recent_chips.size() <= kChipsKept) return;
        drop_chip(recent_chips.front());
        recent_chips.erase(recent_chips.begin());
    }

    void drop_chip(uint32_t chip) {
        if (auto keys = flash_keys.find(chip); keys != flash_keys.end()) {
            for (const AttrKey& key : keys->second) attrs.erase(key);
            flash_keys.erase(keys);
        }
        auto w = words.find(chip);
        if (w == words.end()) return;
        if (last_words == &w->second) {
            last_words = nullptr;
            last_device.clear();
        }
        words.erase(w);
    }

    const Asked& ask(const char* interface, const char* attr);
};

thread_local Kept t_kept;
thread_local int t_unkept = 0;

}  // namespace

Scope::Scope() {
    if (t_kept.depth++ > 0) return;
    t_kept.seen = g_changes.load(std::memory_order_acquire);
    t_kept.pass = g_passes.fetch_add(1, std::memory_order_relaxed) + 1;
    t_kept.epoch = g_epochs.fetch_add(1, std::memory_order_relaxed) + 1;
}

Scope::~Scope() {
    if (--t_kept.depth > 0) return;
    t_kept.clear();
    t_kept.pass = 0;
}

Unkept::Unkept() { ++t_unkept; }

Unkept::~Unkept() { --t_unkept; }

bool active() { return t_kept.depth > 0; }

uint64_t pass() { return t_kept.pass; }

uint64_t epoch() { return t_kept.usable() ? t_kept.epoch : 0; }

namespace {

// The chip of interface `ifname`: its PCI address without the function, as
// its driver reports it ("pci/..."); the name itself when that is not to be had.
std::string chip_of_interface(const std::string& ifname) {
    ethtool_drvinfo d{};
    if (vn::drvinfo(ifname.c_str(), d) != 0) return ifname;
    const std::string bus(d.bus_info, strnlen(d.bus_info, sizeof d.bus_info));
    const size_t dot = bus.rfind('.');
    if (dot == std::string::npos || dot == 0) return ifname;
    return "pci/" + bus.substr(0, dot);
}

// The chip behind a bound device ("/sys/class/net/<if>/device/..."); the
// device itself when that is not to be had.
std::string chip_of(const std::string& device) {
    static const std::string kNet = "/sys/class/net/";
    if (device.compare(0, kNet.size(), kNet) != 0) return device;
    const size_t end = device.find('/', kNet.size());
    const std::string ifname = device.substr(kNet.size(), end - kNet.size());
    const std::string chip = chip_of_interface(ifname);
    return chip == ifname ? device : chip;
}

}  // namespace

// Whom a read of `attr` of `interface` is kept for (the functions of one
// chip share its flash, so two ports of an adapter read it once), numbered.
const Kept::Asked& Kept::ask(const char* interface, const char* attr) {
    if (asked.valid && asked.interface == interface && asked.attr == attr) return asked;
    const bool flash = std::strcmp(attr, "flash") == 0;
    uint32_t who = 0;
    if (flash) {
        auto it = chips.find(std::string_view(interface));
        if (it == chips.end()) {
            // Asking the driver may find the flash changed and drop what is
            // kept: the chip is numbered after.
            const std::string chip = chip_of_interface(interface);
            it = chips.emplace(interface, name_id(chip)).first;
        }
        who = it->second;
    } else {
        who = name_id(interface);
    }
    asked.interface = interface;
    asked.attr = attr;
    asked.who = who;
    asked.attr_id = name_id(attr);
    asked.flash = flash;
    asked.valid = true;
    return asked;
}

AttrRead attr(const char* interface, const char* attr, int flags, void* buf, size_t size, uint64_t off, bool full) {
    Kept& k = t_kept;
    const bool keep = k.usable() && interface;
    AttrKey key;
    bool flash = false;
    if (keep) {
        const Kept::Asked& asked = k.ask(interface, attr);
        flash = asked.flash;
        key = AttrKey{asked.who, asked.attr_id, flags, full, size, off};
        if (flash) k.touch_chip(key.who);
        if (auto it = k.attrs.find(key); it != k.attrs.end()) {
            // A read that gave no bytes is kept too (nothing to copy).
            if (!it->second.empty()) std::memcpy(buf, it->second.data(), it->second.size());
            return {true, static_cast<ssize_t>(it->second.size())};
        }
    }
    plat::Fd own;
    int fd = -1;
    Kept::OpenAttr& held = k.open;
    if (keep && held.fd && held.flags == flags && held.interface == interface && held.attr == attr) {
        fd = held.fd.get();
    } else {
        own = plat::open_device_attr(interface, attr, flags);
        if (!own) return {false, -1};
        fd = own.get();
    }
    ssize_t n = full ? plat::pread_full(fd, buf, size, off) : plat::pread(fd, buf, size, off);
    if (keep && n >= 0) {
        const auto* p = static_cast<const unsigned char*>(buf);
        if (t_unkept == 0) {
            if (flash) k.flash_keys[key.who].push_back(key);
            k.attrs.emplace(key, std::vector<unsigned char>(p, p + n));
        }
        if (own) held = Kept::OpenAttr{interface, attr, flags, std::move(own)};
    } else if (keep && !own) {
        held.fd.reset();  // a failed read is asked again on a new descriptor
    }
    return {true, n};
}

bool kept(std::string_view key, void* buf, size_t size) {
    Kept& k = t_kept;
    if (!k.usable()) return false;
    auto it = k.other.find(key);
    if (it == k.other.end() || it->second.size() != size) return false;
    if (size > 0) std::memcpy(buf, it->second.data(), size);
    return true;
}

bool kept(std::string_view key, std::vector<unsigned char>& bytes) {
    Kept& k = t_kept;
    if (!k.usable()) return false;
    auto it = k.other.find(key);
    if (it == k.other.end()) return false;
    bytes = it->second;
    return true;
}

void keep(std::string_view key, const void* buf, size_t size) {
    Kept& k = t_kept;
    if (!k.usable()) return;
    const auto* p = static_cast<const unsigned char*>(buf);
    auto [it, fresh] = k.other.emplace(std::string(key), std::vector<unsigned char>(p, p + size));
    if (!fresh) it->second.assign(p, p + size);
}

namespace {
Kept::Words& words_of(const char* device) {
    Kept& k = t_kept;
    if (k.last_words && k.last_device == device) return *k.last_words;
    auto it = k.device_chips.find(std::string_view(device));
    if (it == k.device_chips.end()) {
        const std::string chip = chip_of(device);
        it = k.device_chips.emplace(device, k.name_id(chip)).first;
    }
    const uint32_t chip = it->second;
    k.touch_chip(chip);
    k.last_device = device;
    k.last_words = &k.words[chip];
    return *k.last_words;
}

// The run that holds or would next hold the word-aligned `addr` (its offset
// in words in `index`), or null.
std::vector<uint32_t>* run_at(Kept::Words& w, uint32_t addr, size_t& index) {
    auto it = w.runs.upper_bound(addr);
    if (it == w.runs.begin()) return nullptr;
    --it;
    index = (addr - it->first) / 4;
    return &it->second;
}
}  // namespace

bool kept_word(const char* device, uint32_t addr, uint32_t& value) {
    if (!device || !t_kept.usable()) return false;
    Kept::Words& w = words_of(device);
    if (addr % 4 != 0) {
        auto it = w.unaligned.find(addr);
        if (it == w.unaligned.end()) return false;
        value = it->second;
        return true;
    }
    size_t i = 0;
    std::vector<uint32_t>* run = run_at(w, addr, i);
    if (!run || i >= run->size()) return false;
    value = (*run)[i];
    return true;
}

bool kept_words(const char* device, uint32_t addr, void* out, size_t count) {
    auto* bytes = static_cast<unsigned char*>(out);
    if (addr % 4 != 0) {
        for (size_t k = 0; k < count; ++k) {
            uint32_t v = 0;
            if (!kept_word(device, addr + 4 * static_cast<uint32_t>(k), v)) return false;
            std::memcpy(bytes + 4 * k, &v, 4);
        }
        return true;
    }
    if (!device || !t_kept.usable()) return false;
    Kept::Words& w = words_of(device);
    // A run at a time: a block of thousands of words is one look-up, not one
    // a word.
    for (size_t done = 0; done < count;) {
        size_t i = 0;
        const std::vector<uint32_t>* run = run_at(w, addr + 4 * static_cast<uint32_t>(done), i);
        if (!run || i >= run->size()) return false;
        const size_t take = std::min(count - done, run->size() - i);
        std::memcpy(bytes + 4 * done, run->data() + i, 4 * take);
        done += take;
    }
    return true;
}

void keep_word(const char* device, uint32_t addr, uint32_t value) {
    if (addr % 4 == 0) return keep_words(device, addr, &value, 1);
    if (!device || t_unkept > 0 || !t_kept.usable()) return;
    words_of(device).unaligned[addr] = value;
}

void keep_words(const char* device, uint32_t addr, const uint32_t* values, size_t count) {
    if (!device || count == 0 || t_unkept > 0 || !t_kept.usable()) return;
    if (addr % 4 != 0) {
        for (size_t k = 0; k < count; ++k) keep_word(device, addr + 4 * static_cast<uint32_t>(k), values[k]);
        return;
    }
    Kept::Words& w = words_of(device);
    size_t i = 0;
    std::vector<uint32_t>* run = run_at(w, addr, i);
    if (!run || i > run->size()) {
        run = &w.runs[addr];
        i = 0;
    }
    // A block of words grows its run once (one word at a time keeps the
    // vector's own growth).
    if (count > 1 && i + count > run->capacity()) run->reserve(std::max(i + count, 2 * run->capacity()));
    const size_t over = std::min(count, run->size() - i);
    std::copy(values, values + over, run->begin() + static_cast<std::ptrdiff_t>(i));
    run->insert(run->end(), values + over, values + count);
}

void forget_flash() { g_changes.fetch_add(1, std::memory_order_acq_rel); }

// Every write, erase and status change of the library passes here: it is
// also where a change begins, or is refused when told to end before it.
bool flash_changed() {
    if (!plat::change_write_may_begin()) return false;
    forget_flash();
    return true;
}

void setting_changed() { g_changes.fetch_add(1, std::memory_order_acq_rel); }

namespace {

// The size of the answer of an ethtool read kept within a pass; 0 for any
// other request.
size_t kept_ethtool_size(uint32_t cmd) {
    switch (cmd) {
    case ETHTOOL_GSET:
        return sizeof(ethtool_cmd);
    case ETHTOOL_GRINGPARAM:
        return sizeof(ethtool_ringparam);
    case ETHTOOL_GPAUSEPARAM:
        return sizeof(ethtool_pauseparam);
    case ETHTOOL_GWOL:
        return sizeof(ethtool_wolinfo);
    case ETHTOOL_GLINK:
    case ETHTOOL_GRXCSUM:
    case ETHTOOL_GTXCSUM:
    case ETHTOOL_GSG:
    case ETHTOOL_GTSO:
    case ETHTOOL_GUFO:
    case ETHTOOL_GGSO:
    case ETHTOOL_GFLAGS:
        return sizeof(ethtool_value);
    default:
        return 0;
    }
}

bool sets_ethtool(uint32_t cmd) {
    switch (cmd) {
    case ETHTOOL_SSET:
    case ETHTOOL_SWOL:
    case ETHTOOL_SRINGPARAM:
    case ETHTOOL_SPAUSEPARAM:
    case ETHTOOL_SRXCSUM:
    case ETHTOOL_STXCSUM:
    case ETHTOOL_SSG:
    case ETHTOOL_STSO:
    case ETHTOOL_SUFO:
    case ETHTOOL_SGSO:
    case ETHTOOL_SFLAGS:
        return true;
    default:
        return false;
    }
}

bool kept_if_request(unsigned long request) {
    switch (request) {
    case SIOCGIFFLAGS:
    case SIOCGIFINDEX:
    case SIOCGIFMTU:
    case SIOCGIFHWADDR:
    case SIOCGIFADDR:
    case SIOCGIFNETMASK:
    case SIOCGIFMAP:
        return true;
    default:
        return false;
    }
}

bool sets_if(unsigned long request) {
    switch (request) {
    case SIOCSIFFLAGS:
    case SIOCSIFMTU:
    case SIOCSIFHWADDR:
    case SIOCSIFADDR:
    case SIOCSIFNETMASK:
    case SIOCSIFMAP:
        return true;
    default:
        return false;
    }
}

// "<what>/<request>/<interface>": the key an interface read is kept under,
// made in the thread's own buffer (no allocation once it has grown); good
// until the thread's next call.
std::string_view request_key(std::string_view what, unsigned long request, std::string_view name) {
    thread_local std::string key;
    char number[24];
    key.assign(what);
    key += '/';
    key.append(number, std::to_chars(number, number + sizeof number, request).ptr);
    key += '/';
    key.append(name);
    return key;
}

// Answers `key` from the pass or by `ask`, keeping a success.
template <class Ask>
int kept_or_asked(std::string_view key, void* answer, size_t size, Ask ask) {
    if (kept(key, answer, size)) return 0;
    int rc = ask();
    if (rc == 0) keep(key, answer, size);
    return rc;
}

}  // namespace

int ethtool(const char* ifname, void* rec) {
    uint32_t cmd = 0;
    if (rec) std::memcpy(&cmd, rec, sizeof cmd);
    const size_t size = kept_ethtool_size(cmd);
    if (size && ifname && t_kept.usable()) {
        return kept_or_asked(request_key("ethtool", cmd, ifname), rec, size, [&] { return plat::ethtool(ifname, rec); });
    }
    int rc = plat::ethtool(ifname ? ifname : "", rec);
    if (sets_ethtool(cmd)) setting_changed();
    return rc;
}

int if_ioctl(unsigned long request, struct ifreq* ifr) {
    if (ifr && kept_if_request(request) && t_kept.usable()) {
        const std::string_view name(ifr->ifr_name, strnlen(ifr->ifr_name, sizeof ifr->ifr_name));
        return kept_or_asked(request_key("if", request, name), ifr, sizeof *ifr,
                             [&] { return plat::if_ioctl(request, ifr); });
    }
    int rc = plat::if_ioctl(request, ifr);
    if (sets_if(request)) setting_changed();
    return rc;
}

}  // namespace vn::read_once
