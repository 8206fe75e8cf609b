// Version keywords of the adapter's VPD brought up to date after a flash
// update, in both library generations' forms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flash/vnfu_components.h"
#include "flash/vnfu_ops.h"

// Replaces the value of every VPD-R field `keyword` whose stored length is
// `dataLength`, then renews the "RV" checksum. 0; 15 missing tag or lengths
// outside the buffer; 16 nothing updated; 13 no "RV".
VNFU_STATUS vnfuUpdateVpdField(uint8_t* buffer, uint32_t size, const char* keyword, const char* data,
                               uint32_t dataLength);

// A keyword "V" + letter whose value begins "FFV", written with its
// terminator into `altTag` (3 bytes); 0 found, 15 not.
VNFU_STATUS vnfuFindEmbeddedFFVTag(const uint8_t* buffer, uint32_t size, char* altTag);

// Reads, edits and writes one VPD region (0x81, 0x14, 0x16) of `size` bytes.
VNFU_STATUS vnfuUpdateR4VVpdRegion(void* deviceHandle, int row, uint32_t deviceID, const MultibootVersions* versions,
                                   uint32_t region, uint32_t size, uint8_t* copy);
VNFU_STATUS vnfuUpdateAndRestoreR4VVPD(void* deviceHandle, int row, uint32_t deviceID,
                                       const MultibootVersions* versions, uint32_t size);
VNFU_STATUS vnfuUpdateAndRestoreKestraVPD(void* deviceHandle, int row, uint32_t deviceID,
                                          const MultibootVersions* versions, uint32_t region, uint32_t size);
