// The partitioning settings in flash: the active region's per-function
// records with their checksums, the board-information masks, the feature
// mask and the SR-IOV state.
#include "driver/vn_flash.h"
#include "npar_internal.h"
#include "npar_sys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads and writes the partitioning data an adapter keeps in flash, by way of
// vn_r4v_read_flash_region and vn_r4v_write_flash_region. Entry points whose result depends on the
// layout first ask npar::family for the chip family, which settles offsets, sizes and whether the
// request applies. A write of the active region passes a bandwidth test and gets fresh checksums
// in the caller's own buffer before the flash is touched. Readers of single fields fetch a region
// into a byte vector and decode little-endian values from it.
constexpr VN_UINT32 kRecord = sizeof(vn_npar_rom_settings);
constexpr VN_UINT32 kTestedRecords = 8;
constexpr VN_UINT32 kKestraBoardSize = 8192;
constexpr VN_UINT32 kR4vBoardSize = 4092;
constexpr VN_UINT32 kKestraExclusivity = 64;
constexpr VN_UINT32 kR4vExclusivity = 596;
constexpr VN_UINT32 kKestraCapMasks = 68;
constexpr VN_UINT32 kR4vCapMasks = 600;
constexpr VN_UINT32 kFeatureRead = 32;
constexpr VN_SIZE kSriovRead = 2048;

char* dev_arg(const char* d) { return const_cast<char*>(d); }

// Read straight into `out` (whole words: the allocator's blocks are aligned
// for them), not into words copied afterwards.
VN_STATUS read_region(const char* dev, VN_UINT32 region, VN_UINT32 size, std::vector<VN_UINT8>& out) {
    // Sized up to whole words because the read takes a word pointer: 5 bytes asked would give 8
    // here, trimmed back to 5 below. The vector has the asked size even after a failed read, so
    // callers must test the status before using the bytes.
    out.assign(4 * size_t{(size + 3) / 4}, 0);
    VN_STATUS st = vn_r4v_read_flash_region(dev_arg(dev), region, size, reinterpret_cast<VN_UINT32*>(out.data()));
    out.resize(size);
    return st;
}

// Board record of the family: its size and the offsets of the two fields.
bool board_layout(VN_UINT32 fam, VN_UINT32& size, VN_UINT32& excl, VN_UINT32& caps, VN_UINT32& masks) {
    if (fam == 3 || fam == 4) {
        size = kKestraBoardSize, excl = kKestraExclusivity, caps = kKestraCapMasks, masks = 16;
        return true;
    }
    if (fam == 2) {
        size = kR4vBoardSize, excl = kR4vExclusivity, caps = kR4vCapMasks, masks = 8;
        return true;
    }
    // The outputs stay unset here, so callers must return on false before using them.
    return false;
}

// The bandwidth rule of a settings record.
bool bandwidth_ok(const VN_UINT8* rec) {
    const VN_UINT16 max_bw = vnsys::le16(rec + offsetof(vn_npar_rom_settings, max_bw));
    const VN_UINT16 min_bw = vnsys::le16(rec + offsetof(vn_npar_rom_settings, min_bw));
    // 0xFFFF is let through as a special maximum, and no minimum can exceed it. Otherwise 100 with
    // a minimum of 25 passes, while 101, or 20 with a minimum of 25, fails.
    return (max_bw == 0xFFFF || max_bw <= 100) && max_bw >= min_bw;
}

}  // namespace

VN_STATUS UpdateFunctionChecksum(void* buffer) {
    if (!buffer) return VN_NPAR_NO_MEMORY;
    auto* rec = static_cast<VN_UINT8*>(buffer);
    // Cleared first so that an old checksum does not enter the new sum.
    rec[254] = rec[255] = 0;
    VN_UINT16 sum = 0;
    for (VN_UINT32 i = 0; i < kRecord; i += 2) sum = static_cast<VN_UINT16>(sum + vnsys::le16(rec + i));
    // The two's complement makes the 16-bit words of a finished record add up to zero: a sum of
    // 0x1234 stores 0xEDCC, low byte first.
    const VN_UINT16 chk = static_cast<VN_UINT16>(0u - sum);
    rec[254] = static_cast<VN_UINT8>(chk & 0xFF);
    rec[255] = static_cast<VN_UINT8>(chk >> 8);
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_r4v_read_active_npar_region(const char* Device, VN_UINT32 size, VN_UINT32* ptr32) {
    if (!ptr32) return VN_NPAR_NO_MEMORY;
    return vn_r4v_read_flash_region(dev_arg(Device), VN_NPAR_ACTIVE_REGION, size, ptr32);
}

VN_STATUS vn_r4v_write_active_npar_region(const char* Device, VN_UINT32 size, VN_UINT32* ptr32) {
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(Device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    if (fam != 2 && fam != 3 && fam != 4) return VN_NPAR_BAD_VALUE;
    if (!ptr32) return VN_NPAR_NO_MEMORY;
    auto* bytes = reinterpret_cast<VN_UINT8*>(ptr32);
    // Rounded down, so the loops below never step into a partial record at the end of the buffer.
    const VN_UINT32 whole = size / kRecord;

    // All tests come before the first checksum, so a rejected buffer goes back unchanged.
    for (VN_UINT32 i = 0; i < std::min(kTestedRecords, whole); ++i)
        if (!bandwidth_ok(bytes + i * kRecord)) return VN_NPAR_BAD_VALUE;

    // Every function record that goes to flash carries a valid checksum;
    // adapters with more than eight functions keep their records after the
    // eighth.
    VN_UINT32 funcs = kTestedRecords;
    VN_UINT32 count = 0;
    // A failed look-up is not fatal: funcs stays at eight. A count of 4 also leaves it at eight,
    // and the loop stops at the records that fit in the size.
    if (vn_npar_internal_get_max_func_count(Device, &count) == VN_NPAR_SUCCESS) funcs = std::max(funcs, count);
    for (VN_UINT32 i = 0; i < std::min(funcs, whole); ++i) UpdateFunctionChecksum(bytes + i * kRecord);
    return vn_r4v_write_flash_region(dev_arg(Device), VN_NPAR_ACTIVE_REGION, size, ptr32);
}

VN_STATUS vn_npar_get_board_info(const char* Device, VN_UINT32 size, VN_UINT32* ptr32) {
    if (!ptr32) return VN_NPAR_NO_MEMORY;
    return vn_r4v_read_flash_region(dev_arg(Device), VN_NPAR_BOARD_REGION, size, ptr32);
}

VN_STATUS vn_npar_get_feature_exclusivity_mask(const char* Device, VN_UINT32* feature_excl_mask) {
    if (!feature_excl_mask) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(Device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    VN_UINT32 size, excl, caps, masks;
    // An unlisted family is a success with the mask left as it was, so the caller should preset
    // it.
    if (!board_layout(fam, size, excl, caps, masks)) return VN_NPAR_SUCCESS;
    std::vector<VN_UINT8> board;
    st = read_region(Device, VN_NPAR_BOARD_REGION, size, board);
    *feature_excl_mask = st == VN_NPAR_SUCCESS ? vnsys::le32(&board[excl]) : 0;
    return st;
}

VN_STATUS vn_npar_get_feature_mask(const char* Device, VN_UINT32* feature_mask) {
    if (!feature_mask) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(Device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    if (fam != 2 && fam != 3 && fam != 4) return VN_NPAR_SUCCESS;
    std::vector<VN_UINT8> feat;
    st = read_region(Device, VN_NPAR_FEATURE_REGION, kFeatureRead, feat);
    if (st != VN_NPAR_SUCCESS) return st;
    *feature_mask = vnsys::le32(&feat[fam == 2 ? 8 : 12]);
    return VN_NPAR_SUCCESS;
}

VN_STATUS vn_npar_get_func_cap_mask_array(const char* Device, VN_UINT32* size_buffer, VN_UINT32* buffer) {
    if (!size_buffer) return VN_NPAR_NO_MEMORY;
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(Device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    VN_UINT32 size, excl, caps, masks;
    // Unlike the two mask readers above, an unlisted family is an error here.
    if (!board_layout(fam, size, excl, caps, masks)) return VN_NPAR_NOT_SUPPORTED;
    // Sixteen masks need 64 bytes, eight need 32. A call with a null buffer stores this size, so a
    // caller can ask first and allocate afterwards.
    const VN_UINT32 need = masks * 4;
    if (!buffer || *size_buffer < need) {
        *size_buffer = need;
        return VN_NPAR_BUFFER_TOO_SMALL;
    }
    // Clears the caller's full stated size, so entries past the family's masks, and the whole
    // array after a failed read, are zero.
    std::memset(buffer, 0, *size_buffer);
    std::vector<VN_UINT8> board;
    st = read_region(Device, VN_NPAR_BOARD_REGION, size, board);
    if (st == VN_NPAR_SUCCESS)
        for (VN_UINT32 i = 0; i < masks; ++i) buffer[i] = vnsys::le32(&board[caps + 4 * i]);
    return st;
}

VN_STATUS vn_check_sriov_status(const char* Device, VN_UINT32* status, VN_UINT32* /*reserved*/) {
    VN_UINT32 fam = 0;
    VN_STATUS st = npar::family(Device, 0xFFFFFFFFu, fam);
    if (st != VN_NPAR_SUCCESS) return st;
    if (fam != 3 && fam != 4) return VN_NPAR_SUCCESS;
    if (!status) return VN_NPAR_NO_MEMORY;
    std::vector<VN_UINT8> region;
    st = read_region(Device, VN_NPAR_ACTIVE_REGION, kSriovRead, region);
    // A non-zero byte at either offset is enough for 1. After a failed read the status word keeps
    // its old value.
    if (st == VN_NPAR_SUCCESS) *status = (region[64] != 0 || region[320] != 0) ? 1 : 0;
    return st;
}
