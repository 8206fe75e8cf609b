// Utility switches that need no adapter: directories, return codes, version.
#include "commands/commands.h"

#include "framework/cfi_params.h"
#include "framework/cfi_ui.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "portmodel/portmodel.h"

int cl2_wip() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Installation dir : %s\n", nutils_get_install_dir());
    TRACEN_LOG(TRACEN_LEVEL_USER, "Working dir      : %s\n", nutils_get_wip());
    return 0;
}

int cl2_rc() { return cliret_listAllErrorReturns(); }

int cfi_MM_displayVersion() {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Vistrel CNA Networking CLI\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "Program Version : %s\n", cfi_getProgramVersion());
    TRACEN_LOG(TRACEN_LEVEL_USER, "netWQMAPI : %s\n", cnainterface_getnetWQMAPIVersion());
    if (cfi_pauseWanted()) cfi_ui_pause(nullptr);
    return 0;
}

// The modes behind these switches are not built yet: the switch is known,
// and the run answers "Function not supported." before anything is touched.
int cl2_notSupported_params(int, char**) { return CLI_ERR_CLI_NOT_SUPPORTED; }
int cl2_notSupported() { return CLI_ERR_CLI_NOT_SUPPORTED; }

// The start-up hook of the internal test switch needs nothing.
int cl2_test0_params_startup(int) { return 0; }
