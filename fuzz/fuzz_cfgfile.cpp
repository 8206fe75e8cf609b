// The configuration file: name=value lines read into a list, mapped onto the
// run's settings and feature masks, and one key rewritten. The text is
// parsed and rewritten in memory; reading and replacing the file itself is
// the file tests' part.
#include "fuzz_support.h"

#include "framework/cfgn.h"
#include "framework/cfgn_parse.h"
#include "framework/cfi_list.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Reads the text as the program's start reads the file.
void read_settings(const std::string& text, CFI_LISTM& list) {
    cfi_listm_init(&list, 8, 8, sizeof(CFGN_NAME_VALUE));
    cfgn_parse_config_text(text, &list);
}

void map_settings(CFI_LISTM& list) {
    cfgn_check_names_uniqueness(&list);
    cfgn_set_trace_cfg_values(&list);
    cfgn_get_cli_trace_level();
    cfgn_validate_bitmasks();
    static const int kTypes[] = {CFGN_MASK_TYPE_VNTOOLS, CFGN_MASK_TYPE_NPAR, CFGN_MASK_TYPE_NETWQMAPI,
                                 CFGN_MASK_TYPE_LANVORA};
    for (int type : kTypes) {
        uint32_t mask = 0;
        cfgn_update_mask(&mask, type, 1, 0);
    }
}

using Settings = std::vector<std::pair<std::string, std::string>>;

Settings settings_of(CFI_LISTM& list) {
    Settings out;
    CFGN_NAME_VALUE element;
    for (uint64_t i = 0; i < cfi_nlistm_get_size(&list); ++i) {
        if (!cfi_listm_get_node_at_idx(&list, &element, i)) continue;
        lanvora_fuzz::check(element.name && *element.name, "every setting has a name");
        out.emplace_back(element.name, element.value ? element.value : "");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lanvora_fuzz::begin_input();
    const std::string text(reinterpret_cast<const char*>(data), size);

    cfgn_init_trace_cfg_values();
    CFI_LISTM list;
    read_settings(text, list);
    map_settings(list);
    const Settings before = settings_of(list);
    for (const auto& [name, value] : before) {
        char small[8];
        cfgn_get_name((name + "=" + value).c_str(), small, sizeof small);
        lanvora_fuzz::check(std::strlen(small) < sizeof small, "name cut to the buffer");
    }
    cfi_listm_free(&list);

    // Rewriting one key changes that key and nothing else the file says.
    const char* const kKey = "net.cli.trace.level";
    read_settings(cfgn_updated_config_text(text, kKey, "400"), list);
    const Settings after = settings_of(list);
    cfi_listm_free(&list);
    Settings expected = before;
    bool present = false;
    for (auto& [name, value] : expected) {
        if (name != kKey) continue;
        value = "400";
        present = true;
    }
    if (!present) expected.emplace_back(kKey, "400");
    lanvora_fuzz::check(after == expected, "the update keeps every other setting");

    cfgn_init_trace_cfg_values();
    return 0;
}
