// The tool-library handle of one mk operation: opened for the port's
// interface name and closed on every path out of the operation.
#pragma once

#include "cna/cna_port_records.h"
#include "cna/cna_types.h"

#include "driver/vn_types.h"

namespace mk {

class Device {
public:
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() { close(); }

    // The tool library's status.
    VN_STATUS open(char* ifName);
    // Through the port handle (10 when it is not an mk port handle); the
    // mapped status.
    CNA_STATUS open_port(CNA_HANDLE portHandle);
    // For the port identity; a failure is logged under `who` and mapped.
    CNA_STATUS open_data(cna_port_data* portData, const char* who);
    void close();
    VN_ADAPTER_HANDLE get() const { return handle_; }

private:
    VN_ADAPTER_HANDLE handle_ = nullptr;
};

// 0 for a tool status of 0; otherwise logs "<who>: <what> failed with error
// <status>" and returns the mapped status.
CNA_STATUS tool_result(VN_STATUS vst, const char* who, const char* what);

// Opens the port's tool handle, runs `call(handle)` (a tool-library call)
// and closes the handle; the mapped status of the open or of the call.
template <typename Call>
CNA_STATUS with_device(cna_port_data* portData, const char* who, const char* what, Call call) {
    Device dev;
    CNA_STATUS st = dev.open_data(portData, who);
    if (st != 0) return st;
    return tool_result(call(dev.get()), who, what);
}

}  // namespace mk
