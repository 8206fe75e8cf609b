// Aliases applied at once (port, MAC addresses, adapter) and the commit of
// a port's edited settings.
#pragma once

// 0-based instance (-1: the current port). The API's status; 103 when the
// port's entries are missing; 1 when no value was given for the row.
int conf_change_port_Alias_by_instance(int instance);
int conf_set_Physical_MAC_Alias_by_instance(int instance);
int conf_set_LAA_MAC_Alias_by_instance(int instance);
int conf_set_MAC_Aliases_by_instance(int instance);
int conf_change_CNA_Alias(int instance);

// Sends the port's edited settings to the adapter.
int conf_save_configured_port_for_inst(int instance);

// Waits between ports of a setting run.
void conf_sleep(unsigned seconds);
