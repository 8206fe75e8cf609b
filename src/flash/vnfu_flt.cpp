/*
 * Checks locator records that start with VFLT and decodes a flash layout table into a list of
 * regions. One check demands the exact signature and a zero word sum; the other takes the letters
 * in either case, refuses one offset value and computes no sum. flt_summary calls neither, so
 * callers validate the locator themselves.
 */
#include "flash/vnfu_flt.h"

#include "flash/vnfu_ilt.h"
#include "wqm_internal.h"

#include <cctype>

using flash::ByteReader;
using flash::Bytes;

bool vnfuValidateFLTLocator(Bytes locator) {
    ByteReader r(locator);
    if (!r.fits(0, FLT_LOCATOR_SIZE) || !r.equals(0, "VFLT", 4)) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateFLTLocator: Signature Match Failed!");
        return false;
    }
    if (vnfuCalculateChksum(*r.bytes(0, FLT_LOCATOR_SIZE)) != 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateFLTLocator: Checksum Failed!");
        return false;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "ValidateFLTLocator: FLTDS OK!");
    return true;
}

bool ValidateFLTLocator(Bytes locator) {
    ByteReader r(locator);
    if (!r.fits(0, FLT_LOCATOR_SIZE)) return false;
    static const char kSig[] = "VFLT";
    for (int i = 0; i < 4; ++i)
        if (std::toupper(*r.u8(i)) != kSig[i]) return false;
    if (*r.u8(4) != 0) return false;  // compared as a terminated text
    if (vnfuHLPR_GetDoubleWord(*r.u16le(4), *r.u16le(6)) == 0x360000) {
        wqmflash::log(WQM_LOG_DEBUG, "ValidateFLTLocator: Invalid FLT offset!");
        return false;
    }
    return true;
}

namespace flash {

bool flt_summary(Bytes table, VNFU_FLASH_LAYOUT_TABLE* out) {
    ByteReader r(table);
    if (!out || !r.fits(0, FLT_HEADER_SIZE)) return false;
    *out = VNFU_FLASH_LAYOUT_TABLE{};
    const std::size_t count = flt_entry_count(*r.u16le(2));
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = FLT_HEADER_SIZE + FLT_ENTRY_SIZE * k;
        // A table cut short ends the list here and the call still succeeds, so NoOfRegions counts
        // decoded entries and may be below the header's count.
        if (!r.fits(at, FLT_ENTRY_SIZE)) break;
        out->Region.push_back({*r.u8(at), *r.u32le(at + 4)});
    }
    out->NoOfRegions = static_cast<VN_UINT32>(out->Region.size());
    // Derived from the decoded entries: three regions give 8 + 8 * 3 = 32.
    out->Size = 8 + 8 * out->NoOfRegions;
    return true;
}

}  // namespace flash
