// The API's address and boolean texts (MAC addresses as the properties and
// the command line give them, "true"/"false"/"1"/"0").
#include "fuzz_support.h"

#include "cna/cna_status.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text = lanvora_fuzz::c_text(data, size);
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');

    CNA_MACADDR mac;
    if (cnaStrToMACADDR(buf.data(), &mac) && text != "Not Exist") {
        // The printed form of a parsed address parses to the same address.
        char* printed = cnaMACAddrToStr(mac);
        lanvora_fuzz::check(std::strlen(printed) == 17, "printed MAC length");
        CNA_MACADDR again;
        lanvora_fuzz::check(cnaStrToMACADDR(printed, &again) == 1, "printed MAC parses");
        lanvora_fuzz::check(std::memcmp(mac.Data, again.Data, sizeof mac.Data) == 0, "printed MAC round trip");
        char prop[13];
        cnaMACAddrToPropertyStr(mac, prop, sizeof prop);
        lanvora_fuzz::check(cnaStrToMACADDR(prop, &again) == 1 &&
                                std::memcmp(mac.Data, again.Data, sizeof mac.Data) == 0,
                            "property MAC round trip");
        cnaIsVelnorOUI(&mac);
    }
    CNA_BOOLEAN b = 0;
    if (cnaStrToBool(buf.data(), &b)) lanvora_fuzz::check(b == 0 || b == 1, "boolean is 0 or 1");
    return 0;
}
