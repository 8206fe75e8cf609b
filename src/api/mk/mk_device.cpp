// The tool-library handle of one mk operation.
#include "mk_device.h"

#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_vnglue.h"

namespace mk {

// Owns at most one tool-library handle for an operation and turns tool statuses into CNA statuses,
// with a log entry on failure. Opening first closes the handle already held, and closing resets it
// to null, so a repeated close, as from the destructor, does nothing.
VN_STATUS Device::open(char* ifName) {
    close();
    return cna_open_handle(ifName, &handle_);
}

void Device::close() {
    if (handle_) cna_close_handle(handle_);
    handle_ = nullptr;
}

CNA_STATUS Device::open_data(cna_port_data* portData, const char* who) {
    VN_STATUS vst = open(portData->netCfgGuid);
    if (vst == 0) return CNA_STATUS_SUCCESS;
    CNA_LOG_ERROR("%s() : cna_open_handle(%s) failed with error %u", who, portData->netCfgGuid, vst);
    return cnaVNStatusToCNAStatus(vst);
}

CNA_STATUS tool_result(VN_STATUS vst, const char* who, const char* what) {
    if (vst == 0) return CNA_STATUS_SUCCESS;
    CNA_LOG_ERROR("%s: %s failed with error %u", who, what, vst);
    return cnaVNStatusToCNAStatus(vst);
}

}  // namespace mk
