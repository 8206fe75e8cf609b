// Chip families, their update sequences and the per-region progress and
// failure codes of the update drivers.
#include "flash/vnfu_sequence.h"

#include "driver/vn_device_ids.h"

#include <algorithm>
#include <iterator>

namespace {

// All four family tests go through here so that they consult the same device list, List::Update.
bool in_family(int32_t id, vn::devid::Family family) { return vn::devid::in_family(id, family, vn::devid::List::Update); }

// The sequences in the order the regions are written. R4V's firmware slot
// (0) is replaced by the region of the chip revision.
constexpr uint32_t kR4VSequence[] = {0x07, 0x4F, 0x2E, 0x70, 0x72, 0x73, 0x00, 0x81};
// The last three regions, 0x81, 0x14 and 0x16, are the VPD ones. They must stay at the end,
// because an iltOnly update leaves them out by shortening the count.
constexpr uint32_t kKestraSequence[] = {0x07, 0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0xA4, 0x01, 0x97, 0x81, 0x14, 0x16};
// Has no part that iltOnly removes; the Vintra initializer takes no such argument and always hands
// out all ten regions.
constexpr uint32_t kVintraSequence[] = {0x2E, 0xA2, 0x4F, 0x70, 0x72, 0x73, 0x97, 0xA3, 0xB1, 0x81};
// Number of entries cut from the tail for iltOnly. For R4V that is 0x81 alone, so adding a VPD
// region means raising the count and appending the region at the end.
constexpr uint32_t kR4VVpdRegions = 1;
constexpr uint32_t kKestraVpdRegions = 3;

// Copies the first count codes and reports that count. Neither array is bounds-checked: count must
// not exceed N, and the caller's array must have room for it.
template <size_t N>
void fill(const uint32_t (&codes)[N], uint32_t count, uint32_t* sequence, uint32_t* sequenceCount) {
    std::copy(codes, codes + count, sequence);
    *sequenceCount = count;
}

// Ties a flash region to the code reported while it is written and the status returned when that
// fails.
struct RegionCodes {
    uint32_t region;
    uint32_t progress;  // 0: not reported by a walk
    VNFU_STATUS failure;
};

// 0x07 is the FC boot code on Kestra (progress 11, failure 29); the rows
// hold the other families' values.
constexpr RegionCodes kRegionCodes[] = {
    {0x01, VNFU_PROGRESS_FC_FIRMWARE, 30},
    {0x07, VNFU_PROGRESS_FCOE_BOOTCODE, 23},
    {0x14, VNFU_PROGRESS_FC_VPD_0, 33},
    {0x16, VNFU_PROGRESS_FC_VPD_1, 33},
    {0x2E, VNFU_PROGRESS_NIC_BOOTCODE, 21},
    {0x4F, VNFU_PROGRESS_ISCSI_BOOTCODE, 22},
    {0x70, VNFU_PROGRESS_CRBINIT, 20},
    {0x72, VNFU_PROGRESS_BOOTLOADER, 19},
    {0x73, VNFU_PROGRESS_PEGTUNE, 11},
    {0x74, VNFU_PROGRESS_FIRMWARE, 24},
    {0x81, VNFU_PROGRESS_NIC_VPD, 33},
    {0x97, VNFU_PROGRESS_FIRMWARE, 24},
    {0xA2, VNFU_PROGRESS_FCOE_BOOTCODE, 23},
    {0xA3, VNFU_PROGRESS_MINIDUMP_TEMPLATE, 34},
    {0xA4, VNFU_PROGRESS_FCOE_FIRMWARE, 31},
    {0xB1, VNFU_PROGRESS_RESET_SEQUENCE, 35},
};
constexpr uint32_t kKestraBootcodeProgress = VNFU_PROGRESS_FC_BOOTCODE;
constexpr VNFU_STATUS kKestraBootcodeFailure = 29;

// Linear search by region; null means the region has no row, and each caller picks its own
// fallback for that.
const RegionCodes* region_codes(uint32_t region) {
    for (const RegionCodes& row : kRegionCodes)
        if (row.region == region) return &row;
    return nullptr;
}

}  // namespace

bool vnfuIsR4VDevice(int32_t deviceID) { return in_family(deviceID, vn::devid::Family::R4V); }
bool vnfuIsKestraDevice(int32_t deviceID) { return in_family(deviceID, vn::devid::Family::Kestra); }
bool vnfuIsVintraDevice(int32_t deviceID) { return in_family(deviceID, vn::devid::Family::Vintra); }
bool vnfuIsTazmirDevice(int32_t deviceID) { return in_family(deviceID, vn::devid::Family::Tazmir); }

// Returns 0 when the revision has no firmware region. By these tests 0x58, 0x5C and above get
// VNFU_REGION_FW, while 0x55 and 0x59 to 0x5B get 0. vnfuUpdateFirmwareImage2 relies on the 0 to
// refuse a chip.
uint32_t vnfuR4VFirmwareRegion(uint16_t chipVersion) {
    if (chipVersion == 0x54) return VNFU_REGION_FW_R4V_54;
    if (chipVersion == 0x58 || chipVersion > 0x5B) return VNFU_REGION_FW;
    return 0;
}

void vnfuInitR4VFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount, uint16_t chipVersion, int iltOnly) {
    // Eight entries, or seven with iltOnly; either way slot 6, patched below, is inside the count.
    uint32_t n = static_cast<uint32_t>(std::size(kR4VSequence)) - (iltOnly ? kR4VVpdRegions : 0);
    fill(kR4VSequence, n, sequence, sequenceCount);
    // Must follow the copy, which puts the placeholder 0 in this slot. The index is tied to the
    // position in kR4VSequence and has to move with it.
    sequence[6] = vnfuR4VFirmwareRegion(chipVersion);
}

void vnfuInitKestraFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount, int iltOnly) {
    // Thirteen entries, or ten with iltOnly, in which case the sequence ends at 0x97.
    uint32_t n = static_cast<uint32_t>(std::size(kKestraSequence)) - (iltOnly ? kKestraVpdRegions : 0);
    fill(kKestraSequence, n, sequence, sequenceCount);
}

void vnfuInitVintraFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount) {
    fill(kVintraSequence, static_cast<uint32_t>(std::size(kVintraSequence)), sequence, sequenceCount);
}

// Picks the initializer by family. For a device of no listed family it returns false with the
// count at 0 and the sequence array untouched, so a walk over the result does nothing.
bool vnfuInitFlashUpdateSequence(int32_t deviceID, uint16_t chipVersion, int iltOnly, uint32_t* sequence,
                                 uint32_t* sequenceCount) {
    *sequenceCount = 0;
    if (vnfuIsR4VDevice(deviceID))
        vnfuInitR4VFlashUpdateSequence(sequence, sequenceCount, chipVersion, iltOnly);
    else if (vnfuIsKestraDevice(deviceID))
        vnfuInitKestraFlashUpdateSequence(sequence, sequenceCount, iltOnly);
    else if (vnfuIsVintraDevice(deviceID))
        vnfuInitVintraFlashUpdateSequence(sequence, sequenceCount);
    else
        return false;
    return true;
}

uint32_t vnfuRegionProgressCode(uint32_t region, int32_t deviceID) {
    // The exception is tested before the table because the table has one row per region and holds
    // the value of the other families.
    if (region == VNFU_REGION_BOOTCODE && vnfuIsKestraDevice(deviceID)) return kKestraBootcodeProgress;
    const RegionCodes* row = region_codes(region);
    // A region without a row, 0x7A for example, yields 0, the same value that marks a region as
    // not reported.
    return row ? row->progress : 0;
}

// Mirrors vnfuRegionProgressCode, but a region without a row yields an error status instead of 0,
// so a failed write is not returned as success.
VNFU_STATUS vnfuGetUpdateErrorCode(uint32_t region, uint32_t deviceID) {
    if (region == VNFU_REGION_BOOTCODE && vnfuIsKestraDevice(static_cast<int32_t>(deviceID)))
        return kKestraBootcodeFailure;
    const RegionCodes* row = region_codes(region);
    return row ? row->failure : VNFU_STATUS_INVALID_PARAMETER;
}
