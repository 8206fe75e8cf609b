// The API's flash calls: whole flash regions of both access paths, NIC boot
// versions, and the storage library's entry points handed to the flash
// library's older update path.
#pragma once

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
// 27 when the library refuses the write.
CNA_STATUS cnaSetFlashRegion(int device, CNA_UINT32 region, CNA_UINT8* buffer, CNA_UINT32 length);
// Hardware-library adapter (interface name): 1 null output, 5 region not in
// the layout table, 13 no memory, else the tool library's status mapped.
CNA_STATUS mkGetFlashRegion(char* handle, CNA_UINT32 region, CNA_UINT8** buffer, CNA_UINT32* length);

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
