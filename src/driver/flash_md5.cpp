// Per-sector MD5 digests of an R4V flash and the table that holds them in the
// user area, on the adapter or in a flash image in memory.
#include "driver/vn_flash.h"
#include "driver/vn_md5.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr VN_UINT32 kSlotSize = 16;
constexpr VN_UINT32 kTableSector = 62;         // holds the table itself
constexpr VN_UINT32 kPxeSector = 61;           // checked only when it carries a boot image
constexpr VN_UINT32 kPxeSignature = 0x3D0000;
// Starts 16 * 62 = 992 bytes into the table: the slot for the digest of the sector that contains
// the table itself.
constexpr VN_UINT32 kOwnSlot = VN_MD5_TABLE_ADDR + kSlotSize * kTableSector;
constexpr VN_UINT32 kPrimaryStatus = VN_MD5_TABLE_ADDR + offsetof(tkr_user_info_t, primary_status);
constexpr VN_UINT32 kSecondaryPresent = VN_MD5_TABLE_ADDR + offsetof(tkr_user_info_t, secondary_present);

int g_percent = 0;  // last progress value printed

// The word hashed in place of the one stored at `addr`.
VN_UINT32 hashed_word(VN_UINT32 addr, VN_UINT32 stored, int use2021, bool image) {
    // A digest cannot cover its own stored bytes. Hashing the slot as zeros gives the same result
    // before and after the digest is written there.
    if (addr >= kOwnSlot && addr < kOwnSlot + kSlotSize) return 0;
    // On the adapter with use2021 at 0, these two words count as all ones, so a change in them
    // leaves the digest as it was. An image, or a non-zero use2021, hashes them as stored.
    if (!image && !use2021 && (addr == kPrimaryStatus || addr == kSecondaryPresent)) return 0xFFFFFFFFu;
    return stored;
}

// Hashes the word's bytes in the order they lie in memory. A tail of 3 bytes feeds b[0] to b[2]
// and drops the last one.
void feed_word(vn::md5::Context& ctx, VN_UINT32 w, size_t bytes = 4) {
    VN_UINT8 b[4];
    std::memcpy(b, &w, 4);
    vn::md5::update(ctx, b, bytes);
}

// Slot words: the digest's four groups in reverse order, each most
// significant byte first.
VN_UINT32 slot_word(const VN_UINT8* digest, unsigned k) {
    // k = 0 takes digest bytes 12 to 15 and k = 3 takes bytes 0 to 3. If bytes 12 to 15 are 01 02
    // 03 04, word 0 is 0x01020304.
    const VN_UINT8* g = digest + 4 * (3 - k);
    return (VN_UINT32{g[0]} << 24) | (VN_UINT32{g[1]} << 16) | (VN_UINT32{g[2]} << 8) | g[3];
}

// The exact inverse of slot_word; the two must change together, or stored digests no longer
// compare equal to computed ones.
void digest_from_slot(const VN_UINT32 words[4], VN_UINT8* digest) {
    for (unsigned k = 0; k < 4; ++k) {
        VN_UINT8* g = digest + 4 * (3 - k);
        g[0] = static_cast<VN_UINT8>(words[k] >> 24);
        g[1] = static_cast<VN_UINT8>(words[k] >> 16);
        g[2] = static_cast<VN_UINT8>(words[k] >> 8);
        g[3] = static_cast<VN_UINT8>(words[k]);
    }
}

bool in_image(VN_UINT32 image_size, VN_UINT32 offset, VN_UINT32 len) {
    // The sum is taken in 64 bits because a 32-bit one could wrap: 0xFFFFFFF0 + 0x20 would become
    // 0x10 and pass.
    return uint64_t{offset} + len <= image_size;
}

}  // namespace

// Hashes `len` bytes of the adapter's flash word by word, passing each through hashed_word first.
// The ROM lock is held over all whole words, and each way out of the loop gives it back. `output`
// is written only on success.
VN_STATUS md5_flash(VN_UINT32 base, VN_UINT32 len, VN_UINT8* output, int use2021) {
    if (!output) return VN_STATUS_INVALID_PARAM;
    vn::md5::Context ctx;
    vn::md5::init(ctx);
    if (rom_lock() != 0) return VN_STATUS_FILE_ACCESS;
    for (VN_UINT32 i = 0; i < len / 4; ++i) {
        VN_UINT32 addr = base + 4 * i, w = 0;
        if (do_rom_fast_read(addr, &w) != 0) {
            rom_unlock();
            return VN_STATUS_SYSCALL_RESULT;
        }
        feed_word(ctx, hashed_word(addr, w, use2021, false));
    }
    rom_unlock();
    // The last 1 to 3 bytes still need a whole word read, of which only len % 4 bytes are hashed.
    // For len = 10 the loop covers 8 bytes and this adds 2 from base + 8. The lock has been given
    // back by now, hence rom_fast_read instead of the do_ call.
    if (len % 4) {
        VN_UINT32 addr = base + 4 * (len / 4), w = 0;
        if (rom_fast_read(addr, &w) != 0) return VN_STATUS_SYSCALL_RESULT;
        feed_word(ctx, hashed_word(addr, w, use2021, false), len % 4);
    }
    vn::md5::final(ctx, output);
    return VN_STATUS_SUCCESS;
}

VN_STATUS md5_sector(VN_UINT32 sector, VN_UINT8* output) {
    return md5_flash(sector * VN_FLASH_SECTOR_SIZE, VN_FLASH_SECTOR_SIZE, output, 0);
}

// The counterpart of md5_flash for an image in memory: no lock, and the whole range is checked
// against the image size before a byte is read.
VN_STATUS md5_flash_to_mem(const VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 offset, VN_UINT32 len,
                           VN_UINT8* output) {
    if (!image || !output || !in_image(image_size, offset, len)) return VN_STATUS_INVALID_PARAM;
    vn::md5::Context ctx;
    vn::md5::init(ctx);
    for (VN_UINT32 i = 0; i < len / 4; ++i) {
        VN_UINT32 addr = offset + 4 * i, w;
        std::memcpy(&w, image + addr, 4);
        feed_word(ctx, hashed_word(addr, w, 0, true));
    }
    if (len % 4) {
        // Copies only the bytes that belong to the range, so nothing past the end of the image is
        // read. The preset upper bytes are not hashed, as feed_word gets the same len % 4.
        VN_UINT32 addr = offset + 4 * (len / 4), w = 0xFFFFFFFFu;
        std::memcpy(&w, image + addr, len % 4);
        feed_word(ctx, hashed_word(addr, w, 0, true), len % 4);
    }
    vn::md5::final(ctx, output);
    return VN_STATUS_SUCCESS;
}

VN_STATUS md5_sector_to_mem(const VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 sector, VN_UINT8* output) {
    return md5_flash_to_mem(image, image_size, sector * VN_FLASH_SECTOR_SIZE, VN_FLASH_SECTOR_SIZE, output);
}

// `size` only has to show that the digest buffer holds 16 bytes; 16 are written whatever its
// value. The words go out from the highest address down, and a failure leaves those already
// written in place.
VN_STATUS write_md5(VN_UINT32 addr, const VN_UINT8* digest, VN_UINT32 size) {
    if (!digest || size < kSlotSize) return VN_STATUS_INVALID_PARAM;
    if (rom_lock() != 0) return VN_STATUS_SYSCALL_FAILED;
    for (int k = 3; k >= 0; --k) {
        if (do_rom_fast_write(addr + 4 * k, slot_word(digest, static_cast<unsigned>(k))) != 0) {
            rom_unlock();
            return VN_STATUS_SYSCALL_FAILED;
        }
    }
    rom_unlock();
    return VN_STATUS_SUCCESS;
}

VN_STATUS write_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 addr, const VN_UINT8* digest,
                           VN_UINT32 size) {
    if (!image || !digest || size < kSlotSize || !in_image(image_size, addr, kSlotSize))
        return VN_STATUS_INVALID_PARAM;
    for (unsigned k = 0; k < 4; ++k) {
        VN_UINT32 w = slot_word(digest, k);
        std::memcpy(image + addr + 4 * k, &w, 4);
    }
    return VN_STATUS_SUCCESS;
}

// On success *output moves on by 16 bytes, so repeated calls fill consecutive digests in one
// buffer. On failure neither the pointer nor the buffer changes.
VN_STATUS read_md5(VN_UINT32 addr, VN_UINT8** output, VN_UINT32 size) {
    if (!output || !*output || size < kSlotSize) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 words[4] = {};
    if (rom_lock() != 0) return VN_STATUS_FILE_ACCESS;
    for (unsigned k = 0; k < 4; ++k) {
        if (do_rom_fast_read(addr + 4 * k, &words[k]) != 0) {
            rom_unlock();
            return VN_STATUS_SYSCALL_RESULT;
        }
    }
    rom_unlock();
    digest_from_slot(words, *output);
    *output += kSlotSize;
    return VN_STATUS_SUCCESS;
}

VN_STATUS write_sector_md5(VN_UINT32 sector) {
    VN_UINT8 d[16];
    VN_STATUS st = md5_sector(sector, d);
    if (st != VN_STATUS_SUCCESS) return st;
    // The slots lie in sector order, 16 bytes each: sector 5 has its digest 80 bytes into the
    // table.
    return write_md5(VN_MD5_TABLE_ADDR + kSlotSize * sector, d, sizeof d);
}

VN_STATUS write_sector_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 sector) {
    VN_UINT8 d[16];
    VN_STATUS st = md5_sector_to_mem(image, image_size, sector, d);
    if (st != VN_STATUS_SUCCESS) return st;
    return write_md5_to_mem(image, image_size, VN_MD5_TABLE_ADDR + kSlotSize * sector, d, sizeof d);
}

// The table's own sector goes last so that its digest covers the finished table.
VN_STATUS write_all_md5() {
    for (VN_UINT32 s = 0; s < VN_MD5_SECTORS; ++s) {
        if (s == kTableSector) continue;
        write_sector_md5(s);
        show_progress_percent(VN_MD5_SECTORS, s, 0);
    }
    write_sector_md5(kTableSector);
    // Passing `part` equal to `full` brings the display to 100% before the closing text.
    show_progress_percent(VN_MD5_SECTORS, VN_MD5_SECTORS, 1);
    return VN_STATUS_SUCCESS;
}

VN_STATUS write_all_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size) {
    for (VN_UINT32 s = 0; s < VN_MD5_SECTORS; ++s) {
        if (s == kTableSector) continue;
        write_sector_md5_to_mem(image, image_size, s);
        show_progress_percent(VN_MD5_SECTORS, s, 0);
    }
    write_sector_md5_to_mem(image, image_size, kTableSector);
    show_progress_percent(VN_MD5_SECTORS, VN_MD5_SECTORS, 1);
    return VN_STATUS_SUCCESS;
}

VN_STATUS update_sector_md5(VN_UINT32) { return VN_STATUS_NOT_SUPPORTED; }

// Computes the sector's digest afresh and compares it with its slot in the table. A mismatch
// prints both digests and returns VN_STATUS_MALLOC_ERROR.
VN_STATUS is_sector_intact(VN_UINT32 sector) {
    VN_UINT8 computed[16] = {}, stored[16] = {};
    // A separate pointer, because read_md5 advances the one it is given and `stored` is still
    // needed for the comparison.
    VN_UINT8* out = stored;
    md5_sector(sector, computed);
    read_md5(VN_MD5_TABLE_ADDR + kSlotSize * sector, &out, sizeof stored);
    if (std::memcmp(computed, stored, 16) == 0) return VN_STATUS_SUCCESS;
    if (sector == kTableSector) {
        // The table's sector gets a second chance with the two status words hashed as stored, so a
        // digest made either way is accepted.
        md5_flash(sector * VN_FLASH_SECTOR_SIZE, VN_FLASH_SECTOR_SIZE, computed, 1);
        if (std::memcmp(computed, stored, 16) == 0) return VN_STATUS_SUCCESS;
    }
    plat::console_printf(2, "Error in MD5 of flash sector %d\n read     ", static_cast<int>(sector));
    print_hex(stored, 16);
    plat::console_printf(2, " expected ");
    print_hex(computed, 16);
    return VN_STATUS_MALLOC_ERROR;
}

VN_STATUS is_flash_intact() {
    // Only a signature word of 0 skips the sector. A failed read returns -1, and the sector is
    // then checked like the others.
    bool skip_pxe = check_pxe_signature() == 0;
    VN_STATUS result = VN_STATUS_SUCCESS;
    // Goes on after a bad sector, so that one run reports every sector that fails.
    for (VN_UINT32 s = 0; s < VN_MD5_SECTORS; ++s) {
        if (s == kPxeSector && skip_pxe) continue;
        if (is_sector_intact(s) != VN_STATUS_SUCCESS) {
            plat::console_printf(2, " Error in MD5 of sector %d of flash\n", static_cast<int>(s));
            result = VN_STATUS_MALLOC_ERROR;
        }
    }
    return result;
}

int tkrutest_nv() { return is_flash_intact() == VN_STATUS_SUCCESS ? 0 : -1; }

int check_pxe_signature() {
    VN_UINT32 w = 0;
    if (rom_fast_read(kPxeSignature, &w) != 0) {
        plat::console_printf(2, "rom_fast_read failed\n");
        return -1;
    }
    return w != 0 ? 1 : 0;
}

void show_progress_percent(VN_UINT32 full, VN_UINT32 part, VN_UINT32 done) {
    // The product is taken in 64 bits so that it cannot overflow, and the division rounds down:
    // part 1 of 3 gives 33. A `full` of 0 gives 0 instead of dividing by it.
    int p = full ? static_cast<int>(uint64_t{part} * 100 / full) : 0;
    // Prints only when the value changes. g_percent outlives the call, so a first value of 0 in a
    // fresh process prints nothing.
    if (p != g_percent) {
        plat::console_printf(1, "\r %3.3d%% ", p);
        g_percent = p;
    }
    if (done) plat::console_printf(1, " - DONE\n");
}

void print_hex(const VN_UINT8* bytes, VN_UINT32 count) {
    for (VN_UINT32 i = 0; i < count; ++i) plat::console_printf(1, "%02X", bytes[i]);
    plat::console_printf(1, "\n");
}
