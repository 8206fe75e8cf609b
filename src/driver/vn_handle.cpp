// Handles, the library's version and feature mask, and the chip family
// behind an interface.
#include "driver/vntools.h"
#include "driver/vn_read_once.h"
#include "vn_dispatch_families.h"
#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/ethtool.h>

namespace {

// The stored feature mask; read by the port listing.
VN_UINT32 api_feature_mask = 0;

}  // namespace

namespace vn {
// Zero until vn_nic_set_api_features stores a mask.
VN_UINT32 feature_mask() { return api_feature_mask; }
}  // namespace vn

// The handle is nothing but a heap copy of the interface name, handed out only once the
// interface's driver is found to serve one of the families. On a failure past the null check
// *handle is set to null, so the caller is not left with a stale pointer.
VN_STATUS vn_open_handle(PVN_PINT8 interface, PVN_ADAPTER_HANDLE handle) {
    if (!interface || !handle) return VN_STATUS_INVALID_PARAM;
    if (!*interface) {
        *handle = nullptr;
        return VN_STATUS_INVALID_PARAM;
    }
    size_t len = std::strlen(interface);
    // The caller frees the handle with vn_close_handle, across the C-style
    // interface, so it is malloc'ed.
    char* copy = static_cast<char*>(std::calloc(len + 1, 1));
    if (!copy) {
        *handle = nullptr;
        return VN_STATUS_MALLOC_ERROR;
    }
    // The zeroed extra byte from calloc terminates the copy.
    std::memcpy(copy, interface, len);
    ethtool_drvinfo d;
    VN_STATUS st = VN_STATUS_SUCCESS;
    if (vn::drvinfo(copy, d) != 0) {
        st = VN_STATUS_SYSCALL_FAILED;
    } else {
        // One byte more than the driver's field, so a name that fills the field without a
        // terminator still fits whole.
        char driver[sizeof d.driver + 1];
        vn::copy_field(driver, sizeof driver, d.driver, sizeof d.driver);
        if (!vn::family::served_by(driver)) st = VN_STATUS_NOT_VELNOR_PORT;
    }
    if (st != VN_STATUS_SUCCESS) {
        std::free(copy);
        *handle = nullptr;
        return st;
    }
    *handle = copy;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_close_handle(VN_ADAPTER_HANDLE handle) {
    // The name is all the handle owns; free accepts a null handle too.
    std::free(handle);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_get_api_version(PVN_PINT8 str) {
    if (!str) return VN_STATUS_INVALID_PARAM;
    static const char kVersion[] = "vntools_[Jun 10 2015]";
    static_assert(sizeof kVersion == 22);
    // Copies 22 bytes, the terminator included, so the caller's buffer must hold at least that
    // many.
    std::memcpy(str, kVersion, sizeof kVersion);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_nic_set_api_features(VNTOOLS_API_FEATURES mask) {
    // Replaces the whole mask; bits from an earlier call are not merged in.
    api_feature_mask = mask.bitmask1;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_nic_get_api_features(VNTOOLS_API_FEATURES* mask) {
    if (!mask) return VN_STATUS_INVALID_PARAM;
    mask->bitmask1 = api_feature_mask;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_internal_get_device(char* interface, VN_UINT32* device_id) {
    if (!device_id) return VN_STATUS_SYSCALL_FAILED;
    // PCI config space keeps the device ID at bytes 2 and 3, low byte first: 0x34 then 0x12 reads
    // as 0x1234.
    unsigned char buf[64] = {};
    vn::read_once::AttrRead r = vn::read_once::attr(interface, "config", O_RDONLY, buf, sizeof buf, 0, false);
    if (!r.opened || r.n < 0) return VN_STATUS_SYSCALL_FAILED;
    // A short space reads as device 0, which no family has.
    VN_UINT16 id = static_cast<VN_UINT16>(buf[2] | (buf[3] << 8));
    const vn::family::Row* row = vn::family::by_device_id(id);
    if (!row) return VN_STATUS_NOT_VELNOR_PORT;
    *device_id = row->family;
    return VN_STATUS_SUCCESS;
}
