// The API's flash calls: whole flash regions of both access paths, NIC boot
// versions, and the storage library's entry points handed to the flash
// library's older update path.
#pragma once

#include <cstddef>
#include <functional>

#include "cna/cna_types.h"
#include "flash/vnfu_update.h"
#include "flash/wqm_update.h"

// ---- region glue ----
// Each getter hands out a malloc'd buffer holding the whole region (the
// caller frees it with free) and its length; on any failure the buffer is
// null and the length 0.
// Storage-library device: 5 region not in the layout, 13 no memory, 14 layout
// query failed, 26 read failed.
CNA_STATUS cnaGetFlashRegion(int device, CNA_UINT32 region, CNA_UINT8** buffer, CNA_UINT32* length);
namespace cna {
// cnaGetFlashRegion's requests and statuses, the region read into the room
// `room(size)` gives (null: no memory); the length is 0 on any failure.
// With `head` not 0 only the region's first `head` bytes (all of a shorter
// region) are read, for a reader that looks at no more: the library reads a
// region from its start.
CNA_STATUS read_flash_region(int device, CNA_UINT32 region, const std::function<CNA_UINT8*(CNA_UINT32)>& room,
                             CNA_UINT32* length, CNA_UINT32 head = 0);
}  // namespace cna
// 27 when the library refuses the write.
CNA_STATUS cnaSetFlashRegion(int device, CNA_UINT32 region, CNA_UINT8* buffer, CNA_UINT32 length);
// Hardware-library adapter (interface name): 1 null output, 5 region not in
// the layout table, 13 no memory, else the tool library's status mapped.
CNA_STATUS mkGetFlashRegion(char* handle, CNA_UINT32 region, CNA_UINT8** buffer, CNA_UINT32* length);
// For a reader that needs only some bytes of a region: its length, with the
// statuses mkGetFlashRegion gives before its read; then `size` bytes from
// `offset` (within that length), the words or pages that hold them read as
// the read of the whole region reads them, kept within a pass over the
// adapters, and a failure mapped as that read's.
CNA_STATUS mkGetFlashRegionLength(char* handle, CNA_UINT32 region, CNA_UINT32* length);
CNA_STATUS mkGetFlashRegionPart(char* handle, CNA_UINT32 region, CNA_UINT32 offset, CNA_UINT32 size,
                                CNA_UINT8* buffer);

// The storage library's entry points as the flash library's older update
// path calls them.
WQM_FLASH_OPS cnaWqmFlashOps();

// ---- images ----
// One adapter an image serves; 0xFFFF in a subsystem field means any.
typedef struct CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY {
    CNA_UINT32 deviceID;
    CNA_UINT32 vendorID;
    CNA_UINT32 subsystemDeviceID;
    CNA_UINT32 subsystemVendorID;
} CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY;
static_assert(sizeof(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY) == sizeof(VNFU_IMAGE_SUPPORTED_ADAPTER_ENTRY));

// The list (and chip-revision text) are allocated by the library; the caller
// frees them with cnaFreeMem. 1 for a missing output, else the mapped status.
CNA_STATUS cnaGetFlashImageSupportedAdapters(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                             CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize);
CNA_STATUS cnaGetFlashImageSupportedAdaptersV2(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                               char** chipIDs, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize);
CNA_STATUS cnaGetFlashImageSupportedAdaptersV3(CNA_IMAGE_SUPPORTED_ADAPTER_ENTRY** cardList, CNA_UINT32* cardCount,
                                               char** chipIDs, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize);

// ---- flash image load and chip reset ----
typedef void (*CNA_LOADFLASH_UPDATE_HANDLER)(CNA_UINT32 code);

CNA_STATUS cnaIsChipResetSupported(CNA_HANDLE adapterHandle, CNA_BOOLEAN* isSupported);
// Resets the chip and waits until every installed port is back with its MAC:
// 44 when they are not all back after 60 checks a second apart.
CNA_STATUS cnaChipReset(CNA_HANDLE adapterHandle);
// The permanent MACs of every port of the maker's NIC driver (malloc'd).
CNA_STATUS mkGetInstalledPorts(CNA_UINT32* portCount, CNA_MACADDR** ports);
// `region` must be 255 (the whole image).
CNA_STATUS cnaLoadFlashImageBuffer(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                   CNA_UINT32 region);
CNA_STATUS cnaLoadFlashImageBufferV2(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                     CNA_BOOLEAN resetChip, CNA_LOADFLASH_UPDATE_HANDLER callback);
CNA_STATUS cnaLoadFlashImageBufferV3(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                     CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                                     CNA_LOADFLASH_UPDATE_HANDLER callback);
CNA_STATUS cnaLoadFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_UINT32 region);
CNA_STATUS cnaLoadFlashImageV2(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                               CNA_LOADFLASH_UPDATE_HANDLER callback);
CNA_STATUS cnaLoadFlashImageV3(CNA_HANDLE adapterHandle, CNA_UINT8* imagePath, CNA_BOOLEAN resetChip,
                               CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                               CNA_LOADFLASH_UPDATE_HANDLER callback);
// The tool-library load: the library's progress codes, then 103 before
// post-validation, 101 before the chip reset and 102 at the end. Health
// monitoring suspended for the load is switched back on after it, whatever
// the load's outcome.
CNA_STATUS cnaMkLoadFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                               CNA_BOOLEAN resetChip, CNA_BOOLEAN disableHealthM, CNA_BOOLEAN postValidate,
                               CNA_LOADFLASH_UPDATE_HANDLER callback);
CNA_STATUS loadWQMDevice(CNA_HANDLE adapterHandle, WQMDevice* device);

// ---- validation ----
CNA_STATUS cnaValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                 CNA_BOOLEAN* downgrade);
CNA_STATUS cnaMkValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize,
                                   CNA_BOOLEAN* downgrade);
CNA_STATUS cnaPostValidateFlashImage(CNA_HANDLE adapterHandle, CNA_UINT8* imageBuffer, CNA_UINT32 imageBufferSize);

// ---- flash regions, layout and boot information of an adapter ----
typedef struct CNA_FLASH_LAYOUT_TABLE_REGION {
    CNA_UINT32 Region;
    CNA_UINT32 Size;
    CNA_UINT32 ReadOnly;
    CNA_UINT32 Offset;
    CNA_UINT32 reserved[8];
} CNA_FLASH_LAYOUT_TABLE_REGION;
typedef struct CNA_FLASH_LAYOUT_TABLE {
    CNA_UINT32 Size;  // 8 + 48 per region
    CNA_UINT32 NoOfRegions;
    CNA_FLASH_LAYOUT_TABLE_REGION Region[1];
} CNA_FLASH_LAYOUT_TABLE;
static_assert(sizeof(CNA_FLASH_LAYOUT_TABLE_REGION) == 48);
static_assert(offsetof(CNA_FLASH_LAYOUT_TABLE, Region) == 8);

typedef struct CNA_BOOTINFO_T {
    CNA_UINT16 ISCSIFlags;
    CNA_UINT8 ISCSIMode;
    CNA_BOOLEAN FCBFSEnabled;
    CNA_UINT8 reserved[132];
} CNA_BOOTINFO_T;

CNA_STATUS cnaWQGetOptionRomLayout(CNA_HANDLE portHandle, void* pflt_local, CNA_UINT32* size);
CNA_STATUS cnaWQGetOptionRomLayout2(CNA_HANDLE portHandle, CNA_FLASH_LAYOUT_TABLE** ppflt, CNA_UINT32* pfltsize);
CNA_STATUS cnaWQGetOptionRomRegion(CNA_HANDLE portHandle, CNA_UINT32 region, CNA_UINT32 bufsize, CNA_UINT8* buffer);
CNA_STATUS cnaWQSetOptionRomRegion(CNA_HANDLE portHandle, CNA_UINT32 region, CNA_UINT32 bufsize, CNA_UINT8* buffer);
CNA_STATUS cnaGetFirmwareDump(CNA_HANDLE portHandle, CNA_INT8* minidump_file, CNA_UINT64* dumpSize,
                              CNA_UINT64* dumpType, CNA_UINT64* reserved1);
// Every port or none: a port that refuses gives the ports already changed
// their old states back.
CNA_STATUS cnaSetAdapterFwMiniDumpState(CNA_HANDLE adapterHandle, CNA_UINT32 cna_state);
// Boot modes of the adapter's storage functions; the failure of the reads
// when not one port could be read.
CNA_STATUS cnaGetAdapterBootInfo(CNA_HANDLE adapterHandle, CNA_BOOTINFO_T* pBootInfo);
CNA_STATUS cnaIsolateVelnorNics();
CNA_STATUS cnaRestoreVelnorNics();
// PXE, FCode and EFI versions of the NIC boot code ("N/A" when absent).
CNA_STATUS mkGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                CNA_UINT32 size);
CNA_STATUS wqGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                CNA_UINT32 size);
CNA_STATUS cnaGetNicBootVersions(CNA_HANDLE portHandle, CNA_INT8* pxe, CNA_INT8* fcode, CNA_INT8* efi,
                                 CNA_UINT32 size);

// ---- versions and board configuration ----
// Twenty texts of 24 characters, in the flash-update library's order.
typedef struct CNA_IMAGEVERSIONS {
    char ImageVersionF2[24];
    char ImageVersion[24];
    char FCFirmwareVersion[24];
    char FCoEFirmwareVersions[24];
    char NICFirmwareVersion[24];
    char NicBiosBoot[24];
    char NicFCodeBoot[24];
    char NicEFIBoot[24];
    char FCBiosBoot[24];
    char FCFCodeBoot[24];
    char FCEFIBoot[24];
    char FCoEBiosBoot[24];
    char FCoEFCodeBoot[24];
    char FCoEEFIBoot[24];
    char iSCSIBiosBoot[24];
    char iSCSIFCodeBoot[24];
    char iSCSIEFIBoot[24];
    char CRBInit[24];
    char PegTune[24];
    char BootLoader[24];
} CNA_IMAGEVERSIONS;

CNA_STATUS cnaGetFlashImageVersion(CNA_IMAGEVERSIONS* imageVersions, CNA_UINT8* imageBuffer,
                                   CNA_UINT32 imageBufferSize);
// 29 for a storage-library adapter (texts empty).
CNA_STATUS cnaGetAdapterVersions(CNA_HANDLE adapterHandle, CNA_IMAGEVERSIONS* imageVersions);
// Update: R4V and Vintra adapters; replace: R4V only (else 29).
CNA_STATUS cnaUpdateBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath);
CNA_STATUS cnaReplaceBoardConfig(CNA_HANDLE adapterHandle, CNA_UINT8* filePath);
// 0, or 28 when the chip defaults could not be carried over.
CNA_STATUS cnavnfuPreserveCHXDefaults(CNA_UINT8* biosOriBuf, CNA_UINT8* pBuffer, CNA_UINT32 iMaxSize);
