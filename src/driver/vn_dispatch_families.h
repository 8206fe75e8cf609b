// The chip families the library serves, one row each: the device ID that
// names the family, the driver that serves it, the table of operations that
// take its calls and where its per-port settings lie. Nothing else tells families
// apart by device ID or driver name.
#pragma once

#include "driver/vn_flash.h"

namespace vn::family {

using RegionTransfer = VN_STATUS (*)(char* device, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer);

// The operations of one family, one member per family-dispatched entry point;
// null where the family has no such operation (the entry point then answers
// VN_STATUS_NOT_SUPPORTED).
struct Ops {
    using Dev = char*;
    VN_STATUS (*serial_id)(Dev, char*);
    VN_STATUS (*chip_revision_bin)(Dev, VN_UINT32*);
    VN_STATUS (*chip_model)(Dev, VN_UINT32*);
    VN_STATUS (*ssys_id)(Dev, VN_UINT32*);
    VN_STATUS (*permanent_mac)(Dev, char*, VN_SIZE);
    VN_STATUS (*bios_version)(Dev, char*);
    VN_STATUS (*fw_flash_version)(Dev, char*, VN_UINT32 family);
    VN_STATUS (*adapter_model)(Dev, VN_UINT8*);
    VN_STATUS (*get_flt)(Dev, FLASH_LAYOUT_TABLE**, VN_UINT32*);
    VN_STATUS (*find_flt_entry)(Dev, VN_UINT32 region, s_flash_layout_entry*);
    RegionTransfer read_flash_region;
    VN_STATUS (*read_flash_region_part)(Dev, VN_UINT32 region, VN_UINT32 offset, VN_UINT32 size, void*);
    RegionTransfer write_flash_region;
    VN_STATUS (*check_pxe_status)(Dev, VN_UINT32*);
    VN_STATUS (*change_pxe_status)(Dev, VN_UINT32);
    VN_STATUS (*camram_macaddr)(Dev, VN_UINT8*);
    VN_STATUS (*get_local_dcbx_params)(Dev, PVN_UINT32, PVN_UINT32);
    VN_STATUS (*set_local_dcbx_params)(Dev, PVN_UINT32, PVN_UINT32);
    VN_STATUS (*mem_clock)(Dev, VN_UINT32*);
    VN_STATUS (*partnumber)(Dev, char*);
    VN_STATUS (*ssys_id_flash)(Dev, VN_UINT32*);
    VN_STATUS (*change_wol_status)(Dev, VN_UINT32);
    VN_STATUS (*check_wol_status)(Dev, VN_UINT32*);
    VN_STATUS (*brdtype)(Dev, VN_UINT32*);
    VN_STATUS (*crystal_freq)(Dev, VN_UINT32*);
    VN_STATUS (*core_clock)(Dev, VN_UINT32*);
    VN_STATUS (*efuse_id)(Dev, VN_UINT64*);
    VN_STATUS (*bus_width)(Dev, VN_UINT32*);
    VN_STATUS (*brdtype_from_flash)(Dev, VN_UINT32*);
    VN_STATUS (*check_parity_control_field)(Dev, VN_UINT32*, VN_UINT32*);
    VN_STATUS (*change_parity_control_field)(Dev, VN_UINT32);
    VN_STATUS (*cr_test)(Dev, VN_UINT32*);
    VN_STATUS (*hw_test)(Dev, VN_UINT32*);
    VN_STATUS (*eeprom_test)(Dev, VN_UINT32*, char*, unsigned int*);
};

struct Row {
    VN_UINT16 device_id;        // PCI device ID of the family's NIC functions
    VN_UINT32 family;           // VN_FAMILY_*
    const char* driver;         // the kernel driver serving it
    const Ops* ops;             // the operations that take the family's calls
    unsigned dcbx_ports;        // ports with a local DCBX region of their own
    unsigned npar_functions;    // partitioning functions; 0: as the driver reports
};

// Null when no family has it.
const Row* by_device_id(VN_UINT16 device_id);
const Row* by_family(VN_UINT32 family);
// Whether `driver` serves one of the families.
bool served_by(const char* driver);

}  // namespace vn::family
