// MD5 (RFC 1321) and the per-sector digests kept in an R4V flash's user area.
#pragma once

#include "driver/vn_types.h"

#include <cstddef>
#include <cstdint>

namespace vn::md5 {

// Streaming MD5: init, update with bytes, final to 16 bytes.
struct Context {
    uint32_t state[4];
    uint64_t length;  // bytes fed so far
    uint8_t block[64];
    size_t used;      // bytes waiting in `block`
};

void init(Context& ctx);
void update(Context& ctx, const void* data, size_t len);
void final(Context& ctx, uint8_t digest[16]);
// One call for a whole buffer.
void digest(const void* data, size_t len, uint8_t out[16]);

}  // namespace vn::md5

// ---- flash sector digests (R4V) -------------------------------------------------------
// Sector s (0 to 63) is 64 KiB at s * 0x10000; its digest lives in the slot at
// 0x3E8000 + 16 s. The caller has bound the interface.

constexpr VN_UINT32 VN_MD5_TABLE_ADDR = 0x3E8000;
constexpr VN_UINT32 VN_MD5_SECTORS = 64;

VN_STATUS md5_flash(VN_UINT32 base, VN_UINT32 len, VN_UINT8* output, int use2021);
VN_STATUS md5_sector(VN_UINT32 sector, VN_UINT8* output);
// `image` holds a flash image of `image_size` bytes; ranges outside it fail with 1.
VN_STATUS md5_flash_to_mem(const VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 offset, VN_UINT32 len,
                           VN_UINT8* output);
VN_STATUS md5_sector_to_mem(const VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 sector, VN_UINT8* output);
VN_STATUS write_md5(VN_UINT32 addr, const VN_UINT8* digest, VN_UINT32 size);
VN_STATUS write_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 addr, const VN_UINT8* digest,
                           VN_UINT32 size);
// Reads a slot back into digest byte order and advances *output by 16.
VN_STATUS read_md5(VN_UINT32 addr, VN_UINT8** output, VN_UINT32 size);
VN_STATUS write_sector_md5(VN_UINT32 sector);
VN_STATUS write_sector_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size, VN_UINT32 sector);
VN_STATUS write_all_md5();
VN_STATUS write_all_md5_to_mem(VN_UINT8* image, VN_UINT32 image_size);
VN_STATUS update_sector_md5(VN_UINT32 sector);
VN_STATUS is_sector_intact(VN_UINT32 sector);
VN_STATUS is_flash_intact();
int tkrutest_nv();
int check_pxe_signature();
void show_progress_percent(VN_UINT32 full, VN_UINT32 part, VN_UINT32 done);
void print_hex(const VN_UINT8* bytes, VN_UINT32 count);
