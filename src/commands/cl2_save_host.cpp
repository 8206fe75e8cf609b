// The host export switch "-save": the file named on the command line gets
// the port model's host export.
#include "commands/commands.h"

#include "framework/cfi_params.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "platform/device_path.h"
#include "platform/platform.h"
#include "portmodel/pm_legacy.h"

// Takes the export's file name in one step and writes the export in another: the argument function
// hands its single word to cfi_app_setSaveHost, and the action reads the CFI_PARAM_SAVEHOST text,
// so the words have to be parsed first.
int cfi_cl_saveHost_params(int count, char** list) {
    if (count != 1 || list == nullptr) return CLI_ERR_CLI_INV;
    return cfi_app_setSaveHost(list[0]);
}

int cfi_cl_saveHost() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", "cfi_cl_saveHost");
    const char* name = cfi_paramText(CFI_PARAM_SAVEHOST);
    const int rc = portImport_WriteHostFile(name);
    // A null or empty name selects the texts without %s; the surplus argument is then ignored, so
    // no null pointer gets formatted.
    const bool named = name != nullptr && name[0] != '\0';
    if (rc == 0)
        TRACEN_LOG(TRACEN_LEVEL_USER, named ? "Successfully saved this Host info to file %s.\n"
                                            : "Successfully saved this Host info to file.\n", name);
    else
        TRACEN_LOG(TRACEN_LEVEL_USER, named ? "Failed to save this Host info to file %s.\n"
                                            : "Failed to save this Host info to file.\n", name);
    return rc;
}
