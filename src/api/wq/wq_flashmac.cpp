// A port's MAC addresses as the adapter keeps them in flash: one small
// region per port with a single address entry after a 16-byte header.
#include "cna/cna_log.h"
#include "cna/cna_status.h"
#include "cna/cna_wq.h"

#include <cstring>
#include <string>

CNA_STATUS wqGetDeviceFlashMacAddrs(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr, CNA_MACADDR* clpaddr) {
    if (portNo > 1) return CNA_STATUS_OUT_OF_RANGE;
    std::vector<CNA_UINT8> region;
    if (CNA_STATUS s = cna::wq::read_region(device, WQ_REGION_MAC_PORT0 + portNo, region)) return s;
    const CNA_UINT8* at =
        findRegionEntry(region.data(), static_cast<CNA_UINT32>(region.size()), WQ_REGION_ENTRY_MAC);
    if (!at) return CNA_STATUS_NOT_FOUND;
    const regionEntry e = cna::wq::read_region_entry(at);
    if (physaddr) std::memcpy(physaddr->Data, e.macData, 6);
    if (clpaddr) {
        std::memset(clpaddr->Data, 0, 6);
        if (e.clpMacDataType != 0) std::memcpy(clpaddr->Data, e.clpMacData, 6);
    }
    // Discovery asks a thousand times a listing: the texts are made only for
    // a log that keeps them.
    if (!cnaLogKeeps(CNA_LOG_LEVEL_DEBUG)) return CNA_STATUS_SUCCESS;
    CNA_MACADDR mac{}, clp{};
    std::memcpy(mac.Data, e.macData, 6);
    std::memcpy(clp.Data, e.clpMacData, 6);
    // The address texts come from one static buffer: copy the first.
    const std::string mac_text = cnaMACAddrToStr(mac);
    CNA_LOG_DEBUG("Device#: %u; Port#=%u, MacDataType=%d; MacDataSize=%d; FLASH_MAC=%s, ClpMacDataType=%d; "
                  "ClpMacDataSize=%d; FLASH_ClpMAC=%s",
                  static_cast<unsigned>(device), portNo, e.macDataType, e.macDataSize, mac_text.c_str(),
                  e.clpMacDataType, e.clpMacDataSize, cnaMACAddrToStr(clp));
    CNA_LOG_DEBUG("Device#: %u; Port#=%u, vlanDataType=%d; vlanDataSize=%d; vlan=%d; lastEntryDataType=%d, "
                  "lastEntryDataSize=%d; lastEntry=%d",
                  static_cast<unsigned>(device), portNo, e.vlanDataType, e.vlanDataSize, e.vlanData,
                  e.lastEntryDataType, e.lastEntryDataSize, e.lastEntryData);
    return CNA_STATUS_SUCCESS;
}

CNA_STATUS wqGetDevicePhysMacAddr(int device, CNA_UINT32 portNo, CNA_MACADDR* physaddr) {
    return wqGetDeviceFlashMacAddrs(device, portNo, physaddr, nullptr);
}
