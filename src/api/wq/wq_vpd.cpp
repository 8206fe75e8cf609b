// wq back end: the adapter's VPD as the storage library hands it out, one
// keyword or the whole parsed list.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_vpd.h"
#include "cna/cna_wq.h"
#include "cna/wq_pass.h"
#include "cna/wqm_binding.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Serves both as the capacity offered to the library and as the largest kept copy accepted, so
// either source fits the vector.
constexpr WQ_UINT32 kVpdBufferSize = 1024;

// The device's VPD bytes (at most 1024): 0, 13 or 26 for a failed read.
CNA_STATUS read_vpd(int deviceHandle, std::vector<CNA_UINT8>& vpd, WQ_UINT32& size, WQ_UINT32& libraryStatus) {
    try {
        // Both sources write into the vector through raw positions, so it must have its full size
        // first. Bytes past the returned size stay zero after a kept copy.
        vpd.assign(kVpdBufferSize, 0);
    } catch (const std::bad_alloc&) {
        return CNA_STATUS_MALLOC_ERROR;
    }
    libraryStatus = WQ_STATUS_SUCCESS;
    std::vector<CNA_UINT8> kept;
    // A kept copy of 1025 bytes or more is passed over and the device is read instead.
    if (cna::wq_pass::kept(deviceHandle, cna::wq_pass::kVpd, kept) && kept.size() <= kVpdBufferSize) {
        std::copy(kept.begin(), kept.end(), vpd.begin());
        size = static_cast<WQ_UINT32>(kept.size());
        return CNA_STATUS_SUCCESS;
    }
    // Goes in as the capacity and comes back as the length, so it must be set before the call.
    size = kVpdBufferSize;
    libraryStatus = wqWQGetVpd(deviceHandle, 0, vpd.data(), &size);
    if (libraryStatus != WQ_STATUS_SUCCESS) return CNA_STATUS_FLASH_READ_ERROR;
    // The length the library reports never reaches past the buffer.
    if (size > kVpdBufferSize) size = kVpdBufferSize;
    // Kept only after a successful read and after the clamp, so a later call finds a copy that
    // passes the size test above.
    cna::wq_pass::keep(deviceHandle, cna::wq_pass::kVpd, vpd.data(), size);
    return CNA_STATUS_SUCCESS;
}

}  // namespace

CNA_STATUS wqGetVPDField2(int deviceHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize) {
    if (!vpdTag || !vpdData) return CNA_STATUS_INVALID_PARAM;
    // Handle 0 gives success with vpdData untouched, so success alone does not mean that text was
    // written.
    if (deviceHandle == 0) return CNA_STATUS_SUCCESS;
    std::vector<CNA_UINT8> vpd;
    WQ_UINT32 size = 0, ws = 0;
    if (CNA_STATUS st = read_vpd(deviceHandle, vpd, size, ws)) return st;
    CNA_STATUS st = cnaGetVpdFieldFromBuf(vpd.data(), size, vpdTag, vpdData, vpdDataSize);
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_DEBUG("wqGetVPDField2(%s) : cnaGetVpdFieldFromBuf() failed with error %u", vpdTag, st);
    return st;
}

CNA_STATUS wqGetVPDInfo2(int deviceHandle, CNA_VPD_INFO* pVPDInfo) {
    if (!pVPDInfo) return CNA_STATUS_INVALID_PARAM;
    std::vector<CNA_UINT8> vpd;
    WQ_UINT32 size = 0, ws = 0;
    CNA_STATUS st = read_vpd(deviceHandle, vpd, size, ws);
    // Only a failed read has a library status to show; after a failed allocation ws is still 0.
    if (st == CNA_STATUS_FLASH_READ_ERROR) CNA_LOG_ERROR("wqGetVPDInfo2() : wqWQGetVpd() failed with error %u", ws);
    if (st != CNA_STATUS_SUCCESS) return st;
    st = cnaGetVPDInfoFromBuf(vpd.data(), size, pVPDInfo);
    if (st != CNA_STATUS_SUCCESS) CNA_LOG_ERROR("wqGetVPDInfo2() : cnaGetVPDInfoFromBuffer() failed with error %u", st);
    return st;
}
