// The R4V driver's two write gatekeepers and the region read that the VPD
// update uses, all through the device's row of the operations table.
#include <cstring>

#include "flash/vnfu_sequence.h"
#include "flash/vnfu_update.h"

namespace {

// Turns a caller's index into a table row, or null when it lies outside the table. The negative
// test has to come first, since the cast to unsigned is meaningful only for values from 0 up.
const DEVICE_UPDATE_FUNCTIONS* row_of(int dufIndex) {
    if (dufIndex < 0 || static_cast<uint32_t>(dufIndex) >= gDeviceUpdateFunctionCount) return nullptr;
    return &gDeviceUpdateFunctions[dufIndex];
}

// Shared last step of both gatekeepers, which have already checked buffer and region. A bad index
// and a row without a write function give the same status, and otherwise the row's own status is
// passed through.
int32_t write(void* portID, int dufIndex, uint8_t* pBuffer, uint32_t Region, uint32_t RegionSize) {
    const DEVICE_UPDATE_FUNCTIONS* row = row_of(dufIndex);
    if (!row || !row->vnfuWriteFlashRegion) return VNFU_STATUS_INVALID_PARAMETER;
    return row->vnfuWriteFlashRegion(portID, Region, RegionSize, pBuffer);
}

}  // namespace

// Accepts just three regions and leaves the rest to vnfuFCUpdateR4VOptionRom. Of the regions in
// the R4V sequence only 0x2E belongs here.
int32_t vnfuEthernetUpdateR4VOptionRom(void* portID, int dufIndex, uint8_t* pBuffer, uint32_t Region,
                                       uint32_t RegionSize) {
    if (!pBuffer || (Region != 0x2E && Region != 0x7A && Region != 0x7B)) return VNFU_STATUS_INVALID_PARAMETER;
    vnfuLogMessage(VNFU_LOG_DEBUG, "EthernetUpdateR4VOptionRom: Updating Region=%x Size=0x%x...", Region, RegionSize);
    return write(portID, dufIndex, pBuffer, Region, RegionSize);
}

int32_t vnfuFCUpdateR4VOptionRom(void* portID, int dufIndex, uint16_t chipVersion, uint8_t* pBuffer, uint32_t Region,
                                 uint32_t RegionSize) {
    // Exactly one firmware region is accepted per chip, so revision 0x54 cannot receive the region
    // of the others or the reverse. A revision such as 0x55 maps to VNFU_REGION_FW here while
    // vnfuR4VFirmwareRegion gives 0 for it; vnfuUpdateFirmwareImage2 refuses such chips before any
    // write.
    const uint32_t firmware = chipVersion == 0x54 ? VNFU_REGION_FW_R4V_54 : VNFU_REGION_FW;
    const uint32_t accepted[] = {0x72, 0x70, firmware, 0x73, 0x07, 0x4F, 0x81};
    bool ok = false;
    for (uint32_t r : accepted) ok = ok || r == Region;
    if (!pBuffer || !ok) return VNFU_STATUS_INVALID_PARAMETER;
    vnfuLogMessage(VNFU_LOG_DEBUG, "FCUpdateR4VOptionRom: Updating Region=%x Size=0x%x to HBA port...", Region,
                   RegionSize);
    return write(portID, dufIndex, pBuffer, Region, RegionSize);
}

// Works in three steps: fetch the flash layout table, log its entries up to the wanted region,
// then read that region at the size the table states, not at the size of the caller's buffer.
int32_t vnfuGetHBAOptionROMInfos(void* portID, int dufIndex, uint8_t* OptionROMBuffer, uint32_t RegionNo,
                                 uint32_t bufferSize) {
    const DEVICE_UPDATE_FUNCTIONS* row = row_of(dufIndex);
    VNFU_FLASH_LAYOUT_TABLE flt;
    VN_UINT32 size = 0;
    // A null row or a missing function becomes an error status here, which is why the read loop
    // below can use row without testing it again.
    VNFU_STATUS st = row && row->vnfuGetFlashLayoutTable ? row->vnfuGetFlashLayoutTable(portID, &flt, &size)
                                                         : VNFU_STATUS_INVALID_PARAMETER;
    if (st != 0 || size == 0) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: vnfuGetFlashLayoutTable() failed");
        return VNFU_STATUS_INVALID_PARAMETER;
    }
    // An empty table gets its own status, distinct from a failed table read.
    if (flt.Region.empty()) {
        vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: No OptionROM Regions!");
        return VNFU_STATUS_REGION_READ;
    }
    vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: Number of Region Count: %d.",
                   static_cast<int>(flt.Region.size()));
    // This pass only writes the log and stops at the first match; the reading is done by the
    // second loop.
    for (size_t i = 0; i < flt.Region.size(); ++i) {
        const VNFU_FLT_REGION& e = flt.Region[i];
        vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: Index=%d Region=0x%x Size=0x%x (%d)",
                       static_cast<int>(i), e.Region, e.Size, e.Size);
        if (e.Region == RegionNo) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: Found Region=0x%x Size=0x%x (%d)", e.Region, e.Size,
                           e.Size);
            break;
        }
    }
    for (const VNFU_FLT_REGION& e : flt.Region) {
        if (e.Region != RegionNo) continue;
        // The caller's buffer must hold the whole region.
        st = OptionROMBuffer && e.Size <= bufferSize && row->vnfuReadFlashRegion
                 ? row->vnfuReadFlashRegion(portID, e.Region, e.Size, OptionROMBuffer)
                 : VNFU_STATUS_INVALID_PARAMETER;
        // A null buffer, a region larger than bufferSize, a missing read function and a failed
        // read all reach the caller as the same status.
        if (st != 0) {
            vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: Unable to get Region Data!");
            return VNFU_STATUS_INVALID_PARAMETER;
        }
        vnfuLogMessage(VNFU_LOG_DEBUG, "getHBAOptionROMInfos: Retrieve data completed successfully.");
    }
    return 0;
}
