// Operations of the physical-function information, virtual functions,
// virtual ports and queues: not built yet, each answers "Function not
// implemented.".
#include "teaming/nicsriov.h"

#include "framework/cliret.h"

int nicsriov2_display_Pysical_Function_Information(int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_SRIOVDisplayVirtualFunctionList_IMPL(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_sriov_SRIOVDisplayVirtualFunctionDetails(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_sriov_SRIOVC_ConfigureParamters(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_SRIOVDisplayVirtualPortList(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_SRIOVDisplayVirtualPortDetails(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
int nicsriov2_SRIOVDisplayVMQDetails(int, int) { return CLI_ERR_CLI_FN_NOT_IMPLEMENTED; }
