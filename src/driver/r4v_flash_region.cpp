// R4V flash layout table and regions, through the SPI controller.
#include "driver/vn_flash.h"
#include "driver/vn_flash_lock.h"
#include "driver/vn_read_once.h"
#include "driver/vn_regs.h"
#include "flash_update.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr VN_UINT32 kSectorWords = VN_FLASH_SECTOR_SIZE / 4;
constexpr uint64_t kSectorPauseMs = 100;
// Status-register bits that carry protection (block protect and the
// status-register write protection).
constexpr VN_UINT32 kSrProtectionBits = 0x9C;

bool bind(char* hDevice) { return hDevice && set_tkr_interface(hDevice, 0) == 0; }

// Reads `words` words from `addr` into `out` (bytes), the caller holding the semaphore.
int read_words(VN_UINT32 addr, VN_UINT32 words, VN_UINT8* out) {
    for (VN_UINT32 i = 0; i < words; ++i) {
        VN_UINT32 w = 0;
        if (do_rom_fast_read(addr + 4 * i, &w) != 0) return -1;
        std::memcpy(out + 4 * size_t{i}, &w, 4);
    }
    return 0;
}

// Takes `words` words from `addr` on from what this pass read already, when
// it holds every one of them: a read the chip answered once then needs
// neither the semaphore nor the chip again (the table alone is asked for by
// every region read).
bool read_kept_words(VN_UINT32 addr, VN_UINT32 words, VN_UINT8* out) {
    if (!vn::read_once::active()) return false;
    const char* device = tkr_bound_device();
    return device && vn::read_once::kept_words(device, addr, out, words);
}

// `words` words from `addr` on, under the semaphore when the chip is asked:
// 0, 1 the semaphore refused, -1 a word unreadable.
int read_words_held(VN_UINT32 addr, VN_UINT32 words, VN_UINT8* out) {
    if (read_kept_words(addr, words, out)) return 0;
    if (rom_lock() != 0) return 1;
    int rc = read_words(addr, words, out);
    rom_unlock();
    return rc;
}

// Finds the region in the adapter's table: 0, 28 table unreadable or region absent.
VN_STATUS find_region(char* hDevice, VN_UINT32 region, s_flash_layout_entry& entry) {
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 flt_size = 0;
    if (vn_internal_r4v_get_flt(hDevice, &flt, &flt_size) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    VN_STATUS st = VNR4VGetFlashLayoutEntry(hDevice, flt, flt_size, region, &entry);
    vn_r4v_freemem(flt);
    return st == VN_STATUS_SUCCESS ? VN_STATUS_SUCCESS : VN_STATUS_FLASH_INVALID_DATA;
}

// Puts the status register back to the protection it had before a write.
// One refused write enable or register fault must not leave the flash
// unprotected, so it is tried a few times; what still fails is reported
// apart from a failed write.
constexpr int kProtectTries = 3;

bool protection_restored(VN_UINT32 original) {
    if (rom_lock() != 0) return false;
    VN_UINT32 now = 0;
    bool ok = do_rom_rdsr(&now) == 0;
    if (ok && ((now & kSrProtectionBits) != (original & kSrProtectionBits) || (now & 0x02))) {
        int rc = rom_wrsr(original & kSrProtectionBits);
        int rc2 = rom_wrdi();
        ok = rc == 0 && rc2 == 0 && do_rom_rdsr(&now) == 0 &&
             (now & kSrProtectionBits) == (original & kSrProtectionBits);
    }
    return rom_unlock() == 0 && ok;
}

VN_STATUS restore_protection(VN_UINT32 original) {
    for (int t = 0; t < kProtectTries; ++t)
        if (protection_restored(original)) return VN_STATUS_SUCCESS;
    return VN_STATUS_FLASH_PROTECTION_OFF;
}

vn::flash::SectorIo r4v_sector_io(bool pause_between) {
    vn::flash::SectorIo io;
    io.read = [pause_between](VN_UINT32 addr, const vn::flash::SectorPiece& take) -> VN_STATUS {
        if (rom_lock() != 0) return VN_STATUS_OUT_OF_RANGE;
        // Word by word as one read, handed over a page at a time.
        VN_UINT8 piece[4096];
        int rc = 0;
        for (VN_UINT32 at = 0; rc == 0 && at < VN_FLASH_SECTOR_SIZE; at += sizeof piece) {
            rc = read_words(addr + at, sizeof piece / 4, piece);
            if (rc == 0) take(at, piece, sizeof piece);
        }
        rom_unlock();
        if (rc != 0) return VN_STATUS_SYSCALL_RESULT;
        if (pause_between) plat::sleep_ms(kSectorPauseMs);
        return VN_STATUS_SUCCESS;
    };
    io.write = [pause_between](VN_UINT32 addr, const VN_UINT8* data) -> VN_STATUS {
        if (rom_lock() != 0) return VN_STATUS_OUT_OF_RANGE;
        VN_STATUS st = VN_STATUS_SUCCESS;
        if (rom_se(addr) != 0) st = VN_STATUS_FLASH_WRITE_ERROR;
        for (VN_UINT32 i = 0; st == VN_STATUS_SUCCESS && i < kSectorWords; ++i) {
            VN_UINT32 w;
            std::memcpy(&w, data + 4 * size_t{i}, 4);
            if (w == 0xFFFFFFFFu) continue;
            if (do_rom_fast_write(addr + 4 * i, w) != 0) st = VN_STATUS_FLASH_WRITE_ERROR;
        }
        rom_unlock();
        if (pause_between) plat::sleep_ms(kSectorPauseMs);
        return st;
    };
    io.mismatch_status = VN_STATUS_FLASH_WRITE_ERROR;
    return io;
}

}  // namespace

VN_UINT32 vn_flt_entry_count(VN_UINT32 flt_size) { return flt_size < 8 ? 0 : (flt_size - 8) / 16; }

bool vn_flt_entry(const FLASH_LAYOUT_TABLE* flt, VN_UINT32 flt_size, VN_UINT32 k, s_flash_layout_entry* out) {
    if (!flt || !out || k >= vn_flt_entry_count(flt_size)) return false;
    std::memcpy(out, reinterpret_cast<const VN_UINT8*>(flt) + 8 + 16 * size_t{k}, sizeof *out);
    return true;
}

int get_tkr_flash_block(VN_UINT32 base, VN_UINT32 size, VN_UINT32* buf) {
    int rc = read_words_held(base, size, reinterpret_cast<VN_UINT8*>(buf));
    return rc == 1 ? static_cast<int>(VN_STATUS_OUT_OF_RANGE) : rc;
}

VN_STATUS vn_internal_r4v_get_flt(char* hDevice, FLASH_LAYOUT_TABLE** pflt, VN_UINT32* size) {
    if (!pflt || !size) return VN_STATUS_INVALID_PARAM;
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    VN_UINT32 hdr[2] = {0, 0};
    if (get_tkr_flash_block(VN_FLASH_LAYOUT_ADDR, 2, hdr) != 0) return VN_STATUS_FLASH_READ_ERROR;
    VN_UINT32 len = (hdr[0] >> 16) & 0xFFFF;
    *size = len;
    // Never smaller than the header that callers read.
    VN_UINT32 words = (len + 3) / 4;
    if (words < 2) words = 2;
    void* mem = std::calloc(words, 4);
    if (!mem) return VN_STATUS_MALLOC_ERROR;
    if (get_tkr_flash_block(VN_FLASH_LAYOUT_ADDR, words, static_cast<VN_UINT32*>(mem)) != 0) {
        std::free(mem);
        return VN_STATUS_FLASH_READ_ERROR;
    }
    *pflt = static_cast<FLASH_LAYOUT_TABLE*>(mem);
    return VN_STATUS_SUCCESS;
}

namespace {
constexpr uint64_t kFlashAddressSpace = 0x1000000;
}  // namespace

VN_STATUS VNR4VGetFlashLayoutEntry(char*, FLASH_LAYOUT_TABLE* pflt, VN_UINT32 flt_size, VN_UINT32 region,
                                   s_flash_layout_entry* pfle) {
    if (!pflt || !pfle) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    for (VN_UINT32 k = 0; vn_flt_entry(pflt, flt_size, k, &e); ++k) {
        if (e.region == region) {
            // The flash is addressed in 24 bits: an entry reaching past that
            // is damage, and its size would drive allocations and reads.
            if (uint64_t{e.start_addr} + e.size > kFlashAddressSpace) return VN_STATUS_FLASH_INVALID_DATA;
            *pfle = e;
            return VN_STATUS_SUCCESS;
        }
    }
    return VN_STATUS_OBJECT_NOT_FOUND;
}

VN_STATUS vn_internal_r4v_find_flt_entry(char* hDevice, VN_UINT32 region, s_flash_layout_entry* entry) {
    if (!entry) return VN_STATUS_INVALID_PARAM;
    return find_region(hDevice, region, *entry);
}

VN_STATUS vn_r4v_freemem(void* data) {
    std::free(data);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_flash_region_size(char* hDevice, VN_UINT32 region, VN_UINT32* size) {
    if (!size) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    // The family's own lookup in its table, which it need not copy out. A
    // table without a single entry holds no region either.
    if (vn_find_flt_entry(hDevice, region, &e) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    *size = e.size;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_internal_r4v_read_flash_region(char* device, VN_UINT32 base, VN_SIZE size, PVN_UINT32 ptr_32) {
    if (!bind(device)) return VN_STATUS_NOT_VELNOR_PORT;
    if (size < 0 || (size > 0 && !ptr_32)) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    if (find_region(device, base, e) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    VN_UINT8* out = reinterpret_cast<VN_UINT8*>(ptr_32);
    uint64_t total = static_cast<uint64_t>(size);
    uint64_t sectors = total / VN_FLASH_SECTOR_SIZE;
    VN_UINT32 addr = e.start_addr;
    for (uint64_t s = 0; s < sectors; ++s) {
        if (vn_rom_lock() != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_READ_ERROR;
        vn::read_once::Unkept unkept;
        int rc = read_words(addr, kSectorWords, out);
        rom_unlock();
        if (rc != 0) return VN_STATUS_FLASH_READ_ERROR;
        addr += VN_FLASH_SECTOR_SIZE;
        out += VN_FLASH_SECTOR_SIZE;
        if (sectors > 1) plat::sleep_ms(kSectorPauseMs);
    }
    VN_UINT32 rest_words = static_cast<VN_UINT32>((total % VN_FLASH_SECTOR_SIZE) / 4);
    if (total % VN_FLASH_SECTOR_SIZE != 0 && read_words_held(addr, rest_words, out) != 0)
        return VN_STATUS_FLASH_READ_ERROR;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_internal_r4v_read_flash_region_part(char* device, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                                 void* buffer) {
    if (!bind(device)) return VN_STATUS_NOT_VELNOR_PORT;
    if (size > 0 && !buffer) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    if (find_region(device, region, e) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    if (uint64_t{offset} + size > e.size) return VN_STATUS_INVALID_PARAM;
    if (size == 0) return VN_STATUS_SUCCESS;
    // The words a read of the whole region takes (counted from its start),
    // those that hold the part; within a pass each is read from the chip once.
    const VN_UINT32 skip = offset % 4;
    const VN_UINT32 words = (skip + size + 3) / 4;
    std::vector<VN_UINT8> bytes(4 * size_t{words});
    if (read_words_held(e.start_addr + (offset - skip), words, bytes.data()) != 0) return VN_STATUS_FLASH_READ_ERROR;
    std::memcpy(buffer, bytes.data() + skip, size);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_internal_r4v_write_flash_region(char* hDevice, VN_UINT32 region, VN_SIZE size, PVN_UINT32 ptr32) {
    if (!bind(hDevice)) return VN_STATUS_NOT_VELNOR_PORT;
    // From the save of the old content to the last write, no other process
    // may change the region (its change would be lost, or undone by a restore).
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    s_flash_layout_entry e;
    if (find_region(hDevice, region, e) != VN_STATUS_SUCCESS) return VN_STATUS_FLASH_INVALID_DATA;
    VN_STATUS st = vn::flash::check_write_request(e, size, ptr32);
    if (st != VN_STATUS_SUCCESS) return st;

    // The protection the flash has now is what it gets back afterwards.
    VN_UINT32 original_sr = 0;
    if (rom_rdsr(&original_sr) != 0) return VN_STATUS_FLASH_READ_ERROR;
    if (check_flash_lock(hDevice) != VN_STATUS_SUCCESS) {
        restore_protection(original_sr);
        return VN_STATUS_FLASH_READ_ERROR;
    }

    vn::flash::SectorSpan span = vn::flash::region_span(e);
    vn::flash::SectorIo io = r4v_sector_io(span.count > 1);
    std::vector<VN_UINT8> saved;
    try {
        st = vn::flash::save_sectors(io, span, saved);
    } catch (const std::bad_alloc&) {
        st = VN_STATUS_MALLOC_ERROR;
    }
    if (st != VN_STATUS_SUCCESS) {
        restore_protection(original_sr);  // the first failure is the one to report
        return st;
    }
    const vn::flash::SpanWrite w{e.start_addr - span.base, reinterpret_cast<const VN_UINT8*>(ptr32),
                                 static_cast<size_t>(size)};
    if (!vn::flash::changes(saved, w)) return restore_protection(original_sr);

    if (rom_lock() != 0) {
        restore_protection(original_sr);
        return VN_STATUS_OUT_OF_RANGE;
    }
    VN_STATUS unlocked = flash_unlock();
    rom_unlock();
    if (unlocked != VN_STATUS_SUCCESS) {
        restore_protection(original_sr);
        return VN_STATUS_FLASH_READ_ERROR;
    }
    st = vn::flash::update_sectors(io, span, saved, w);
    VN_STATUS rs = restore_protection(original_sr);
    return st != VN_STATUS_SUCCESS ? st : rs;
}

VN_STATUS read_flash_to_mem(char*, void* addr, VN_UINT32 offset, VN_UINT32 size) {
    if (!addr && size) return VN_STATUS_INVALID_PARAM;
    if (rom_lock() != 0) return VN_STATUS_OUT_OF_RANGE;
    VN_UINT8* out = static_cast<VN_UINT8*>(addr);
    VN_UINT32 words = size / 4;
    if (read_words(offset, words, out) != 0) {
        rom_unlock();
        return VN_STATUS_SYSCALL_RESULT;
    }
    VN_STATUS st = VN_STATUS_SUCCESS;
    if (size % 4) {
        VN_UINT32 w = 0xFFFFFFFFu;
        if (do_rom_fast_read(offset + 4 * words, &w) != 0) {
            w = 0xFFFFFFFFu;
            st = VN_STATUS_LINK_DOWN;
        }
        std::memcpy(out + 4 * size_t{words}, &w, size % 4);
    }
    rom_unlock();
    return st;
}

VN_STATUS write_flash_from_mem(char*, const void* addr, VN_UINT32 offset, VN_UINT32 size) {
    if (!addr && size) return VN_STATUS_INVALID_PARAM;
    if (rom_lock() != 0) return VN_STATUS_OUT_OF_RANGE;
    const VN_UINT8* in = static_cast<const VN_UINT8*>(addr);
    VN_UINT32 words = size / 4;
    VN_STATUS st = VN_STATUS_SUCCESS;
    for (VN_UINT32 i = 0; i < words; ++i) {
        VN_UINT32 w;
        std::memcpy(&w, in + 4 * size_t{i}, 4);
        if (w == 0xFFFFFFFFu) continue;
        if (do_rom_fast_write(offset + 4 * i, w) != 0) {
            st = VN_STATUS_SYSCALL_FAILED;
            break;
        }
    }
    if (st == VN_STATUS_SUCCESS && size % 4) {
        VN_UINT32 w = 0xFFFFFFFFu;
        std::memcpy(&w, in + 4 * size_t{words}, size % 4);
        if (do_rom_fast_write(offset + 4 * words, w) != 0) st = VN_STATUS_SYSCALL_FAILED;
    }
    rom_unlock();
    return st;
}
