// Whole flash regions read and written for the API's back ends, through the
// storage-management library or the hardware tool library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cna/cna_flash.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_util.h"
#include "cna/wq_pass.h"
#include "cna/wqm_binding.h"
#include "driver/vn_flash.h"
#include "driver/vn_text.h"

namespace {

void clear_out(CNA_UINT8** buffer, CNA_UINT32* length) {
    *buffer = nullptr;
    *length = 0;
}

// Built before the status of vn_r4v_get_flt is looked at, so a table handed back together with an
// error is released too, on each of the returns that follow.
struct FltRelease {
    FLASH_LAYOUT_TABLE* table;
    ~FltRelease() {
        if (table) vn_r4v_freemem(table);
    }
};

// The small regions discovery asks again (VPD, FCoE data, MAC addresses);
// keeping larger ones for a pass over a hundred adapters would cost more
// memory than their reads cost time.
constexpr WQ_UINT32 kKeptRegionMax = 0x400;

// The device's regions as the library lists them, or false.
bool layout_of(int device, std::vector<WQM_OPT_ROM_REGION>& regions) {
    // A kept block that is not a whole number of entries is ignored and the device is asked again.
    std::vector<uint8_t> kept;
    if (cna::wq_pass::kept(device, cna::wq_pass::kLayout, kept) && kept.size() % sizeof(WQM_OPT_ROM_REGION) == 0) {
        regions.resize(kept.size() / sizeof(WQM_OPT_ROM_REGION));
        std::memcpy(regions.data(), kept.data(), kept.size());
        return true;
    }
    // The first query only learns the count.
    WQ_UINT8 first[wqm_layout_size(1)] = {};
    auto* probe = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(first);
    probe->NoOfRegions = 1;
    // The status is not looked at, since only the count left in NoOfRegions matters here. If the
    // call leaves the field alone the count stays 1, and a device that cannot answer is caught by
    // the second query.
    wqWQGetOptionRomLayout(device, 0, probe);
    WQ_UINT32 count = probe->NoOfRegions;
    std::vector<WQ_UINT8> block(wqm_layout_size(count), 0);
    auto* layout = reinterpret_cast<WQM_OPT_ROM_LAYOUT*>(block.data());
    layout->NoOfRegions = count;
    if (wqWQGetOptionRomLayout(device, 0, layout) != WQ_STATUS_SUCCESS) return false;
    // The two queries may disagree. With room for 10 entries, an answer of 12 is cut to 10 so that
    // the copy stays inside the block, and an answer of 8 copies only 8.
    WQ_UINT32 filled = layout->NoOfRegions < count ? layout->NoOfRegions : count;
    regions.resize(filled);
    std::memcpy(regions.data(), block.data() + 8, filled * sizeof(WQM_OPT_ROM_REGION));
    cna::wq_pass::keep(device, cna::wq_pass::kLayout, regions.data(), regions.size() * sizeof(WQM_OPT_ROM_REGION));
    return true;
}

}  // namespace

namespace cna {

// Finds the first layout entry for the region, asks room for memory once, then fills it from the
// kept copy or the device. The memory stays the caller's, also when the read fails after room was
// called. A head of 0x100 cuts a region of 0x80000 bytes to 0x100, while one of exactly 0x400
// still comes whole, so length can exceed head.
CNA_STATUS read_flash_region(int device, CNA_UINT32 region, const std::function<CNA_UINT8*(CNA_UINT32)>& room,
                             CNA_UINT32* length, CNA_UINT32 head) {
    *length = 0;
    std::vector<WQM_OPT_ROM_REGION> regions;
    // The vectors in layout_of are sized by the count the device reports, so a failed allocation
    // there ends as a status and not as an exception in the caller.
    try {
        if (!layout_of(device, regions)) return CNA_STATUS_SYSTEM_ERROR;
    } catch (const std::exception&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    for (const WQM_OPT_ROM_REGION& entry : regions) {
        if (entry.Region != region) continue;
        const bool keep = entry.Size <= kKeptRegionMax;
        // A larger region's head is read alone (and not kept); a kept one
        // whole, as before.
        const CNA_UINT32 size = head != 0 && head < entry.Size && !keep ? head : entry.Size;
        // An empty region still asks for one byte. An allocator may answer a request for 0 with
        // null, which the next line would take for lack of memory.
        CNA_UINT8* data = room(size ? size : 1);
        if (!data) return CNA_STATUS_MALLOC_ERROR;
        if (keep && wq_pass::kept(device, region, data, size)) {
            *length = size;
            return CNA_STATUS_SUCCESS;
        }
        WQ_UINT32 status = wqWQGetOptionRomEx(device, 0, data, size, region);
        if (status != WQ_STATUS_SUCCESS) {
            CNA_LOG_DEBUG("Error reading Flash: %d:%s", status, wqWQGetErrorString(status));
            return CNA_STATUS_FLASH_READ_ERROR;
        }
        // Reached only after a successful read, so a failed one leaves nothing behind for later
        // calls to pick up.
        if (keep) wq_pass::keep(device, region, data, size);
        *length = size;
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

}  // namespace cna

// On success the caller owns a malloc'ed buffer and must free it. The lambda also records the
// pointer in data, because read_flash_region does not hand it back and it has to be freed here
// when the read fails after the allocation.
CNA_STATUS cnaGetFlashRegion(int device, CNA_UINT32 region, CNA_UINT8** buffer, CNA_UINT32* length) {
    if (!buffer || !length) return CNA_STATUS_INVALID_PARAM;
    clear_out(buffer, length);
    CNA_UINT8* data = nullptr;
    CNA_STATUS s = cna::read_flash_region(
        device, region, [&data](CNA_UINT32 size) { return data = static_cast<CNA_UINT8*>(std::malloc(size)); },
        length);
    // The read leaves the length 0 on failure.
    if (s == CNA_STATUS_SUCCESS)
        *buffer = data;
    else
        std::free(data);
    return s;
}

CNA_STATUS cnaSetFlashRegion(int device, CNA_UINT32 region, CNA_UINT8* buffer, CNA_UINT32 length) {
    // Must stay a named local: it then lives until the return and spans the update, where an
    // unnamed temporary would be gone before the write starts.
    const cna::ChangeCall change;
    WQ_UINT32 status = wqWQUpdateOptionRomEx2(device, 0, buffer, length, region);
    if (status == WQ_STATUS_SUCCESS) return CNA_STATUS_SUCCESS;
    CNA_LOG_ERROR("Error writing Region %d changes to Flash: %d:%s", region, status, wqWQGetErrorString(status));
    return CNA_STATUS_FLASH_WRITE_ERROR;
}

namespace {

// The region's entry in the adapter's layout table: 5 when it has none, else
// the tool library's status mapped.
CNA_STATUS find_mk_region(char* handle, CNA_UINT32 region, s_flash_layout_entry& entry) {
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 fltSize = 0;
    VN_STATUS vs = vn_r4v_get_flt(handle, &flt, &fltSize);
    FltRelease release{flt};
    if (vs != 0) return cnaVNStatusToCNAStatus(vs);
    constexpr VN_UINT32 kHeaderAndOneEntry = 24;
    // 24 bytes are the 8-byte header and one 16-byte entry. A shorter table counts as one without
    // the region, not as a failure of the library.
    if (!flt || fltSize < kHeaderAndOneEntry) return CNA_STATUS_NOT_FOUND;
    const auto* raw = reinterpret_cast<const CNA_UINT8*>(flt);
    CNA_UINT16 version = static_cast<CNA_UINT16>(raw[0] | raw[1] << 8);
    // Both header fields are put together low byte first, whatever the host's byte order. Bytes
    // 0x10 0x01 give a len of 0x0110, or 272, which at 16 bytes an entry names 17 entries.
    CNA_UINT16 len = static_cast<CNA_UINT16>(raw[2] | raw[3] << 8);
    char hex[16];
    vn::text::put_hex_bytes(hex, raw, 4, ':', vn::text::Case::lower);
    // The header's length names the entries; only those inside the bytes
    // actually received are read.
    CNA_UINT32 count = len / 16;
    // If the header names 17 entries but the bytes received hold 10, the search stops after 10.
    CNA_UINT32 present = vn_flt_entry_count(fltSize);
    if (count > present) count = present;
    CNA_LOG_INFO("mkGetFlashRegion(%u) flash_layout_hdr.version=0x%4.4x flash_layout_hdr.len=0x%4.4x", region,
                 version, len);
    CNA_LOG_INFO("mkGetFlashRegion(%u) flash_layout_hdr (first uint32)=%s", region, hex);
    CNA_LOG_INFO("mkGetFlashRegion(%u) regionCount=%u", region, count);
    for (CNA_UINT32 i = 0; i < count; ++i) {
        s_flash_layout_entry e{};
        if (!vn_flt_entry(flt, fltSize, i, &e)) break;
        if (e.region != region) continue;
        entry = e;
        return CNA_STATUS_SUCCESS;
    }
    return CNA_STATUS_NOT_FOUND;
}

}  // namespace

// The region's size comes from the layout table, then the whole region is read into a zeroed
// buffer that the caller frees. The buffer is rounded up to words with one to spare: 5 bytes get 3
// words, or 12 bytes, and an empty region still gets 4, so null can only mean lack of memory. The
// length reported is the table's size, not the rounded one.
CNA_STATUS mkGetFlashRegion(char* handle, CNA_UINT32 region, CNA_UINT8** buffer, CNA_UINT32* length) {
    if (!buffer || !length) return CNA_STATUS_INVALID_PARAM;
    clear_out(buffer, length);
    s_flash_layout_entry e{};
    if (CNA_STATUS st = find_mk_region(handle, region, e)) return st;
    // Region reads move whole 32-bit words.
    auto* data = static_cast<CNA_UINT8*>(std::calloc((e.size + 3) / 4 + 1, 4));
    if (!data) return CNA_STATUS_MALLOC_ERROR;
    VN_STATUS vs = vn_r4v_read_flash_region(handle, region, e.size, reinterpret_cast<PVN_UINT32>(data));
    // The outputs were cleared on entry and are set only after this check, so a failed read leaves
    // the caller a null buffer and length 0.
    if (vs != 0) {
        std::free(data);
        return cnaVNStatusToCNAStatus(vs);
    }
    *buffer = data;
    *length = e.size;
    return CNA_STATUS_SUCCESS;
}

// Answers from the layout table alone, without reading the region itself, so a caller can learn
// the size cheaply. The length stays 0 on failure.
CNA_STATUS mkGetFlashRegionLength(char* handle, CNA_UINT32 region, CNA_UINT32* length) {
    if (!length) return CNA_STATUS_INVALID_PARAM;
    *length = 0;
    s_flash_layout_entry e{};
    if (CNA_STATUS st = find_mk_region(handle, region, e)) return st;
    *length = e.size;
    return CNA_STATUS_SUCCESS;
}

// Offset and size go to the tool library as given, with no look at the layout table here. The
// caller supplies the buffer, which must hold size bytes.
CNA_STATUS mkGetFlashRegionPart(char* handle, CNA_UINT32 region, CNA_UINT32 offset, CNA_UINT32 size,
                                CNA_UINT8* buffer) {
    return cnaVNStatusToCNAStatus(vn_read_flash_region_part(handle, region, offset, size, buffer));
}
