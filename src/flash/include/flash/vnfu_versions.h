// The versions an image file carries and the versions on an adapter's flash,
// as the same twenty texts side by side.
#pragma once

#include "flash/byte_reader.h"
#include "flash/vnfu_ops.h"

#include <cstddef>

constexpr std::size_t VNFU_VERSION_TEXT_SIZE = 24;

struct VNFU_FW_IMAGE_VERSIONS {
    char MultiBootVersion[VNFU_VERSION_TEXT_SIZE];
    char MultiBootVersionF2[VNFU_VERSION_TEXT_SIZE];
    char FCFirmwareVersion[VNFU_VERSION_TEXT_SIZE];
    char FCoEFirmwareVersion[VNFU_VERSION_TEXT_SIZE];
    char NICFirmwareVersion[VNFU_VERSION_TEXT_SIZE];
    char NicBiosBoot[VNFU_VERSION_TEXT_SIZE];
    char NicFCodeBoot[VNFU_VERSION_TEXT_SIZE];
    char NicEFIBoot[VNFU_VERSION_TEXT_SIZE];
    char FCBiosBoot[VNFU_VERSION_TEXT_SIZE];
    char FCFCodeBoot[VNFU_VERSION_TEXT_SIZE];
    char FCEFIBoot[VNFU_VERSION_TEXT_SIZE];
    char FCoEBiosBoot[VNFU_VERSION_TEXT_SIZE];
    char FCoEFCodeBoot[VNFU_VERSION_TEXT_SIZE];
    char FCoEEFIBoot[VNFU_VERSION_TEXT_SIZE];
    char iSCSIBiosBoot[VNFU_VERSION_TEXT_SIZE];
    char iSCSIFCodeBoot[VNFU_VERSION_TEXT_SIZE];
    char iSCSIEFIBoot[VNFU_VERSION_TEXT_SIZE];
    char CRBInit[VNFU_VERSION_TEXT_SIZE];
    char PegTune[VNFU_VERSION_TEXT_SIZE];
    char BootLoader[VNFU_VERSION_TEXT_SIZE];
};
static_assert(sizeof(VNFU_FW_IMAGE_VERSIONS) == 480);

// Multiboot version record of an image without a usable layout table.
struct MBI_Version_t {
    char signature[4];  // "VMBV"
    VN_UINT8 versionMajor;
    VN_UINT8 versionMinor;
    VN_UINT8 versionSubMinor;
    VN_UINT8 build_month;
    VN_UINT8 build_date;
    VN_UINT8 pad0;
    VN_UINT16 build_year;
    VN_UINT8 reserved_0[4];
    VN_UINT8 version_string_len;
    char version_string[36];
    VN_UINT8 reserved_1[10];
    VN_UINT8 pad1;
    VN_UINT16 checksum;
};
static_assert(sizeof(MBI_Version_t) == 66 && offsetof(MBI_Version_t, version_string) == 17 &&
              offsetof(MBI_Version_t, checksum) == 64);

constexpr std::size_t VNFU_MBV_OFFSET = 0xBFFC0;

// True when the image is longer than 0xC0001 bytes and holds "VMBV" at 0xBFFC0.
bool vnfuValidateMBV(flash::Bytes image);

// The versions an image carries: 0; 1 without a record or image; 25 neither a
// usable layout table nor a multiboot version record; the component walk's
// failure (2 or 9) when a component could not be read (the two multiboot
// texts are set all the same).
VNFU_STATUS vnfuGetFirmwareImageVersion(VNFU_FW_IMAGE_VERSIONS* pVersions, flash::Bytes image);

// The versions on an adapter's flash, region by region through the
// operations table: 0; 27 without a record; 2 unregistered device or a family
// other than R4V, Kestra and Vintra; else the failing step's status (texts of
// earlier steps stay).
VNFU_STATUS vnfuGetFlashVersions(void* portID, VN_UINT32 deviceID, VN_UINT32 chipVersion,
                                 VNFU_FW_IMAGE_VERSIONS* pVersions);
