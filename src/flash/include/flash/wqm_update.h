// The older flash-update path: adapters served through the storage-
// management library. The library is bound by the API; its entry points
// reach this library as a record of function pointers (wqmFlashSetOps),
// so nothing here links the API.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/wqm_types.h"

struct WQM_FLASH_OPS {
    WQ_UINT32 (*GetOptionRomLayout)(int Device, WQ_UINT16 HbaDevPortNum, WQM_OPT_ROM_LAYOUT* pLayout);
    WQ_UINT32 (*GetOptionRomEx)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                WQ_UINT32 Region);
    WQ_UINT32 (*UpdateOptionRomEx)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                   WQ_UINT32 Region);
    WQ_UINT32 (*UpdateOptionRomEx2)(int Device, WQ_UINT16 HbaDevPortNum, WQ_PUINT8 pBuffer, WQ_UINT32 BufferSize,
                                    WQ_UINT32 Region);
    WQ_PINT8 (*GetErrorString)(WQ_UINT32 ErrorCode);
    WQ_UINT32 (*GetVariableValue)(int Device, WQ_PVOID pNVRam, EnumNVRAMVar parmNumber);
    int (*GetCHXType)(const WQMDevice* pDevice);
    WQ_UINT32 (*UpdateNodeProperty)(WQMDevice* pDevice);
    // The device-classification and text helpers the present-versions
    // report shares with the API.
    int (*Get4GbAnd8GbCHXType)(WQMDevice* pDevice);
    int (*CleanStr)(const char* RevIn, char* RevOut, size_t outSize);
    int (*getVersion)(char* cVersion);
    int (*isFcodeVersion)(const char* FlashVersionString);
    // One finished line of the library log (1 info, 100 debug).
    void (*LogMessage)(WQ_INT32 messageType, const char* text);
};

// Replaces the entry points; a missing one answers 0x20000066 (0 for the
// CHX type, nothing for the log).
void wqmFlashSetOps(const WQM_FLASH_OPS& ops);
const WQM_FLASH_OPS& wqmFlashOps();

// Message types of the older library's log.
enum : WQ_INT32 { WQM_LOG_INFO = 1, WQM_LOG_DEBUG = 100 };

// ---- device classification ----
int CheckAdapterFlashUpdateStatus(WQMDevice* pDevice);
int CheckPortUpdateOption(WQMDevice* pDevice);
int QueryHBAType(WQMDevice* pDevice);
int isVirtualPortHBA(WQMDevice* pDevice);
int isLOXHBA(WQMDevice* pDevice);
int isKRZ8GMezzHBA(WQMDevice* pDevice);
int isEDCUpdateSupported(WQMDevice* pDevice);
int isAdapterSupported(WQMDevice* pDevice, WQ_UINT16* pCHXType);

// Writes the adapter's present boot-code and firmware versions (its node
// data) to the library log; 0, `pVersions` untouched.
namespace flash::older {
struct MultibootVersions;
}
int32_t GetHBAOptionROMimageVersions(WQMDevice* pDeviceIter, flash::older::MultibootVersions* pVersions);

// ---- update entry, writers and region reader ----
constexpr WQ_UINT32 WQM_REQUEST_ALL_REGIONS = 255;

int32_t updateOptionROMSingleHBA(WQMDevice* pDevice, WQ_UINT8* ROMFileName, WQ_UINT16* NoHBAUpdated,
                                 WQ_UINT32 RequestRegion, WQ_UINT8* pFlashImage, int32_t FlashImageSize);
int32_t doCHXCheckForOptionROM(WQMDevice* pDevice);
int32_t AppUpdateOptionRomEx(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize);
int32_t AppUpdateOptionRomEx2(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize);
int32_t EthernetUpdateOptionRom(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize,
                                WQ_UINT32 RequestRegion);
int32_t FCUpdateOptionRom(WQMDevice* pDevice, WQ_UINT8* pBuffer, WQ_UINT32 Region, WQ_UINT32 RegionSize,
                          WQ_UINT32 RequestRegion);
// Reads region RegionNo into a buffer of `bufferSize` bytes: 0 (also when
// the layout lacks the region, buffer untouched), 8 no device, 37 no regions,
// a failed read or a region larger than the buffer (nothing read), 38
// layout not read, 115 no memory.
int32_t getHBAOptionROMInfos(WQMDevice* pDevice, WQ_UINT8* OptionROMBuffer, WQ_UINT32 RegionNo,
                             WQ_UINT32 bufferSize);
WQ_UINT32 OSSSleep(WQ_UINT32 sleepLengthInSeconds);

// ---- VPD version keywords ----
// 0 when a byte 0x78 (the end tag) lies within the first `size` bytes; 2
// when none does or the buffer is NULL.
int32_t cnaVerifyVpdEndTag(const uint8_t* buffer, uint32_t size);
// Older form: overwrites every field `keyword` (VPD-R and VPD-W) with as many
// bytes of `data` (of `dataSize` bytes, zeros past it) as the field holds,
// renews and verifies the checksum. 0; 160 missing tag or a length that
// points outside the buffer; 164 not found; 161 no "RV"; 162 bad checksum.
int32_t UpdateVpdField(uint8_t* buffer, uint32_t size, const char* keyword, const char* data, size_t dataSize);


// The new versions the FC VPDs receive (the New bytes of the validated
// image's components).
struct WqmVpdVersions {
    WQ_UINT8 efi[2];        // "V1"
    WQ_UINT8 riscFw[3];     // "V3"
    WQ_UINT8 bios[2];       // "V4"
    WQ_UINT8 fcode[2];      // "V5"
    WQ_UINT8 multiboot[3];  // "RM"
};

// One VPD region: 0, 8 no device, 36 (FC) / 26 (NIC) wrong region, 115 no
// memory, the read's status, 166 blank, 161 no start or end tag, a keyword
// edit's status, the write's status. The NIC form takes the image version
// from the layout table at the start of the combined buffer.
int32_t UpdateFCVpdRegion(WQMDevice* pDevice, const WqmVpdVersions* pVersions, WQ_UINT32 iRegionNo,
                          WQ_UINT32 iVpdSize, WQ_UINT8* pReturnVpdForRestore);
int32_t UpdateNicVpdRegion(WQMDevice* pDevice, const WQ_UINT8* pFlashImageFileBuffer, size_t bufferSize,
                           WQ_UINT32 iRegionNo, WQ_UINT32 iVpdSize, WQ_UINT8* pReturnVpdForRestore);
// Both VPDs of a pair, a blank or damaged one restored from its partner.
int32_t UpdateAndRestoreFCVpds(WQMDevice* pDevice, const WqmVpdVersions* pVersions, WQ_UINT32 iVpdSize);
int32_t UpdateAndRestoreNicVpds(WQMDevice* pDevice, const WQ_UINT8* pFlashImageFileBuffer, size_t bufferSize,
                                WQ_UINT32 iVpdSize);

// ---- multiboot update of a converged adapter ----
// The adapter an image is combined for.
struct sHbaIdentifiers {
    WQ_UINT32 vendorId;      // subsystem vendor ID
    WQ_UINT32 deviceId;      // subsystem device ID
    WQ_UINT32 deviceNumber;  // the device's instance number
    WQ_UINT32 region;        // the request, 255
    WQ_UINT32 bufSize;
    WQ_INT32 iReserved[256];
    char acHBAModel[256];
};

struct ILT_Region_t;
int32_t CNAOptionROMRegionUpdate(WQMDevice* pDevice, WQ_UINT8* pFlashImageFile, WQ_UINT32 RequestRegion,
                                 WQ_UINT8* pFlashImage, int32_t FlashImageSize);
void InitCNAFlashUpdateSequence(WQ_UINT32* CNAFlashUpdateSequence);
// The buffers are `size` bytes each (the image's size).
int16_t CombineImageComponentsInBuffer(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, WQ_UINT16 totalImages,
                                       int16_t cardType, const sHbaIdentifiers& subSystemInfo);
WQ_UINT8 CombineImage(WQ_UINT8* updated, size_t size, const ILT_Region_t* region, const WQ_UINT8* buffer,
                      const sHbaIdentifiers& subSystemInfo);
int UpdateFirmware(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region);
int UpdateNICBootCode(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region);
int UpdateFCoEBootCode(WQ_UINT8* updated, size_t size, const WQ_UINT8* buffer, const ILT_Region_t* region,
                       const sHbaIdentifiers& subSystemInfo, WQ_UINT16 deviceID);
