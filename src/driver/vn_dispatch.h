// The one shape of every family-dispatched entry point: look up the chip
// family behind the interface, then hand the call to the R4V or the
// Kestra/Vintra operation.
#pragma once

#include "driver/vn_flash.h"
#include "driver/vntools.h"

namespace vn::dispatch {

// Stands in for a family operation the chip family does not have.
struct NotSupported {
    VN_STATUS operator()(VN_UINT32 = 0) const { return VN_STATUS_NOT_SUPPORTED; }
};

template <typename R4v, typename KestraVintra>
VN_STATUS by_family(VN_ADAPTER_HANDLE hDevice, R4v r4v, KestraVintra kv) {
    VN_UINT32 family = 0xFFFFFFFFu;
    VN_STATUS st = vn_internal_get_device(hDevice, &family);
    if (st != VN_STATUS_SUCCESS) return st;
    switch (family) {
    case VN_FAMILY_KESTRA:
    case VN_FAMILY_VINTRA:
        return kv(family);
    case VN_FAMILY_R4V:
        return r4v();
    default:
        return VN_STATUS_NOT_SUPPORTED;
    }
}

}  // namespace vn::dispatch
