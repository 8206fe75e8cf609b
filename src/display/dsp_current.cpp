// The header shown above the interactive menus.
#include "display/display.h"

#include "framework/cfi_params.h"
#include "framework/tracen.h"

#include "portmodel/portmodel.h"

#include <string>

int dsp_DispCurrent() {
    const std::string rule(71, '-');
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule.c_str());
    // The model holds no adapter yet, so no port entry can be shown and the
    // adapter and port fields stay empty.
    TRACEN_LOG(TRACEN_LEVEL_USER, "***** %s *****\n", "No CNAs Detected in system");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Program Version : %-19s Driver Version: %s\n", cfi_getProgramVersion(), "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Active FW Ver.  : %-19s Model         : %s\n", "", "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Physical MAC    : %-19s Active/LAA MAC: %s\n", "None", "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s\n", rule.c_str());
    return 0;
}
