// Team and VLAN interface properties: the one working record of the
// interface being shown or configured, its load from the API, display,
// dialogues, command-line application and save, the value functions of the
// interface-property rows, and the per-mode access to a team configuration.
#pragma once

#include "cna/cna_defaults.h"
#include "cna/cna_team.h"
#include "framework/cfi_row.h"
#include "params/conf_vt_record.h"

// The record.
int conf_vt_init_configurable_params();
configurable_params* conf_get_configurable_params();
// Loads the record for an interface (null name: an empty record); 0, 1 or 100.
int conf_vt_update_struct_implementation(const char* name, CNA_UINT32 ifType, const CNA_TEAM_CFG* cfgKept, int keep);

// Value functions over the record's current property list.
int conf_vt_find_if_property_idx(const CNA_IF_PROPERTY_LIST* list, CNA_UINT32 id);
int conf_vt_is_value_valid(const char* text, CNA_UINT32 id);
int conf_vt_set_value(const char* text, CNA_UINT32 id);
const char* conf_vt_get_formatted_value(CNA_UINT32 id, CNA_UINT32 ifType);

// Displays.
int conf_vt_temp_implementation_DISPLAY(const char* name, int ifType);
int conf_vt_display_params(int ifType);
int conf_vt_display_etc_params(int ifType);
int conf_vt_display_vt_params(configurable_params* record, CFI_PARAM_ROW* table, uint64_t mask);
int conf_vt_testIfPropertyList();
int conf_vt_display_IfProperty(CNA_UINT32 ifType, const CNA_IF_PROPERTY* property);

// Dialogues and the command line.
// `teamIndex` -1 (or `skipType`) skips the team type; otherwise a team
// interface is looked up by `name` in the table the dialogue rebuilds, and
// one that has gone from it ends the dialogue with 100.
int conf_vt_configure_team_implementation_CONFIGURE(const char* name, int ifType, int askSave, const char* newName,
                                                    int skipType, int teamIndex);
int ask_vt_user(configurable_params* record, int row, const char* help);
int ask_vt_user_2(int row, configurable_params* record, const char* help);
int conf_vt_configure_params(int ifType);
int conf_vt_configure_etc_params_impl(int ifType);
int conf_vt_configure_etc_params_impl_MODE(int ifType);
int conf_vt_configure_USER_DEFINED_NAME_only(int ifType, char* out, int size);
int conf_vt_configure_vt_params(configurable_params* record, CFI_PARAM_ROW* table, uint64_t mask);

// Saving.
int conf_vt_temp_SAVE(int ifType, int ask);
int conf_vt_save_user_defined_name_and_dist_type();
int conf_vt_teams_SAVE(const char* name, CNA_TEAM_CFG* cfg);

// Field access on a team configuration by its mode (1, 4, 7, 8).
const char* conf_vt_GetTeamName(const CNA_TEAM_CFG* cfg);
int conf_vt_SetTeamName(const char* name, CNA_TEAM_CFG* cfg);
int conf_vt_GetDistributionType(CNA_UINT32* out, const CNA_TEAM_CFG* cfg);
int conf_vt_SetDistributionType(CNA_UINT32 value, CNA_TEAM_CFG* cfg);
int conf_vt_is_ActiveLACPDU(const CNA_TEAM_CFG* cfg, CNA_UINT8* out);
int conf_vt_GetMac(CNA_MACADDR* out, const CNA_TEAM_CFG* cfg);
int conf_vt_SetMACAddress(const CNA_MACADDR* mac, CNA_TEAM_CFG* cfg);
int conf_vt_GetFailoverMode(CNA_UINT32* out, const CNA_TEAM_CFG* cfg);
int conf_vt_GetFailoverDelayMillis(CNA_UINT32* out, const CNA_TEAM_CFG* cfg);
int conf_vt_SetFailoverDelayMillis(CNA_UINT32 value, CNA_TEAM_CFG* cfg);
int conf_vt_SetFailbackMode(int mode, CNA_TEAM_CFG* cfg);
int conf_vt_SetType(int localType, CNA_TEAM_CFG* cfg);
