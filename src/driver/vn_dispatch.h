// The one shape of every family-dispatched entry point: look up the chip
// family behind the interface, then hand the call to the operation the
// family's row of operations holds.
#pragma once

#include "driver/vn_flash.h"
#include "driver/vntools.h"
#include "vn_dispatch_families.h"

namespace vn::dispatch {

// Looks up the chip family behind the interface and calls the operation
// `op` of its row; a family without that operation answers
// VN_STATUS_NOT_SUPPORTED.
template <typename... Params, typename... Args>
VN_STATUS call(VN_ADAPTER_HANDLE hDevice, VN_STATUS (*family::Ops::*op)(char*, Params...), Args... args) {
    VN_UINT32 fam = 0xFFFFFFFFu;
    VN_STATUS st = vn_internal_get_device(hDevice, &fam);
    if (st != VN_STATUS_SUCCESS) return st;
    const family::Row* row = family::by_family(fam);
    if (!row || !(row->ops->*op)) return VN_STATUS_NOT_SUPPORTED;
    if constexpr (sizeof...(Params) == sizeof...(Args) + 1)
        return (row->ops->*op)(hDevice, args..., fam);  // an operation that wants the family gets it last
    else
        return (row->ops->*op)(hDevice, args...);
}

}  // namespace vn::dispatch
