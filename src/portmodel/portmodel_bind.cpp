// What this layer hands to the framework.
#include "portmodel/portmodel.h"

#include "framework/cfi_bind.h"

namespace {
// Connects the port model to the framework in two ways: a table of actions that are registered by
// name, and a set of function pointers through which the framework calls this layer. Both are
// handed over by one registration function.
const CFI_BIND_ENTRY kPortModelFunctions[] = {
    CFI_BIND_ACTION(nicadapter_listPortInstances),
    CFI_BIND_ACTION(nicadapter_selectPortInstance),
    CFI_BIND_ACTION(PORT_Refresh),
    CFI_BIND_END,
};
}  // namespace

// The action table has static storage and stays valid after this returns, while the service record
// is a local that ends here. The table is passed without a count, so CFI_BIND_END must stay its
// last entry. A new service has to be assigned before the final call.
void portmodel_register() {
    cfi_bind_register(kPortModelFunctions);
    CFI_UPPER_SERVICES s;
    s.CNA_cleanPortTable = CNA_cleanPortTable;
    s.CNA_cleanup = CNA_cleanup;
    s.CNA_get_OEM_code = CNA_get_OEM_code;
    s.CNA_init_debug_values = CNA_init_debug_values;
    s.CNA_is_chip_reset_suppressed = CNA_is_chip_reset_suppressed;
    s.CNA_isZR = CNA_isZR;
    s.CNA_setCurrenPorttInstance = CNA_setCurrenPorttInstance;
    s.cnainterface_freeLibrary = cnainterface_freeLibrary;
    s.cnainterface_getNETWQMAPIErrorDescription = cnainterface_getNETWQMAPIErrorDescription;
    s.cnainterface_init = cnainterface_init;
    s.cnainterface_loadLibrary = cnainterface_loadLibrary;
    s.cnainterface_setEventLogFile = cnainterface_setEventLogFile;
    s.cnainterface_setEventLogFilter = cnainterface_setEventLogFilter;
    s.getNICFuntionalitySuppressionCode = getNICFuntionalitySuppressionCode;
    s.getSuppressionCode_ForceMiniDump = getSuppressionCode_ForceMiniDump;
    s.getSuppressionCode_VLAN_Teaming = getSuppressionCode_VLAN_Teaming;
    s.nicadapter_get_current_instance = nicadapter_get_current_instance;
    s.nicadapter_initPortTable = nicadapter_initPortTable;
    s.nicadapter_set_current_instance = nicadapter_set_current_instance;
    s.nicadapter_unloadAdapters = nicadapter_unloadAdapters;
    cfi_bind_services(s);
}
