// Transceiver data of a converged-adapter port: the raw pages through the
// storage-management library, and their decoded identity and sensors.
#include "cna/cna_handles.h"
#include "cna/cna_library.h"
#include "cna/cna_log.h"
#include "cna/cna_port_records.h"
#include "cna/cna_sff.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"
#include "cna/wqm_binding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The port's access mode; 10 for an unknown handle.
CNA_STATUS access_mode(CNA_HANDLE portHandle, CNA_UINT8& mode) {
    cna_port_data id{};
    // A nonzero status goes straight back and leaves mode as the caller set it, so mode may be
    // relied on only after success.
    if (CNA_STATUS s = cnaCopyPortHandleData(portHandle, &id)) return s;
    mode = id.accessMode;
    return CNA_STATUS_SUCCESS;
}

}  // namespace

// On entry bufSize gives the capacity of buffer; on return it holds the full size of the record,
// both on success and when the buffer is too short. Earlier failures leave both untouched.
CNA_STATUS wqGetTransceiverDMIData(CNA_HANDLE portHandle, CNA_SIZE* bufSize, void* buffer) {
    if (!bufSize || !buffer) return CNA_STATUS_INVALID_PARAM;
    int device = 0;
    if (CNA_STATUS s = wqGetPortDeviceHandle(portHandle, &device)) {
        CNA_LOG_ERROR("wqGetPortDeviceHandle() failed with error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    WQ_SFP_DATA data;
    std::memset(&data, 0, sizeof data);
    if (WQ_UINT32 st = wqWQGetSFPData(device, 0, &data, sizeof data); st != WQ_STATUS_SUCCESS) {
        CNA_LOG_ERROR("Error reading SFP Port Diagnostic data: %u:%s", st, wqWQGetErrorString(st));
        return CNA_STATUS_SFP_ERROR;
    }
    // The capacity has to be saved before *bufSize is overwritten, since the check and copies
    // below depend on it. A caller that gives 100 for a larger record gets its first 100 bytes,
    // the full size and CNA_STATUS_BUFFER_TOO_SMALL, and can call again with enough room.
    const CNA_SIZE given = *bufSize;
    *bufSize = sizeof data;
    if (given < static_cast<CNA_SIZE>(sizeof data)) {
        if (given > 0) std::memcpy(buffer, &data, static_cast<size_t>(given));
        return CNA_STATUS_BUFFER_TOO_SMALL;
    }
    // The whole given capacity is cleared, so bytes past the record read as zero; buffer must
    // really be that large.
    std::memset(buffer, 0, static_cast<size_t>(given));
    std::memcpy(buffer, &data, sizeof data);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS cnaGetTransceiverDMIData(CNA_HANDLE portHandle, CNA_SIZE* bufSize, void* buffer) {
    if (!bufSize || !buffer) return CNA_STATUS_INVALID_PARAM;
    if (CNA_STATUS s = cnaCheckLoaded()) return s;
    CNA_UINT8 mode = 0;
    if (CNA_STATUS s = access_mode(portHandle, mode)) return s;
    if (mode != CNA_ACCESS_MODE_WQ) return CNA_STATUS_NOT_SUPPORTED;
    return wqGetTransceiverDMIData(portHandle, bufSize, buffer);
}

// Either output may be null and is then skipped; both are decoded from the same raw read.
CNA_STATUS cnaGetParsedTransceiverDMIData(CNA_HANDLE portHandle, PCNA_DMI_MEDIA media, PCNA_DMI_ENVIRONMENT sensor) {
    if (CNA_STATUS s = cnaCheckLoaded()) return s;
    CNA_UINT8 mode = 0;
    if (CNA_STATUS s = access_mode(portHandle, mode)) return s;
    if (mode == CNA_ACCESS_MODE_DEMO) return CNA_STATUS_NOT_SUPPORTED;
    std::vector<CNA_UINT8> raw(1024, 0);
    CNA_SIZE size = static_cast<CNA_SIZE>(raw.size());
    if (CNA_STATUS s = cnaGetTransceiverDMIData(portHandle, &size, raw.data())) {
        CNA_LOG_ERROR("cnaGetTransceiverDMIData() failed with error %d:%s", static_cast<int>(s),
                      cnaGetStatusDescription(s));
        return s;
    }
    // After the read, size is the record's size, clamped to 0 through 1024 so the decoders are not
    // told of more bytes than raw holds.
    const size_t valid = static_cast<size_t>(std::clamp<CNA_SIZE>(size, 0, static_cast<CNA_SIZE>(raw.size())));
    if (media) sffDecodeMedia(raw.data(), valid, media);
    if (sensor) sffDecodeEnvironment(raw.data(), valid, sensor);
    return CNA_STATUS_SUCCESS;
}
