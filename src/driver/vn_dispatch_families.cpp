#include "vn_dispatch_families.h"

#include "driver/vntools.h"

#include <cstring>

namespace vn::family {

namespace {

// Only these device IDs are served; the other IDs of the same chips are not.
constexpr Row kRows[] = {
    {0x8020, VN_FAMILY_R4V, "vncnic", false, 2, vn_internal_r4v_read_flash_region,
     vn_internal_r4v_write_flash_region, 8},
    {0x8030, VN_FAMILY_KESTRA, "kestra_nic", true, 4, vn_kestra_read_flash_region, vn_kestra_write_flash_region, 8},
    {0x8040, VN_FAMILY_VINTRA, "vncnic", true, 4, vn_kestra_read_flash_region, vn_kestra_write_flash_region, 0},
};

}  // namespace

const Row* by_device_id(VN_UINT16 device_id) {
    for (const auto& r : kRows)
        if (r.device_id == device_id) return &r;
    return nullptr;
}

const Row* by_family(VN_UINT32 family) {
    for (const auto& r : kRows)
        if (r.family == family) return &r;
    return nullptr;
}

bool served_by(const char* driver) {
    for (const auto& r : kRows)
        if (std::strcmp(r.driver, driver) == 0) return true;
    return false;
}

}  // namespace vn::family
