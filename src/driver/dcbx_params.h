// The local DCBX parameters of a port, kept in the flash region of its port
// number: one reader and writer for every family, handed the family's row
// (its region transfers and port count).
#pragma once

#include "driver/vn_flash.h"
#include "vn_dispatch_families.h"

namespace vn::dcbx {

// Reads the whole region into `buffer`; when *buff_len is smaller than the
// region, stores the region's size there and returns VN_STATUS_DATA_TOO_LARGE.
VN_STATUS get(char* device, VN_UINT32 family, PVN_UINT32 buffer, PVN_UINT32 buff_len);
// Writes *buff_len bytes of `buffer` to the start of the region.
VN_STATUS set(char* device, VN_UINT32 family, PVN_UINT32 buffer, PVN_UINT32 buff_len);

}  // namespace vn::dcbx
