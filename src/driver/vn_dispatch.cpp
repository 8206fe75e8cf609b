// Family-dispatched entry points for identity, flash and flags: each hands
// its call to the operation the family's row names.
#include "vn_dispatch.h"

#include "driver/vn_read_once.h"

#include <cstring>
#include <string>

using vn::dispatch::call;
using vn::family::Ops;

// The NIC-partitioning check of every port asks each management function
// for its serial number: within a pass over the adapters each is read from
// the adapter once.
VN_STATUS vn_get_serial_id(VN_ADAPTER_HANDLE h, char* serial_id) {
    constexpr size_t kKept = 64;  // longer ones are never kept
    char text[kKept] = {};
    // The prefix and the interface name, as in "serial/eth0", keep other ports and other kinds of
    // kept values apart. A null interface gives an empty key, which the tests of h below keep from
    // being used.
    const std::string key = h ? std::string("serial/") + h : std::string();
    if (h && serial_id && vn::read_once::kept(key, text, sizeof text)) {
        // Copies the text with its terminator, 13 bytes for a serial number of 12 characters, so
        // the caller's buffer is written no further than the text needs.
        std::memcpy(serial_id, text, std::strlen(text) + 1);
        return VN_STATUS_SUCCESS;
    }
    VN_STATUS st = call(h, &Ops::serial_id, serial_id);
    // A failure is not kept, so the next call asks the adapter again.
    if (st == VN_STATUS_SUCCESS && h && serial_id) {
        // The search stops after 64 bytes. A text with no terminator among them gives n = 64 and
        // is not kept, though the caller still receives it.
        const size_t n = strnlen(serial_id, kKept);
        if (n < kKept) {
            // The terminator is not copied: it comes from the zeros that text was set up with, and
            // the strlen above depends on it when the entry is read back.
            std::memcpy(text, serial_id, n);
            vn::read_once::keep(key, text, sizeof text);
        }
    }
    return st;
}
VN_STATUS vn_get_chip_revision_bin(VN_ADAPTER_HANDLE h, VN_UINT32* chip_rev) {
    return call(h, &Ops::chip_revision_bin, chip_rev);
}
VN_STATUS vn_get_chip_model(VN_ADAPTER_HANDLE h, VN_UINT32* chip_model) {
    return call(h, &Ops::chip_model, chip_model);
}
VN_STATUS vn_get_ssys_id(VN_ADAPTER_HANDLE h, VN_UINT32* ssys_id) { return call(h, &Ops::ssys_id, ssys_id); }

// The family operation receives 0 in place of the caller's size.
VN_STATUS vn_get_permanent_mac(VN_ADAPTER_HANDLE h, PVN_PINT8 macbuffer, VN_SIZE) {
    // The zero has to stay as the size's placeholder. `call` compares the number of arguments it
    // is given with the operation's parameters to decide whether to append the family, so dropping
    // one changes that decision.
    return call(h, &Ops::permanent_mac, macbuffer, VN_SIZE{0});
}

VN_STATUS vn_get_bios_version(VN_ADAPTER_HANDLE h, PVN_PINT8 str) { return call(h, &Ops::bios_version, str); }
// This operation takes the family as well. One argument fewer is passed than it has parameters, so
// `call` appends the family at the end; the R4V row drops it again in r4v_fw_flash_version.
VN_STATUS vn_get_fw_flash_version(VN_ADAPTER_HANDLE h, PVN_PINT8 str) { return call(h, &Ops::fw_flash_version, str); }
VN_STATUS vn_get_adapter_model(VN_ADAPTER_HANDLE h, PVN_UINT8 adapter_model) {
    return call(h, &Ops::adapter_model, adapter_model);
}
VN_STATUS vn_r4v_get_flt(VN_ADAPTER_HANDLE h, FLASH_LAYOUT_TABLE** pflt, PVN_UINT32 size) {
    return call(h, &Ops::get_flt, pflt, size);
}
VN_STATUS vn_find_flt_entry(VN_ADAPTER_HANDLE h, VN_UINT32 region, s_flash_layout_entry* entry) {
    return call(h, &Ops::find_flt_entry, region, entry);
}
VN_STATUS vn_r4v_read_flash_region(VN_ADAPTER_HANDLE h, VN_UINT32 base, VN_SIZE size, PVN_UINT32 ptr_32) {
    // The size counts bytes although the buffer is made of 32-bit words: vn_get_sriov_status asks
    // for 2048 bytes into 512 words.
    return call(h, &Ops::read_flash_region, base, size, ptr_32);
}
VN_STATUS vn_read_flash_region_part(VN_ADAPTER_HANDLE h, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size,
                                    void* buffer) {
    return call(h, &Ops::read_flash_region_part, region, offset, size, buffer);
}
VN_STATUS vn_r4v_write_flash_region(VN_ADAPTER_HANDLE h, VN_UINT32 region, VN_SIZE size, PVN_UINT32 ptr32) {
    return call(h, &Ops::write_flash_region, region, size, ptr32);
}
VN_STATUS vn_check_pxe_status(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return call(h, &Ops::check_pxe_status, status);
}
VN_STATUS vn_change_pxe_status(VN_ADAPTER_HANDLE h, VN_UINT32 enable) {
    return call(h, &Ops::change_pxe_status, enable);
}
VN_STATUS vn_get_camram_macaddr(VN_ADAPTER_HANDLE h, VN_UINT8 mac_list[]) {
    return call(h, &Ops::camram_macaddr, mac_list);
}
VN_STATUS vn_get_local_dcbx_params(VN_ADAPTER_HANDLE h, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    return call(h, &Ops::get_local_dcbx_params, ptr32, buff_len);
}
VN_STATUS vn_set_local_dcbx_params(VN_ADAPTER_HANDLE h, PVN_UINT32 ptr32, PVN_UINT32 buff_len) {
    return call(h, &Ops::set_local_dcbx_params, ptr32, buff_len);
}
VN_STATUS vn_get_mem_clock(VN_ADAPTER_HANDLE h, PVN_UINT32 clock) { return call(h, &Ops::mem_clock, clock); }
VN_STATUS vn_get_partnumber(VN_ADAPTER_HANDLE h, PVN_PINT8 partnumber) { return call(h, &Ops::partnumber, partnumber); }
VN_STATUS vn_get_ssys_id_flash(VN_ADAPTER_HANDLE h, PVN_UINT32 ssys_id) {
    return call(h, &Ops::ssys_id_flash, ssys_id);
}
VN_STATUS vn_change_wol_status(VN_ADAPTER_HANDLE h, VN_UINT32 enable) {
    return call(h, &Ops::change_wol_status, enable);
}
VN_STATUS vn_check_wol_status(VN_ADAPTER_HANDLE h, PVN_UINT32 status) {
    return call(h, &Ops::check_wol_status, status);
}
// The row of Kestra and Vintra holds null here, as it does for crystal_freq, core_clock, efuse_id,
// bus_width and brdtype_from_flash. `call` then answers VN_STATUS_NOT_SUPPORTED and the output
// stays unwritten.
VN_STATUS vn_get_brdtype(VN_ADAPTER_HANDLE h, PVN_UINT32 brdtype) { return call(h, &Ops::brdtype, brdtype); }
VN_STATUS vn_get_crystal_freq(VN_ADAPTER_HANDLE h, PVN_UINT32 freq) { return call(h, &Ops::crystal_freq, freq); }
VN_STATUS vn_get_core_clock(VN_ADAPTER_HANDLE h, PVN_UINT32 clock) { return call(h, &Ops::core_clock, clock); }
VN_STATUS vn_get_efuse_id(VN_ADAPTER_HANDLE h, PVN_UINT64 efuse_id) { return call(h, &Ops::efuse_id, efuse_id); }
VN_STATUS vn_get_bus_width(VN_ADAPTER_HANDLE h, PVN_UINT32 BusWidth) { return call(h, &Ops::bus_width, BusWidth); }
VN_STATUS vn_get_brdtype_from_flash(VN_ADAPTER_HANDLE h, PVN_UINT32 brdtype) {
    return call(h, &Ops::brdtype_from_flash, brdtype);
}
VN_STATUS vn_check_parity_control_field(VN_ADAPTER_HANDLE h, PVN_UINT32 status, PVN_UINT32 parity_err_count) {
    return call(h, &Ops::check_parity_control_field, status, parity_err_count);
}
VN_STATUS vn_change_parity_control_field(VN_ADAPTER_HANDLE h, VN_UINT32 status) {
    // On Kestra and Vintra the parity operations are null too, so a change request ends in `call`
    // with VN_STATUS_NOT_SUPPORTED.
    return call(h, &Ops::change_parity_control_field, status);
}
