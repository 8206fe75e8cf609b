// The maker's network interfaces, and switching their diagnostic mode off
// when the library is released.
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

// Names of the maker's ports are picked out of /sys/class/net, and on library cleanup those ports
// get "0" written to their diag_mode attribute. The listing follows the feature mask: Kestra ports
// appear unless the mask hides them, Vintra ports are left out unless the mask shows them. A
// failed family lookup ends the listing with that status and leaves *port_count unwritten, and
// vn_module_cleanup then switches nothing off but still reports success.
VN_STATUS vn_get_adapter_ports(char (*local_array)[VN_PORT_NAME_SLOT], VN_UINT32* port_count, VN_UINT32 capacity) {
    if (!port_count || (!local_array && capacity)) return VN_STATUS_INVALID_PARAM;
    std::vector<std::string> names;
    if (plat::list_dir("/sys/class/net", names) != 0) {
        *port_count = 0;
        return VN_STATUS_SUCCESS;
    }
    VN_UINT32 count = 0;
    for (auto& name : names) {
        if (mksys_is_marlix_interface(name.c_str()) != 0) continue;
        VN_UINT32 mask = vn::feature_mask();
        if (mask & VNTOOLS_FEATURE_HIDE_KESTRA) {
            VN_UINT32 family = 0;
            VN_STATUS st = vn_internal_get_device(name.data(), &family);
            if (st != VN_STATUS_SUCCESS) return st;
            if (family == VN_FAMILY_KESTRA) continue;
        }
        if (!(mask & VNTOOLS_FEATURE_SHOW_VINTRA)) {
            VN_UINT32 family = 0;
            VN_STATUS st = vn_internal_get_device(name.data(), &family);
            if (st != VN_STATUS_SUCCESS) return st;
            if (family == VN_FAMILY_VINTRA) continue;
        }
        // More of the maker's ports than slots: the caller handles the ones
        // that fit, in directory order.
        if (count == capacity) break;
        vn::copy_field(local_array[count], VN_PORT_NAME_SLOT, name.c_str(), name.size() + 1);
        ++count;
    }
    *port_count = count;
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_cleanup_diag_mode(char* interface) {
    // A port whose attribute cannot be opened is passed over, so one such port does not stop the
    // cleanup of the rest.
    if (plat::Fd fd = plat::open_device_attr(interface, "diag_mode", O_RDWR)) plat::write(fd.get(), "0", 1);
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_module_cleanup() {
    rom_cleanup_lock();
    // One zeroed block viewed as 256 name slots. The capacity passed below has to match this
    // number, since it is the bound that stops the writes.
    std::vector<char> slots(256 * VN_PORT_NAME_SLOT, '\0');
    auto* names = reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(slots.data());
    VN_UINT32 count = 0;
    VN_STATUS st = vn_get_adapter_ports(names, &count, 256);
    if (st != VN_STATUS_SUCCESS) return VN_STATUS_SUCCESS;
    for (VN_UINT32 i = 0; i < count; ++i) vn_cleanup_diag_mode(names[i]);
    return VN_STATUS_SUCCESS;
}
