// mk back end: the adapter's VPD, read from its VPD flash region through the
// tool library and parsed by the API's VPD reader.
#include "cna/cna_flash.h"
#include "cna/cna_log.h"
#include "cna/cna_mk.h"
#include "cna/cna_status.h"
#include "cna/cna_vpd.h"
#include "mk_device.h"

#include <cstdlib>
#include <memory>

namespace {

// Reads the whole VPD region into a heap buffer for each request, hands it to the parser and frees
// it on return; nothing is kept between calls. The functions taking a port handle open a device
// and delegate to the ones ending in 2, which work on a device the caller already has open. The
// first step that fails decides the status returned.
constexpr CNA_UINT32 kVpdRegion = 0x81;

using RegionBuffer = std::unique_ptr<CNA_UINT8, decltype(&std::free)>;

// The VPD region of the open device, or the read's status.
CNA_STATUS read_vpd(VN_ADAPTER_HANDLE deviceHandle, const char* who, RegionBuffer& buf, CNA_UINT32& length) {
    CNA_UINT8* raw = nullptr;
    CNA_STATUS st = mkGetFlashRegion(deviceHandle, kVpdRegion, &raw, &length);
    // Ownership is taken before the status is looked at, so a buffer handed back along with a
    // failure is freed too.
    buf.reset(raw);
    if (st != CNA_STATUS_SUCCESS) CNA_LOG_ERROR("%s: mkGetFlashRegion(0x%X) failed with error %u", who, kVpdRegion, st);
    return st;
}

}  // namespace

CNA_STATUS mkGetVPDInfo2(VN_ADAPTER_HANDLE deviceHandle, CNA_VPD_INFO* info) {
    if (!info) return CNA_STATUS_INVALID_PARAM;
    // The deleter must be std::free to suit the region buffer; unique_ptr does not call it while
    // the pointer is null.
    RegionBuffer buf(nullptr, &std::free);
    CNA_UINT32 length = 0;
    CNA_STATUS st = read_vpd(deviceHandle, "mkGetVPDInfo2", buf, length);
    if (st != CNA_STATUS_SUCCESS) return st;
    st = cnaGetVPDInfoFromBuf(buf.get(), length, info);
    if (st != CNA_STATUS_SUCCESS) CNA_LOG_ERROR("mkGetVPDInfo2() : cnaGetVPDInfoFromBuffer() failed with error %u", st);
    return st;
}

CNA_STATUS mkGetVPDField2(VN_ADAPTER_HANDLE deviceHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize) {
    if (!vpdTag || !vpdData) return CNA_STATUS_INVALID_PARAM;
    RegionBuffer buf(nullptr, &std::free);
    CNA_UINT32 length = 0;
    CNA_STATUS st = read_vpd(deviceHandle, "mkGetVPDField2", buf, length);
    if (st != CNA_STATUS_SUCCESS) return st;
    st = cnaGetVpdFieldFromBuf(buf.get(), length, vpdTag, vpdData, vpdDataSize);
    if (st != CNA_STATUS_SUCCESS)
        CNA_LOG_DEBUG("mkGetVPDField2(%s) : cnaGetVpdFieldFromBuf() failed with error %u", vpdTag, st);
    return st;
}

CNA_STATUS mkGetVPDInfo(CNA_HANDLE portHandle, CNA_VPD_INFO* info) {
    // Tested before the open so that a bad argument costs no device access; mkGetVPDInfo2 repeats
    // the test for its direct callers.
    if (!info) return CNA_STATUS_INVALID_PARAM;
    mk::Device dev;
    // Any nonzero status is a failure. dev is declared outside the if because the device has to
    // stay open for the read below.
    if (CNA_STATUS st = dev.open_port(portHandle)) return st;
    return mkGetVPDInfo2(dev.get(), info);
}

CNA_STATUS mkGetVPDField(CNA_HANDLE portHandle, const char* vpdTag, char* vpdData, CNA_UINT32 vpdDataSize) {
    if (!vpdTag || !vpdData) return CNA_STATUS_INVALID_PARAM;
    mk::Device dev;
    if (CNA_STATUS st = dev.open_port(portHandle)) return st;
    return mkGetVPDField2(dev.get(), vpdTag, vpdData, vpdDataSize);
}
