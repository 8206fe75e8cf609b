// The maker's network interfaces, and switching their diagnostic mode off
// when the library is released.
#include "driver/vn_regs.h"
#include "driver/vntools.h"
#include "vn_handle_io.h"

#include "platform/platform.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The last listing: what the folder held, the feature bits that chose
// from it and the names listed.
struct Listing {
    VN_UINT64 id = 0;
    VN_UINT32 bits = 0;
    std::vector<std::string> entries;
    std::vector<std::string> listed;
};

std::mutex g_listing_mu;
Listing g_listing;
VN_UINT64 g_listings = 0;

constexpr VN_UINT32 kListingBits = VNTOOLS_FEATURE_HIDE_KESTRA | VNTOOLS_FEATURE_SHOW_VINTRA;

}  // namespace

VN_STATUS vn_get_adapter_ports(char (*local_array)[VN_PORT_NAME_SLOT], VN_UINT32* port_count, VN_UINT32 capacity) {
    if (!port_count || (!local_array && capacity)) return VN_STATUS_INVALID_PARAM;
    Listing made;
    {
        std::lock_guard<std::mutex> g(g_listing_mu);
        g_listing = Listing{};
        made.id = ++g_listings;
    }
    std::vector<std::string> names;
    if (plat::list_dir("/sys/class/net", names) != 0) {
        *port_count = 0;
        return VN_STATUS_SUCCESS;
    }
    VN_UINT32 count = 0;
    bool complete = true;
    const VN_UINT32 first = vn::feature_mask();
    VN_UINT32 mask = first;
    for (auto& name : names) {
        if (mksys_is_marlix_interface(name.c_str()) != 0) continue;
        mask = vn::feature_mask();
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
        if (count == capacity) {
            complete = false;
            break;
        }
        vn::copy_field(local_array[count], VN_PORT_NAME_SLOT, name.c_str(), name.size() + 1);
        made.listed.push_back(name);
        ++count;
    }
    *port_count = count;
    if (complete && ((mask ^ first) & kListingBits) == 0) {
        made.bits = mask & kListingBits;
        made.entries = std::move(names);
        std::lock_guard<std::mutex> g(g_listing_mu);
        if (g_listings == made.id) g_listing = std::move(made);
    }
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_cleanup_diag_mode(char* interface) {
    if (plat::Fd fd = plat::open_device_attr(interface, "diag_mode", O_RDWR)) plat::write(fd.get(), "0", 1);
    return VN_STATUS_SUCCESS;
}

VN_UINT64 vn_adapter_ports_listing() {
    std::lock_guard<std::mutex> g(g_listing_mu);
    return g_listing.id;
}

VN_STATUS vn_module_cleanup_listed(VN_UINT64 listing) {
    Listing kept;
    {
        std::lock_guard<std::mutex> g(g_listing_mu);
        if (listing != 0 && g_listing.id == listing) kept = g_listing;
    }
    std::vector<std::string> entries;
    if (kept.id == 0 || (vn::feature_mask() & kListingBits) != kept.bits ||
        plat::list_dir("/sys/class/net", entries) != 0 || entries != kept.entries)
        return vn_module_cleanup();
    // Listing again would check every port once more, moving the binding
    // and the diagnostic mode through all of them, to find the same names.
    rom_cleanup_lock();
    for (std::string& name : kept.listed) vn_cleanup_diag_mode(name.data());
    return VN_STATUS_SUCCESS;
}

VN_STATUS vn_module_cleanup() {
    rom_cleanup_lock();
    std::vector<char> slots(256 * VN_PORT_NAME_SLOT, '\0');
    auto* names = reinterpret_cast<char(*)[VN_PORT_NAME_SLOT]>(slots.data());
    VN_UINT32 count = 0;
    VN_STATUS st = vn_get_adapter_ports(names, &count, 256);
    if (st != VN_STATUS_SUCCESS) return VN_STATUS_SUCCESS;
    for (VN_UINT32 i = 0; i < count; ++i) vn_cleanup_diag_mode(names[i]);
    return VN_STATUS_SUCCESS;
}
