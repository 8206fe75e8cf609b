// The "crb" attribute: the chip's register space. Most registers are plain
// values kept in <adapter_dir>/crb_regs ("0xADDR=0xVALUE" lines, written by
// the generator or a test); the R4V flash controller, its semaphores and the
// free-running core clock counter act.
//
// The flash controller is as strict as the hardware: after an erase, a
// program or a status write the flash reports write-in-progress for
// kWipPolls status reads, and ignores every other command meanwhile; a
// command with an address needs 3 address bytes set, one without needs 0, and
// dummy bytes must be 0; flash commands are meant to run under the flash
// semaphore. Each breach is recorded, one line in <adapter_dir>/violations,
// which tests expect to stay empty; so is a process that ends holding the
// flash semaphore it took.
//
// Further state in the adapter folder:
//   flash_sr         the flash's status register ("0x08")
//   flash_sem        "held" while the flash semaphore is taken
//   flash_sem_script values the semaphore register answers first, one per
//                    read, before it behaves as above ("0 0 2")
//   pcie_sem         "held" while the PCIe semaphore is taken
//   crb_script       "0xREG v1 v2 ..." lines: the values register REG answers
//                    first, one per read, before it behaves as usual (a core
//                    clock that wraps, a status that changes)
//   wp_pin           present: the write-protect pin is asserted, so a status
//                    register with bit 7 set cannot be written
//
// Register values and scripts are read when a device attribute of the adapter
// is opened; the state files stay open and mapped (nor::read_text, write_text).
#include "models.h"
#include "nor_flash.h"
#include "run_counters.h"
#include "host_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace plat::sim {

namespace {

constexpr uint32_t kSemLock = 0x611C010;
constexpr uint32_t kSemUnlock = 0x611C014;
constexpr uint32_t kPcieSemLock = 0x61FC140;
constexpr uint32_t kPcieSemUnlock = 0x61FC144;
constexpr uint32_t kRomStatus = 0x9300004;
constexpr uint32_t kRomInstr = 0x9310004;
constexpr uint32_t kRomAddr = 0x9310008;
constexpr uint32_t kRomWdata = 0x931000C;
constexpr uint32_t kRomAbyteCnt = 0x9310010;
constexpr uint32_t kRomDummyCnt = 0x9310014;
constexpr uint32_t kRomRdata = 0x9310018;
constexpr uint32_t kRomDirectBase = 0x9310028;
constexpr uint32_t kRomWindow = 0x9350000;
constexpr uint32_t kCoreClock = 0x8800220;
constexpr uint64_t kCoreTicksPerMs = 125000;  // a 125 MHz core clock

constexpr uint32_t kSrWip = 0x01, kSrWel = 0x02, kSrBp = 0x1C, kSrSrwd = 0x80;
// Status reads that still show write-in-progress after a write.
constexpr unsigned kWipPolls = 3;

enum : uint32_t {
    kOpWrsr = 0x01, kOpPp = 0x02, kOpWrdi = 0x04, kOpRdsr = 0x05,
    kOpWren = 0x06, kOpFastRead = 0x0B, kOpBulkErase = 0xC7, kOpSectorErase = 0xD8,
};

// What the controller keeps between register accesses. A command sequence
// never spans processes, so this lives in memory.
struct Chip {
    uint32_t addr = 0, wdata = 0, abytes = 0, dummy = 0, rdata = 0, window = 0;
    unsigned wip_polls = 0;
    std::map<uint64_t, uint32_t> regs;
    std::map<uint64_t, std::deque<uint32_t>> script;
    std::deque<uint32_t> sem_script;
    bool holds_flash_sem = false;
    // The flash's status register as last read or written by this process;
    // trusted only while it holds the flash semaphore (no other process may
    // give the flash a command then).
    bool sr_known = false;
    uint32_t sr = 0;
    // Likewise the block of flash words last read: a run of word reads is
    // one file read (the driver reads its flash a word at a time). Dropped at
    // every erase or program, at the unlock and when the semaphore is taken.
    // Held only from the first such read to the unlock: a host has a chip
    // an adapter, and most hold no semaphore at any one time.
    static constexpr uint32_t kBlock = 4096;
    bool block_known = false;
    uint32_t block_base = 0;
    std::vector<uint8_t> block;
    bool loaded = false;
    uint64_t stamps[3] = {};  // of crb_regs, crb_script, flash_sem_script as parsed
    std::string files[3];     // their paths
    fcache::Memo memos[3];    // of their look-ups
};

std::mutex g_mu;
std::unordered_map<std::string, Chip> g_chips;  // by adapter folder; never erased

// The chip of a device's adapter folder, under g_mu. A run of register
// accesses goes to one chip through one device: the last one found is taken
// again without hashing or comparing its path.
Chip& chip(const DevCtx& dev) {
    thread_local uint64_t last_serial = 0;
    thread_local Chip* last = nullptr;
    if (last && last_serial == dev.serial) return *last;
    const std::string& adapter_dir = dev.adapter_dir;
    Chip& c = g_chips[adapter_dir];
    if (c.files[0].empty()) {
        c.files[0] = adapter_dir + "/crb_regs";
        c.files[1] = adapter_dir + "/crb_script";
        c.files[2] = adapter_dir + "/flash_sem_script";
    }
    last_serial = dev.serial;
    last = &c;
    return c;
}

std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%08llx", static_cast<unsigned long long>(v));
    return b;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A small state file, kept open between requests.
std::string kept_read(const std::string& ad, const char* name) { return trim(nor::read_text(ad, name)); }

void kept_write(const std::string& ad, const char* name, const std::string& text) {
    nor::write_text(ad, name, text);
}

// Rare, and also run at process exit: a plain append.
void record_violation(const std::string& ad, const std::string& what) {
    own_file(ad + "/violations");
    hostfs::append_file(ad + "/violations", what + "\n");
}

std::string op_text(uint32_t op) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", op);
    return b;
}

// The numbers among the words of `text`; other words are passed over.
std::deque<uint32_t> parse_values(std::string_view text) {
    std::deque<uint32_t> out;
    uint64_t v = 0;
    for_each_word(text, [&](std::string_view w) {
        if (parse_u64(w, v)) out.push_back(static_cast<uint32_t>(v));
    });
    return out;
}

void save_scripts(const std::string& ad, const Chip& c) {
    std::string text;
    for (const auto& [reg, vals] : c.script) {
        if (vals.empty()) continue;
        text += hex(reg);
        for (uint32_t v : vals) text += " " + hex(v);
        text += "\n";
    }
    if (text.empty()) {
        hostfs::unlink(ad + "/crb_script");
        fcache::forget(ad + "/crb_script");
    } else {
        file_write(ad + "/crb_script", text);
    }
    std::string sem;
    for (uint32_t v : c.sem_script) sem += std::to_string(v) + " ";
    if (sem.empty()) {
        hostfs::unlink(ad + "/flash_sem_script");
        fcache::forget(ad + "/flash_sem_script");
    } else {
        file_write(ad + "/flash_sem_script", sem + "\n");
    }
}

// A process that ends holding a flash semaphore leaves it held for everyone:
// recorded, since no run should do that.
struct ExitCheck {
    ~ExitCheck() {
        std::lock_guard<std::mutex> g(g_mu);
        for (const auto& [ad, c] : g_chips)
            if (c.holds_flash_sem) record_violation(ad, "flash semaphore still held when the process ended");
    }
} g_exit_check;

uint32_t reg_value(const Chip& c, uint64_t reg, uint32_t def = 0) {
    auto it = c.regs.find(reg);
    return it == c.regs.end() ? def : it->second;
}

void set_reg(const DevCtx& dev, Chip& c, uint64_t reg, uint32_t value) {
    // The driver marks itself the lock holder at every lock: a value the
    // file holds already is not written again.
    if (auto it = c.regs.find(reg); it != c.regs.end() && it->second == value) return;
    c.regs[reg] = value;
    std::string path = dev.adapter_dir + "/crb_regs";
    KvList kv = kv_load(path);
    for (auto& [k, v] : kv) {
        uint64_t a = 0;
        if (parse_u64(k, a) && a == reg) {
            v = hex(value);
            kv_save(path, kv);
            return;
        }
    }
    kv.emplace_back(hex(reg), hex(value));
    kv_save(path, kv);
}

uint32_t status_register(const std::string& ad, Chip& c) {
    if (c.holds_flash_sem && c.sr_known) return c.sr;
    uint64_t v = 0;
    c.sr = parse_u64(kept_read(ad, "flash_sr"), v) ? static_cast<uint32_t>(v) : 0;
    c.sr_known = c.holds_flash_sem;
    return c.sr;
}

void set_status_register(const std::string& ad, Chip& c, uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x\n", v & 0xFF);
    kept_write(ad, "flash_sr", text);
    c.sr = v & 0xFF;
    c.sr_known = c.holds_flash_sem;
}

// A semaphore register grants to one reader at a time, across processes:
// its state file is looked at and changed under an exclusive lock of the
// file, and a holder keeps that lock, through a descriptor of its own, from
// the look that took the semaphore to the give. So a live holder is told
// from one that died (or a "held" a test wrote) at every moment of its hold,
// the take included: while a live process holds the semaphore a read waits
// for it, in real time as that process runs, at most one wait step of the
// driver, and takes the semaphore when it is let go meanwhile. (A holder
// that marked the file first and locked it after would pass for a dead one
// in between, and a taker would run through all its waits at once.)
// Descriptors are per process: a child made by fork opens its own.
struct SemLocks {
    pid_t pid = 0;
    int fd = -1;  // locked exclusively around a look, and on while this process holds
    bool held = false;  // by this process: nobody to wait for in real time
};
std::unordered_map<std::string, SemLocks> g_sem_locks;  // by state file path, under g_mu

constexpr uint64_t kLiveHolderWaitMs = 100;

uint64_t monotonic_real_ms() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

SemLocks* sem_locks(const std::string& path) {
    SemLocks& l = g_sem_locks[path];
    struct stat now, kept;
    const bool current = l.pid == ::getpid() && hostfs::stat(path, now) == 0 && hostfs::fstat(l.fd, kept) == 0 &&
                         now.st_ino == kept.st_ino && now.st_dev == kept.st_dev;
    if (current) return &l;
    // A parent's descriptor stays the parent's; a file put in place of the
    // one known is opened anew.
    if (l.pid == ::getpid()) hostfs::close(l.fd);
    l = SemLocks{};
    if (!own_file(path)) return nullptr;
    l.fd = hostfs::open(path, O_RDWR | O_CREAT, 0644);
    if (l.fd < 0) {
        l = SemLocks{};
        return nullptr;
    }
    l.pid = ::getpid();
    return &l;
}

void sleep_real_ms(uint64_t ms) {
    struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// 1 taken, 0 held by someone else.
uint32_t take_sem(const DevCtx& dev, const char* name) {
    const std::string& ad = dev.adapter_dir;
    // A test may have another process hold the semaphore now, or stall the
    // take where another process asking sees it marked taken.
    uint64_t pause_ms = 0;
    const int fault = fault_for(dev, "take", name, pause_ms);
    if (fault == kHeld) return 0;
    const std::string path = ad + "/" + name;
    SemLocks* l = sem_locks(path);
    if (!l) {
        if (kept_read(ad, name) == "held") return 0;
        kept_write(ad, name, "held\n");
        return 1;
    }
    if (l->held) return 0;
    const uint64_t start = monotonic_real_ms();
    while (hostfs::flock(l->fd, LOCK_EX | LOCK_NB) != 0) {
        // Another process holds it (or is looking): it runs in real time.
        if (monotonic_real_ms() - start >= kLiveHolderWaitMs) return 0;
        sleep_real_ms(1);
    }
    // "held" with the lock free: its holder is gone. A take keeps the lock.
    l->held = kept_read(ad, name) != "held";
    if (!l->held) {
        hostfs::flock(l->fd, LOCK_UN);
        return 0;
    }
    kept_write(ad, name, "held\n");
    if (fault == kPause) sleep_real_ms(pause_ms);
    return 1;
}

void give_sem(const std::string& ad, const char* name) {
    kept_write(ad, name, "free\n");
    auto it = g_sem_locks.find(ad + "/" + name);
    if (it != g_sem_locks.end() && it->second.pid == ::getpid() && it->second.held) {
        hostfs::flock(it->second.fd, LOCK_UN);
        it->second.held = false;
    }
}

uint32_t flash_sem_acquire(const DevCtx& dev, Chip& c) {
    const std::string& ad = dev.adapter_dir;
    c.block_known = false;
    if (!c.sem_script.empty()) {
        uint32_t v = c.sem_script.front();
        c.sem_script.pop_front();
        save_scripts(ad, c);
        if (v != 0) {
            kept_write(ad, "flash_sem", "held\n");
            c.holds_flash_sem = true;
            nor::hold_log(ad, true);
        }
        return v;
    }
    if (take_sem(dev, "flash_sem") == 0) return 0;
    c.holds_flash_sem = true;
    nor::hold_log(ad, true);
    return 1;
}

// The PCIe semaphore: granted to one holder at a time, across processes. A
// fixed value in crb_regs still answers as it is.
uint32_t pcie_sem_acquire(const DevCtx& dev, const Chip& c) {
    auto fixed = c.regs.find(kPcieSemLock);
    if (fixed != c.regs.end()) return fixed->second;
    return take_sem(dev, "pcie_sem");
}

bool protected_flash(uint32_t sr) { return (sr & kSrBp) != 0; }

bool needs_address(uint32_t op) { return op == kOpFastRead || op == kOpSectorErase || op == kOpPp; }

bool is_flash_op(uint32_t op) {
    switch (op) {
    case kOpWrsr: case kOpPp: case kOpWrdi: case kOpRdsr:
    case kOpWren: case kOpFastRead: case kOpBulkErase: case kOpSectorErase:
        return true;
    default:
        return false;
    }
}

// The flash word at `addr` (0xFFFFFFFF where nothing can be read).
uint32_t flash_word(const std::string& ad, Chip& c, uint32_t addr) {
    counters::add(counters::run().flash_bytes_read, 4);
    uint32_t w = 0xFFFFFFFFu;
    const uint32_t base = addr - addr % Chip::kBlock;
    const bool in_block = addr - base <= Chip::kBlock - 4 && addr < nor::kFlashSize;
    if (!c.holds_flash_sem || !in_block) {
        nor::read(ad, addr, &w, 4);
        return w;
    }
    if (!c.block_known || c.block_base != base) {
        c.block.resize(Chip::kBlock);
        c.block_known = nor::read(ad, base, c.block.data(), Chip::kBlock) == static_cast<ssize_t>(Chip::kBlock);
        c.block_base = base;
        if (!c.block_known) {
            nor::read(ad, addr, &w, 4);
            return w;
        }
    }
    std::memcpy(&w, c.block.data() + (addr - base), 4);
    return w;
}

// One flash command, started by a write of its opcode.
void run_command(const DevCtx& dev, Chip& c, uint32_t op) {
    const std::string& ad = dev.adapter_dir;
    if (!is_flash_op(op)) return;
    // A semaphore this process took is still held: only the file can tell
    // whether another process holds it.
    if (!c.holds_flash_sem && kept_read(ad, "flash_sem") != "held")
        record_violation(ad, "flash command " + op_text(op) + " without the flash semaphore");
    uint32_t want_abytes = needs_address(op) ? 3 : 0;
    if (c.abytes != want_abytes || c.dummy != 0) {
        // The flash sees a different command than meant: nothing it does is
        // what the caller asked for.
        record_violation(ad, "flash command " + op_text(op) + " with " + std::to_string(c.abytes) + " address and " +
                                 std::to_string(c.dummy) + " dummy bytes");
        c.rdata = 0xFFFFFFFFu;
        return;
    }
    if (op == kOpRdsr) {
        c.rdata = status_register(ad, c) | (c.wip_polls > 0 ? kSrWip : 0);
        if (c.wip_polls > 0) --c.wip_polls;
        return;
    }
    if (c.wip_polls > 0) {
        record_violation(ad, "flash command " + op_text(op) + " while a write is in progress");
        c.rdata = 0xFFFFFFFFu;
        return;
    }
    if (op == kOpFastRead) {
        c.rdata = flash_word(ad, c, c.addr);
        return;
    }
    uint32_t sr = status_register(ad, c);
    bool wrote = false;
    switch (op) {
    case kOpWren:
        set_status_register(ad, c, nor::take_fault(ad, "refuse_wren") ? (sr & ~kSrWel) : (sr | kSrWel));
        return;
    case kOpWrdi:
        set_status_register(ad, c, sr & ~kSrWel);
        return;
    case kOpWrsr:
        if ((sr & kSrWel) && !((sr & kSrSrwd) && hostfs::exists(ad + "/wp_pin"))) {
            sr = c.wdata & (kSrBp | kSrSrwd);
            wrote = true;
        }
        break;
    case kOpSectorErase:
        if ((sr & kSrWel) && !protected_flash(sr)) {
            nor::erase_sector(ad, c.addr);
            wrote = true;
        }
        break;
    case kOpBulkErase:
        if ((sr & kSrWel) && !protected_flash(sr)) {
            for (uint32_t a = 0; a < nor::kFlashSize; a += nor::kSectorSize) nor::erase_sector(ad, a);
            wrote = true;
        }
        break;
    case kOpPp:
        if ((sr & kSrWel) && !protected_flash(sr)) {
            uint8_t b[4];
            std::memcpy(b, &c.wdata, 4);
            nor::program(ad, c.addr, b, 4);
            wrote = true;
        }
        break;
    default:
        return;
    }
    set_status_register(ad, c, sr & ~(kSrWel | kSrWip));
    if (wrote) {
        c.wip_polls = kWipPolls;
        c.block_known = false;
    }
}

uint32_t crb_get(const DevCtx& dev, Chip& c, uint64_t reg) {
    auto s = c.script.find(reg);
    if (s != c.script.end() && !s->second.empty()) {
        uint32_t v = s->second.front();
        s->second.pop_front();
        save_scripts(dev.adapter_dir, c);
        return v;
    }
    switch (reg) {
    case kRomStatus:
        return 0x6;  // command done, controller flag up: commands complete at once
    case kSemLock:
        return flash_sem_acquire(dev, c);
    case kSemUnlock:
        give_sem(dev.adapter_dir, "flash_sem");
        c.holds_flash_sem = false;
        nor::hold_log(dev.adapter_dir, false);
        c.sr_known = false;
        c.block_known = false;
        std::vector<uint8_t>().swap(c.block);
        return 0;
    case kPcieSemLock:
        return pcie_sem_acquire(dev, c);
    case kPcieSemUnlock:
        give_sem(dev.adapter_dir, "pcie_sem");
        return 0;
    case kRomRdata:
        return c.rdata;
    case kCoreClock:
        return reg_value(c, reg, static_cast<uint32_t>(clock_now_ms(dev.root) * kCoreTicksPerMs));
    default:
        break;
    }
    if (reg >= kRomWindow && reg < kRomWindow + 0x10000) {
        uint32_t w = 0xFFFFFFFFu;
        counters::add(counters::run().flash_bytes_read, 4);
        nor::read(dev.adapter_dir, (c.window & 0xFFFF0000u) + (reg - kRomWindow), &w, 4);
        return w;
    }
    return reg_value(c, reg);
}

void crb_put(const DevCtx& dev, Chip& c, uint64_t reg, uint32_t value) {
    switch (reg) {
    case kRomAddr: c.addr = value; return;
    case kRomWdata: c.wdata = value; return;
    case kRomAbyteCnt: c.abytes = value; return;
    case kRomDummyCnt: c.dummy = value; return;
    case kRomDirectBase: c.window = value; return;
    case kRomInstr: run_command(dev, c, value & 0xFF); return;
    default: break;
    }
    set_reg(dev, c, reg, value);
}

}  // namespace

void chip_revalidate(const DevCtx& dev) {
    if (dev.adapter_dir.empty()) return;
    nor::revalidate(dev.adapter_dir);
    const std::string* files = nullptr;
    {
        std::lock_guard<std::mutex> g(g_mu);
        Chip& c = chip(dev);
        c.block_known = false;  // the image may have been written since
        files = c.files;  // set once, never changed
        // A host in memory tells a file's version without its content: the
        // files are read again only when one changed (at every open of a
        // device attribute otherwise).
        if (c.loaded && hostfs::memory()) {
            bool same = true;
            for (int i = 0; i < 3 && same; ++i) same = hostfs::version(files[i]) == c.stamps[i];
            if (same) return;
        }
        // On disk the state cache tells the same by the files' stamps,
        // without copying their content.
        if (c.loaded && !hostfs::memory()) {
            bool same = true;
            for (int i = 0; i < 3 && same; ++i) {
                uint64_t stamp = 0;
                fcache::stamp(files[i], stamp, &c.memos[i]);
                same = stamp == c.stamps[i];
            }
            if (same) return;
        }
    }
    // A file that is not there reads as empty.
    std::string regs, script, sem;
    uint64_t stamps[3] = {};
    fcache::read(files[0], regs, &stamps[0]);
    fcache::read(files[1], script, &stamps[1]);
    fcache::read(files[2], sem, &stamps[2]);
    std::lock_guard<std::mutex> g(g_mu);
    Chip& c = chip(dev);
    // Parsed again only when a file was read again (changed since).
    if (!c.loaded || c.stamps[0] != stamps[0]) {
        c.regs.clear();
        const KvView kv(std::move(regs));
        for (size_t i = 0; i < kv.size(); ++i) {
            uint64_t a = 0, x = 0;
            if (parse_u64(kv.name(i), a) && parse_u64(kv.value(i), x)) c.regs[a] = static_cast<uint32_t>(x);
        }
    }
    if (!c.loaded || c.stamps[1] != stamps[1]) {
        c.script.clear();
        for_each_line(script, [&](std::string_view line) {
            // The register, then the values it answers.
            const size_t from = line.find_first_not_of(kBlanks);
            if (from == std::string_view::npos) return;
            const size_t to = std::min(line.find_first_of(kBlanks, from), line.size());
            uint64_t a = 0;
            if (parse_u64(line.substr(from, to - from), a)) c.script[a] = parse_values(line.substr(to));
        });
    }
    if (!c.loaded || c.stamps[2] != stamps[2]) c.sem_script = parse_values(sem);
    std::copy(std::begin(stamps), std::end(stamps), std::begin(c.stamps));
    c.loaded = true;
}

ssize_t crb_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    uint8_t* out = static_cast<uint8_t*>(buf);
    std::lock_guard<std::mutex> g(g_mu);
    Chip& c = chip(dev);
    counters::add(counters::run().register_reads, (len + 3) / 4);
    for (size_t done = 0; done < len; done += 4) {
        uint32_t v = crb_get(dev, c, off + done);
        // A whole word (nearly always) is copied without a call.
        if (len - done >= 4) std::memcpy(out + done, &v, 4);
        else std::memcpy(out + done, &v, len - done);
    }
    return static_cast<ssize_t>(len);
}

ssize_t crb_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    std::lock_guard<std::mutex> g(g_mu);
    Chip& c = chip(dev);
    counters::add(counters::run().register_writes, (len + 3) / 4);
    for (size_t done = 0; done < len; done += 4) {
        uint32_t v = 0;
        if (len - done >= 4) std::memcpy(&v, in + done, 4);
        else std::memcpy(&v, in + done, len - done);
        crb_put(dev, c, off + done, v);
    }
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
