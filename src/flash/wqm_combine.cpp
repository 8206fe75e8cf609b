// Image checks and combination of the older update path: the components of
// the adapter's card type copied into the combined buffer (the FCoE boot
// code patched for the adapter), the layout table time-stamped at its start.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>

#include "flash/vnfu_bootcode.h"
#include "flash/vnfu_cardtype.h"
#include "flash/vnfu_flt.h"
#include "flash/vnfu_ilt.h"
#include "flash/vnfu_rom.h"
#include "flash/vnfu_rom_older.h"
#include "wqm_internal.h"

namespace {

using flash::Bytes;
using flash::MutableBytes;

constexpr uint16_t kConvergedDevice = 0x8001;

// Copies a component to the same offset it has in the image and returns the copy, which the
// callers then patch and check in place. An empty result means failure, and a region of length 0
// looks the same.
MutableBytes copy_component(MutableBytes updated, Bytes image, const ILT_Region_t& r) {
    uint64_t off = vnfu_region_offset(r), len = vnfu_region_size(r);
    // The offset is tested before it is subtracted, so neither the subtraction nor a sum of offset
    // and length can wrap. Offset 0x100 with length 0x20 in 0x110 bytes is refused, since just
    // 0x10 remain.
    if (off > image.size() || len > image.size() - off || off > updated.size() || len > updated.size() - off)
        return {};
    std::memcpy(updated.data() + off, image.data() + off, len);
    return updated.subspan(off, len);
}

// A chain followed by more bytes must carry an acceptable locator there.
bool locator_ok(MutableBytes c) {
    std::optional<size_t> end = GetBootCodeEnd(Bytes(c.data(), c.size()));
    // A chain without a known end, or one that fills the component to its last byte, has nothing
    // behind it to check and passes.
    if (!end || *end >= c.size()) return true;
    return ValidateFLTLocator(Bytes(c.data() + *end, c.size() - *end));
}

}  // namespace

// Returns 1 if the component was copied and 0 for a null region or one that does not fit.
int UpdateFirmware(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region) {
    return region && !copy_component({updated, size}, {buffer, size}, *region).empty() ? 1 : 0;
}

// The locator is checked in the copy, so after a 0 the component's bytes are already in the
// combined buffer and it must not be used as a finished image.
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
    // The PCI headers are rewritten in the copy, and the source image stays as it was. The patch
    // comes before the locator check, which therefore sees the final bytes.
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

// Chooses the copy step by region type. 0 is success, 241 a failed NIC boot code, 238 a failed
// FCoE boot code, and 254 a null region or a type not listed.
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

// Returns the number of components handled, -1 if the time stamp fails, or the nonzero code of
// CombineImage. That code is positive too, so the caller has to compare the result with the count
// it expects.
int16_t CombineImageComponentsInBuffer(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, WQ_UINT16,
                                       int16_t cardType, const sHbaIdentifiers& ids) {
    // One size bounds both buffers, so the source must hold at least as many bytes as the combined
    // buffer.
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
    // Runs after the copies, so on failure the components are already in the buffer although the
    // result is -1.
    if (!vnfuUdpateTimeStamp(MutableBytes(updated, size), image)) return -1;
    // The older time stamp leaves the copy's checksum 0.
    if (size >= sizeof(ILT_Header_t)) std::memset(updated + offsetof(ILT_Header_t, tableChecksum), 0, 2);
    return count;
}

namespace {

using OlderVersions = flash::older::MultibootVersions;

// The older entry test asks not for the adapter's own device ID: any of
// the converged devices serves, and the adapter's subsystem IDs are never
// wildcards.
bool older_serves(const ILT_CardTypeList_Entry_t& e, uint16_t ssdid, uint16_t ssvid) {
    constexpr uint16_t kDevices[] = {0x8000, 0x8001, 0x8020, 0x8021};
    // The wildcard works in one direction: 0xFFFF in the table entry fits any adapter, but an
    // adapter that reports 0xFFFF fits only an entry of 0xFFFF.
    const auto id = [](uint16_t entry, uint16_t adapter) { return entry == 0xFFFF || entry == adapter; };
    return std::find(std::begin(kDevices), std::end(kDevices), e.deviceID) != std::end(kDevices) &&
           e.vendorID == 0x1077 && id(e.subSystemDID, ssdid) && id(e.subSystemVID, ssvid);
}

// A default list is one whose card type is 0; SkipDefault looks at all the others.
enum class Lists { DefaultOnly, SkipDefault };

// The card type of the first list of the kind asked for that serves the
// adapter, or -1. The older search for the card type skips default lists
// even where a table holds nothing else.
int older_card_type(Bytes img, uint16_t ssdid, uint16_t ssvid, Lists which) {
    for (int k = 0, n = vnfuILT_CardType_Header_GetNumOfCardTypeList(img); k < n; ++k) {
        std::optional<ILT_CardTypeList> list = vnfuILT_CardTypeList_GetCardTypeListByIndex(img, k);
        // The first list that cannot be read ends the search, and lists behind it are not
        // considered.
        if (!list) break;
        // Skips lists of the other kind. A hit under DefaultOnly therefore returns 0, which is a
        // valid answer and differs from the -1 for no hit.
        if ((list->header.listForCardType == 0) != (which == Lists::DefaultOnly)) continue;
        for (const ILT_CardTypeList_Entry_t& e : list->entries)
            if (older_serves(e, ssdid, ssvid)) return list->header.listForCardType;
    }
    return -1;
}

// The older header check: 451 a buffer below a header, 450 a signature
// other than "VFIM" (or a table that does not fit the buffer: nothing
// behind it could be read), 451 no card type for the adapter; else 0.
int32_t older_header(Bytes img, uint16_t ssdid, uint16_t ssvid, int16_t& cardType) {
    // The size is tested first because the signature comparison reads the first four bytes.
    if (img.size() < sizeof(ILT_Header_t)) return 451;
    if (std::memcmp(img.data(), "VFIM", 4) != 0 || !vnfuILT_ValidateILTHeader(img)) return 450;
    // The adapter must be served twice: by a default list here and by a list with a card type of
    // its own in the next step. The first search acts only as a gate; the second supplies the card
    // type.
    if (older_card_type(img, ssdid, ssvid, Lists::DefaultOnly) == -1) return 451;
    cardType = static_cast<int16_t>(older_card_type(img, ssdid, ssvid, Lists::SkipDefault));
    return cardType == -1 ? 451 : 0;
}

// The older entries carry no chip revision: bytes 16-31 are reserved.
bool for_card_type(const ILT_Region_t& r, int16_t cardType) {
    return vnfuCardTypeCompare(r.swapModeCardType, static_cast<uint16_t>(cardType));
}

// Counts the records that older_validate_all will visit. Records that cannot be read are left out
// in both, so the two counts can be compared.
int older_count(Bytes img, int16_t cardType) {
    int n = 0;
    for (int i = 0, records = vnfuILT_RegionCount(img); i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(img, i);
        n += r && for_card_type(*r, cardType);
    }
    return n;
}

// Boot code: its chain's headers, its versions read the older way (FC boot
// code into the BIOS, FCode and EFI fields) and a locator behind it checked
// as the older library does.
bool older_boot_code(Bytes img, const ILT_Region_t& r, VN_UINT16 device, OlderVersions* v) {
    auto comp = vnfu_component(img, r);
    if (!comp) return false;
    // Device 0x8000 selects the NIC header check and any other value the FCoE one; both must
    // return exactly 1.
    const int headers = device == 0x8000 ? vnfuValidateNICPciHeaders(*comp, device)
                                         : vnfuValidateFCoEPciHeaders(*comp, device);
    // The versions go into v at this point and stay there even if the locator check below fails.
    if (headers != 1 || flash::older::GetImageVersions(*comp, v, device) != 0) return false;
    std::optional<size_t> end = GetBootCodeEnd(*comp);
    // The end is compared with the size before the subtraction, which would wrap otherwise. If
    // fewer bytes than a locator are left, the component passes without one.
    if (!end || *end > comp->size() || comp->size() - *end < FLT_LOCATOR_SIZE) return true;
    return ValidateFLTLocator(comp->subspan(*end, FLT_LOCATOR_SIZE));
}

// The Tazmir validator: 0 or the component's negative code.
int older_validate(Bytes img, const ILT_Region_t& r, OlderVersions* v) {
    switch (r.regionType) {
    case 0x07: return older_boot_code(img, r, 0x8001, v) ? 0 : -8;
    case 0x2E: return older_boot_code(img, r, 0x8000, v) ? 0 : -5;
    case 0x01:
    case 0x40:
    case 0x41:
    case 0x45: {
        // A scratch record: just the three bytes that belong to this region type are carried over
        // to v, so versions found for other components are kept.
        MultibootVersions mv{};
        const int rc = vnfuValidateImages(r, img, &mv);
        if (rc != 0) return rc;
        // Writes three bytes in a row from the address of the major number, so major, minor and
        // sub-minor must stay adjacent and in that order in the older record.
        auto put = [](VN_UINT8* to, VN_UINT8 a, VN_UINT8 b, VN_UINT8 c) { to[0] = a, to[1] = b, to[2] = c; };
        if (r.regionType == 0x01)
            put(&v->NewRiscFwVersionMajor, mv.NewRiscFwVersionMajor, mv.NewRiscFwVersionMinor,
                mv.NewRiscFwVersionSubMinor);
        else if (r.regionType == 0x40)
            put(&v->NewMpiFwVersionMajor, mv.NewMpiFwVersionMajor, mv.NewMpiFwVersionMinor, mv.NewMpiFwVersionSubMinor);
        else if (r.regionType == 0x45)
            put(&v->NewEdcFwVersionMajor, mv.NewEdcFwVersionMajor, mv.NewEdcFwVersionMinor, mv.NewEdcFwVersionSubMinor);
        else
            put(&v->NewMpiCfgVersionMajor, mv.NewMpiCfgVersionMajor, mv.NewMpiCfgVersionMinor,
                mv.NewMpiCfgVersionSubMinor);
        return 0;
    }
    // A region type not handled above makes the whole image fail validation if the record is meant
    // for this card type; records for other card types never get here.
    default: wqmflash::log(WQM_LOG_DEBUG, "ValidateImages: Unrecognized Image Type..."); return -2;
    }
}

// The components validated: their count, or the first failure's code.
int older_validate_all(Bytes img, int16_t cardType, OlderVersions* v) {
    int count = 0;
    for (int i = 0, records = vnfuILT_RegionCount(img); i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(img, i);
        if (!r || !for_card_type(*r, cardType)) continue;
        const int rc = older_validate(img, *r, v);
        // The first failure ends the loop and its code takes the place of the count, which is why
        // the caller tests for equality with older_count.
        if (rc != 0) {
            wqmflash::log(WQM_LOG_DEBUG, "ValidateImageComponents: Validated failed!");
            return rc;
        }
        ++count;
    }
    return count;
}

}  // namespace

namespace wqmflash {

// Checks the image, copies its components into combined and reports the versions found. Header
// failures give 450 or 451, failed validation 452, overlap or a failed copy 453. The combined
// buffer is not touched before validation and the overlap test have passed, and versions is set
// only on success.
int32_t validate_and_combine(WQMDevice* device, WQ_UINT32 ssdid, WQ_UINT32 ssvid, const std::vector<WQ_UINT8>& image,
                             std::vector<WQ_UINT8>& combined, const sHbaIdentifiers& ids, WqmVpdVersions& versions,
                             int16_t& cardType) {
    Bytes img(image);
    if (int32_t header = older_header(img, static_cast<uint16_t>(ssdid), static_cast<uint16_t>(ssvid), cardType))
        return header;
    // Kept to its low byte: 256 matching components become 0 and 257 become 1, and both end in 452
    // below.
    const int n = static_cast<uint8_t>(older_count(img, cardType));
    OlderVersions mv{};
    // Runs before the validation, so that versions read from the image land on top of whatever
    // this call stores in mv.
    GetHBAOptionROMimageVersions(device, &mv);
    const int v = older_validate_all(img, cardType, &mv);
    if (n <= 0 || v != n) return 452;
    VN_UINT16 a = 0, b = 0;
    // Must come before the copy: the FCoE boot code is patched in the combined buffer, and an
    // overlapping component copied later would overwrite the patched bytes.
    if (vnfu_components_overlap(img, static_cast<VN_UINT16>(cardType), 0, false, &a, &b)) {
        log(WQM_LOG_DEBUG, "CombineImageComponentsInBuffer: components of regions 0x%x and 0x%x overlap", a, b);
        return 453;
    }
    const int c = CombineImageComponentsInBuffer(combined.data(), combined.size(), image.data(),
                                                 static_cast<WQ_UINT16>(v), cardType, ids);
    // The result may be a count, -1 or an error code, and only the number of validated components
    // is accepted. On 453 from here the combined buffer may be partly written.
    if (c != v) return 453;
    if (auto h = vnfuILT_GetHeader(img)) {
        mv.NewMultibootVersionMajor = h->imageVersion[0];
        mv.NewMultibootVersionMinor = h->imageVersion[1];
        mv.NewMultibootVersionSubMinor = h->imageVersion[2];
    }
    // The values are matched by position: EFI, firmware, BIOS, FCode, multiboot. Reordering the
    // members of WqmVpdVersions would mix them up without an error where the sizes agree.
    versions = {{mv.NewEFIVersionMajor, mv.NewEFIVersionMinor},
                {mv.NewRiscFwVersionMajor, mv.NewRiscFwVersionMinor, mv.NewRiscFwVersionSubMinor},
                {mv.NewBiosVersionMajor, mv.NewBiosVersionMinor},
                {mv.NewFCodeVersionMajor, mv.NewFCodeVersionMinor},
                {mv.NewMultibootVersionMajor, mv.NewMultibootVersionMinor, mv.NewMultibootVersionSubMinor}};
    return 0;
}

// Lists type, offset and size of the components for one card type in table order. It reads the
// table in the combined buffer, not the one in the source image, so that buffer has to be filled
// first.
std::vector<WqmComponent> components(const std::vector<WQ_UINT8>& combined, int16_t cardType) {
    std::vector<WqmComponent> out;
    Bytes table(combined);
    const int records = vnfuILT_RegionCount(table);
    for (int i = 0; i < records; ++i) {
        std::optional<ILT_Region_t> r = vnfuILT_Region_GetRegionByIndex(table, i);
        // The same card type test as in CombineImageComponentsInBuffer, so the list names the
        // records that were selected for copying.
        if (!r || !vnfuCardTypeCompare(r->swapModeCardType, static_cast<uint16_t>(cardType))) continue;
        out.push_back({r->regionType, vnfu_region_offset(*r), vnfu_region_size(*r)});
    }
    return out;
}

// Also reads the combined buffer's own table, and thus depends on the combination having been
// done.
WQ_UINT32 table_length(const std::vector<WQ_UINT8>& combined) {
    return vnfuILT_Header_GetTableLength(Bytes(combined));
}

}  // namespace wqmflash
