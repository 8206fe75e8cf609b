// Kestra and Vintra flash through the driver's "flash" attribute: 4 KiB page
// reads, 64 KiB sector erases and chunked writes announced by command words.
#include "driver/vn_flash.h"
#include "driver/vn_flash_lock.h"
#include "driver/vn_read_once.h"
#include "flash_update.h"
#include "platform/device_path.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Command fields: the text, its terminator and zero padding to 16 bytes.
constexpr char kEraseCommand[16] = "0xdeadbeef";
constexpr char kWriteCommand[16] = "0xcadcadca";

plat::Fd open_flash(const char* interface) { return plat::open_device_attr(interface, "flash", O_RDWR); }

VN_STATUS find_region(char* interface, VN_UINT32 region, s_flash_layout_entry& e);

VN_UINT32 le32(const VN_UINT8* p) {
    VN_UINT32 v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

VN_STATUS vn_kestra_read_page_from_flash_offset(char* interface, VN_UINT64 offset, void* buffer, VN_UINT32 size) {
    if (!interface || !buffer || size == 0) return VN_STATUS_INVALID_PARAM;
    // A short read is finished, never taken for the page.
    vn::read_once::AttrRead r = vn::read_once::attr(interface, "flash", O_RDWR, buffer, size, offset, true);
    if (!r.opened) return VN_STATUS_SYSCALL_FAILED;
    return r.n == static_cast<ssize_t>(size) ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
}

namespace {

// Reads `size` bytes (at least a page) from `offset` a whole page at a time,
// handing each page's wanted bytes to `take(at, data, n)`. A page is handed
// on only when read whole, so it needs no clearing before. With `direct`,
// a page wanted whole is read straight into `direct + at` instead.
template <class Take>
VN_STATUS read_pages(char* interface, VN_UINT64 offset, VN_UINT32 size, const Take& take,
                     VN_UINT8* direct = nullptr) {
    VN_UINT8 page[VN_FLASH_PAGE_SIZE];
    for (VN_UINT32 at = 0; at < size; at += VN_FLASH_PAGE_SIZE) {
        const VN_UINT32 n = std::min(VN_FLASH_PAGE_SIZE, size - at);
        VN_UINT8* into = direct && n == VN_FLASH_PAGE_SIZE ? direct + at : page;
        VN_STATUS st = vn_kestra_read_page_from_flash_offset(interface, offset + at, into, VN_FLASH_PAGE_SIZE);
        if (st != VN_STATUS_SUCCESS) return st;
        if (into == page) take(at, page, n);
    }
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS vn_kestra_read_flash_from_offset(char* interface, VN_UINT64 offset, void* buffer, VN_UINT32 size) {
    if (size < VN_FLASH_PAGE_SIZE) return vn_kestra_read_page_from_flash_offset(interface, offset, buffer, size);
    if (!buffer) return VN_STATUS_INVALID_PARAM;
    VN_UINT8* out = static_cast<VN_UINT8*>(buffer);
    std::optional<vn::read_once::Unkept> unkept;
    if (size >= VN_FLASH_SECTOR_SIZE) unkept.emplace();
    return read_pages(
        interface, offset, size,
        [out](VN_UINT32 at, const VN_UINT8* data, VN_UINT32 n) { std::memcpy(out + at, data, n); }, out);
}

VN_STATUS vn_kestra_erase_flash_secotr(char* interface, VN_UINT64 sector_addr) {
    if (!interface) return VN_STATUS_INVALID_PARAM;
    if (!vn::read_once::flash_changed()) return VN_STATUS_SYSCALL_FAILED;
    plat::Fd f = open_flash(interface);
    if (!f) return VN_STATUS_SYSCALL_FAILED;
    // A command field is taken whole or not at all.
    ssize_t n = plat::pwrite(f.get(), kEraseCommand, sizeof kEraseCommand, sector_addr);
    return n == static_cast<ssize_t>(sizeof kEraseCommand) ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
}

VN_STATUS vn_kestra_write_flash_chunck(int fd, VN_UINT64 offset, const void* buffer, VN_UINT32 size) {
    if (size == 0 || size > VN_FLASH_PAGE_SIZE || !buffer) return VN_STATUS_INVALID_PARAM;
    if (!vn::read_once::flash_changed()) return VN_STATUS_SYSCALL_FAILED;
    ssize_t n = plat::pwrite_full(fd, buffer, size, offset);
    return n == static_cast<ssize_t>(size) ? VN_STATUS_SUCCESS : VN_STATUS_SYSCALL_RESULT;
}

VN_STATUS vn_kestra_write_flash_from_offset(char* interface, VN_UINT64 offset, const void* buffer, VN_UINT32 size) {
    if (!interface) return VN_STATUS_INVALID_PARAM;
    if (!vn::read_once::flash_changed()) return VN_STATUS_SYSCALL_FAILED;
    plat::Fd f = open_flash(interface);
    if (!f) return VN_STATUS_SYSCALL_FAILED;
    if (plat::pwrite(f.get(), kWriteCommand, sizeof kWriteCommand, 0) != static_cast<ssize_t>(sizeof kWriteCommand))
        return VN_STATUS_SYSCALL_RESULT;
    const VN_UINT8* in = static_cast<const VN_UINT8*>(buffer);
    if (size < VN_FLASH_PAGE_SIZE) return vn_kestra_write_flash_chunck(f.get(), offset, in, size);
    VN_UINT32 pages = size / VN_FLASH_PAGE_SIZE;
    for (VN_UINT32 i = 0; i < pages; ++i) {
        VN_STATUS st = vn_kestra_write_flash_chunck(f.get(), offset + VN_UINT64{i} * VN_FLASH_PAGE_SIZE,
                                                    in + size_t{i} * VN_FLASH_PAGE_SIZE, VN_FLASH_PAGE_SIZE);
        if (st != VN_STATUS_SUCCESS) return st;
    }
    VN_UINT32 rest = size % VN_FLASH_PAGE_SIZE;
    if (rest)
        return vn_kestra_write_flash_chunck(f.get(), offset + VN_UINT64{pages} * VN_FLASH_PAGE_SIZE,
                                            in + size_t{pages} * VN_FLASH_PAGE_SIZE, rest);
    return VN_STATUS_SUCCESS;
}

namespace {

// The layout table as last read on this thread: its declared length and its
// bytes (never fewer than the 8 of the header). Every region lookup needs
// the table, some ten times for one port's listing; within a pass over the
// adapters (vn::read_once) it is read once, and otherwise read again into
// the same memory rather than a fresh block of up to 64 KiB each time.
struct TableRead {
    uint64_t epoch = 0;  // the pass's epoch it was read in; 0: not kept
    std::string interface;
    VN_UINT32 len = 0;
    std::vector<VN_UINT8> bytes;
};
thread_local TableRead t_table;

// The table of `interface`, read as the flash holds it (the header, then the
// declared length from the table's start), or as kept in this pass.
VN_STATUS read_table(char* interface, const TableRead*& out) {
    TableRead& t = t_table;
    const uint64_t epoch = vn::read_once::epoch();
    if (epoch != 0 && t.epoch == epoch && interface && t.interface == interface) {
        out = &t;
        return VN_STATUS_SUCCESS;
    }
    // The adapters' ports are asked in turn, and the later steps of the pass
    // come back to every port: each interface's table is kept for the pass.
    const std::string key = interface ? std::string("kestra.flt/") + interface : std::string();
    if (epoch != 0 && interface && vn::read_once::kept(key, t.bytes) && t.bytes.size() >= 8) {
        t.len = VN_UINT32{t.bytes[2]} | (VN_UINT32{t.bytes[3]} << 8);
        t.interface = interface;
        t.epoch = epoch;
        out = &t;
        return VN_STATUS_SUCCESS;
    }
    t.epoch = 0;
    VN_UINT8 hdr[8] = {};
    VN_STATUS st = vn_kestra_read_flash_from_offset(interface, VN_FLASH_LAYOUT_ADDR, hdr, sizeof hdr);
    if (st != VN_STATUS_SUCCESS) return st;
    const VN_UINT32 len = VN_UINT32{hdr[2]} | (VN_UINT32{hdr[3]} << 8);
    // Never smaller than the header that callers read.
    const VN_UINT32 alloc = len < 8 ? 8 : len;
    try {
        t.bytes.resize(alloc);
    } catch (const std::bad_alloc&) {
        return VN_STATUS_MALLOC_ERROR;
    }
    st = vn_kestra_read_flash_from_offset(interface, VN_FLASH_LAYOUT_ADDR, t.bytes.data(), alloc);
    if (st != VN_STATUS_SUCCESS) return st;
    t.len = len;
    t.interface = interface ? interface : "";
    // Read within a pass, it stays the pass's until the pass drops what it keeps.
    t.epoch = vn::read_once::epoch();
    if (t.epoch != 0 && interface) vn::read_once::keep(key, t.bytes.data(), t.bytes.size());
    out = &t;
    return VN_STATUS_SUCCESS;
}

VN_STATUS find_region(char* interface, VN_UINT32 region, s_flash_layout_entry& e) {
    const TableRead* t = nullptr;
    VN_STATUS st = read_table(interface, t);
    if (st != VN_STATUS_SUCCESS) return st;
    // The lookup only reads the table.
    auto* flt = reinterpret_cast<FLASH_LAYOUT_TABLE*>(const_cast<VN_UINT8*>(t->bytes.data()));
    return VNKestraGetFlashLayoutEntry(interface, flt, t->len, region, &e);
}

}  // namespace

VN_STATUS vn_internal_kestra_get_flt(char* interface, FLASH_LAYOUT_TABLE** pflt, VN_UINT32* size) {
    if (!pflt || !size) return VN_STATUS_INVALID_PARAM;
    const TableRead* t = nullptr;
    VN_STATUS st = read_table(interface, t);
    if (st != VN_STATUS_SUCCESS) return st;
    void* mem = std::malloc(t->bytes.size());
    if (!mem) return VN_STATUS_MALLOC_ERROR;
    std::memcpy(mem, t->bytes.data(), t->bytes.size());
    *size = t->len;
    *pflt = static_cast<FLASH_LAYOUT_TABLE*>(mem);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_internal_kestra_find_flt_entry(char* interface, VN_UINT32 region, s_flash_layout_entry* entry) {
    if (!entry) return VN_STATUS_INVALID_PARAM;
    return find_region(interface, region, *entry);
}

VN_STATUS VNKestraGetFlashLayoutEntry(char* interface, FLASH_LAYOUT_TABLE* pflt, VN_UINT32 flt_size,
                                      VN_UINT32 region, s_flash_layout_entry* pfle) {
    return VNR4VGetFlashLayoutEntry(interface, pflt, flt_size, region, pfle);
}

VN_STATUS vn_kestra_read_flash_region(char* interface, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer) {
    if (size < 0 || size > VN_SIZE{0xFFFFFFFF} || (size > 0 && !buffer)) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    VN_STATUS st = find_region(interface, region, e);
    if (st != VN_STATUS_SUCCESS) return st;
    if (size == 0) return VN_STATUS_SUCCESS;
    return vn_kestra_read_flash_from_offset(interface, e.start_addr, buffer, static_cast<VN_UINT32>(size));
}

VN_STATUS vn_kestra_read_flash_region_part(char* interface, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                           void* buffer) {
    if (size > 0 && !buffer) return VN_STATUS_INVALID_PARAM;
    s_flash_layout_entry e;
    VN_STATUS st = find_region(interface, region, e);
    if (st != VN_STATUS_SUCCESS) return st;
    if (uint64_t{offset} + size > e.size) return VN_STATUS_INVALID_PARAM;
    if (size == 0) return VN_STATUS_SUCCESS;
    // The pages a read of the whole region takes (counted from its start),
    // those that hold the part; within a pass each is read once.
    const VN_UINT32 first = offset / VN_FLASH_PAGE_SIZE * VN_FLASH_PAGE_SIZE;
    auto* out = static_cast<VN_UINT8*>(buffer);
    return read_pages(interface, e.start_addr + VN_UINT64{first}, offset + size - first,
                      [out, offset, size, first](VN_UINT32 at, const VN_UINT8* data, VN_UINT32 n) {
                          // This page holds part bytes [from, to) of the region.
                          const VN_UINT32 from = std::max(first + at, offset);
                          const VN_UINT32 to = std::min(first + at + n, offset + size);
                          if (from < to) std::memcpy(out + (from - offset), data + (from - first - at), to - from);
                      });
}

VN_STATUS vn_kestra_write_flash_region(char* interface, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer) {
    // From the save of the old content to the last write, no other process
    // may change the region (its change would be lost, or undone by a restore).
    vn::flash::RmwLock lock;
    if (lock.status() != VN_STATUS_SUCCESS) return lock.status();
    s_flash_layout_entry e;
    VN_STATUS st = find_region(interface, region, e);
    if (st != VN_STATUS_SUCCESS) return st;
    st = vn::flash::check_write_request(e, size, buffer);
    if (st != VN_STATUS_SUCCESS) return st;

    vn::flash::SectorIo io;
    io.read = [interface](VN_UINT32 addr, const vn::flash::SectorPiece& take) {
        return read_pages(interface, addr, VN_FLASH_SECTOR_SIZE, take);
    };
    io.write = [interface](VN_UINT32 addr, const VN_UINT8* data) {
        VN_STATUS s = vn_kestra_erase_flash_secotr(interface, addr);
        if (s != VN_STATUS_SUCCESS) return s;
        return vn_kestra_write_flash_from_offset(interface, addr, data, VN_FLASH_SECTOR_SIZE);
    };
    io.mismatch_status = VN_STATUS_FLASH_WRITE_ERROR;

    vn::flash::SectorSpan span = vn::flash::region_span(e);
    std::vector<VN_UINT8> saved;
    try {
        st = vn::flash::save_sectors(io, span, saved);
        if (st != VN_STATUS_SUCCESS) return st;
    } catch (const std::bad_alloc&) {
        return VN_STATUS_INVALID_PARAM;
    }
    const vn::flash::SpanWrite w{e.start_addr - span.base, reinterpret_cast<const VN_UINT8*>(buffer),
                                 static_cast<size_t>(size)};
    return vn::flash::update_sectors(io, span, saved, w);
}

VN_UINT32 ValidateImageStatusRegion(const VNTOOLS_IMAGE_STATUS_REGION* region) {
    if (!region) return 1;
    const VN_UINT8* p = reinterpret_cast<const VN_UINT8*>(region);
    if (le32(p + 12) != VN_IMAGE_STATUS_SIGNATURE) return 1;
    VN_UINT32 sum = le32(p) + le32(p + 4) + le32(p + 8) + le32(p + 12);
    return sum == 0 ? 0 : 1;
}

namespace {

struct ImageState {
    bool valid = false;
    bool active = false;
    VN_UINT32 generation = 0;
};

VN_STATUS read_image_state(char* interface, VN_UINT32 region, ImageState& out) {
    VN_UINT32 size = 0;
    VN_STATUS st = vn_get_flash_region_size(interface, region, &size);
    if (st != VN_STATUS_SUCCESS) return st;
    // Only the record at the region's start is needed: the size comes from
    // the flash's own table, and a damaged one must not make us read (and
    // allocate) gigabytes.
    VN_UINT32 buf[sizeof(VNTOOLS_IMAGE_STATUS_REGION) / 4] = {};
    size = std::min<VN_UINT32>(size, sizeof buf);
    if (size > 0) {
        st = vn_kestra_read_flash_region(interface, region, size, buf);
        if (st != VN_STATUS_SUCCESS) return st;
    }
    VNTOOLS_IMAGE_STATUS_REGION rec;
    std::memcpy(&rec, buf, sizeof rec);
    out = ImageState{};
    if (ValidateImageStatusRegion(&rec) == 0) {
        out.valid = true;
        out.active = rec.ImageStatusMask & 1;
        out.generation = VN_UINT32{rec.GenerationNumber[0]} | (VN_UINT32{rec.GenerationNumber[1]} << 8);
    }
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS check_latest_fw_region(char* interface, VN_UINT32* region) {
    if (!region) return VN_STATUS_INVALID_PARAM;
    ImageState primary, secondary;
    VN_STATUS st = read_image_state(interface, VN_REGION_FW_STATUS_PRIMARY, primary);
    if (st != VN_STATUS_SUCCESS) return st;
    st = read_image_state(interface, VN_REGION_FW_STATUS_SECONDARY, secondary);
    if (st != VN_STATUS_SUCCESS) return st;
    if (primary.active == secondary.active) {
        *region = secondary.generation > primary.generation ? VN_REGION_FW_SECONDARY : VN_REGION_FW_PRIMARY;
        return VN_STATUS_SUCCESS;
    }
    if (primary.active && secondary.valid) {
        *region = VN_REGION_FW_PRIMARY;
        return VN_STATUS_SUCCESS;
    }
    if (secondary.active && primary.valid) {
        *region = VN_REGION_FW_SECONDARY;
        return VN_STATUS_SUCCESS;
    }
    // The records do not say which image is current.
    return VN_STATUS_FLASH_INVALID_DATA;
}

VN_STATUS vn_kestra_get_fw_flash_version(char* interface, char* str, VN_UINT32 dev_id) {
    if (!str) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 region = VN_REGION_FW_PRIMARY;
    if (dev_id > VN_FAMILY_KESTRA) {
        VN_UINT32 latest = 0;
        if (check_latest_fw_region(interface, &latest) == VN_STATUS_SUCCESS) region = latest;
    }
    VN_UINT32 head[8] = {};
    VN_STATUS st = vn_kestra_read_flash_region(interface, region, sizeof head, head);
    if (st != VN_STATUS_SUCCESS) return st;
    VN_UINT32 v = head[1];
    std::snprintf(str, VN_VERSION_TEXT_SIZE, "%u.%u.%u", v & 0xFF, (v >> 8) & 0xFF, v >> 16);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_kestra_get_bios_version(char*, char* str) {
    if (!str) return VN_STATUS_INVALID_PARAM;
    std::snprintf(str, VN_VERSION_TEXT_SIZE, "%s", "2.1.0");
    return VN_STATUS_SUCCESS;
}
