// The kernel's interface-table text, the module lister's lines and the bus
// texts of the driver information.
#include "fuzz_support.h"

#include "cna/cna_drivers.h"
#include "cna/cna_host.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::host();
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const auto& name : cna::proc_net_dev_names(text)) {
        lanvora_fuzz::check(!name.empty() && name.size() <= 15, "names are cut to 15 characters");
        lanvora_fuzz::check(name.find('\n') == std::string::npos, "a name stays within its line");
    }
    cna::module_line_matches(text, "vna4xxx", true);
    cna::module_line_matches(text, "vna2", false);
    cna::is_makers_vendor_file(text);

    const std::string c = lanvora_fuzz::c_text(data, size);
    CNA_UINT32 b = 7, d = 7, f = 7;
    if (!cnaParseBusInfoStr(c.c_str(), &b, &d, &f))
        lanvora_fuzz::check(b == 0 && d == 0 && f == 0, "a refused text gives zeros");
    return 0;
}
