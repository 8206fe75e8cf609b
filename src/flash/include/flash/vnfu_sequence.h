// Chip families of the flash-update library and the order in which each
// family's flash regions are written.
#pragma once

#include <cstdint>

#include "flash/vnfu_ops.h"

// Family tests by the PCI device ID of the adapter function.
bool vnfuIsR4VDevice(int32_t deviceID);
bool vnfuIsKestraDevice(int32_t deviceID);
bool vnfuIsVintraDevice(int32_t deviceID);
bool vnfuIsTazmirDevice(int32_t deviceID);

// Region codes the update engine knows.
enum : uint32_t {
    VNFU_REGION_FC_FW = 0x01,
    VNFU_REGION_BOOTCODE = 0x07,  // FCoE boot code on R4V, FC boot code on Kestra
    VNFU_REGION_FC_VPD_0 = 0x14,
    VNFU_REGION_FC_VPD_1 = 0x16,
    VNFU_REGION_NIC_BOOTCODE = 0x2E,
    VNFU_REGION_ISCSI_BOOTCODE = 0x4F,
    VNFU_REGION_CRBINIT = 0x70,
    VNFU_REGION_BOARD_CONFIG = 0x71,
    VNFU_REGION_BOOTLOADER = 0x72,
    VNFU_REGION_PEGTUNE = 0x73,
    VNFU_REGION_FW_R4V_54 = 0x74,
    VNFU_REGION_NIC_VPD = 0x81,
    VNFU_REGION_FW = 0x97,
    VNFU_REGION_FCOE_BOOTCODE = 0xA2,
    VNFU_REGION_MINIDUMP_TEMPLATE = 0xA3,
    VNFU_REGION_FCOE_FW = 0xA4,
    VNFU_REGION_RESET_SEQUENCE = 0xB1,
};

// Room a caller gives a sequence; no family fills more.
constexpr uint32_t VNFU_MAX_SEQUENCE = 13;

// The R4V firmware region for a chip revision: 0x74, 0x97, or 0 for a
// revision that has no firmware region.
uint32_t vnfuR4VFirmwareRegion(uint16_t chipVersion);

// iltOnly non-zero leaves out the VPD regions (the sequence only checks an
// image); Vintra keeps its one VPD region either way.
void vnfuInitR4VFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount, uint16_t chipVersion, int iltOnly);
void vnfuInitKestraFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount, int iltOnly);
void vnfuInitVintraFlashUpdateSequence(uint32_t* sequence, uint32_t* sequenceCount);

// The family's sequence for a device; false (count 0) for a device of no
// updatable family.
bool vnfuInitFlashUpdateSequence(int32_t deviceID, uint16_t chipVersion, int iltOnly, uint32_t* sequence,
                                 uint32_t* sequenceCount);

// Progress codes passed to an update's status callback.
enum : uint32_t {
    VNFU_PROGRESS_VALIDATE = 1,
    VNFU_PROGRESS_FCOE_BOOTCODE = 2,
    VNFU_PROGRESS_ISCSI_BOOTCODE = 3,
    VNFU_PROGRESS_NIC_BOOTCODE = 4,
    VNFU_PROGRESS_CRBINIT = 5,
    VNFU_PROGRESS_BOOTLOADER = 6,
    VNFU_PROGRESS_PEGTUNE = 7,
    VNFU_PROGRESS_FIRMWARE = 8,
    VNFU_PROGRESS_NIC_VPD = 9,
    VNFU_PROGRESS_DONE = 10,
    VNFU_PROGRESS_FC_BOOTCODE = 11,
    VNFU_PROGRESS_FCOE_FIRMWARE = 12,
    VNFU_PROGRESS_FC_FIRMWARE = 13,
    VNFU_PROGRESS_FC_VPD_0 = 14,
    VNFU_PROGRESS_FC_VPD_1 = 15,
    VNFU_PROGRESS_MINIDUMP_TEMPLATE = 16,
    VNFU_PROGRESS_RESET_SEQUENCE = 17,
};

// Progress code of a region written by the walk of a family's driver
// (0 for a region the walk never reports).
uint32_t vnfuRegionProgressCode(uint32_t region, int32_t deviceID);

// Status of a failed write of `region` (1 for a region without its own).
VNFU_STATUS vnfuGetUpdateErrorCode(uint32_t region, uint32_t deviceID);
