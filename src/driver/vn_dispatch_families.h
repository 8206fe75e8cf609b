// The chip families the library serves, one row each: the device ID that
// names the family, the driver that serves it, which operations take its
// calls and where its per-port settings lie. Nothing else tells families
// apart by device ID or driver name.
#pragma once

#include "driver/vn_flash.h"

namespace vn::family {

using RegionTransfer = VN_STATUS (*)(char* device, VN_UINT32 region, VN_SIZE size, PVN_UINT32 buffer);

struct Row {
    VN_UINT16 device_id;        // PCI device ID of the family's NIC functions
    VN_UINT32 family;           // VN_FAMILY_*
    const char* driver;         // the kernel driver serving it
    bool kestra_ops;            // served by the Kestra/Vintra operations (else the R4V ones)
    unsigned dcbx_ports;        // ports with a local DCBX region of their own
    RegionTransfer read_region;  // the family's flash region transfers
    RegionTransfer write_region;
    unsigned npar_functions;    // partitioning functions; 0: as the driver reports
};

// Null when no family has it.
const Row* by_device_id(VN_UINT16 device_id);
const Row* by_family(VN_UINT32 family);
// Whether `driver` serves one of the families.
bool served_by(const char* driver);

}  // namespace vn::family
