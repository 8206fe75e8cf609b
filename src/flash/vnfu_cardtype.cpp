// Card types, chip revisions and per-family image validation.
#include "flash/vnfu_cardtype.h"

#include "flash/vnfu_sequence.h"

#include <cstdio>
#include <vector>

using flash::Bytes;

// Decides whether an ILT image suits an adapter and validates the components it carries for that
// adapter. Device and subsystem IDs are matched against the image's card-type lists to find a card
// type; a card type and chip revision then select regions, and each selected region goes through
// its device family's table of checks. vnfuValidateImageForCardType compares the number of regions
// selected with the number validated. Version numbers gather in a MultibootVersions struct handed
// down through the calls, and no state is kept between calls.
void vnfuResetSwapBit(VN_UINT16* cardType) {
    if (cardType) *cardType &= 0x7FFF;
}

// The arguments are not interchangeable: zero in the first accepts every card type, zero in the
// second does not. Bit 15 is cleared on the local copies and takes no part. So 0x8003 against
// 0x0002 passes on bit 1, 0 against 4 passes, and 4 against 0 fails.
bool vnfuCardTypeCompare(VN_UINT16 cardType_1, VN_UINT16 cardType_2) {
    vnfuResetSwapBit(&cardType_1);
    vnfuResetSwapBit(&cardType_2);
    if (cardType_1 == 0) return true;
    const bool match = (cardType_1 & cardType_2) != 0;
    vnfuLogMessage(VNFU_LOG_DEBUG, match ? "CardTypeCompare: %d vs %d passed" : "CardTypeCompare: %d vs %d failed",
                   cardType_1, cardType_2);
    return match;
}

namespace {

using FamilyTest = bool (*)(int32_t);
constexpr FamilyTest kFamilies[] = {vnfuIsTazmirDevice, vnfuIsR4VDevice, vnfuIsKestraDevice, vnfuIsVintraDevice};

// Both IDs must fall under one and the same family test. An ID that no test knows matches nothing,
// not even itself.
bool same_family(VN_UINT16 a, VN_UINT16 b) {
    for (FamilyTest f : kFamilies)
        if (f(a) && f(b)) return true;
    return false;
}

// 0xFFFF is a wildcard on either side, which lets vnfuGetImageFWVersions search without knowing
// any subsystem IDs.
bool id_matches(VN_UINT16 entry, VN_UINT16 adapter) { return entry == 0xFFFF || adapter == 0xFFFF || entry == adapter; }

int lists(Bytes image) { return vnfuILT_CardType_Header_GetNumOfCardTypeList(image); }

// Returns the card type of the first list, in image order, that holds a matching entry, or -1 if
// none does. A result of 0 is a real match in a default list, so callers have to test for -1 and
// not for zero.
int find_card_type(Bytes image, VN_UINT16 deviceID, VN_UINT16 ssdid, VN_UINT16 ssvid, bool skip_defaults) {
    const int n = lists(image);
    for (int k = 0; k < n; ++k) {
        auto list = vnfuILT_CardTypeList_GetCardTypeListByIndex(image, k);
        if (!list) break;
        if (skip_defaults && list->header.listForCardType == 0) continue;
        for (const auto& e : list->entries)
            if (vnfuILT_CardTypeList_CompareSignature(&e, deviceID, ssdid, ssvid)) return list->header.listForCardType;
    }
    return -1;
}

}  // namespace

// The device ID is compared by family and not for equality, so an entry for one device also covers
// others of its family. Subsystem IDs must be equal unless one side is 0xFFFF. A null entry gives
// false.
bool vnfuILT_CardTypeList_CompareSignature(const ILT_CardTypeList_Entry_t* entry, VN_UINT16 deviceID,
                                           VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId) {
    return entry && same_family(deviceID, entry->deviceID) && entry->vendorID == 0x1077 &&
           id_matches(entry->subSystemDID, subsysDeviceId) && id_matches(entry->subSystemVID, subsysVendorId);
}

bool vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(Bytes image, VN_UINT16 deviceID, VN_UINT16 subsysDeviceId,
                                                           VN_UINT16 subsysVendorId) {
    const int n = lists(image);
    for (int k = 0; k < n; ++k) {
        auto list = vnfuILT_CardTypeList_GetCardTypeListByIndex(image, k);
        if (!list) break;
        if (list->header.listForCardType != 0) continue;
        for (const auto& e : list->entries)
            if (vnfuILT_CardTypeList_CompareSignature(&e, deviceID, subsysDeviceId, subsysVendorId)) return true;
    }
    return false;
}

int vnfuILT_CardTypeList_GetMyCardTypeFromCardList(Bytes image, VN_UINT16 deviceID, VN_UINT16 subsysDeviceId,
                                                   VN_UINT16 subsysVendorId) {
    // Default lists are passed over unless the image has just one list. With lists for types 0 and
    // 4 both matching, the result is 4; a lone list for type 0 still answers, and the result is 0.
    return find_card_type(image, deviceID, subsysDeviceId, subsysVendorId, lists(image) != 1);
}

int vnfuILT_R4VCardTypeList_GetMyCardTypeFromCardList(Bytes image, VN_UINT16 deviceID, VN_UINT16 subsysDeviceId,
                                                      VN_UINT16 subsysVendorId) {
    return find_card_type(image, deviceID, subsysDeviceId, subsysVendorId, false);
}

// Returns 0 for an accepted revision, 3 for a refused one and 2 for a device of no known family.
// Tazmir devices pass with any revision; for R4V, 0x55 is refused while 0x5C and everything above
// it pass.
VNFU_STATUS vnfuValidateChipRevision(VN_UINT32 deviceID, VN_UINT32 chipRevision) {
    VNFU_STATUS st;
    const auto id = static_cast<int32_t>(deviceID);
    if (vnfuIsTazmirDevice(id))
        st = 0;
    else if (vnfuIsR4VDevice(id))
        st = (chipRevision == 0x50 || chipRevision == 0x54 || chipRevision == 0x58 || chipRevision >= 0x5C) ? 0 : 3;
    else if (vnfuIsKestraDevice(id))
        st = (chipRevision == 1 || chipRevision == 2) ? 0 : 3;
    else if (vnfuIsVintraDevice(id))
        st = chipRevision != 0 ? 0 : 3;
    else
        st = 2;
    if (st != 0)
        vnfuLogMessage(VNFU_LOG_ERROR, "vnfuValidateChipRevision( %4.4x, %u ) fails with error %u", deviceID,
                       chipRevision, st);
    return st;
}

// Succeeds when the image has a firmware region of the type this chip needs and, if any region
// names a revision, at least one names this one. Once size and signature have passed, a
// chipRevision of 0 ends in 26, because the firmware flag is then never set.
VNFU_STATUS vnfuValidateILTChipVersion(VN_UINT32 chipRevision, Bytes image) {
    if (image.size() < 32) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTChipVersion: Image buffer too small");
        return 5;
    }
    if (!vnfuILT_Header_CompareSignature(image)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTChipVersion: ILT signature not match!");
        return 6;
    }
    const VN_UINT16 fw_region = chipRevision == 0x54 ? ILT_REGION_R4V_FW_54 : ILT_REGION_FW;
    bool firmware = false, any_named = false, named = false;
    const int n = vnfuILT_RegionCount(image);
    for (int i = 0; i < n; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) break;
        if (chipRevision != 0 && r->regionType == fw_region) firmware = true;
        // A region with revision 0 puts no limit on the chip. If the only revision named is 0x58,
        // a chip of revision 0x54 is refused even when its firmware region is present.
        if (r->chipRevision != 0) {
            any_named = true;
            if (r->chipRevision == chipRevision) named = true;
        }
    }
    if (!firmware || (any_named && !named)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTChipVersion: chipRevision 0x%02x not found in image",
                       chipRevision);
        return 26;
    }
    return 0;
}

// The tests run in dependent order: size, signature, table version, table bounds, and only then
// the card-type lists. Returns 5 for a short image or an adapter the lists do not match, 6 for a
// wrong signature and 25 for a table that is not accepted.
VNFU_STATUS vnfuValidateILTImageHeader(VN_UINT16 deviceID, VN_UINT16 subsysDeviceId, VN_UINT16 subsysVendorId,
                                       Bytes image) {
    if (image.size() < 32) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: Image buffer too small");
        return 5;
    }
    if (!vnfuILT_Header_CompareSignature(image)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: ILT signature not match!");
        return 6;
    }
    const VN_UINT16 version = vnfuILT_Header_GetTableVersion(image);
    if (version != 1 && version != 2) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: Unsupported ILT tableVersion=0x%hx", version);
        return 25;
    }
    // Nothing below reads a table that does not lie inside the image.
    if (!vnfuILT_ValidateILTHeader(image)) return 25;
    const int n = vnfuILT_RegionCount(image);
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: tableLength=%u numOfEntries=%u",
                   vnfuILT_Header_GetTableLength(image), vnfuILT_Header_GetNumOfRegionEntries(image));
    for (int i = 0; i < n; ++i)
        if (auto r = vnfuILT_Region_GetRegionByIndex(image, i))
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: region[%d] type=0x%x", i, r->regionType);
    // first() needs a table length no greater than the image, so this must stay behind the header
    // validation above. A nonzero sum is logged and leaves the status alone.
    const VN_UINT16 sum = vnfuHLPR_Sum16(image.first(vnfuILT_Header_GetTableLength(image)));
    if (sum != 0)
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: ILT Buffer Checksum is %u, instead of zero", sum);
    for (int k = 0; k < lists(image); ++k)
        if (auto l = vnfuILT_CardTypeList_GetCardTypeListByIndex(image, k))
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: list[%d] entries=%u", k,
                           l->header.noEntriesInList);
    // Two separate questions: a default list must contain the adapter, and then the lists must
    // yield a card type. In an image with several lists, a match in the default list alone passes
    // the first test and fails the second.
    if (!vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, deviceID, subsysDeviceId, subsysVendorId)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: No matching card type (Signature not OK)");
        return 5;
    }
    if (vnfuILT_CardTypeList_GetMyCardTypeFromCardList(image, deviceID, subsysDeviceId, subsysVendorId) == -1) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuValidateILTImageHeader: No matching card type!");
        return 5;
    }
    char text[16];
    vnfuLogMessage(VNFU_LOG_DEBUG, "Image version=%s", vnfuILT_Header_GetImageVersion(image, text, sizeof text));
    return 0;
}

namespace {

// The region's card type goes first because only the first argument of vnfuCardTypeCompare treats
// zero as a match for all. A region revision of 0 likewise fits every chip.
bool receives(const ILT_Region_t& r, VN_UINT16 cardType, VN_UINT16 chipRevision) {
    return (r.chipRevision == 0 || r.chipRevision == chipRevision) && vnfuCardTypeCompare(r.swapModeCardType, cardType);
}

}  // namespace

int vnfuHowManyImagesForCardType(Bytes image, VN_UINT16 cardType, VN_UINT16 chipRevision) {
    // With bit 15 set, the count covers only regions whose card type is zero once that bit is
    // cleared.
    if (cardType & 0x8000) cardType = 0;
    int count = 0;
    const int n = vnfuILT_RegionCount(image);
    for (int i = 0; i < n; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (r && receives(*r, cardType, chipRevision)) ++count;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "HowManyImagesForCardType: %d images for cardtype %d", count, cardType);
    return count;
}

// Returns true at the first clash, with the earlier region's type in first and the later one's in
// second. Either pointer may be null, and neither target is written when the result is false.
// Without chipFilter, regions for different chip revisions are compared with each other too.
bool vnfu_components_overlap(Bytes image, VN_UINT16 cardType, VN_UINT16 chipRevision, bool chipFilter,
                             VN_UINT16* first, VN_UINT16* second) {
    struct Span {
        VN_UINT16 region;
        uint64_t begin, end;
    };
    std::vector<Span> spans;
    const int n = vnfuILT_RegionCount(image);
    for (int i = 0; i < n; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r || vnfu_region_size(*r) == 0 || !vnfuCardTypeCompare(r->swapModeCardType, cardType)) continue;
        if (chipFilter && r->chipRevision != 0 && r->chipRevision != chipRevision) continue;
        // Held in 64 bits so that offset plus size does not wrap at 32.
        const uint64_t begin = vnfu_region_offset(*r);
        const Span s{r->regionType, begin, begin + vnfu_region_size(*r)};
        for (const Span& o : spans) {
            // The same component listed twice gets the same bytes twice.
            if (o.region == s.region && o.begin == s.begin && o.end == s.end) continue;
            // Spans are half-open, so neighbours may touch: 0x100 to 0x200 and 0x200 to 0x300 do
            // not clash, while a second span starting at 0x1FF does.
            if (s.begin < o.end && o.begin < s.end) {
                if (first) *first = o.region;
                if (second) *second = s.region;
                return true;
            }
        }
        spans.push_back(s);
    }
    return false;
}

// Returns how many of the regions meant for this card type and chip passed, or -1 at the first
// failure. The unnamed int is ignored. The image version is stored before any region is checked,
// so versions can be partly filled when the result is -1.
int vnfuValidateImageComponents(VN_UINT32 deviceID, VN_UINT16 chipRevision, Bytes image, int, VN_UINT16 cardType,
                                MultibootVersions* versions) {
    MultibootVersions scratch{};
    MultibootVersions* v = versions ? versions : &scratch;
    if (auto h = vnfuILT_GetHeader(image)) {
        v->NewMultibootVersionMajor = h->imageVersion[0];
        v->NewMultibootVersionMinor = h->imageVersion[1];
        v->NewMultibootVersionSubMinor = h->imageVersion[2];
    }
    const auto id = static_cast<int32_t>(deviceID);
    int count = 0;
    const int n = vnfuILT_RegionCount(image);
    for (int i = 0; i < n; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r || !receives(*r, cardType, chipRevision)) continue;
        int rc;
        if (vnfuIsTazmirDevice(id))
            rc = vnfuValidateImages(*r, image, v);
        else if (vnfuIsR4VDevice(id))
            rc = vnfuValidateR4VImages(*r, image, v);
        else if (vnfuIsKestraDevice(id))
            rc = vnfuValidateKestraImages(*r, image, v);
        else if (vnfuIsVintraDevice(id))
            rc = vnfuValidateVintraImages(*r, image, v);
        else
            rc = 2;
        if (rc != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateImageComponents: Validated failed with error %u",
                           static_cast<unsigned>(rc));
            return -1;
        }
        ++count;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateImageComponents: Validated %d images for cardtype %d", count, cardType);
    return count;
}

VNFU_STATUS vnfuValidateImageForCardType(VN_UINT32 deviceID, VN_UINT16 chipRevision, Bytes image, VN_UINT16 cardType,
                                         MultibootVersions* versions) {
    const int expected = vnfuHowManyImagesForCardType(image, cardType, chipRevision);
    const int validated = vnfuValidateImageComponents(deviceID, chipRevision, image, expected, cardType, versions);
    // Zero selected regions would also give zero validated, and equal counts would pass, so the
    // empty case is refused on its own. Validation has already run by then, so the image version
    // is still filled in.
    if (expected == 0) {
        vnfuLogMessage(VNFU_LOG_ERROR, "ValidateImageComponents: image holds no component for cardtype %d", cardType);
        return VNFU_STATUS_VALIDATION_FAILED;
    }
    return validated == expected ? VNFU_STATUS_SUCCESS : VNFU_STATUS_VALIDATION_FAILED;
}

namespace {

using Check = bool (*)(Bytes, const ILT_Region_t&, MultibootVersions*);

// One row per region a family checks; a null check accepts the region as it is.
struct FamilyRow {
    VN_UINT16 region;
    Check check;
    int failure;
};

// These wrappers fix the last argument so that the function fits the Check pointer type; the
// number is the word the RISC header must carry at offset 32.
bool risc8(Bytes i, const ILT_Region_t& r, MultibootVersions* v) { return vnfuValidateRiscFirmwareImage(i, r, v, 8); }
bool risc16(Bytes i, const ILT_Region_t& r, MultibootVersions* v) {
    return vnfuValidateRiscFirmwareImage(i, r, v, 16);
}
bool risc32(Bytes i, const ILT_Region_t& r, MultibootVersions* v) {
    return vnfuValidateRiscFirmwareImage(i, r, v, 32);
}
// The device ID is a template argument and not a captured value, as each table row needs a plain
// function pointer.
template <bool (*F)(Bytes, const ILT_Region_t&, MultibootVersions*, VN_UINT16), VN_UINT16 Device>
bool with_device(Bytes i, const ILT_Region_t& r, MultibootVersions* v) {
    return F(i, r, v, Device);
}

constexpr FamilyRow kTazmir[] = {
    {0x01, risc8, -9},
    {0x07, vnfuValidateFCoEBootCode, -8},
    {0x2E, vnfuValidateNICBootCode, -5},
    {0x40, vnfuValidateMpiFirmwareImage, -6},
    {0x41, vnfuValidateMpiConfigParamImage, -6},
    {0x45, vnfuValidateEdcFirmwareImage, -7},
};

constexpr FamilyRow kR4V[] = {
    {0x07, vnfuValidateR4VFCoEBootCode, -8},   {0x2E, vnfuValidateR4VNICBootCode, -5},
    {0x4F, vnfuValidateR4ViSCSIBootCode, -8},  {0x70, vnfuValidateCRBinitImage, -12},
    {0x71, nullptr, 0},                        {0x72, vnfuValidateBootloaderImage, -10},
    {0x73, vnfuValidatePegtuneImage, -11},     {0x74, vnfuValidateR4VFirmwareImage, -13},
    {0x97, vnfuValidateR4VFirmwareImage, -13}, {0x81, nullptr, 0},
};

// The RISC checks for 0x01 and 0xA4 expect different supported words, 32 and 16, yet both write
// the NewRiscFw version fields, so the region validated last decides what is reported.
constexpr FamilyRow kKestra[] = {
    {0x01, risc32, -13},
    {0x07, vnfuValidateKestraFCBootCode, -8},
    {0x2E, with_device<vnfuValidateKestraNICBootCode, 0x8030>, -5},
    {0x4F, with_device<vnfuValidateKestraiSCSIBootCode, 0x8032>, -8},
    {0x70, vnfuValidateCRBinitImage, -12},
    {0x72, vnfuValidateBootloaderImage, -10},
    {0x73, vnfuValidatePegtuneImage, -11},
    {0x97, vnfuValidateR4VFirmwareImage, -13},
    {0xA2, with_device<vnfuValidateKestraFCoEBootCode, 0x8031>, -8},
    {0xA4, risc16, -13},
    {0x14, nullptr, 0},
    {0x16, nullptr, 0},
    {0x81, nullptr, 0},
};

constexpr FamilyRow kVintra[] = {
    {0x2E, with_device<vnfuValidateKestraNICBootCode, 0x8040>, -5},
    {0x4F, with_device<vnfuValidateKestraiSCSIBootCode, 0x8042>, -8},
    {0x70, vnfuValidateCRBinitImage, -12},
    {0x71, nullptr, 0},
    {0x72, vnfuValidateBootloaderImage, -10},
    {0x73, vnfuValidatePegtuneImage, -11},
    {0x97, vnfuValidateR4VFirmwareImage, -13},
    {0xA2, with_device<vnfuValidateKestraFCoEBootCode, 0x8041>, -8},
    {0x81, nullptr, 0},
    {0xA3, nullptr, 0},
    {0xB1, nullptr, 0},
};

// Finds the row for the region's type and returns 0 or that row's failure code. A type without a
// row returns unknown, which lets each family choose between refusing and accepting it.
// unknown_text is used as a format that takes one integer, the region type.
template <std::size_t N>
int run_family(const FamilyRow (&rows)[N], const ILT_Region_t& region, Bytes image, MultibootVersions* v,
               const char* name, int unknown, int unknown_level, const char* unknown_text) {
    for (const FamilyRow& row : rows) {
        if (row.region != region.regionType) continue;
        if (!row.check) return 0;
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s: Validating region 0x%x", name, region.regionType);
        if (!row.check(image, region, v)) return row.failure;
        vnfuLogMessage(VNFU_LOG_DEBUG, "%s: region 0x%x OK", name, region.regionType);
        return 0;
    }
    vnfuLogMessage(unknown_level, unknown_text, region.regionType);
    return unknown;
}

}  // namespace

// Unlike the three families below, which accept an unlisted region with a warning, this one
// returns -2 for it, and vnfuValidateImageComponents then gives up.
int vnfuValidateImages(const ILT_Region_t& region, Bytes image, MultibootVersions* versions) {
    return run_family(kTazmir, region, image, versions, "ValidateImages", -2, VNFU_LOG_DEBUG,
                      "ValidateImages: Unrecognized Image Type... 0x%x");
}
int vnfuValidateR4VImages(const ILT_Region_t& region, Bytes image, MultibootVersions* versions) {
    return run_family(kR4V, region, image, versions, "ValidateR4VImages", 0, VNFU_LOG_WARNING,
                      "ValidateR4VImages: Unrecognized Image Region Type... 0x%x");
}
int vnfuValidateKestraImages(const ILT_Region_t& region, Bytes image, MultibootVersions* versions) {
    return run_family(kKestra, region, image, versions, "vnfuValidateKestraImages", 0, VNFU_LOG_WARNING,
                      "vnfuValidateKestraImages: Unrecognized Image Region Type... 0x%x");
}
int vnfuValidateVintraImages(const ILT_Region_t& region, Bytes image, MultibootVersions* versions) {
    return run_family(kVintra, region, image, versions, "vnfuValidateVintraImages", 0, VNFU_LOG_WARNING,
                      "vnfuValidateVintraImages: Unrecognized Image Region Type... 0x%x");
}

// Works without an adapter: the family is found by probing the default lists with one device ID
// each for R4V, Kestra and Vintra. Regions are not filtered by card type or chip, and the loop
// goes on after a failure so that the remaining versions are still gathered.
VNFU_STATUS vnfuGetImageFWVersions(Bytes image, MultibootVersions* versions) {
    MultibootVersions scratch{};
    MultibootVersions* v = versions ? versions : &scratch;
    using Family = int (*)(const ILT_Region_t&, Bytes, MultibootVersions*);
    Family family = nullptr;  // Tazmir
    if (vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, 0x8020, 0xFFFF, 0xFFFF))
        family = vnfuValidateR4VImages;
    else if (vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, 0x8030, 0xFFFF, 0xFFFF))
        family = vnfuValidateKestraImages;
    else if (vnfuILT_CardTypeList_SearchSignatureInDefaultCardList(image, 0x8040, 0xFFFF, 0xFFFF))
        family = vnfuValidateVintraImages;
    if (auto h = vnfuILT_GetHeader(image)) {
        v->NewMultibootVersionMajor = h->imageVersion[0];
        v->NewMultibootVersionMinor = h->imageVersion[1];
        v->NewMultibootVersionSubMinor = h->imageVersion[2];
    }
    VNFU_STATUS status = 0;
    const int n = vnfuILT_RegionCount(image);
    for (int i = 0; i < n; ++i) {
        auto r = vnfuILT_Region_GetRegionByIndex(image, i);
        if (!r) continue;
        if (family) {
            if (family(*r, image, v) != 0) status = 9;
        } else if (r->regionType == ILT_REGION_MPI_FW) {
            // Without a family function the version is taken from the region entry itself, and the
            // component's bytes are not read.
            v->NewMpiFwVersionMajor = r->regionVerMajor;
            v->NewMpiFwVersionMinor = r->regionVerMinor;
            v->NewMpiFwVersionSubMinor = r->regionVerUpdate;
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetImageFWVersions() NewMpiFwVersion=[%u.%u.%u]", r->regionVerMajor,
                           r->regionVerMinor, r->regionVerUpdate);
        } else {
            vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetImageFWVersions: Unknown DeviceID %x", r->regionType);
            status = 2;
        }
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "vnfuGetImageFWVersions: complete with status=%u", static_cast<unsigned>(status));
    return status;
}
