// Aliases applied at once (port, MAC addresses, adapter) and the commit of
// a port's edited settings.
#pragma once

#include <cstdint>

// 0-based instance (-1: the current port). The API's status; 103 when the
// port's entries are missing; 1 when no value was given for the row.
int conf_change_port_Alias_by_instance(int instance);
int conf_set_Physical_MAC_Alias_by_instance(int instance);
int conf_set_LAA_MAC_Alias_by_instance(int instance);
int conf_set_MAC_Aliases_by_instance(int instance);
int conf_change_CNA_Alias(int instance);

// Sends the port's edited settings (0-based instance) to the adapter: every
// group that differs from its copy at the last load. 0 when every call
// succeeded or nothing was to be sent, 1 when any failed, 113 for a port
// that is not there, 103 without adapters.
int conf_save_configured_port_for_inst(int instance);
// Sets the edited frame size of the port, and of every member of its team.
// Adds the statuses to *total, one set call to *savedCount, one need-reset
// call per port to *v2Count; with updateCopies the copies follow what the
// adapter took. The last status, or 50 when that was 0 and a call answered 50.
int update_MTU_for_all_team_members(int instance, int updateCopies, uint32_t* total, int32_t* savedCount,
                                    int32_t* v2Count);
// "Save configured values?": 1 for yes (the default), else 0.
int conf_SaveConfiguratonQuestion();
// Whether leaving the settings menu asks to save: never.
int conf_need_to_save_current_pport();

// Waits between ports of a setting run and around the activation.
void conf_sleep(unsigned seconds);
