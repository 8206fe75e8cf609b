// A port's DCBX flash region as the mk back end decodes it, for each chip
// family: any bytes give a configuration with consistent shares, or 28 with
// the caller's record untouched.
#include "fuzz_support.h"

#include "cna/cna_mk.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    // An exact copy, so that any read past the bytes is caught.
    const std::vector<CNA_UINT8> region(data, data + size);
    for (CNA_UINT16 device : {CNA_UINT16(0x8020), CNA_UINT16(0x8030), CNA_UINT16(0x8040)}) {
        CNA_DCBX_PORT_CONFIG c;
        std::memset(&c, 0xA5, sizeof c);
        c.SAN_Bandwidth_Percentage = 0;
        c.LAN_Bandwidth_Percentage = 100;
        const CNA_DCBX_PORT_CONFIG before = c;
        CNA_STATUS st = mkDecodeDCBXRegion(device, region.data(), static_cast<CNA_UINT32>(size), &c);
        if (st != 0) {
            lanvora_fuzz::check(st == 28, "a region that does not decode gives 28");
            lanvora_fuzz::check(std::memcmp(&c, &before, sizeof c) == 0, "a refused region leaves the record");
            continue;
        }
        lanvora_fuzz::check(size >= 1024, "only a full region decodes");
        lanvora_fuzz::check(c.SAN_Bandwidth_Percentage + c.LAN_Bandwidth_Percentage == 100 ||
                                device != 0x8020,
                            "the R4V shares add up to 100");
        lanvora_fuzz::check(c.Port_Pause_Type <= 3 && c.IsDCBXEnabled <= 1, "bit fields stay in range");
    }
    return 0;
}
