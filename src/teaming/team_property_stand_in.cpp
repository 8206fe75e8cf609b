// The team property record and its dialogues are not built on this
// platform. The wizard loads an empty record (no interface yet), which needs
// nothing from the API, and asks no name; every other use answers as the
// API does.
#include "cna/cna_team.h"
#include "framework/cliret.h"
#include "framework/tracen.h"

int conf_vt_update_struct_implementation(const char* name, CNA_UINT32, const CNA_TEAM_CFG*, int) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Updating parameters ... Please wait ...\n");
    return name == nullptr ? 0 : static_cast<int>(CLI_ERR_WQM_NOT_SUPPORTED);
}

// The name question of the property dialogue: the new team keeps no name.
int conf_vt_configure_USER_DEFINED_NAME_only(CNA_UINT32, char* out, int size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    return 0;
}

int conf_vt_configure_team_implementation_CONFIGURE(const char*, CNA_UINT32, int, const char*, int, int) {
    return CLI_ERR_WQM_NOT_SUPPORTED;
}
