// The multiboot update of a converged (Tazmir-class) adapter through the
// storage-management library, and the older path's entry that decides
// whether a device may be flashed at all.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "wqm_internal.h"

namespace {

using wqmflash::format;
using wqmflash::log;

// Write order of the flash regions. CNAOptionROMRegionUpdate runs one pass per code, so the
// position here, not the order of components in the image, decides what is written first.
// Components whose region is not listed are skipped both by the size check and by the writes. Each
// code needs a row in kWrites.
constexpr WQ_UINT32 kSequence[] = {0x2E, 0x41, 0x45, 0x40, 0x07, 0x01};

// How one region is written. With iltAppended set, the layout table from the head of the combined
// image is copied directly behind the component. failure is the result returned when the region
// does not fit or its write fails, and gate is the function that performs the write.
struct RegionWrite {
    WQ_UINT32 region;
    bool iltAppended;
    int32_t failure;
    WQ_UINT32 pauseSeconds;
    int32_t (*gate)(WQMDevice*, WQ_UINT8*, WQ_UINT32, WQ_UINT32, WQ_UINT32);
};
// Looked up by region code through write_rule, so the row order has no effect. The gate must be
// one whose own region list contains the code, otherwise it answers 8 and the write counts as
// failed.
constexpr RegionWrite kWrites[] = {
    {0x2E, true, 455, 1, EthernetUpdateOptionRom}, {0x41, false, 460, 1, EthernetUpdateOptionRom},
    {0x45, false, 457, 1, EthernetUpdateOptionRom}, {0x40, false, 456, 10, EthernetUpdateOptionRom},
    {0x07, true, 458, 1, FCUpdateOptionRom},       {0x01, false, 459, 1, FCUpdateOptionRom},
};

// An unknown code gets the first row, the rule for 0x2E. Callers pass only codes taken from or
// checked against kSequence, so a code added there without a row here would silently be written by
// that rule.
const RegionWrite& write_rule(WQ_UINT32 region) {
    for (const RegionWrite& w : kWrites)
        if (w.region == region) return w;
    return kWrites[0];
}

// Reads exactly eight bytes, so the pointer must cover that many. Bytes 0x10 and 0x00 at the front
// give "10-00-...".
std::string wwn_text(const WQ_UINT8* w) {
    return format("%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Whole image file; 1 not opened, 33 no size, 115 no memory.
int32_t read_image_file(const char* path, std::vector<WQ_UINT8>& out) {
    std::string data;
    int rc = plat::read_input_file(path, data);
    // Whatever the reader's own error code was, the caller sees 1 and reports that the file could
    // not be opened.
    if (rc != 0) return 1;
    try {
        out.assign(data.begin(), data.end());
    } catch (const std::bad_alloc&) {
        return 115;
    }
    return 0;
}

}  // namespace

// Copies all six codes without knowing the size of the target; the caller must supply room for six
// WQ_UINT32 values.
void InitCNAFlashUpdateSequence(WQ_UINT32* CNAFlashUpdateSequence) {
    std::memcpy(CNAFlashUpdateSequence, kSequence, sizeof kSequence);
}

// Works in stages that must keep their order: load the image, read the adapter's layout, validate
// and combine, check sizes, write the regions, then update the version data. Each stage before the
// writes returns on failure with the flash regions still unwritten.
int32_t CNAOptionROMRegionUpdate(WQMDevice* pDevice, WQ_UINT8* pFlashImageFile, WQ_UINT32 RequestRegion,
                                 WQ_UINT8* pFlashImage, int32_t FlashImageSize) {
    std::string message;
    // Common exit for the early returns: logs the message, if one was set, and passes the result
    // through unchanged.
    auto finish = [&](int32_t result) {
        if (!message.empty()) log(WQM_LOG_INFO, "%s", message.c_str());
        return result;
    };
    if (!pDevice) {
        message = "Unable to locate the specified HBA!";
        return finish(8);
    }
    const std::string model = wqmflash::model_text(pDevice);
    const unsigned long instance = pDevice->DeviceNumber;
    // The name is used for reading the file and inside "%s" messages, neither of which may receive
    // a null pointer.
    const char* path = pFlashImageFile ? reinterpret_cast<const char*>(pFlashImageFile) : "";
    if (isVirtualPortHBA(pDevice)) {
        message = format("Option is not available with virtual port HBA (%s)!",
                         wwn_text(pDevice->DevicePortProperty.WWN).c_str());
        return finish(286);
    }
    const WQ_UINT32 ssdid = wqmflash::subsystem_device_id(pDevice);
    const WQ_UINT32 ssvid = wqmflash::subsystem_vendor_id(pDevice);
    log(WQM_LOG_INFO, "Validating Flash Image File... ");

    std::vector<WQ_UINT8> image;
    // An image in memory takes precedence over the file name. It is copied, so the caller's buffer
    // is neither changed nor kept; a null pointer or a size of 0 or less falls back to the file.
    if (pFlashImage && FlashImageSize > 0) {
        try {
            image.assign(pFlashImage, pFlashImage + FlashImageSize);
        } catch (const std::bad_alloc&) {
            message = "Unable to allocate memory for read buffer!";
            return finish(115);
        }
    } else {
        int32_t rc = read_image_file(path, image);
        if (rc != 0) {
            message = rc == 1 ? format("Unable to open boot/multi-boot image file (%s)!", path)
                      : rc == 33 ? format("Selected file (%s) appears to be corrupted!", path)
                                 : std::string("Unable to allocate memory for read buffer!");
            return finish(rc);
        }
    }
    wqmflash::Layout layout;
    WQ_UINT32 libStatus = 0;
    int32_t rc = wqmflash::read_layout(*pDevice, layout, &libStatus);
    if (rc == 115) {
        message = "Unable to allocate memory for read buffer!";
        return finish(115);
    }
    if (rc == 38) {
        log(WQM_LOG_INFO, "wqWQGetFlashLayout returned %u", libStatus);
        message = format("Unable to get flash update layout of this HBA (Instance %lu). Error=(x%x) (%s)!", instance,
                         38u, wqmflash::error_text(38));
        return finish(38);
    }
    if (layout.regions.empty()) {
        message = "Specified flash update region is invalid!";
        return finish(37);
    }
    std::vector<WQ_UINT8> combined;
    try {
        // Has the size of the source image. That size is later the upper bound for each
        // component's offset plus size.
        combined.assign(image.size(), 0);
    } catch (const std::bad_alloc&) {
        message = "Unable to allocate memory for read buffer!";
        return finish(115);
    }
    sHbaIdentifiers identity{};
    identity.vendorId = ssvid & 0xFFFF;
    identity.deviceId = ssdid & 0xFFFF;
    identity.deviceNumber = pDevice->DeviceNumber;
    identity.region = RequestRegion;
    // Copies the whole fixed-size array, including anything behind the text, so acHBAModel must be
    // at least as large as Model.
    std::memcpy(identity.acHBAModel, pDevice->DeviceNodeProperty.Model, sizeof pDevice->DeviceNodeProperty.Model);
    WqmVpdVersions versions{};
    // Passed by reference to the validation; the same value then selects the component list in
    // both loops below, so the check and the writes look at the same components.
    int16_t cardType = -1;
    int32_t status = wqmflash::validate_and_combine(pDevice, ssdid, ssvid, image, combined, identity, versions, cardType);
    switch (status) {
    case 0: break;
    case 450:
        message = format("File signature or layout does not match with current adapter (Instance %lu ssdid=0x%lx "
                         "ssvid=0x%lx)!",
                         instance, static_cast<unsigned long>(ssdid), static_cast<unsigned long>(ssvid));
        return finish(status);
    case 451:
        message = format("Selected flash image file does not match with current adapter (Instance %lu ssdid=0x%lx "
                         "ssvid=0x%lx)!",
                         instance, static_cast<unsigned long>(ssdid), static_cast<unsigned long>(ssvid));
        return finish(status);
    case 452:
        message = format("Failed to validate multiboot image file '%s'!", path);
        return finish(status);
    // Any other nonzero status is reported as 453, whatever its value.
    default:
        message = format("Failed to modify multiboot image file '%s'!", path);
        return finish(453);
    }
    // Every component must fit its region (with the layout table behind the
    // boot code) and every region must be in the adapter's layout before
    // anything is written.
    const WQ_UINT32 tableLength = wqmflash::table_length(combined);
    for (const wqmflash::WqmComponent& c : wqmflash::components(combined, cardType)) {
        bool wanted = false;
        for (WQ_UINT32 code : kSequence) wanted = wanted || code == c.region;
        // The write loop repeats the 0x45 condition. Change both together, or a component could be
        // written without its size having been checked.
        if (!wanted || (c.region == 0x45 && !isEDCUpdateSupported(pDevice))) continue;
        const WQM_OPT_ROM_REGION* r = layout.find(c.region);
        // For a component of 0x1000 bytes and a table of 0x200, a region with the table appended
        // needs 0x1200 bytes, one without it 0x1000.
        const uint64_t need = uint64_t{c.size} + (write_rule(c.region).iltAppended ? tableLength : 0);
        // The sums are done in 64 bits so they cannot wrap: offset 0xFFFFFFF0 plus size 0x20 gives
        // 0x100000010 and is refused, where 32 bits would give 0x10. The copies in the write loop
        // have no bounds test of their own and rely on this one.
        if (!r || need > r->Size || uint64_t{c.offset} + c.size > combined.size()) {
            message = format("Flash update failed on this HBA (Instance %lu) with error (0x%x) (%s)!", instance,
                             static_cast<unsigned>(write_rule(c.region).failure),
                             r ? "component larger than its flash region" : "region not in the adapter's layout");
            return finish(write_rule(c.region).failure);
        }
    }
    if (QueryHBAType(pDevice))
        log(WQM_LOG_INFO, "Updating Flash on HBA port(s) - %s. Please wait...", model.c_str());
    else
        log(WQM_LOG_INFO, "Updating Flash on HBA Instance %lu - %8s. Please wait...", instance, model.c_str());
    // Swapping with an empty vector releases the memory at once, which clear() need not do. From
    // here on only the combined image is used.
    std::vector<WQ_UINT8>().swap(image);

    int32_t flashStatus = 0;
    for (WQ_UINT32 code : kSequence) {
        const RegionWrite& rule = write_rule(code);
        for (const wqmflash::WqmComponent& c : wqmflash::components(combined, cardType)) {
            // Leaves only the component loop. The remaining passes of the outer loop still start,
            // but stop here at their first component, so nothing is written after a failure.
            if (flashStatus != 0) break;
            if (c.region != code) {
                log(WQM_LOG_DEBUG, "CNAOptionROMRegionUpdate: Skipping ILT region 0x%x", c.region);
                continue;
            }
            if (code == 0x45 && !isEDCUpdateSupported(pDevice)) continue;
            for (const WQM_OPT_ROM_REGION& r : layout.regions) {
                if (r.Region != code || flashStatus != 0) continue;
                std::vector<WQ_UINT8> buf;
                try {
                    // The write covers the whole region, not just the component. With a region of
                    // 0x2000 bytes, a component of 0x1000 and a table of 0x200, bytes 0x1200 to
                    // 0x1FFF go out as 0xFF.
                    buf.assign(r.Size, 0xFF);
                } catch (const std::bad_alloc&) {
                    message = "Unable to allocate memory for read buffer!";
                    flashStatus = 115;
                    break;
                }
                std::memcpy(buf.data(), combined.data() + c.offset, c.size);
                if (rule.iltAppended) std::memcpy(buf.data() + c.size, combined.data(), tableLength);
                // RequestRegion is not handed on; a fixed value goes to the gate, which refuses
                // anything but WQM_REQUEST_ALL_REGIONS.
                WQ_UINT32 ws = static_cast<WQ_UINT32>(rule.gate(pDevice, buf.data(), code, r.Size, 255));
                if (ws != 0) {
                    // The message carries the status from the gate, while the function returns the
                    // region's own code: status 0x5 on region 0x40 is logged as 0x5 and returned
                    // as 456.
                    message = format("Flash update failed on this HBA (Instance %lu) with error (0x%x) (%s)!",
                                     instance, ws, wqmflash::error_text(ws));
                    flashStatus = rule.failure;
                }
                // Runs after a failed write as well. Region 0x40 is followed by ten seconds, the
                // others by one.
                OSSSleep(rule.pauseSeconds);
            }
        }
    }
    log(WQM_LOG_DEBUG, "CNAOptionROMRegionUpdate: Region=%d FileSize=%d", static_cast<int>(RequestRegion),
        static_cast<int>(combined.size()));
    OSSSleep(1);
    int32_t vpdStatus = 0;
    if (flashStatus == 0) {
        const bool multi = QueryHBAType(pDevice) != 0;
        const WQM_OPT_ROM_REGION* fc = layout.find(0x14);
        const WQM_OPT_ROM_REGION* nic = layout.find(0x2C);
        // Both version updates run even if the first one fails. A region absent from the layout is
        // passed as size 0. Either failure changes only the final message: the flash contents are
        // already written, so the function still returns 0.
        if (UpdateAndRestoreFCVpds(pDevice, &versions, fc ? fc->Size : 0) != 0) vpdStatus = 39;
        if (UpdateAndRestoreNicVpds(pDevice, combined.data(), combined.size(), nic ? nic->Size : 0) != 0)
            vpdStatus = 39;
        if (multi)
            message = vpdStatus ? "Flash update complete on this HBA with errors in version updates in VPD."
                                : "Flash update complete. Changes have been saved to both ports of this HBA.";
        else
            message = vpdStatus ? format("Flash update complete on HBA Instance %lu - %s with errors in version updates "
                                         "in VPD.",
                                         instance, model.c_str())
                                : format("Flash update complete. Changes have been saved to HBA Instance %lu.",
                                         instance);
    }
    // Called just for its log line, so that the user message comes before the closing debug line.
    finish(flashStatus);
    log(WQM_LOG_DEBUG, "CNAOptionROMRegionUpdate: exit (FlashUpdStat=%d, VpdUpdStat=%d)", flashStatus, vpdStatus);
    return flashStatus;
}

// Decides from two checks whether the adapter may be flashed. Path 9, which doCHXCheckForOptionROM
// gives for type 15, with option 1 or 3 starts the update; options 5 and 7 return 19, other
// options 16, and any other path 20. NoHBAUpdated may be null; otherwise it receives 1 after a
// successful update and 0 in all other cases.
int32_t updateOptionROMSingleHBA(WQMDevice* pDevice, WQ_UINT8* ROMFileName, WQ_UINT16* NoHBAUpdated,
                                 WQ_UINT32 RequestRegion, WQ_UINT8* pFlashImage, int32_t FlashImageSize) {
    WQ_UINT16 count = 0;
    int32_t result = 8;
    if (!pDevice) {
        if (NoHBAUpdated) *NoHBAUpdated = 0;
        return result;
    }
    const std::string model = wqmflash::model_text(pDevice);
    const unsigned long instance = pDevice->DeviceNumber;
    int option = CheckAdapterFlashUpdateStatus(pDevice);
    int path = doCHXCheckForOptionROM(pDevice);
    log(WQM_LOG_DEBUG, "updateOptionROMSingleHBA: CheckAdapterFlashUpdateStatus returns %d", option);
    log(WQM_LOG_DEBUG, "updateOptionROMSingleHBA: doCHXCheckForOptionROM returns %d", path);
    std::string refusal;
    if (path == 9) {
        if (option == 1 || option == 3) {
            result = CNAOptionROMRegionUpdate(pDevice, ROMFileName, RequestRegion, pFlashImage, FlashImageSize);
            if (result == 0) {
                // The hook is optional and is called only after result 0, which includes an update
                // whose version data could not be written.
                if (wqmFlashOps().UpdateNodeProperty) wqmFlashOps().UpdateNodeProperty(pDevice);
                count = 1;
            }
        } else if (option == 5 || option == 7) {
            refusal = format("Flash update is not supported with this HBA (Instance %lu - %s)!", instance, model.c_str());
            result = 19;
        } else {
            refusal = format("Flash update is not supported with selected HBA port Instance %lu (%s)!", instance,
                             model.c_str());
            result = 16;
        }
    } else {
        refusal = format("Flash update/save operation is not supported with this HBA (Instance %lu - %s)!", instance,
                         model.c_str());
        result = 20;
    }
    // Set only when the update was never started; CNAOptionROMRegionUpdate logs its own failures.
    if (!refusal.empty()) log(WQM_LOG_INFO, "%s", refusal.c_str());
    if (NoHBAUpdated) *NoHBAUpdated = count;
    log(WQM_LOG_DEBUG, "updateOptionROMSingleHBA: NoHBAUpdated=%d ", count);
    return result;
}
