// The API's side of the flash-update library: its row of driver operations
// in the library's operations table, and the library's statuses as API
// statuses.
#pragma once

#include "cna/cna_types.h"
#include "flash/vnfu_ops.h"

// Registers the API's operations for the device IDs 0x8020, 0x8030 and 0x8040
// (in this order) unless already registered. Called before every library call.
void cnaVNFUInit();

// The operations of the API's rows; `device` is the adapter's handle (its
// interface name).
VNFU_STATUS cnaVNFUReadFlashRegion(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer);
VNFU_STATUS cnaVNFUWriteFlashRegion(void* device, VN_UINT32 region, VN_UINT32 size, VN_UINT8* buffer);
VNFU_STATUS cnaVNFUGetFlashLayoutTable(void* device, VNFU_FLASH_LAYOUT_TABLE* table, VN_UINT32* size);
void cnaVNFULogMsg(int level, const char* text);
VNFU_STATUS cnaVNFUGetRunningFirmwareVersion(void* device, VN_UINT32* major, VN_UINT32* minor, VN_UINT32* sub);

// A library status as an API status; 49 for every value the map does not hold.
CNA_STATUS cnaVNFUStatusToCNAStatus(VNFU_STATUS status);
