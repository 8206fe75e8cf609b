// Image checks and combination of the older update path: the components of
// the adapter's card type copied into the combined buffer (the FCoE boot
// code patched for the adapter), the layout table time-stamped at its start.
#include <cstring>

#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_cardtype.h"
#include "flash/vnfu_flt.h"
#include "flash/vnfu_ilt.h"
#include "flash/vnfu_rom.h"
#include "wqm_internal.h"

namespace {

using flash::Bytes;
using flash::MutableBytes;

constexpr uint16_t kConvergedDevice = 0x8001;

MutableBytes copy_component(MutableBytes updated, Bytes image, const ILT_Region_t& r) {
    uint64_t off = vnfu_region_offset(r), len = vnfu_region_size(r);
    if (off > image.size() || len > image.size() - off || off > updated.size() || len > updated.size() - off)
        return {};
    std::memcpy(updated.data() + off, image.data() + off, len);
    return updated.subspan(off, len);
}

// A chain followed by more bytes must carry an acceptable locator there.
bool locator_ok(MutableBytes c) {
    std::optional<size_t> end = GetBootCodeEnd(Bytes(c.data(), c.size()));
    if (!end || *end >= c.size()) return true;
    return ValidateFLTLocator(Bytes(c.data() + *end, c.size() - *end));
}

}  // namespace

int UpdateFirmware(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region) {
    return region && !copy_component({updated, size}, {buffer, size}, *region).empty() ? 1 : 0;
}

int UpdateNICBootCode(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region) {
    MutableBytes c = region ? copy_component({updated, size}, {buffer, size}, *region) : MutableBytes{};
    if (c.empty() || !locator_ok(c)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateNICBootCode: Unable to validate FLTDS.");
        return 0;
    }
    return 1;
}

int UpdateFCoEBootCode(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region,
                       const sHbaIdentifiers& ids, WQ_UINT16 deviceID) {
    MutableBytes c = region ? copy_component({updated, size}, {buffer, size}, *region) : MutableBytes{};
    if (c.empty() || flash::older::UpdateAllPciHeaders(c, ids.vendorId, ids.deviceId, deviceID, ids.acHBAModel) != 0) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateFCoEBootCode: Failed!");
        return 0;
    }
    if (!locator_ok(c)) {
        wqmflash::log(WQM_LOG_DEBUG, "UpdateFCoEBootCode: Unable to validate FLTDS.");
        return 0;
    }
    return 1;
}

WQ_UINT8 CombineImage(WQ_UINT8* updated, size_t size, const ILT_Region_t* region, const WQ_UINT8* buffer,
                      const sHbaIdentifiers& ids) {
    if (!region) return 254;
    switch (region->regionType) {
    case 0x2E: return UpdateNICBootCode(updated, size, buffer, region) ? 0 : 241;
    case 0x07: return UpdateFCoEBootCode(updated, size, buffer, region, ids, kConvergedDevice) ? 0 : 238;
    case 0x40:
    case 0x41:
    case 0x45:
    case 0x01: UpdateFirmware(updated, size, buffer, region); return 0;
    default: wqmflash::log(WQM_LOG_DEBUG, "CombineImage: [ERROR] Unrecognized Image Type...\n"); return 254;
    }
}

int16_t CombineImageComponentsInBuffer(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, WQ_UINT16,
                                       int16_t cardType, const sHbaIdentifiers& ids) {
    Bytes image(buffer, size);
    int16_t count = 0;
    const int records = vnfuILT_RegionCount(image);
    for (int i = 0; i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) {
            count = -1;
            continue;
        }
        if (!vnfuCardTypeCompare(r->swapModeCardType, static_cast<uint16_t>(cardType))) continue;
        WQ_UINT8 rc = CombineImage(updated, size, &*r, buffer, ids);
        if (rc != 0) {
            wqmflash::log(WQM_LOG_DEBUG, "CombineImageComponentsInBuffer: Update failed!");
            return rc;
        }
        ++count;
    }
    if (!vnfuUdpateTimeStamp(MutableBytes(updated, size), image)) return -1;
    return count;
}

namespace wqmflash {

int32_t validate_and_combine(WQ_UINT32 ssdid, WQ_UINT32 ssvid, const std::vector<WQ_UINT8>& image,
                             std::vector<WQ_UINT8>& combined, const sHbaIdentifiers& ids, WqmVpdVersions& versions,
                             int16_t& cardType) {
    Bytes img(image);
    // The layout table checks answer in the newer library's numbering.
    VNFU_STATUS header = vnfuValidateILTImageHeader(kConvergedDevice, static_cast<uint16_t>(ssdid),
                                                    static_cast<uint16_t>(ssvid), img);
    if (header == VNFU_STATUS_IMAGE_MISMATCH) return 451;
    if (header != 0) return 450;
    cardType = static_cast<int16_t>(vnfuILT_CardTypeList_GetMyCardTypeFromCardList(
        img, kConvergedDevice, static_cast<uint16_t>(ssdid), static_cast<uint16_t>(ssvid)));
    if (cardType == -1) return 451;
    const int n = vnfuHowManyImagesForCardType(img, static_cast<uint16_t>(cardType), 0);
    MultibootVersions mv{};
    const int v = vnfuValidateImageComponents(kConvergedDevice, 0, img, n, static_cast<uint16_t>(cardType), &mv);
    if (n <= 0 || v != n) return 452;
    const int c = CombineImageComponentsInBuffer(combined.data(), combined.size(), image.data(),
                                                 static_cast<WQ_UINT16>(v), cardType, ids);
    if (c != v) return 453;
    versions = {{mv.NewEFIVersionMajor, mv.NewEFIVersionMinor},
                {mv.NewRiscFwVersionMajor, mv.NewRiscFwVersionMinor, mv.NewRiscFwVersionSubMinor},
                {mv.NewBiosVersionMajor, mv.NewBiosVersionMinor},
                {mv.NewFCodeVersionMajor, mv.NewFCodeVersionMinor},
                {mv.NewMultibootVersionMajor, mv.NewMultibootVersionMinor, mv.NewMultibootVersionSubMinor}};
    return 0;
}

std::vector<WqmComponent> components(const std::vector<WQ_UINT8>& combined, int16_t cardType) {
    std::vector<WqmComponent> out;
    Bytes table(combined);
    const int records = vnfuILT_RegionCount(table);
    for (int i = 0; i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(table, i);
        if (!r || !vnfuCardTypeCompare(r->swapModeCardType, static_cast<uint16_t>(cardType))) continue;
        out.push_back({r->regionType, vnfu_region_offset(*r), vnfu_region_size(*r)});
    }
    return out;
}

WQ_UINT32 table_length(const std::vector<WQ_UINT8>& combined) {
    return vnfuILT_Header_GetTableLength(Bytes(combined));
}

}  // namespace wqmflash
