// The CLI's own feature mask, computed at the end of every API load.
#include "framework/cfgn.h"

#include "framework/cfi_main.h"
#include "framework/tracen.h"

#include <string>

// Builds a 32-bit feature mask from zero in two steps, defaults first and then an update of the
// same variable, logs it and hands it to cfgn_feature_update. A nonzero code from
// cfi_set_trace_vars is returned at once, before the mask is built or applied.
int cfgn_lanvora_feature_set() {
    cfgn_feature_init();
    int rc = cfi_set_trace_vars();
    if (rc != 0) return rc;
    uint32_t mask = 0;
    cfgn_superimpose_mask_defaults_4_lanvora(&mask, 1, 1);
    cfgn_update_mask(&mask, CFGN_MASK_TYPE_LANVORA, 1, 1);
    const std::string bin = cfgn_get_bin_str(mask);
    if (cfgn_display_extra_messages_for_mask_setting() == 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "\nGot lanvora bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (%s)\n\n", 0u,
                   mask, bin.c_str());
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "Got lanvora bitmask1: 0x%08x; now setting bitmask1 to: 0x%08x (%s)\n", 0u, mask,
               bin.c_str());
    cfgn_feature_update(&mask);
    return 0;
}
