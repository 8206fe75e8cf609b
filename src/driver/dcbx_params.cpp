/*
 * Turns a device's port number into a flash region and moves the caller's buffer from or to it.
 * `get` and `set` take the same path: find the family's row, resolve the region through region_of,
 * check the pointers, then call the row's transfer operation. An unsupported family or a bad port
 * is therefore reported ahead of a null buffer.
 */
#include "dcbx_params.h"

#include "driver/vntools.h"

#include <iterator>

namespace vn::dcbx {

namespace {

constexpr VN_UINT32 kRegions[] = {VN_REGION_DCBX_PORT0, VN_REGION_DCBX_PORT1, VN_REGION_DCBX_PORT2,
                                  VN_REGION_DCBX_PORT3};

VN_STATUS region_of(char* device, const family::Row& row, VN_UINT32& region) {
    const unsigned ports = row.dcbx_ports;
    VN_UINT32 port = 0;
    VN_STATUS st = vn_get_port_number(device, &port);
    if (st != VN_STATUS_SUCCESS) return st;
    // Both limits matter: with dcbx_ports at 2, port 2 is refused although kRegions has an entry
    // for it, and the second test keeps the index inside the table.
    if (port >= ports || port >= std::size(kRegions)) return VN_STATUS_INVALID_PARAM;
    region = kRegions[port];
    return VN_STATUS_SUCCESS;
}

}  // namespace

VN_STATUS get(char* device, VN_UINT32 fam, PVN_UINT32 buffer, PVN_UINT32 buff_len) {
    const family::Row* row = family::by_family(fam);
    if (!row) return VN_STATUS_NOT_SUPPORTED;
    VN_UINT32 region = 0;
    VN_STATUS st = region_of(device, *row, region);
    if (st != VN_STATUS_SUCCESS) return st;
    if (!buffer || !buff_len) return VN_STATUS_INVALID_PARAM;
    VN_UINT32 size = 0;
    st = vn_get_flash_region_size(device, region, &size);
    if (st != VN_STATUS_SUCCESS) return st;
    if (*buff_len < size) {
        *buff_len = size;
        return VN_STATUS_DATA_TOO_LARGE;
    }
    // Transfers the region's size, not *buff_len, which keeps the caller's value when the buffer
    // is larger.
    return row->ops->read_flash_region(device, region, size, buffer);
}

VN_STATUS set(char* device, VN_UINT32 fam, PVN_UINT32 buffer, PVN_UINT32 buff_len) {
    const family::Row* row = family::by_family(fam);
    if (!row) return VN_STATUS_NOT_SUPPORTED;
    VN_UINT32 region = 0;
    VN_STATUS st = region_of(device, *row, region);
    if (st != VN_STATUS_SUCCESS) return st;
    if (!buffer || !buff_len) return VN_STATUS_INVALID_PARAM;
    return row->ops->write_flash_region(device, region, *buff_len, buffer);
}

}  // namespace vn::dcbx
