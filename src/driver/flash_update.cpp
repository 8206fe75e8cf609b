#include "flash_update.h"

#include <algorithm>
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
        VN_UINT8* sector = saved.data() + size_t{i} * VN_FLASH_SECTOR_SIZE;
        VN_STATUS st = io.read(span.base + i * VN_FLASH_SECTOR_SIZE,
                               [sector](VN_UINT32 at, const VN_UINT8* data, VN_UINT32 n) {
                                   std::memcpy(sector + at, data, n);
                               });
        if (st != VN_STATUS_SUCCESS) return st;
    }
    return VN_STATUS_SUCCESS;
}

bool changes(const std::vector<VN_UINT8>& saved, const SpanWrite& w) {
    return w.size > 0 && std::memcmp(saved.data() + w.offset, w.data, w.size) != 0;
}

namespace {

// Reads the sector back: whether it holds `expected`.
VN_STATUS holds(const SectorIo& io, VN_UINT32 addr, const VN_UINT8* expected, bool& same) {
    same = true;
    return io.read(addr, [expected, &same](VN_UINT32 at, const VN_UINT8* data, VN_UINT32 n) {
        same = same && std::memcmp(expected + at, data, n) == 0;
    });
}

// Erase, program and read back one sector.
VN_STATUS write_verified(const SectorIo& io, VN_UINT32 addr, const VN_UINT8* data) {
    VN_STATUS st = io.write(addr, data);
    if (st != VN_STATUS_SUCCESS) return st;
    bool same = false;
    st = holds(io, addr, data, same);
    if (st != VN_STATUS_SUCCESS) return st;
    return same ? VN_STATUS_SUCCESS : io.mismatch_status;
}

// Puts one sector's saved content back, unless it is already there; true
// when the sector holds it afterwards.
constexpr int kRestoreTries = 2;
bool restore_sector(const SectorIo& io, VN_UINT32 addr, const VN_UINT8* saved) {
    bool same = false;
    if (holds(io, addr, saved, same) == VN_STATUS_SUCCESS && same) return true;  // never erased, or already back
    for (int t = 0; t < kRestoreTries; ++t)
        if (write_verified(io, addr, saved) == VN_STATUS_SUCCESS) return true;
    return false;
}

// A sector written, and what the write replaced of its saved copy (nothing
// when it was written whole from the caller's data).
struct Touched {
    VN_UINT32 index = 0;
    size_t at = 0;
    std::vector<VN_UINT8> replaced;
};

}  // namespace

VN_STATUS update_sectors(const SectorIo& io, const SectorSpan& span, std::vector<VN_UINT8>& saved,
                         const SpanWrite& w) {
    std::vector<Touched> touched;
    for (VN_UINT32 i = 0; i < span.count; ++i) {
        const size_t first = size_t{i} * VN_FLASH_SECTOR_SIZE, end = first + VN_FLASH_SECTOR_SIZE;
        const size_t from = std::max(first, w.offset), to = std::min(end, w.offset + w.size);
        if (from >= to || std::memcmp(saved.data() + from, w.data + (from - w.offset), to - from) == 0) continue;
        Touched t{i, from, {}};
        const VN_UINT8* next = w.data + (from - w.offset);
        if (from != first || to != end) {
            // Written in part: the saved copy becomes the new content, and
            // only the part it loses is kept aside.
            t.replaced.assign(saved.data() + from, saved.data() + to);
            std::memcpy(saved.data() + from, w.data + (from - w.offset), to - from);
            next = saved.data() + first;
        }
        touched.push_back(std::move(t));
        VN_STATUS st = write_verified(io, span.base + i * VN_FLASH_SECTOR_SIZE, next);
        if (st == VN_STATUS_SUCCESS) continue;
        // Put back what was there; the caller hears of the original failure,
        // unless some sector could not be put back.
        bool restored = true;
        for (const Touched& r : touched) {
            std::copy(r.replaced.begin(), r.replaced.end(), saved.begin() + static_cast<ptrdiff_t>(r.at));
            restored = restore_sector(io, span.base + r.index * VN_FLASH_SECTOR_SIZE,
                                      saved.data() + size_t{r.index} * VN_FLASH_SECTOR_SIZE) &&
                       restored;
        }
        return restored ? st : VN_STATUS_FLASH_RESTORE_FAILED;
    }
    return VN_STATUS_SUCCESS;
}

}  // namespace vn::flash
