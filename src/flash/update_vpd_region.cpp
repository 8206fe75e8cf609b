// The VPD region update after a flash update: the version keywords get the
// versions just written, the checksum is renewed and the region written
// back. The edits are made in a private buffer: a VPD that cannot be
// edited whole is not written at all.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver/vn_flash_lock.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"
#include "flash/vnfu_vpd_edit.h"
#include "vpd_sum.h"

namespace {

// Brings the version keywords of an adapter's VPD region up to date after a flash update. Under
// the flash lock the region is read into a private buffer, edited keyword by keyword through
// vnfuUpdateVpdField, and written back in one call once the image version has also found its
// place. Any earlier return leaves the adapter's VPD as it was. The two public wrappers at the end
// differ only in where the region code comes from.
struct VersionKeyword {
    const char* keyword;
    // newValue is a format taking the version text and failed one taking the status; absent is
    // printed as plain text.
    const char* newValue;
    const char* absent;
    const char* failed;
};
// The order is tied to texts[] in vnfuUpdateR4VVpdRegion: entry k there is the value for row k
// here, so a row added or moved needs the same change there.
constexpr VersionKeyword kKeywords[] = {
    {"V1", "UpdateR4VVpdRegion: New FCoE EFI Version=%s",
     "UpdateR4VVpdRegion: FC EFI Version field does not exist and not updated",
     "UpdateR4VVpdRegion: Failed to update FC EFI Version, status=%d"},
    {"V3", "UpdateR4VVpdRegion: New FCoE Firmware Version=%s",
     "UpdateR4VVpdRegion: FCoE Firmware Version field does not exist and not updated",
     "UpdateR4VVpdRegion: Failed to update FC Firmware Version, status=%d"},
    {"V4", "UpdateR4VVpdRegion: New FC BIOS Version=%s",
     "UpdateR4VVpdRegion: FC BIOS Version field does not exist and not updated",
     "UpdateR4VVpdRegion: Failed to update FC BIOS Version, status=%d"},
    {"V5", "UpdateR4VVpdRegion: New FC FCODE Version=%s",
     "UpdateR4VVpdRegion: FC FCODE Version field does not exist and not updated",
     "UpdateR4VVpdRegion: Failed to update FC FCODE Version, status=%d"},
};

// 2 and 7 give "02.07". A number of 100 or more makes the text longer than five characters, and it
// then no longer matches a five-byte field.
std::string two(uint8_t major, uint8_t minor) {
    char t[32];
    std::snprintf(t, sizeof t, "%02d.%02d", major, minor);
    return t;
}

// The length passed excludes the terminating zero, since the VPD field holds only the characters
// and must have exactly this length.
VNFU_STATUS edit(std::vector<uint8_t>& vpd, const char* keyword, const std::string& text) {
    return vnfuUpdateVpdField(vpd.data(), static_cast<uint32_t>(vpd.size()), keyword, text.c_str(),
                              static_cast<uint32_t>(text.size()));
}

}  // namespace

// size is the length of the whole region, which is read and written in full. copy may be null;
// otherwise it must have room for size bytes, and it is filled only after the write has succeeded.
VNFU_STATUS vnfuUpdateR4VVpdRegion(void* deviceHandle, int row, uint32_t deviceID, const MultibootVersions* versions,
                                   uint32_t region, uint32_t size, uint8_t* copy) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Enter, iRegionNo=0x%X", region);
    // Only these three region codes are accepted, which keeps a wrong code from getting version
    // text written into some other region.
    if (region != 0x81 && region != 0x14 && region != 0x16) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Detected invalid region number, iRegionNo=0x%X", region);
        return VNFU_STATUS_POST_VALIDATION;
    }
    // row is checked before it is used as an index into the function table, for the read as well
    // as for the write.
    if (!versions || row < 0 || static_cast<uint32_t>(row) >= gDeviceUpdateFunctionCount)
        return VNFU_STATUS_INVALID_PARAMETER;
    std::vector<uint8_t> vpd;
    try {
        vpd.assign(size, 0);
    } catch (const std::bad_alloc&) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion:: Unable to allocate memory for VPD!");
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    // Another process's change of the region between this read and the
    // write below would be undone by it: held from the read to the write.
    vn::flash::RmwLock lock;
    // Without the lock the region is not even read, because an edit based on an unprotected read
    // could undo another process's change.
    if (lock.status() != VN_STATUS_SUCCESS) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: flash lock not obtained, nothing written");
        return VNFU_STATUS_REGION_READ;
    }
    VNFU_STATUS status = vnfuGetHBAOptionROMInfos(deviceHandle, row, vpd.data(), region, size);
    if (status != 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: getHBAOptionROMInfos failed, returns %d", status);
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Exit, status=%d", status);
        return status;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Get VPD completed successfully!");
    // Comes before the tag search so that a blank region gets its own status instead of a parse
    // error.
    if (vpdsum::blank(vpd.data(), vpd.size())) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Detected a blank VPD!");
        return VNFU_STATUS_VPD_BLANK;
    }
    if (std::find(vpd.begin(), vpd.end(), 0x82) == vpd.end()) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: No start tag found");
        return VNFU_STATUS_VPD_PARSE;
    }
    if (std::find(vpd.begin(), vpd.end(), 0x78) == vpd.end()) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: No end tag found");
        return VNFU_STATUS_VPD_PARSE;
    }
    const MultibootVersions& v = *versions;
    // Selects the FC BIOS and FCode versions for device 0x2031 and the FCoE versions for every
    // other device.
    const bool fcChip = deviceID == 0x2031;
    char fw[32];
    // The major number decides the width of all three parts: 8, 7, 3 give "08.07.03" with 8
    // characters, 100, 1, 2 give "100.001.002" with 11. The V3 field must already have that length
    // to be updated.
    std::snprintf(fw, sizeof fw, v.NewRiscFwVersionMajor < 100 ? "%02d.%02d.%02d" : "%03d.%03d.%03d",
                  v.NewRiscFwVersionMajor, v.NewRiscFwVersionMinor, v.NewRiscFwVersionSubMinor);
    const std::string texts[] = {
        two(v.NewEFIVersionMajor, v.NewEFIVersionMinor),
        fw,
        fcChip ? two(v.NewBiosVersionMajor, v.NewBiosVersionMinor)
               : two(v.NewFCoEBiosVersionMajor, v.NewFCoEBiosVersionMinor),
        fcChip ? two(v.NewFCodeVersionMajor, v.NewFCodeVersionMinor)
               : two(v.NewFCoEFCodeVersionMajor, v.NewFCoEFCodeVersionMinor),
    };
    for (size_t k = 0; k < std::size(kKeywords); ++k) {
        vnfuLogMessage(VNFU_LOG_DEBUG, kKeywords[k].newValue, texts[k].c_str());
        VNFU_STATUS st = edit(vpd, kKeywords[k].keyword, texts[k]);
        // A keyword that is missing or has another length is no error here, since not every
        // adapter carries all four. Any other failure returns before the write, and the edits made
        // so far are dropped with the buffer.
        if (st == VNFU_STATUS_VPD_KEYWORD) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "%s", kKeywords[k].absent);
        } else if (st != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, kKeywords[k].failed, st);
            return st;
        }
    }
    char image[32];
    // Written without dots: 1, 70, 5 give "017005", so the field in the VPD must be six bytes
    // long.
    std::snprintf(image, sizeof image, "%02d%02d%02d", v.NewMultibootVersionMajor, v.NewMultibootVersionMinor,
                  v.NewMultibootVersionSubMinor);
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: New Flash Image Version=%s", image);
    status = edit(vpd, "RM", image);
    const int32_t id = static_cast<int32_t>(deviceID);
    // RM is tried first, and V9 only for these two device families when RM failed for whatever
    // reason.
    if (status != 0 && (vnfuIsKestraDevice(id) || vnfuIsVintraDevice(id))) status = edit(vpd, "V9", image);
    if (status != 0) {
        char alt[3] = {};
        // The last resort for the image version is a keyword whose value begins with FFV. Its new
        // text has dots and the prefix, as in "FFV01.70.05", so that field must be 11 bytes long.
        status = vnfuFindEmbeddedFFVTag(vpd.data(), static_cast<uint32_t>(vpd.size()), alt);
        if (status != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: No Flash Image Version tag found (both checked)");
        } else {
            char ffv[32];
            std::snprintf(ffv, sizeof ffv, "FFV%02d.%02d.%02d", v.NewMultibootVersionMajor, v.NewMultibootVersionMinor,
                          v.NewMultibootVersionSubMinor);
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Use alternage Flash Image Version tag %s=%s", alt, ffv);
            status = edit(vpd, alt, ffv);
            if (status != 0) {
                vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Failed to update Flash Image Version, status=%d",
                               status);
                return status;
            }
        }
    }
    // No place was found for the image version, so the region is not written, even if the keywords
    // above were edited in the buffer.
    if (status != 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: UpdateVpdField failed, returns %d", status);
    } else {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Updating Region=0x%X to HBA...", region);
        const DEVICE_UPDATE_FUNCTIONS& r = gDeviceUpdateFunctions[row];
        status = r.vnfuWriteFlashRegion ? r.vnfuWriteFlashRegion(deviceHandle, region, size, vpd.data())
                                        : VNFU_STATUS_INVALID_PARAMETER;
        if (status != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Unable to flash VPD (0x%X).\n", status);
            return status;
        }
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: VPD update completes successfully!");
        // Copied only now, so the saved data is what has been written to the adapter.
        if (copy) {
            std::memcpy(copy, vpd.data(), size);
            vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: VPD data was saved for restore!");
        }
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Exit, status=%d", status);
    return status;
}

namespace {

// Shared by the two wrappers below. The buffer for the copy is allocated before the update starts,
// so a lack of memory ends the call with the adapter untouched.
VNFU_STATUS update_and_keep(void* deviceHandle, int row, uint32_t deviceID, const MultibootVersions* versions,
                            uint32_t region, uint32_t size) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateAndRestoreR4VVPD: Enter");
    std::vector<uint8_t> copy;
    try {
        copy.assign(size, 0);
    } catch (const std::bad_alloc&) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateAndRestoreR4VVPD:: Unable to allocate memory for VPD!");
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    VNFU_STATUS status = vnfuUpdateR4VVpdRegion(deviceHandle, row, deviceID, versions, region, size, copy.data());
    if (status != 0)
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateR4VVpdRegion: Unable to update PD (0x%X).\n", status);
    else
        vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateAndRestoreR4VVPD: R4V VPD updated successfully");
    vnfuLogMessage(VNFU_LOG_DEBUG, "UpdateAndRestoreR4VVPD: Exit, status=%d", status);
    return status;
}

}  // namespace

// Works on the fixed region 0x81.
VNFU_STATUS vnfuUpdateAndRestoreR4VVPD(void* deviceHandle, int row, uint32_t deviceID,
                                       const MultibootVersions* versions, uint32_t size) {
    return update_and_keep(deviceHandle, row, deviceID, versions, 0x81, size);
}

// The caller names the region here; vnfuUpdateR4VVpdRegion refuses codes other than 0x81, 0x14 and
// 0x16.
VNFU_STATUS vnfuUpdateAndRestoreKestraVPD(void* deviceHandle, int row, uint32_t deviceID,
                                          const MultibootVersions* versions, uint32_t region, uint32_t size) {
    return update_and_keep(deviceHandle, row, deviceID, versions, region, size);
}
