// An image checked against one adapter before an update (does it fit?) and
// the adapter's flash compared with it after one (does the flash hold what
// the update wrote?). Neither writes to the adapter.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "combine_links.h"
#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"

namespace {

using flash::Bytes;
using flash::MutableBytes;

// Checks an image against an adapter before an update, and the adapter's flash against the image
// after it. vnfuValidateFlash takes the image through header, card type, component and overlap
// checks, then hands it to the sequence check, which compares its regions with the flash layout
// table. vnfuPostValidateFlash repeats all of that with the layout read from the adapter, builds
// in a private buffer the image as patched for this adapter, and compares it region by region with
// what the flash returns. Both sides take their region codes from vnfuInitFlashUpdateSequence, and
// a status of 0 means passed.
uint64_t ilt_size(const ILT_Region_t& r) { return vnfu_region_size(r); }

// For each region code of the update sequence, finds a record in the image's table and compares
// its size with the layout entry of the same code. A missing region only logs a warning, as long
// as at least one other region of the sequence is present.
VNFU_STATUS vnfuValidateFlashUpdateSequence(uint32_t deviceID, uint16_t chipVersion, Bytes image,
                                            const VNFU_FLASH_LAYOUT_TABLE* pFLT) {
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlashUpdateSequence()");
    uint32_t sequence[VNFU_MAX_SEQUENCE];
    uint32_t count = 0;
    if (!vnfuInitFlashUpdateSequence(static_cast<int32_t>(deviceID), chipVersion, 1, sequence, &count))
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    // An empty table is reported as corrupt here, which keeps it apart from a table that has
    // entries but none of the expected regions; that case ends at the anyFound test.
    if (vnfuILT_Header_GetNumOfRegionEntries(image) == 0) return VNFU_STATUS_ILT_CORRUPT;
    int records = vnfuILT_RegionCount(image);
    VNFU_STATUS result = 0;
    bool anyFound = false;
    for (uint32_t s = 0; s < count; ++s) {
        std::optional<ILT_Region_t> hit;
        // The loop stops at the first record of the wanted type, so that record alone stands for
        // the region in the size check.
        for (int i = 0; i < records && !hit; ++i) {
            std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(image, i);
            if (r && r->regionType == sequence[s]) hit = r;
        }
        if (!hit) {
            vnfuLogMessage(VNFU_LOG_WARNING, "vnfuValidateFlashUpdateSequence() expected region %2.2x not found in flash ILT",
                           sequence[s]);
            continue;
        }
        anyFound = true;
        // Without a layout table only the presence of the regions is checked, and no size is
        // compared.
        if (!pFLT) continue;
        for (const VNFU_FLT_REGION& e : pFLT->Region) {
            if (e.Region != sequence[s]) continue;
            // Equal sizes pass: a component of 0x20000 bytes fits an entry of 0x20000, one of
            // 0x20001 does not.
            if (e.Size < ilt_size(*hit)) {
                vnfuLogMessage(VNFU_LOG_WARNING,
                               "vnfuValidateFlashUpdateSequence() Region (0x%x) ILT Regions Size [%u] may not be greater "
                               "than FLT region size [%u]",
                               sequence[s], static_cast<unsigned>(ilt_size(*hit)), e.Size);
                // The mismatch is kept while the loop goes on, so every oversized region gets its
                // own log line; nothing later sets result back to 0.
                result = VNFU_STATUS_IMAGE_MISMATCH;
            }
            // Only the first layout entry with this code is compared.
            break;
        }
    }
    if (!anyFound) {
        vnfuLogMessage(VNFU_LOG_WARNING,
                       "vnfuValidateFlashUpdateSequence() At least ONE expected region must be found in flash ILT");
        return VNFU_STATUS_REGION_NOT_IN_FLT;
    }
    return result;
}

}  // namespace

// Runs the checks from the cheapest question to the most detailed and returns the status of the
// stage that failed. pVersions, pCardType and pFLT may each be null. The two outputs are written
// only when everything has passed, so on failure the caller's variables keep their old values.
VNFU_STATUS vnfuValidateFlash(uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID, uint16_t chipVersion,
                              int imageBufSize, const uint8_t* imageBuf, MultibootVersions* pVersions,
                              int16_t* pCardType, const VNFU_FLASH_LAYOUT_TABLE* pFLT) {
    if (!imageBuf || imageBufSize <= 0) return VNFU_STATUS_INVALID_PARAMETER;
    Bytes image(imageBuf, static_cast<size_t>(imageBufSize));
    MultibootVersions versions{};
    int16_t cardType = -1;
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: call vnfuValidateILTImageHeader");
    VNFU_STATUS result = flash_links::validate_ilt_image_header(deviceID, ssDeviceID, ssVendorID, image);
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: vnfuValidateILTImageHeader returns %d", result);
    if (result == 0) {
        cardType = flash_links::my_card_type(image, deviceID, ssDeviceID, ssVendorID);
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: Adapter CardType=%d", cardType);
        // -1 is the look-up's answer for no match. It must be caught before the card type is used
        // to select components.
        if (cardType == -1) {
            vnfuLogMessage(VNFU_LOG_DEBUG,
                           "vnfuValidateFlash: Unable to find card type that matches current adapter (ssdid=0x%x "
                           "ssvid=0x%x)!",
                           ssDeviceID, ssVendorID);
            result = VNFU_STATUS_IMAGE_MISMATCH;
        } else {
            // Counts stay whole numbers: 255 components are 255, never -1.
            int n = flash_links::images_for_card_type(image, cardType, chipVersion);
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: numberOfImagesForCardType=%d", n);
            int v = flash_links::validate_image_components(deviceID, chipVersion, image, n, cardType, &versions);
            // An image with nothing for this adapter is refused, never reported as written.
            VN_UINT16 a = 0, b = 0;
            // Each component counted for this card type and chip must also validate: with n = 5
            // and v = 4 the whole image is refused.
            if (n <= 0 || v != n) {
                vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: Failed to verify all images!");
                result = VNFU_STATUS_VALIDATION_FAILED;
            } else if (vnfu_components_overlap(image, static_cast<VN_UINT16>(cardType), chipVersion, true, &a, &b)) {
                vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateFlash: components of regions 0x%x and 0x%x overlap", a, b);
                result = VNFU_STATUS_ILT_CORRUPT;
            }
        }
    }
    // The sequence check is reached only by an image that has passed the checks above; their
    // status is returned unchanged.
    if (result != 0) return result;
    result = vnfuValidateFlashUpdateSequence(deviceID, chipVersion, image, pFLT);
    if (result != 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuValidateFlash: vnfuValidateFlashUpdateSequence() return error %u",
                       static_cast<unsigned>(result));
        return result;
    }
    if (pCardType) *pCardType = cardType;
    if (pVersions) *pVersions = versions;
    return 0;
}

// Works out what the flash should hold and reads it back through the adapter's row in
// gDeviceUpdateFunctions. The first region that cannot be read or differs ends the check.
VNFU_STATUS vnfuPostValidateFlash(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf) {
    // Passes the text as an argument behind a fixed format, so a percent sign in it is not taken
    // as a conversion.
    auto log = [](int level, const std::string& text) {
        vnfuLogMessage(level, "vnfuPostValidateFlash: %s", text.c_str());
    };
    log(VNFU_LOG_DEBUG, "Enter...");
    uint32_t sequence[VNFU_MAX_SEQUENCE];
    uint32_t count = 0;
    if (!vnfuInitFlashUpdateSequence(static_cast<int32_t>(deviceID), chipVersion, 1, sequence, &count))
        return VNFU_STATUS_DEVICE_NOT_SUPPORTED;
    // The index is checked here because the next statement uses it to pick a row of the function
    // table.
    if (dufIndex < 0 || static_cast<uint32_t>(dufIndex) >= gDeviceUpdateFunctionCount || !imageBuf ||
        imageBufSize <= 0)
        return VNFU_STATUS_INVALID_PARAMETER;
    const DEVICE_UPDATE_FUNCTIONS& row = gDeviceUpdateFunctions[dufIndex];
    vnfuHbaIdentifiers ids = vnfu_hba_identifiers(ssDeviceID, ssVendorID, deviceID, chipVersion, acAdapterModel);
    Bytes image(imageBuf, static_cast<size_t>(imageBufSize));
    // Receives the patched image, so the caller's buffer stays as it was. It has the size of the
    // image because the offsets in the image's table are applied to it below.
    std::vector<uint8_t> updated;
    try {
        updated.assign(image.size(), 0);
    } catch (const std::bad_alloc&) {
        log(VNFU_LOG_ERROR, "ERROR_MEMORY_ALLOC_FAILURE");
        return VNFU_STATUS_MEMORY_ALLOC;
    }
    VNFU_FLASH_LAYOUT_TABLE flt;
    VN_UINT32 fltSize = 0;
    // A row without this function counts as a failed call, with status 1. All three failures that
    // follow return the same status and differ only in the logged text.
    VNFU_STATUS st = row.vnfuGetFlashLayoutTable ? row.vnfuGetFlashLayoutTable(portID, &flt, &fltSize) : 1;
    if (st != 0 || fltSize == 0 || flt.Region.empty()) {
        log(VNFU_LOG_ERROR, st != 0        ? "FAIL - vnfuGetFlashLayoutTable() failed"
                            : fltSize == 0 ? "FAIL - vnfuGetFlashLayoutTable() failed with empty response"
                                           : "No valid region");
        return VNFU_STATUS_INVALID_PARAMETER;
    }
    int16_t cardType = -1;
    // Passing flt turns on the size check against the adapter's real layout. cardType is filled in
    // only on success, so the return below must come before its first use.
    VNFU_STATUS result = vnfuValidateFlash(deviceID, ssDeviceID, ssVendorID, chipVersion, imageBufSize, imageBuf,
                                           nullptr, &cardType, &flt);
    if (result != 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: FAIL - vnfuValidateFlash returns %d", result);
        return result;
    }
    int n = flash_links::images_for_card_type(image, cardType, chipVersion);
    // The number of components patched must equal the number the image holds for this card type.
    // On a difference, result 8 keeps the loops below from running, and the function still ends
    // through its exit log line.
    if (vnfu_combine_for_device(deviceID, MutableBytes(updated), image, cardType, ids) != n) {
        log(VNFU_LOG_DEBUG, "Failed to modify all images!");
        result = 8;
    }
    Bytes table(updated);
    const uint64_t tableLength = vnfuILT_Header_GetTableLength(table);
    // Goes through the regions in update order and, for each, through all records of the patched
    // table. Unlike the sequence check, it does not stop at the first record of a type, since
    // several may be meant for different chips or cards.
    for (uint32_t s = 0; s < count && result == 0; ++s) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: uCurRegion sequence %d=0x%x", static_cast<int>(s),
                       sequence[s]);
        int records = vnfuILT_RegionCount(table);
        for (int i = 0; i < records && result == 0; ++i) {
            std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(table, i);
            if (!r) continue;
            if (r->regionType != sequence[s]) {
                vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Skipping ILT region 0x%x", r->regionType);
                continue;
            }
            // A chip revision of 0 in the record fits every chip; any other value must equal the
            // adapter's.
            if (r->chipRevision != 0 && r->chipRevision != chipVersion) {
                vnfuLogMessage(VNFU_LOG_DEBUG,
                               "vnfuPostValidateFlash: Skipping ILT region 0x%x - invalid chiprevision 0x%x, sb 0x%x )",
                               r->regionType, r->chipRevision, chipVersion);
                continue;
            }
            if (!flash_links::card_type_matches(r->swapModeCardType, cardType)) continue;
            const uint64_t off = vnfu_region_offset(*r), L = vnfu_region_size(*r);
            vnfuLogMessage(VNFU_LOG_DEBUG,
                           "vnfuPostValidateFlash: Updating Region 0x%x... ILTRegion->chipRevision=0x%x "
                           "ILTRegion->size=0x%x ILTRegion->offset=0x%x",
                           r->regionType, r->chipRevision, static_cast<unsigned>(L), static_cast<unsigned>(off));
            const uint32_t code = r->regionType;
            // The VPD region is left out of the comparison, so a difference there does not fail
            // the check.
            if (code == VNFU_REGION_NIC_VPD) continue;
            // For these three regions the defaults held in the adapter's flash are carried into
            // the component before the comparison, so they are not reported as a difference.
            const bool defaults = code == 0x07 || code == 0x4F || code == 0xA2;
            // T is the number of bytes behind the component that are accepted as the flash holds
            // them: the table length for the three regions above and for 0x2E, otherwise 0.
            const uint64_t T = defaults || code == 0x2E ? tableLength : 0;
            // There is no break after a success, so each layout entry with this code is read and
            // compared.
            for (const VNFU_FLT_REGION& e : flt.Region) {
                if (result != 0) break;
                if (e.Region != code) continue;
                const uint32_t S = e.Size;
                vnfuLogMessage(VNFU_LOG_DEBUG,
                               "vnfuPostValidateFlash: Region No=0x%02x ROM RegionSize=0x%x ILT Offset=0x%x ILT "
                               "RegionSize=0x%x",
                               code, S, static_cast<unsigned>(off), static_cast<unsigned>(L));
                // The offset is tested first so that the subtraction cannot wrap. With a buffer of
                // 0x1000 and off = 0x900, 0x700 bytes remain and L = 0x800 is refused. L <= S also
                // keeps the copy into expected within bounds.
                if (off > updated.size() || L > updated.size() - off || L > S) {
                    // A component larger than its region cannot be in flash whole.
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Region 0x%x validation failed.", code);
                    result = VNFU_STATUS_POST_VALIDATION;
                    break;
                }
                std::vector<uint8_t> flash, expected;
                try {
                    flash.assign(S, 0);
                    // Erased flash reads as 0xFF, so whatever the component does not cover is
                    // expected to be erased.
                    expected.assign(S, 0xFF);
                } catch (const std::bad_alloc&) {
                    log(VNFU_LOG_ERROR, "romRegionBuf ERROR_MEMORY_ALLOC_FAILURE");
                    result = VNFU_STATUS_MEMORY_ALLOC;
                    break;
                }
                VNFU_STATUS rs = row.vnfuReadFlashRegion ? row.vnfuReadFlashRegion(portID, code, S, flash.data())
                                                         : VNFU_STATUS_INVALID_PARAMETER;
                if (rs != 0) {
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Region 0x%x read failed with error %u",
                                   code, static_cast<unsigned>(rs));
                    result = VNFU_STATUS_REGION_READ;
                    break;
                }
                // This is a view into updated, not a copy: what vnfuPreserveCHXDefaults changes is
                // changed in the patched image itself and goes from there into expected.
                MutableBytes component(updated.data() + off, L);
                if (defaults && flash_links::preserve_chx_defaults(Bytes(flash), component) != 0) {
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Region No=0x%02x vnfuPreserveCHXDefaults() failed",
                                   code);
                    result = -1;
                }
                std::memcpy(expected.data(), component.data(), L);
                // With L = 0x1000, T = 0x200 and S = 0x2000, bytes 0x1000 to 0x11FF are taken from
                // the flash itself and so always match, while 0x1200 to 0x1FFF must be 0xFF. If L
                // + T exceeds S nothing is taken over, and the whole rest must be 0xFF.
                if (T != 0 && L + T <= S) {
                    std::memcpy(expected.data() + L, flash.data() + L, T);
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: ***** regionLen+iltLen=0x%x",
                                   static_cast<unsigned>(L + T));
                }
                // Both vectors hold S bytes, so this compares the whole region including the part
                // behind the component.
                if (flash != expected) {
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Region 0x%x validation failed.", code);
                    result = VNFU_STATUS_POST_VALIDATION;
                } else {
                    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: Region 0x%x validation success.", code);
                }
            }
        }
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuPostValidateFlash: exit response=%d", result);
    return result;
}
