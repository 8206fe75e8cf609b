// The one shape of every family-dispatched entry point: look up the chip
// family behind the interface, then hand the call to the operation its row
// names (the R4V or the Kestra/Vintra one).
#pragma once

#include "driver/vn_flash.h"
#include "driver/vntools.h"
#include "vn_dispatch_families.h"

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
    const family::Row* row = family::by_family(family);
    if (!row) return VN_STATUS_NOT_SUPPORTED;
    return row->kestra_ops ? kv(family) : r4v();
}

}  // namespace vn::dispatch
