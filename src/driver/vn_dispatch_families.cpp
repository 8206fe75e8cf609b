/*
 * Three fixed rows tie a device ID, a family number and a driver name to a table of operations.
 * R4V has its own table while Kestra and Vintra point to one, so a change to the shared table
 * reaches both. The lookups scan the rows and return a pointer into them, or null when nothing
 * matches. The dispatch code calls through the row's table and takes a null entry as an operation
 * the family lacks, so a new family needs a row here before its calls can be dispatched.
 */
#include "vn_dispatch_families.h"

#include "driver/vn_device_ids.h"
#include "driver/vntools.h"

#include <cstring>

namespace vn::family {

namespace {

// The R4V firmware version needs no family; the Kestra/Vintra one tells the
// two apart.
VN_STATUS r4v_fw_flash_version(char* device, char* text, VN_UINT32) { return vn_r4v_get_fw_flash_version(device, text); }

// Designated initializers have to follow the order in which Ops declares its members. A member
// left out becomes null unless Ops gives it a default, and `call` turns null into
// VN_STATUS_NOT_SUPPORTED, so a forgotten line shows when the operation is called and not when the
// code is built.
constexpr Ops kR4vOps = {
    .serial_id = vn_r4v_get_serial_id,
    .chip_revision_bin = vn_r4v_get_chip_revision_bin,
    .chip_model = vn_r4v_get_chip_model,
    .ssys_id = vn_r4v_get_ssys_id,
    .permanent_mac = vn_r4v_get_permanent_mac,
    .bios_version = vn_r4v_get_bios_version,
    .fw_flash_version = r4v_fw_flash_version,
    .adapter_model = vn_r4v_get_adapter_model,
    .get_flt = vn_internal_r4v_get_flt,
    .find_flt_entry = vn_internal_r4v_find_flt_entry,
    .read_flash_region = vn_internal_r4v_read_flash_region,
    .read_flash_region_part = vn_internal_r4v_read_flash_region_part,
    .write_flash_region = vn_internal_r4v_write_flash_region,
    .check_pxe_status = vn_r4v_check_pxe_status,
    .change_pxe_status = vn_r4v_change_pxe_status,
    .camram_macaddr = vn_r4v_get_camram_macaddr,
    .get_local_dcbx_params = vn_r4v_get_local_dcbx_params,
    .set_local_dcbx_params = vn_r4v_set_local_dcbx_params,
    .mem_clock = vn_r4v_get_mem_clock,
    .partnumber = vn_r4v_get_partnumber,
    .ssys_id_flash = vn_r4v_get_ssys_id_flash,
    .change_wol_status = vn_r4v_change_wol_status,
    .check_wol_status = vn_r4v_check_wol_status,
    .brdtype = vn_r4v_get_brdtype,
    .crystal_freq = vn_r4v_get_crystal_freq,
    .core_clock = vn_r4v_get_core_clock,
    .efuse_id = vn_r4v_get_efuse_id,
    .bus_width = vn_r4v_get_bus_width,
    .brdtype_from_flash = vn_r4v_get_brdtype_from_flash,
    .check_parity_control_field = vn_r4v_check_parity_control_field,
    .change_parity_control_field = vn_r4v_change_parity_control_field,
    .cr_test = vn_r4v_cr_test,
    .hw_test = vn_r4v_hw_test,
    .eeprom_test = vn_r4v_eeprom_test,
};

// Kestra and Vintra share their operations.
constexpr Ops kKestraVintraOps = {
    .serial_id = vn_kestra_get_serial_id,
    .chip_revision_bin = vn_kestra_get_chip_revision_bin,
    .chip_model = vn_kestra_get_chip_model,
    .ssys_id = vn_kestra_get_ssys_id,
    .permanent_mac = vn_kestra_get_permanent_mac,
    .bios_version = vn_kestra_get_bios_version,
    .fw_flash_version = vn_kestra_get_fw_flash_version,
    .adapter_model = vn_kestra_get_adapter_model,
    .get_flt = vn_internal_kestra_get_flt,
    .find_flt_entry = vn_internal_kestra_find_flt_entry,
    .read_flash_region = vn_kestra_read_flash_region,
    .read_flash_region_part = vn_kestra_read_flash_region_part,
    .write_flash_region = vn_kestra_write_flash_region,
    .check_pxe_status = vn_kestra_check_pxe_status,
    .change_pxe_status = vn_kestra_change_pxe_status,
    .camram_macaddr = vn_kestra_get_camram_macaddr,
    .get_local_dcbx_params = vn_kestra_get_local_dcbx_params,
    .set_local_dcbx_params = vn_kestra_set_local_dcbx_params,
    .mem_clock = vn_kestra_get_mem_clock,
    .partnumber = vn_kestra_get_partnumber,
    .ssys_id_flash = vn_kestra_get_ssys_id_flash,
    .change_wol_status = vn_kestra_change_wol_status,
    .check_wol_status = vn_kestra_check_wol_status,
    // Board data and parity of the R4V kind: none on these chips.
    .brdtype = nullptr,
    .crystal_freq = nullptr,
    .core_clock = nullptr,
    .efuse_id = nullptr,
    .bus_width = nullptr,
    .brdtype_from_flash = nullptr,
    .check_parity_control_field = nullptr,
    .change_parity_control_field = nullptr,
    .cr_test = vn_63xx_reg_test,
    .hw_test = vn_kestra_hw_test,
    .eeprom_test = vn_kestra_eeprom_test,
};

// Only these device IDs are served; the other IDs of the same chips are not.
constexpr Row kRows[] = {
    {devid::nic_id(devid::Family::R4V), VN_FAMILY_R4V, "vncnic", &kR4vOps, 2, 8},
    {devid::nic_id(devid::Family::Kestra), VN_FAMILY_KESTRA, "kestra_nic", &kKestraVintraOps, 4, 8},
    {devid::nic_id(devid::Family::Vintra), VN_FAMILY_VINTRA, "vncnic", &kKestraVintraOps, 4, 0},
};

}  // namespace

// The caller has to test for null, which means that this ID is not served. A row that is returned
// stays valid for the life of the program.
const Row* by_device_id(VN_UINT16 device_id) {
    // r must be a reference: the address handed out has to be that of the static row, not of a
    // copy that ends with the loop.
    for (const auto& r : kRows)
        if (r.device_id == device_id) return &r;
    return nullptr;
}

// `call` comes here with the number from device detection, and a family without a row ends there
// as VN_STATUS_NOT_SUPPORTED.
const Row* by_family(VN_UINT32 family) {
    for (const auto& r : kRows)
        if (r.family == family) return &r;
    return nullptr;
}

// The comparison is exact, including case, and driver must not be null. The R4V and Vintra rows
// both name "vncnic", so a match tells that the driver is served but not which family is behind
// it.
bool served_by(const char* driver) {
    for (const auto& r : kRows)
        if (std::strcmp(r.driver, driver) == 0) return true;
    return false;
}

}  // namespace vn::family
