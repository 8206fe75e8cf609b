// The "crb" attribute: the chip's register space. Most registers are plain
// values kept in <adapter_dir>/crb_regs ("0xADDR=0xVALUE" lines, written by
// the generator or a test); the R4V flash controller, its semaphores and the
// free-running core clock counter act.
//
// Further state in the adapter folder:
//   flash_sr         the flash's status register ("0x08")
//   flash_sem        "held" while the flash semaphore is taken
//   flash_sem_script values the semaphore register answers first, one per
//                    read, before it behaves as above ("0 0 2")
//   wp_pin           present: the write-protect pin is asserted, so a status
//                    register with bit 7 set cannot be written
#include "models.h"
#include "nor_flash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace plat::sim {

namespace {

constexpr uint32_t kSemLock = 0x611C010;
constexpr uint32_t kSemUnlock = 0x611C014;
constexpr uint32_t kPcieSemLock = 0x61FC140;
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

// The controller's transient registers: a command sequence never spans
// processes, so they live in memory.
struct Spi {
    uint32_t addr = 0, wdata = 0, abytes = 0, dummy = 0, rdata = 0, window = 0;
};
std::mutex g_mu;
std::map<std::string, Spi> g_spi;

std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%08llx", static_cast<unsigned long long>(v));
    return b;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

uint32_t reg_value(const DevCtx& dev, uint64_t reg, uint32_t def = 0) {
    KvList kv = kv_load(dev.adapter_dir + "/crb_regs");
    for (const auto& [k, v] : kv) {
        uint64_t a = 0, x = 0;
        if (parse_u64(k, a) && a == reg && parse_u64(v, x)) return static_cast<uint32_t>(x);
    }
    return def;
}

void set_reg(const DevCtx& dev, uint64_t reg, uint32_t value) {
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

uint32_t status_register(const DevCtx& dev) {
    int fd = ::open((dev.adapter_dir + "/flash_sr").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[32] = {};
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    uint64_t v = 0;
    if (n > 0 && parse_u64(trim(std::string(buf, static_cast<size_t>(n))), v)) return static_cast<uint32_t>(v);
    return 0;
}

// Kept as "0xNN": one short positioned write per change.
void set_status_register(const DevCtx& dev, uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x\n", v & 0xFF);
    int fd = ::open((dev.adapter_dir + "/flash_sr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = ::write(fd, text, std::strlen(text));
    (void)w;
    ::close(fd);
}

uint32_t semaphore_read(const DevCtx& dev) {
    std::string script_path = dev.adapter_dir + "/flash_sem_script";
    std::string script;
    if (::access(script_path.c_str(), F_OK) == 0 && file_read(script_path, script)) {
        std::istringstream in(script);
        std::string first, rest, w;
        if (in >> first) {
            while (in >> w) rest += w + " ";
            if (rest.empty()) ::unlink(script_path.c_str());
            else file_write(script_path, rest + "\n");
            uint64_t v = 0;
            parse_u64(first, v);
            if (v != 0) file_write(dev.adapter_dir + "/flash_sem", "held\n");
            return static_cast<uint32_t>(v);
        }
    }
    std::string state;
    if (file_read(dev.adapter_dir + "/flash_sem", state) && trim(state) == "held") return 0;
    file_write(dev.adapter_dir + "/flash_sem", "held\n");
    return 1;
}

bool protected_flash(uint32_t sr) { return (sr & kSrBp) != 0; }

// One flash command, started by a write of its opcode.
void run_command(const DevCtx& dev, Spi& spi, uint32_t op) {
    const std::string& ad = dev.adapter_dir;
    if (op == 0x0B) {  // fast read one word: the most frequent command
        uint32_t w = 0xFFFFFFFFu;
        nor::read(ad, spi.addr, &w, 4);
        spi.rdata = w;
        return;
    }
    uint32_t sr = status_register(dev);
    switch (op) {
    case 0x05:  // read status
        spi.rdata = sr;
        break;
    case 0x06:  // write enable
        set_status_register(dev, nor::take_fault(ad, "refuse_wren") ? (sr & ~kSrWel) : (sr | kSrWel));
        break;
    case 0x04:  // write disable
        set_status_register(dev, sr & ~kSrWel);
        break;
    case 0x01:  // write status
        if ((sr & kSrWel) && !((sr & kSrSrwd) && ::access((ad + "/wp_pin").c_str(), F_OK) == 0))
            sr = spi.wdata & (kSrBp | kSrSrwd);
        set_status_register(dev, sr & ~kSrWel);
        break;
    case 0xD8:  // sector erase
        if ((sr & kSrWel) && !protected_flash(sr)) nor::erase_sector(ad, spi.addr);
        set_status_register(dev, sr & ~(kSrWel | kSrWip));
        break;
    case 0xC7:  // bulk erase
        if ((sr & kSrWel) && !protected_flash(sr))
            for (uint32_t a = 0; a < nor::kFlashSize; a += nor::kSectorSize) nor::erase_sector(ad, a);
        set_status_register(dev, sr & ~(kSrWel | kSrWip));
        break;
    case 0x02:  // program one word
        if ((sr & kSrWel) && !protected_flash(sr)) {
            uint8_t b[4];
            std::memcpy(b, &spi.wdata, 4);
            nor::program(ad, spi.addr, b, 4);
        }
        set_status_register(dev, sr & ~(kSrWel | kSrWip));
        break;
    default:
        break;
    }
}

uint32_t crb_get(const DevCtx& dev, uint64_t reg) {
    switch (reg) {
    case kRomStatus:
        return 0x6;  // command done, controller flag up: commands complete at once
    case kSemLock:
        return semaphore_read(dev);
    case kSemUnlock:
        file_write(dev.adapter_dir + "/flash_sem", "free\n");
        return 0;
    case kPcieSemLock:
        return reg_value(dev, reg, 1);
    case kRomRdata: {
        std::lock_guard<std::mutex> g(g_mu);
        return g_spi[dev.adapter_dir].rdata;
    }
    case kCoreClock:
        return reg_value(dev, reg, static_cast<uint32_t>(clock_now_ms(dev.root) * kCoreTicksPerMs));
    default:
        break;
    }
    if (reg >= kRomWindow && reg < kRomWindow + 0x10000) {
        uint32_t base;
        {
            std::lock_guard<std::mutex> g(g_mu);
            base = g_spi[dev.adapter_dir].window;
        }
        uint32_t w = 0xFFFFFFFFu;
        nor::read(dev.adapter_dir, (base & 0xFFFF0000u) + (reg - kRomWindow), &w, 4);
        return w;
    }
    return reg_value(dev, reg);
}

void crb_put(const DevCtx& dev, uint64_t reg, uint32_t value) {
    std::lock_guard<std::mutex> g(g_mu);
    Spi& spi = g_spi[dev.adapter_dir];
    switch (reg) {
    case kRomAddr: spi.addr = value; return;
    case kRomWdata: spi.wdata = value; return;
    case kRomAbyteCnt: spi.abytes = value; return;
    case kRomDummyCnt: spi.dummy = value; return;
    case kRomDirectBase: spi.window = value; return;
    case kRomInstr: run_command(dev, spi, value & 0xFF); return;
    default: break;
    }
    set_reg(dev, reg, value);
}

}  // namespace

ssize_t crb_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    uint8_t* out = static_cast<uint8_t*>(buf);
    for (size_t done = 0; done < len; done += 4) {
        uint32_t v = crb_get(dev, off + done);
        std::memcpy(out + done, &v, std::min<size_t>(4, len - done));
    }
    return static_cast<ssize_t>(len);
}

ssize_t crb_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    for (size_t done = 0; done < len; done += 4) {
        uint32_t v = 0;
        std::memcpy(&v, in + done, std::min<size_t>(4, len - done));
        crb_put(dev, off + done, v);
    }
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
