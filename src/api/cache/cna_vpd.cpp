// The API's VPD calls, on the flash library's structural VPD walk.
#include "cna/cna_vpd.h"

#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "flash/vnfu_vpd.h"

#include <cstring>

// Checks and reads VPD images held in the caller's buffer, leaving the parsing to the flash
// library and turning its results into CNA status codes. The two read calls verify the start tag,
// then the end tag, and parse only when both pass. This assertion backs the raw copy between the
// two info structures in cnaGetVPDInfoFromBuf, so a layout change on either side stops the build.
static_assert(sizeof(CNA_VPD_INFO) == sizeof(VNFU_VPD_INFO) &&
              offsetof(CNA_VPD_INFO, Entries) == offsetof(VNFU_VPD_INFO, Entries));

namespace {

// A null pointer gives an empty view whatever size was passed.
flash::Bytes bytes(const CNA_UINT8* p, CNA_UINT32 n) { return {p, p ? n : 0}; }

}  // namespace

CNA_STATUS cnaVerifyVpdStartTag(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize) {
    if (!vpdBuffer) return CNA_STATUS_INVALID_PARAM;
    return vnfuVerifyVpdStartTag(bytes(vpdBuffer, vpdSize)) == 0 ? CNA_STATUS_SUCCESS : CNA_STATUS_CORRUPTED_VPD;
}

// The position is optional and is written only on success, so a caller must not read it after an
// error.
CNA_STATUS cnaVerifyVpdEndTag2(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, CNA_UINT32* position) {
    if (!vpdBuffer) return CNA_STATUS_INVALID_PARAM;
    std::size_t at = 0;
    if (vnfuVerifyVpdEndTag(bytes(vpdBuffer, vpdSize), &at) != 0) return CNA_STATUS_CORRUPTED_VPD;
    if (position) *position = static_cast<CNA_UINT32>(at);
    return 0;
}

// CORRUPTED_VPD means a tag check failed, while NOT_FOUND means both tags passed but the keyword
// search did not succeed.
CNA_STATUS cnaGetVpdFieldFromBuf(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, const char* keyword, char* out,
                                 CNA_UINT32 outSize) {
    if (!vpdBuffer || !keyword || !out || outSize < 1) return CNA_STATUS_INVALID_PARAM;
    CNA_STATUS st = cnaVerifyVpdStartTag(vpdBuffer, vpdSize);
    if (st != 0) {
        CNA_LOG_ERROR("cnaGetVpdFieldFromBuf(%s) : No start tag found", keyword);
        return st;
    }
    if ((st = cnaVerifyVpdEndTag2(vpdBuffer, vpdSize, nullptr)) != 0) {
        CNA_LOG_ERROR("cnaGetVpdFieldFromBuf(%s) : No end tag found", keyword);
        return st;
    }
    if (flash::vpd_find_keyword(bytes(vpdBuffer, vpdSize), keyword, out, outSize) != 0) return CNA_STATUS_NOT_FOUND;
    CNA_LOG_DEBUG("cnaGetVpdFieldFromBuf(%s) : found [%s]", keyword, out);
    return 0;
}

CNA_STATUS cnaGetVPDInfoFromBuf(const CNA_UINT8* vpdBuffer, CNA_UINT32 vpdSize, CNA_VPD_INFO* info) {
    if (!vpdBuffer || !info) return CNA_STATUS_INVALID_PARAM;
    CNA_UINT32 end = 0;
    if (cnaVerifyVpdStartTag(vpdBuffer, vpdSize) != 0) {
        CNA_LOG_ERROR("cnaGetVPDInfoFromBuffer() : No start tag found");
        return CNA_STATUS_CORRUPTED_VPD;
    }
    if (cnaVerifyVpdEndTag2(vpdBuffer, vpdSize, &end) != 0) {
        CNA_LOG_ERROR("cnaGetVPDInfoFromBuffer() : No end tag found");
        return CNA_STATUS_CORRUPTED_VPD;
    }
    CNA_LOG_DEBUG("cnaGetVPDInfoFromBuffer() : endData @ %u", end);
    // Parsing into a local and copying at the end leaves the caller's structure untouched on each
    // error path.
    VNFU_VPD_INFO parsed;
    flash::vpd_fill_info(bytes(vpdBuffer, vpdSize), &parsed);
    std::memcpy(info, &parsed, sizeof *info);
    return 0;
}

CNA_BOOLEAN cnaIsVPDTagAlreadyDiscovered(const CNA_VPD_INFO* info, const char* tag) {
    if (!info || !tag) return CNA_FALSE;
    // Caps the scan at 30 entries: a count of 40 still reads only 30.
    const CNA_UINT32 n = info->NumEntries < 30 ? info->NumEntries : 30;
    for (CNA_UINT32 k = 0; k < n; ++k)
        if (std::strncmp(info->Entries[k].Tag, tag, 4) == 0) return CNA_TRUE;
    return CNA_FALSE;
}

const char* cnaGetVPDFieldDescripton(const char* keyword) { return flash::vpd_description(keyword); }
