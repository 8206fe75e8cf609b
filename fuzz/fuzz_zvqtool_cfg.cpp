// The update-inventory tool's configuration file: rows of four IDs and a
// version read from any text, then looked up as an update run looks them up.
#include "fuzz_support.h"

#include "update/zvqtool.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text(reinterpret_cast<const char*>(data), size);
    xmltools_globs& g = *xmltools_get_xmltoolVars();
    const int rc = xmltool_parse_cfg_text(text, g.xmltool_cfg_info_holder);
    lanvora_fuzz::check(rc == 0 || rc == 1, "kept or not kept");
    const xmltool_cfg_info& holder = g.xmltool_cfg_info_holder;
    lanvora_fuzz::check(holder.count >= 0 && holder.count <= XMLTOOL_MAX_CFG_ROWS, "at most 250 rows");
    for (int i = 0; i < holder.count; ++i) {
        const xmltool_pci_data& row = holder.pci_data[i];
        const size_t len = strnlen(row.version, sizeof row.version);
        lanvora_fuzz::check(len < sizeof row.version, "a version ends within its field");
        lanvora_fuzz::check(std::strpbrk(row.version, "#\n") == nullptr, "no comment or line end in a version");
    }
    // Every row is looked at, in both forms of the lookup.
    for (int mode : {XMLTOOL_MODE_UPDATE, XMLTOOL_MODE_INVENTORY}) {
        g.mode = mode;
        for (int i = 0; i < holder.count; ++i) {
            const xmltool_pci_data& row = holder.pci_data[i];
            const int selected = xmltool_flash_requires_update(row.VendorID, row.SubVendorID, row.DeviceID,
                                                               row.SubDeviceID, row.version);
            lanvora_fuzz::check(selected == 0 || selected == 1, "selected or not");
            if (mode == XMLTOOL_MODE_INVENTORY) lanvora_fuzz::check(selected == 1, "a row's IDs select it");
        }
    }
    g = xmltools_globs{};
    return 0;
}
