// Kestra and Vintra flash through the driver's "flash" attribute, and the
// chip's memory BAR ("membar").
//
// "flash": a read at an offset reads flash there. A 16-byte write of the
// command field "0xdeadbeef" erases the sector at its offset (EINVAL unless
// the offset starts a sector); the field
// "0xcadcadca" written at offset 0 opens writing, after which writes of up to
// 4096 bytes program at their offset until the next erase. Writes that were
// not opened fail with EPERM. <adapter_dir>/flash_write_open says "1" while
// writing is open and "0" once an erase closed it (no file: closed).
//
// "membar": 4-byte words; offset 0x34B0 is the firmware's heartbeat, which
// moves with the virtual clock unless <adapter_dir>/membar_regs
// ("0xOFF=0xVALUE" lines) pins it or gives any other word.
#include "models.h"
#include "nor_flash.h"
#include "run_counters.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace plat::sim {

namespace {

constexpr size_t kCommandSize = 16;
constexpr size_t kMaxChunk = 4096;
constexpr uint64_t kHeartbeat = 0x34B0;

bool is_command(const void* buf, size_t len, const char* text) {
    if (len != kCommandSize) return false;
    char field[kCommandSize] = {};
    std::strncpy(field, text, kCommandSize - 1);
    return std::memcmp(buf, field, kCommandSize) == 0;
}

constexpr char kArmed[] = "flash_write_open";

// Asked at every page written: the kept file, in place (opening and closing
// writing never replaces it, which every process watching the folder would
// hear of).
bool armed(const DevCtx& dev) {
    const std::string flag = nor::read_text(dev.adapter_dir, kArmed);
    return !flag.empty() && flag[0] != '0';
}

}  // namespace

ssize_t flash_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    ssize_t n = nor::read(dev.adapter_dir, off, buf, len);
    if (n > 0) counters::add(counters::run().flash_bytes_read, static_cast<uint64_t>(n));
    return n;
}

ssize_t flash_write(const DevCtx& dev, const void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    if (is_command(buf, len, "0xdeadbeef")) {
        // The driver erases whole sectors only.
        if (off % nor::kSectorSize != 0) return -EINVAL;
        if (armed(dev)) nor::write_text(dev.adapter_dir, kArmed, "0\n");
        int rc = nor::erase_sector(dev.adapter_dir, off);
        return rc < 0 ? rc : static_cast<ssize_t>(len);
    }
    if (off == 0 && is_command(buf, len, "0xcadcadca")) {
        nor::write_text(dev.adapter_dir, kArmed, "1\n");
        return static_cast<ssize_t>(len);
    }
    if (!armed(dev)) return -EPERM;
    if (len == 0 || len > kMaxChunk) return -EINVAL;
    int rc = nor::program(dev.adapter_dir, off, buf, len);
    return rc < 0 ? rc : static_cast<ssize_t>(len);
}

ssize_t membar_read(const DevCtx& dev, void* buf, size_t len, uint64_t off) {
    if (dev.adapter_dir.empty()) return -ENODEV;
    uint8_t* out = static_cast<uint8_t*>(buf);
    KvList kv = kv_load(dev.adapter_dir + "/membar_regs");
    for (size_t done = 0; done < len; done += 4) {
        uint64_t at = off + done;
        uint32_t v = at == kHeartbeat ? static_cast<uint32_t>(clock_now_ms(dev.root) / 10) : 0;
        for (const auto& [k, val] : kv) {
            uint64_t a = 0, x = 0;
            if (parse_u64(k, a) && a == at && parse_u64(val, x)) v = static_cast<uint32_t>(x);
        }
        std::memcpy(out + done, &v, std::min<size_t>(4, len - done));
    }
    return static_cast<ssize_t>(len);
}

}  // namespace plat::sim
