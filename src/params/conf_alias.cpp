// Aliases applied at once: the port alias, the aliases of the port's two
// MAC addresses and the adapter alias. Each sets the value given for its
// row through the API, then keeps the model's copy in step.
#include "params/conf_alias.h"

#include "params/conf_upper.h"
#include "params/port_params.h"

#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"

#include <cstring>
#include <string>

namespace {

int resolve(int instance) { return instance == -1 ? nicadapter_get_current_instance() : instance; }

bool has_entries(int instance) {
    return nicadapter_get_instance_struct(instance) != nullptr && nicadapter_get_instance_adapter(instance) != nullptr &&
           nicadapter_get_instance_port(instance) != nullptr;
}

// The model's copy follows only a value the API stored: a refused alias
// would otherwise be shown until the next refresh. An alias that found no
// store to go to says which file is missing or read-only.
void replace_alias(int rc, char (&target)[32], const std::string& value) {
    if (rc != 0) {
        if (const char* store = cnainterface_unusablePropertiesStore())
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to save the alias: the properties file %s is missing or cannot be written.\n",
                       store);
        return;
    }
    std::memset(target, 0, sizeof target);
    std::strncpy(target, value.c_str(), sizeof target - 1);
}

// In the menus the value is asked first; on the command line it is the one
// given for the row. An empty answer (44) or a refused one ends here.
int read_interactively(void* record, CFI_PARAM_ROW* rows, int row, const char* prompt) {
    return cfi_in_interactive_mode() ? params_upper().readParam(record, rows, row, prompt) : 0;
}

int set_mac_alias(int instance, int row, CNA_UINT32 type, const char* label, const char* prompt,
                  CNA_MACADDR CNA_PORT_PROPERTIES::*address, char (NICADAPTER_PORT_MISC::*alias)[32]) {
    if (!has_entries(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to set MAC Alias(es)\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s: %s\n", label, get_CNA_MACADDR_string(&(port->port.*address)));
    if (const int read = read_interactively(port, PortParam, row, prompt); read != 0) return read;
    const char* value = params_cell(PortParam, row);
    if (value == nullptr) return 1;
    std::string text(value);
    const int rc = cnainterface_setAliasByMACAddr(adapter->handle, type, port->port.*address, text.data());
    replace_alias(rc, port->port_misc.*alias, text);
    return rc;
}

}  // namespace

int conf_change_port_Alias_by_instance(int instance) {
    instance = resolve(instance);
    if (!has_entries(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to set Port Alias\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    if (const int read = read_interactively(port, PortParam, PORTPARAM_PORT_ALIAS, "Port_Alias [%s]: "); read != 0)
        return read;
    const char* value = params_cell(PortParam, PORTPARAM_PORT_ALIAS);
    if (value == nullptr) return 1;
    std::string text(value);
    const int rc = cnainterface_setPortAlias(static_cast<CNA_HANDLE>(port->info.port_handle), text.data());
    replace_alias(rc, port->port.Alias, text);
    return rc;
}

int conf_set_Physical_MAC_Alias_by_instance(int instance) {
    return set_mac_alias(instance, PORTPARAM_PHYS_MAC_ALIAS, 1, "Physical MAC Address        ",
                         "Enter Port_Physical_MAC_Alias [%s]: ", &CNA_PORT_PROPERTIES::PhysicalAddr,
                         &NICADAPTER_PORT_MISC::alias_phys_mac);
}

int conf_set_LAA_MAC_Alias_by_instance(int instance) {
    return set_mac_alias(instance, PORTPARAM_LAA_MAC_ALIAS, 2, "Active/LAA MAC Address      ",
                         "Enter Port_LAA_MAC_Alias [%s]: ", &CNA_PORT_PROPERTIES::LocalAdminAddr,
                         &NICADAPTER_PORT_MISC::alias_laa_mac);
}

int conf_set_MAC_Aliases_by_instance(int instance) {
    const int phys = conf_set_Physical_MAC_Alias_by_instance(instance);
    if (phys == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved MAC Alias\n");
    // Two saves: the second is not asked for once the run is told to end.
    cfi_signalNext();
    const int laa = conf_set_LAA_MAC_Alias_by_instance(instance);
    if (laa == 0) TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved MAC Alias\n");
    return phys != 0 || laa != 0 ? 1 : 0;
}

int conf_change_CNA_Alias(int instance) {
    instance = resolve(instance);
    if (!has_entries(instance)) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to set CNA Alias\n");
        return CLI_ERR_CLI_NO_PORT;
    }
    NICADAPTER_ADAPTER_ENTRY* adapter = nicadapter_get_instance_adapter(instance);
    if (const int read = read_interactively(adapter, nicAdapterTable, 0, "CNA_Alias [%s]: "); read != 0) return read;
    const char* value = params_cell(nicAdapterTable, 0);
    if (value == nullptr) return 1;
    std::string text(value);
    const int rc = cnainterface_setAdapterAlias(adapter->handle, text.data());
    replace_alias(rc, adapter->alias, text);
    return rc;
}
