#include "flash_update.h"

#include <cstring>

namespace vn::flash {

SectorSpan region_span(const s_flash_layout_entry& region) {
    uint64_t first = region.start_addr / VN_FLASH_SECTOR_SIZE;
    uint64_t size = region.size ? region.size : 1;
    uint64_t last = (uint64_t{region.start_addr} + size - 1) / VN_FLASH_SECTOR_SIZE;
    SectorSpan s;
    s.base = static_cast<VN_UINT32>(first * VN_FLASH_SECTOR_SIZE);
    s.count = static_cast<VN_UINT32>(last - first + 1);
    return s;
}

VN_STATUS check_write_request(const s_flash_layout_entry& region, VN_SIZE size, const void* data) {
    if (size < 0) return VN_STATUS_INVALID_PARAM;
    if (static_cast<uint64_t>(size) > region.size) return VN_STATUS_FLASH_INVALID_DATA;
    if (size > 0 && data == nullptr) return VN_STATUS_INVALID_PARAM;
    return VN_STATUS_SUCCESS;
}

VN_STATUS save_sectors(const SectorIo& io, const SectorSpan& span, std::vector<VN_UINT8>& saved) {
    saved.assign(size_t{span.count} * VN_FLASH_SECTOR_SIZE, 0);
    for (VN_UINT32 i = 0; i < span.count; ++i) {
        VN_STATUS st = io.read(span.base + i * VN_FLASH_SECTOR_SIZE, saved.data() + size_t{i} * VN_FLASH_SECTOR_SIZE);
        if (st != VN_STATUS_SUCCESS) return st;
    }
    return VN_STATUS_SUCCESS;
}

namespace {

// Erase, program and read back one sector.
VN_STATUS write_verified(const SectorIo& io, VN_UINT32 addr, const VN_UINT8* data, std::vector<VN_UINT8>& scratch) {
    VN_STATUS st = io.write(addr, data);
    if (st != VN_STATUS_SUCCESS) return st;
    scratch.assign(VN_FLASH_SECTOR_SIZE, 0);
    st = io.read(addr, scratch.data());
    if (st != VN_STATUS_SUCCESS) return st;
    return std::memcmp(scratch.data(), data, VN_FLASH_SECTOR_SIZE) == 0 ? VN_STATUS_SUCCESS : io.mismatch_status;
}

// Puts one sector's saved content back, unless it is already there; true
// when the sector holds it afterwards.
constexpr int kRestoreTries = 2;
bool restore_sector(const SectorIo& io, const SectorSpan& span, VN_UINT32 j, const std::vector<VN_UINT8>& saved,
                    std::vector<VN_UINT8>& scratch) {
    size_t joff = size_t{j} * VN_FLASH_SECTOR_SIZE;
    VN_UINT32 addr = span.base + j * VN_FLASH_SECTOR_SIZE;
    scratch.assign(VN_FLASH_SECTOR_SIZE, 0);
    if (io.read(addr, scratch.data()) == VN_STATUS_SUCCESS &&
        std::memcmp(scratch.data(), saved.data() + joff, VN_FLASH_SECTOR_SIZE) == 0)
        return true;  // never erased, or already back
    for (int t = 0; t < kRestoreTries; ++t)
        if (write_verified(io, addr, saved.data() + joff, scratch) == VN_STATUS_SUCCESS) return true;
    return false;
}

}  // namespace

VN_STATUS update_sectors(const SectorIo& io, const SectorSpan& span, const std::vector<VN_UINT8>& saved,
                         const std::vector<VN_UINT8>& image) {
    std::vector<VN_UINT8> scratch;
    std::vector<VN_UINT32> touched;
    for (VN_UINT32 i = 0; i < span.count; ++i) {
        size_t off = size_t{i} * VN_FLASH_SECTOR_SIZE;
        if (std::memcmp(saved.data() + off, image.data() + off, VN_FLASH_SECTOR_SIZE) == 0) continue;
        touched.push_back(i);
        VN_STATUS st = write_verified(io, span.base + i * VN_FLASH_SECTOR_SIZE, image.data() + off, scratch);
        if (st == VN_STATUS_SUCCESS) continue;
        // Put back what was there; the caller hears of the original failure,
        // unless some sector could not be put back.
        bool restored = true;
        for (VN_UINT32 j : touched) restored = restore_sector(io, span, j, saved, scratch) && restored;
        return restored ? st : VN_STATUS_FLASH_RESTORE_FAILED;
    }
    return VN_STATUS_SUCCESS;
}

}  // namespace vn::flash
