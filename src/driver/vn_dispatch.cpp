// Family-dispatched entry points for identity, flash and flags.
#include "vn_dispatch.h"

using vn::dispatch::by_family;
using vn::dispatch::NotSupported;

VN_STATUS vn_get_serial_id(VN_ADAPTER_HANDLE h, char* serial_id) {
    return by_family(h, [&] { return vn_r4v_get_serial_id(h, serial_id); },
                     [&](VN_UINT32) { return vn_kestra_get_serial_id(h, serial_id); });
}

VN_STATUS vn_get_chip_revision_bin(VN_ADAPTER_HANDLE h, VN_UINT32* chip_rev) {
    return by_family(h, [&] { return vn_r4v_get_chip_revision_bin(h, chip_rev); },
                     [&](VN_UINT32) { return vn_kestra_get_chip_revision_bin(h, chip_rev); });
}

VN_STATUS vn_get_chip_model(VN_ADAPTER_HANDLE h, VN_UINT32* chip_model) {
    return by_family(h, [&] { return vn_r4v_get_chip_model(h, chip_model); },
                     [&](VN_UINT32) { return vn_kestra_get_chip_model(h, chip_model); });
}

VN_STATUS vn_get_ssys_id(VN_ADAPTER_HANDLE h, VN_UINT32* ssys_id) {
    return by_family(h, [&] { return vn_r4v_get_ssys_id(h, ssys_id); },
                     [&](VN_UINT32) { return vn_kestra_get_ssys_id(h, ssys_id); });
}

// The family operation receives 0 in place of the caller's size.
VN_STATUS vn_get_permanent_mac(VN_ADAPTER_HANDLE h, PVN_PINT8 macbuffer, VN_SIZE) {
    return by_family(h, [&] { return vn_r4v_get_permanent_mac(h, macbuffer, 0); },
                     [&](VN_UINT32) { return vn_kestra_get_permanent_mac(h, macbuffer, 0); });
}

VN_STATUS vn_get_bios_version(VN_ADAPTER_HANDLE h, PVN_PINT8 str) {
    return by_family(h, [&] { return vn_r4v_get_bios_version(h, str); },
                     [&](VN_UINT32) { return vn_kestra_get_bios_version(h, str); });
}

VN_STATUS vn_get_fw_flash_version(VN_ADAPTER_HANDLE h, PVN_PINT8 str) {
    return by_family(h, [&] { return vn_r4v_get_fw_flash_version(h, str); },
                     [&](VN_UINT32 family) { return vn_kestra_get_fw_flash_version(h, str, family); });
}

VN_STATUS vn_get_adapter_model(VN_ADAPTER_HANDLE h, PVN_UINT8 adapter_model) {
    return by_family(h, [&] { return vn_r4v_get_adapter_model(h, adapter_model); },
                     [&](VN_UINT32) { return vn_kestra_get_adapter_model(h, adapter_model); });
}

VN_STATUS vn_r4v_get_flt(VN_ADAPTER_HANDLE h, FLASH_LAYOUT_TABLE** pflt, PVN_UINT32 size) {
    return by_family(h, [&] { return vn_internal_r4v_get_flt(h, pflt, size); },
                     [&](VN_UINT32) { return vn_internal_kestra_get_flt(h, pflt, size); });
}

VN_STATUS vn_r4v_read_flash_region(VN_ADAPTER_HANDLE h, VN_UINT32 base, VN_SIZE size, PVN_UINT32 ptr_32) {
    return by_family(h, [&] { return vn_internal_r4v_read_flash_region(h, base, size, ptr_32); },
                     [&](VN_UINT32) { return vn_kestra_read_flash_region(h, base, size, ptr_32); });
}

VN_STATUS vn_r4v_write_flash_region(VN_ADAPTER_HANDLE h, VN_UINT32 region, VN_SIZE size, PVN_UINT32 ptr32) {
    return by_family(h, [&] { return vn_internal_r4v_write_flash_region(h, region, size, ptr32); },
                     [&](VN_UINT32) { return vn_kestra_write_flash_region(h, region, size, ptr32); });
}

VN_STATUS vn_check_pxe_status(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return by_family(h, [&] { return vn_r4v_check_pxe_status(h, status); },
                     [&](VN_UINT32) { return vn_kestra_check_pxe_status(h, status); });
}

VN_STATUS vn_change_pxe_status(VN_ADAPTER_HANDLE h, VN_UINT32 enable) {
    return by_family(h, [&] { return vn_r4v_change_pxe_status(h, enable); },
                     [&](VN_UINT32) { return vn_kestra_change_pxe_status(h, enable); });
}

VN_STATUS vn_get_camram_macaddr(VN_ADAPTER_HANDLE h, VN_UINT8 mac_list[]) {
    return by_family(h, [&] { return vn_r4v_get_camram_macaddr(h, mac_list); },
                     [&](VN_UINT32) { return vn_kestra_get_camram_macaddr(h, mac_list); });
}

VN_STATUS vn_get_local_dcbx_params(VN_ADAPTER_HANDLE h, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    return by_family(h, [&] { return vn_r4v_get_local_dcbx_params(h, ptr32, buff_len); },
                     [&](VN_UINT32) { return vn_kestra_get_local_dcbx_params(h, ptr32, buff_len); });
}

VN_STATUS vn_set_local_dcbx_params(VN_ADAPTER_HANDLE h, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    return by_family(h, [&] { return vn_r4v_set_local_dcbx_params(h, ptr32, buff_len); },
                     [&](VN_UINT32) { return vn_kestra_set_local_dcbx_params(h, ptr32, buff_len); });
}

VN_STATUS vn_get_mem_clock(VN_ADAPTER_HANDLE h, PVN_UINT32 clock) {
    return by_family(h, [&] { return vn_r4v_get_mem_clock(h, clock); },
                     [&](VN_UINT32) { return vn_kestra_get_mem_clock(h, clock); });
}

VN_STATUS vn_get_partnumber(VN_ADAPTER_HANDLE h, PVN_PINT8 partnumber) {
    return by_family(h, [&] { return vn_r4v_get_partnumber(h, partnumber); },
                     [&](VN_UINT32) { return vn_kestra_get_partnumber(h, partnumber); });
}

VN_STATUS vn_get_ssys_id_flash(VN_ADAPTER_HANDLE h, PVN_UINT32 ssys_id) {
    return by_family(h, [&] { return vn_r4v_get_ssys_id_flash(h, ssys_id); },
                     [&](VN_UINT32) { return vn_kestra_get_ssys_id_flash(h, ssys_id); });
}

VN_STATUS vn_change_wol_status(VN_ADAPTER_HANDLE h, VN_UINT32 enable) {
    return by_family(h, [&] { return vn_r4v_change_wol_status(h, enable); },
                     [&](VN_UINT32) { return vn_kestra_change_wol_status(h, enable); });
}

VN_STATUS vn_check_wol_status(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return by_family(h, [&] { return vn_r4v_check_wol_status(h, status); },
                     [&](VN_UINT32) { return vn_kestra_check_wol_status(h, status); });
}

VN_STATUS vn_get_brdtype(VN_ADAPTER_HANDLE h, PVN_UINT32 brdtype) {
    return by_family(h, [&] { return vn_r4v_get_brdtype(h, brdtype); }, NotSupported{});
}

VN_STATUS vn_get_crystal_freq(VN_ADAPTER_HANDLE h, PVN_UINT32 freq) {
    return by_family(h, [&] { return vn_r4v_get_crystal_freq(h, freq); }, NotSupported{});
}

VN_STATUS vn_get_core_clock(VN_ADAPTER_HANDLE h, PVN_UINT32 clock) {
    return by_family(h, [&] { return vn_r4v_get_core_clock(h, clock); }, NotSupported{});
}

VN_STATUS vn_get_efuse_id(VN_ADAPTER_HANDLE h, PVN_UINT64 efuse_id) {
    return by_family(h, [&] { return vn_r4v_get_efuse_id(h, efuse_id); }, NotSupported{});
}

VN_STATUS vn_get_bus_width(VN_ADAPTER_HANDLE h, PVN_UINT32 BusWidth) {
    return by_family(h, [&] { return vn_r4v_get_bus_width(h, BusWidth); }, NotSupported{});
}

VN_STATUS vn_get_brdtype_from_flash(VN_ADAPTER_HANDLE h, PVN_UINT32 brdtype) {
    return by_family(h, [&] { return vn_r4v_get_brdtype_from_flash(h, brdtype); }, NotSupported{});
}

VN_STATUS vn_check_parity_control_field(VN_ADAPTER_HANDLE h, PVN_UINT32 status, PVN_UINT32 parity_err_count) {
    return by_family(h, [&] { return vn_r4v_check_parity_control_field(h, status, parity_err_count); },
                     NotSupported{});
}

VN_STATUS vn_change_parity_control_field(VN_ADAPTER_HANDLE h, VN_UINT32 status) {
    return by_family(h, [&] { return vn_r4v_change_parity_control_field(h, status); }, NotSupported{});
}
