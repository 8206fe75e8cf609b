// The virtual-function, virtual-port and queue forms of the SR-IOV words:
// not built yet, each answers "Function not implemented.".
#include "commands/cl2_sriov.h"

#include "framework/cliret.h"

int cl2_validate_args_for_vfsriov(int, char**) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int cl2_validate_args_for_vpsriov(int, char**) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int cl2_validate_args_for_vmqsriov(int, char**) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
