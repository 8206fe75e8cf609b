// Board configuration (flash region 0x71) edited from a plain-text
// description: one item per line, "ID [0-upper] = value", laid out bit after
// bit from the region's start and closed by a 32-bit checksum item.
#pragma once

#include "flash/vnfu_ops.h"

#include <cstddef>
#include <vector>

typedef struct datfile_entry_s {
    char ID[64];
    char range[64];
    VN_UINT32 bits;
    VN_UINT32 byteOffset;
    VN_UINT32 bitOffset;  // 0-7
    VN_UINT32 value;
} DATFILE_ENTRY_T;
static_assert(sizeof(DATFILE_ENTRY_T) == 144 && offsetof(DATFILE_ENTRY_T, bits) == 128);

// Parses all `bufSize` bytes of the description (up to a 0 byte, if any; a
// last line without a line break counts whole). 0 with the items; 27 missing
// buffer or output; 9 at the first syntax error (items emptied).
VNFU_STATUS parseBoardConfigBuffer(VN_UINT32 bufSize, const char* datBuf, std::vector<DATFILE_ENTRY_T>* entries);

// Checks that the description belongs to the adapter (its SUBVEND_SUBDEV_
// and DEVICE_ID_ items), then patches the items into region 0x71, renews the
// checksum and writes the region back. 0; 27 missing port or text; 2
// unregistered device; the parser's status; 9 no items, an item that cannot
// be written or no (or a misplaced) CHECKSUM item; 5 IDs of another adapter
// (nothing read); a region buffer, read or write status. Nothing is written
// unless every item was placed.
VNFU_STATUS vnfuUpdateBoardConfigData(void* portID, VN_UINT32 deviceID, VN_UINT32 subsysDeviceID,
                                      VN_UINT32 subsysVendorID, VN_UINT32 bufSize, const char* datBuf);
// As update without the ID check; only 32-bit items at bit 0 are accepted.
VNFU_STATUS vnfuReplaceBoardConfigData(void* portID, VN_UINT32 deviceID, VN_UINT32 bufSize, const char* datBuf);
