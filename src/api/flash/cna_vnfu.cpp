// The API's driver operations for the flash-update library and its status map.
#include "cna/cna_vnfu.h"

#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "driver/vn_device_ids.h"
#include "driver/vn_flash.h"
#include "driver/vntools.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Returned for a library code that has no row in the table below.
constexpr CNA_STATUS kGenericFlashFailure = 49;

struct StatusRow {
    VNFU_STATUS vnfu;
    CNA_STATUS cna;
};

// The table cannot be read backwards: both boot code write errors share one API status, and so do
// both VPD parse errors. A new library code needs a row here, or callers see only the generic
// failure.
constexpr StatusRow kStatusMap[] = {
    {VNFU_STATUS_SUCCESS, CNA_STATUS_SUCCESS},
    {VNFU_STATUS_DEVICE_NOT_SUPPORTED, CNA_STATUS_NOT_SUPPORTED},
    {VNFU_STATUS_CHIP_REV_NOT_SUPPORTED, 51},
    {VNFU_STATUS_MEMORY_ALLOC, CNA_STATUS_MALLOC_ERROR},
    {VNFU_STATUS_IMAGE_MISMATCH, CNA_STATUS_IMAGE_MISMATCH},
    {VNFU_STATUS_ILT_SIGNATURE, CNA_STATUS_ILT_SIGNATURE_MISMATCH},
    {VNFU_STATUS_BIOS_SIGNATURE, CNA_STATUS_FLASH_INVALID_DATA_SIGNATURE},
    {VNFU_STATUS_VALIDATION_FAILED, CNA_STATUS_VALIDATE_FLASH_IMAGE},
    {VNFU_STATUS_BOOTCODE_WRITE, CNA_STATUS_ERROR_UPDATE_BOOT_CODE_REGION},
    {VNFU_STATUS_BOOTCODE_WRITE2, CNA_STATUS_ERROR_UPDATE_BOOT_CODE_REGION},
    {VNFU_STATUS_PEGTUNE_WRITE, CNA_STATUS_ERROR_UPDATE_PEGTUNE_REGION},
    {VNFU_STATUS_NOT_ACTIVATED, CNA_STATUS_UPDATED_NOT_ACTIVATED},
    {VNFU_STATUS_VPD_PARSE, CNA_STATUS_CORRUPTED_VPD},
    {VNFU_STATUS_VPD_PARSE2, CNA_STATUS_CORRUPTED_VPD},
    {VNFU_STATUS_VPD_BLANK, CNA_STATUS_BLANK_VPD},
    {VNFU_STATUS_VPD_KEYWORD, CNA_STATUS_ERROR_RETRIEVE_VPD},
    {VNFU_STATUS_VPD_CHECKSUM, CNA_STATUS_BAD_CHECKSUM_VPD},
    {VNFU_STATUS_FLT_READ, CNA_STATUS_ERROR_READ_FLT_IMAGE},
    {VNFU_STATUS_CRBINIT_WRITE, CNA_STATUS_ERROR_UPDATE_CRBINIT_REGION},
    {VNFU_STATUS_NIC_BOOT_WRITE, CNA_STATUS_ERROR_UPDATE_NIC_BOOT_CODE_REGION},
    {VNFU_STATUS_ISCSI_BOOT_WRITE, CNA_STATUS_ERROR_UPDATE_ISCSI_BOOT_CODE_REGION},
    {VNFU_STATUS_FCOE_BOOT_WRITE, CNA_STATUS_ERROR_UPDATE_FCOE_BOOT_CODE_REGION},
    {VNFU_STATUS_FIRMWARE_WRITE, CNA_STATUS_ERROR_UPDATE_FIRMWARE_REGION},
    {VNFU_STATUS_ILT_CORRUPT, CNA_STATUS_CORRUPT_ILT},
    {VNFU_STATUS_NO_FW_FOR_CHIP_REV, CNA_STATUS_INCORRECT_CHIP_VERSION},
    {VNFU_STATUS_MINIDUMP_WRITE, 72},
    {VNFU_STATUS_RESET_SEQ_WRITE, 73},
    {VNFU_STATUS_POST_VALIDATION, 74},
    {VNFU_STATUS_REGION_READ, 75},
};

// The library hands the device back as an untyped pointer. The driver calls take it as char*,
// while name() treats it as text for the log and stands in for a null, which "%s" must not be
// given.
char* handle(void* device) { return static_cast<char*>(device); }
const char* name(void* device) { return device ? static_cast<const char*>(device) : "(null)"; }

}  // namespace

// Takes the first row that matches, so a second row for the same library code would have no
// effect.
CNA_STATUS cnaVNFUStatusToCNAStatus(VNFU_STATUS status) {
    for (const StatusRow& row : kStatusMap)
        if (row.vnfu == status) return row.cna;
    return kGenericFlashFailure;
}

// Gives the library the same five callbacks for each NIC device ID. The version and
// board-configuration calls run it each time before they use the library, so it must stay cheap
// and repeatable.
void cnaVNFUInit() {
    for (const vn::devid::Row& row : vn::devid::kRows)
        if (row.nic)
            flash::register_device({row.id, cnaVNFUReadFlashRegion, cnaVNFUWriteFlashRegion,
                                    cnaVNFUGetFlashLayoutTable, cnaVNFULogMsg, cnaVNFUGetRunningFirmwareVersion});
}

// The byte buffer is passed on as 32-bit words, so it has to be aligned for them and hold size
// bytes. The library learns only success (0) or failure (1); the driver's own status goes to the
// log.
VNFU_STATUS cnaVNFUReadFlashRegion(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer) {
    CNA_LOG_WARNING("cnaVNFUReadFlashRegion: ( %s, region=%d, bufsize=%d .. )", name(device), region, size);
    VN_STATUS st = vn_r4v_read_flash_region(handle(device), region, size, reinterpret_cast<PVN_UINT32>(buffer));
    if (st == VN_STATUS_SUCCESS) return 0;
    CNA_LOG_WARNING("cnaVNFUReadFlashRegion: vn_r4v_read_flash_region( 0x%X, %u ) failed with error %u", region, size,
                    st);
    return 1;
}

VNFU_STATUS cnaVNFUWriteFlashRegion(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer) {
    CNA_LOG_DEBUG("cnaVNFUWriteFlashRegion: Write Flash Region call vn_r4v_write_flash_region( 0x%2.2x, %u, ..)",
                  region, size);
    VN_STATUS st = vn_r4v_write_flash_region(handle(device), region, size, reinterpret_cast<PVN_UINT32>(buffer));
    if (st == VN_STATUS_SUCCESS) {
        CNA_LOG_DEBUG("cnaVNFUWriteFlashRegion: Write Flash Region 0x%2.2x Success", region);
        return 0;
    }
    CNA_LOG_WARNING("cnaVNFUWriteFlashRegion: vn_r4v_write_flash_region( x%X, %u ) failed with error %u", region,
                    size, st);
    return 1;
}

// Turns the driver's flash layout table into the library's list of region and size pairs. Both
// outputs are emptied first, so a failure after that leaves no regions: 1 when the table cannot be
// had, 4 when memory runs out.
VNFU_STATUS cnaVNFUGetFlashLayoutTable(void* device, VNFU_FLASH_LAYOUT_TABLE* table, VN_UINT32* size) {
    if (!table || !size) return 1;
    *table = VNFU_FLASH_LAYOUT_TABLE{};
    *size = 0;
    FLASH_LAYOUT_TABLE* flt = nullptr;
    VN_UINT32 flt_size = 0;
    VN_STATUS st = vn_r4v_get_flt(handle(device), &flt, &flt_size);
    // The driver may have set the pointer even though the call failed or the reply is too short,
    // so the buffer is released on this path as well.
    if (st != VN_STATUS_SUCCESS || !flt || flt_size < 24) {
        if (flt) vn_r4v_freemem(flt);
        return 1;
    }
    // The header's length counts the entries, but only those wholly inside the
    // bytes received are read.
    const VN_UINT32 count = std::min<VN_UINT32>(flt->hdr.len / 16, vn_flt_entry_count(flt_size));
    try {
        // Example: a header length of 160 claims 160 / 16 = 10 entries; if the bytes received hold
        // only 8, count is 8.
        table->Region.reserve(count);
        s_flash_layout_entry e;
        // Stops at the first entry that cannot be fetched, so the list may end up shorter than
        // count.
        for (VN_UINT32 k = 0; k < count && vn_flt_entry(flt, flt_size, k, &e); ++k)
            table->Region.push_back({e.region, e.size});
    } catch (const std::bad_alloc&) {
        // push_back and reserve can throw while the driver's buffer is still held; it is freed
        // here, and the half-filled table is emptied below.
        vn_r4v_freemem(flt);
        *table = VNFU_FLASH_LAYOUT_TABLE{};
        return 4;
    }
    vn_r4v_freemem(flt);
    // Counted from the list, not from count, because the loop may have ended early.
    table->NoOfRegions = static_cast<VN_UINT32>(table->Region.size());
    // A computed size of 8 bytes plus 8 per region, not the sizeof of the structure, which holds a
    // vector. Ten regions give 8 + 80 = 88.
    table->Size = 8 + 8 * table->NoOfRegions;
    *size = table->Size;
    return 0;
}

// Levels 0 to 3 run from debug to error; text with another level is dropped. The text is passed as
// an argument to "%s", so a percent sign in it is not taken as a format.
void cnaVNFULogMsg(int level, const char* text) {
    if (!text) return;
    switch (level) {
        case 0: LogDebug(__FILE__, __LINE__, "%s", text); break;
        case 1: LogInfo(__FILE__, __LINE__, "%s", text); break;
        case 2: LogWarning(__FILE__, __LINE__, "%s", text); break;
        case 3: LogError(__FILE__, __LINE__, "%s", text); break;
        default: break;
    }
}

// Each output pointer may be null; its value then lands in a dummy slot. The outputs are zeroed
// before the driver is asked. Success needs all three numbers: "7.10" sets major 7 and minor 10,
// leaves sub 0 and returns 1.
VNFU_STATUS cnaVNFUGetRunningFirmwareVersion(void* device, VN_UINT32* major, VN_UINT32* minor, VN_UINT32* sub) {
    VN_UINT32 dummy[3];
    VN_UINT32* out[3] = {major ? major : &dummy[0], minor ? minor : &dummy[1], sub ? sub : &dummy[2]};
    for (VN_UINT32* p : out) *p = 0;
    char text[VN_VERSION_TEXT_SIZE] = {};
    if (vn_get_active_fw_version(handle(device), text) != VN_STATUS_SUCCESS) return 1;
    // sscanf needs a terminator, even if the driver filled the whole field.
    text[sizeof text - 1] = '\0';
    unsigned v[3] = {0, 0, 0};
    const int n = std::sscanf(text, "%u.%u.%u", &v[0], &v[1], &v[2]);
    // On empty text sscanf returns EOF, which is negative, so the loop does not run and the zeros
    // stand.
    for (int i = 0; i < n && i < 3; ++i) *out[i] = v[i];
    return n == 3 ? 0 : 1;
}
