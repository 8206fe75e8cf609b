// The update side of the flash-update library: combining an image for one
// adapter, writing it region by region in its family's order, checking it
// against the adapter before and after, the option-ROM region writers and
// the library's entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/byte_reader.h"
#include "flash/vnfu_components.h"
#include "flash/vnfu_ilt.h"
#include "flash/vnfu_ops.h"

// The adapter an image is combined for.
struct vnfuHbaIdentifiers {
    uint32_t vendorId;      // subsystem vendor ID
    uint32_t deviceId;      // subsystem device ID
    uint32_t deviceNumber;  // 0
    uint32_t region;        // 0xFF
    uint32_t bufSize;       // 0
    uint16_t deviceCHX;     // PCI device ID
    uint16_t chipRev;
    uint32_t reserved1;
    char acHBAModel[256];
    uint32_t reserved2[256];
};
static_assert(offsetof(vnfuHbaIdentifiers, deviceCHX) == 20 && offsetof(vnfuHbaIdentifiers, acHBAModel) == 28);
static_assert(sizeof(vnfuHbaIdentifiers) == 28 + 256 + 1024);

vnfuHbaIdentifiers vnfu_hba_identifiers(uint32_t ssDeviceID, uint32_t ssVendorID, uint32_t deviceID,
                                        uint16_t chipVersion, const char* acAdapterModel);

// Progress callback of an update.
typedef void (*VNFU_UPDATE_STATUS_HANDLER)(uint32_t code);

// ---- combination ----
// Per-region combine results.
enum : uint8_t { VNFU_COMBINE_FAIL_BOOT = 0xEE, VNFU_COMBINE_FAIL_OTHER = 0xF1, VNFU_COMBINE_FAIL_ISCSI = 0xEB,
                 VNFU_COMBINE_FAIL_FW = 0xED };

// Each copies every region of the card type and chip revision from `image`
// into `updated` (the same size) at its own offset, patched for the adapter,
// then the time-stamped ILT at offset 0. The number of regions combined, or
// a per-region failure code.
int16_t vnfuCombineR4VImageComponentsInBuffer(flash::MutableBytes updated, flash::Bytes image, uint16_t totalImages,
                                              int16_t cardType, vnfuHbaIdentifiers subSystemInfo);
int16_t vnfuCombineKestraImageComponentsInBuffer(flash::MutableBytes updated, flash::Bytes image,
                                                 uint16_t totalImages, int16_t cardType,
                                                 vnfuHbaIdentifiers subSystemInfo);
int16_t vnfuCombineVintraImageComponentsInBuffer(flash::MutableBytes updated, flash::Bytes image,
                                                 uint16_t totalImages, int16_t cardType,
                                                 vnfuHbaIdentifiers subSystemInfo);
uint8_t vnfuCombineR4VImage(flash::MutableBytes updated, const ILT_Region_t* region, flash::Bytes image,
                            vnfuHbaIdentifiers subSystemInfo);
uint8_t vnfuCombineKestraImage(flash::MutableBytes updated, const ILT_Region_t* region, flash::Bytes image,
                               vnfuHbaIdentifiers subSystemInfo);
uint8_t vnfuCombineVintraImage(flash::MutableBytes updated, const ILT_Region_t* region, flash::Bytes image,
                               vnfuHbaIdentifiers subSystemInfo);
// The family's combination for a device (R4V, Kestra, Vintra), or -1.
int16_t vnfu_combine_for_device(uint32_t deviceID, flash::MutableBytes updated, flash::Bytes image, int16_t cardType,
                                const vnfuHbaIdentifiers& ids);

// ---- validation ----
VNFU_STATUS vnfuValidateFlash(uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID, uint16_t chipVersion,
                              int imageBufSize, const uint8_t* imageBuf, MultibootVersions* pVersions,
                              int16_t* pCardType, const VNFU_FLASH_LAYOUT_TABLE* pFLT);
VNFU_STATUS vnfuPostValidateFlash(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf);

// ---- update drivers ----
VNFU_STATUS vnfuFlashUpdateR4V(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                               uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                               int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback);
VNFU_STATUS vnfuFlashUpdateKestra(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback);
VNFU_STATUS vnfuFlashUpdateVintra(void* portID, int dufIndex, uint32_t deviceID, uint32_t ssDeviceID,
                                  uint32_t ssVendorID, uint16_t chipVersion, const char* acAdapterModel,
                                  int imageBufSize, const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback);

// ---- option-ROM region writers and region read ----
int32_t vnfuEthernetUpdateR4VOptionRom(void* portID, int dufIndex, uint8_t* pBuffer, uint32_t Region,
                                       uint32_t RegionSize);
int32_t vnfuFCUpdateR4VOptionRom(void* portID, int dufIndex, uint16_t chipVersion, uint8_t* pBuffer, uint32_t Region,
                                 uint32_t RegionSize);
// Reads region RegionNo at its layout size into a buffer of `bufferSize`
// bytes: 0 (also when the layout lacks it), 1 layout or read failure or a
// region larger than the buffer (nothing read), 37 no regions.
int32_t vnfuGetHBAOptionROMInfos(void* portID, int dufIndex, uint8_t* OptionROMBuffer, uint32_t RegionNo,
                                 uint32_t bufferSize);

// ---- entry points ----
VNFU_STATUS vnfuUpdateFirmwareImage2(void* portID, uint32_t deviceID, uint16_t chipVersion, uint32_t subsysDeviceID,
                                     uint32_t subsysVendorID, const char* acAdapterModel, uint32_t bufSize,
                                     const uint8_t* imageBuf, VNFU_UPDATE_STATUS_HANDLER callback);
VNFU_STATUS vnfuValidateFirmwareImage(uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID,
                                      uint16_t chipVersion, uint32_t imageBufSize, const uint8_t* imageBuf);
VNFU_STATUS vnfuPostValidateFirmwareImage(void* portID, uint32_t deviceID, uint32_t ssDeviceID, uint32_t ssVendorID,
                                          uint16_t chipVersion, const char* acAdapterModel, uint32_t imageBufSize,
                                          const uint8_t* imageBuf);

// ---- supported adapters and boot information ----
struct VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY {
    uint32_t deviceID;
    uint32_t vendorID;
    uint32_t subsystemDeviceID;  // 0xFFFF any
    uint32_t subsystemVendorID;  // 0xFFFF any
};
static_assert(sizeof(VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY) == 16);

struct VNFU_BOOTINFO_T {
    uint32_t ISCSIFlags;
    uint8_t ISCSIMode;
    uint8_t FCBFSEnabled;
    uint8_t reserved[128];
};

// The list (malloc'd, the caller frees it) and its count; 1 missing output,
// 25 no usable layout table, 4 no memory.
VNFU_STATUS vnfuGetFirmwareImageSupportedAdapters(VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, uint32_t* cardCount,
                                                  const uint8_t* imageBuffer, uint32_t imageBufferSize);
// As above plus the chip-revision text (malloc'd, at most 191 characters).
VNFU_STATUS vnfuGetFirmwareImageSupportedAdaptersV2(VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList,
                                                    uint32_t* cardCount, char** chipIDs, const uint8_t* imageBuffer,
                                                    uint32_t imageBufferSize);
// As V2; a plain FC firmware file gets a fixed list.
VNFU_STATUS vnfuGetFirmwareImageSupportedAdaptersV3(VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList,
                                                    uint32_t* cardCount, char** chipIDs, const uint8_t* imageBuffer,
                                                    uint32_t imageBufferSize);
bool vnfuValidateFCFirmwareImage(const uint8_t* imageBuffer, uint32_t imageBufferSize, const char* chxHWType,
                                 uint32_t chxHWTypeLen);
VNFU_STATUS vnfuGetPortBootInfo(void* portID, uint32_t deviceID, uint32_t physicalPort, VNFU_BOOTINFO_T* pBootInfo);
