// Simplest honest forms of the team rules and the team property functions
// that the member, primary, name and parameter changes call.
#include "teaming/vt_members_standins.h"

#include "framework/cliret.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/vtdriver.h"

#include <cstring>

struct configurable_params {
    CNA_UINT32 ifType;
};

namespace {
configurable_params g_record{};
}  // namespace

int is_member_from_primary_supported_adapter(int instance) {
    const NICADAPTER_ADAPTER_ENTRY* a = nicadapter_get_instance_adapter(instance);
    return a != nullptr && (nicadapter_isTazmirAdapter(a) || nicadapter_isR4VHBA(a)) ? 1 : 0;
}

// No partition information is read: no pair is reported.
int TEAMS_validate_if_can_be_teamed(int, const int* numbers) { return numbers == nullptr ? 100 : 0; }
int TEAMS_validate_if_can_be_teamed_with_existing_members(int, const int* numbers, int) {
    return numbers == nullptr ? 100 : 0;
}

// No choice is offered: nothing is chosen.
int TEAMS_get_primary_from_user(const int*, int, char* primary, int size) {
    if (primary != nullptr && size > 0) primary[0] = '\0';
    return CLI_ERR_CLI_INV;
}

configurable_params* conf_get_configurable_params() { return &g_record; }

// No team mode converts without the property module: 1 for a named interface.
int conf_vt_update_struct_implementation(const char* name, CNA_UINT32 type, CNA_TEAM_CFG*, int) {
    g_record.ifType = type;
    return name == nullptr ? 0 : 1;
}

int conf_vt_configure_vt_params(configurable_params*, CFI_PARAM_ROW*, uint64_t) { return CLI_ERR_CLI_INV; }
int conf_vt_temp_SAVE(CNA_UINT32, int) { return CLI_ERR_CLI_INV; }

int conf_vt_teams_SAVE(const char* name, CNA_TEAM_CFG* cfg) {
    if (name == nullptr || cfg == nullptr) return CLI_ERR_CLI_INV;
    char team[256] = {};
    std::strncpy(team, name, sizeof team - 1);
    return cnainterface_setTeamConfig(team, cfg);
}

int conf_vt_SetTeamName(const char* name, CNA_TEAM_CFG* cfg) {
    if (name == nullptr || cfg == nullptr) return 0;
    char* uname = nullptr;
    switch (cfg->activeBackup.Mode) {
    case 1: uname = cfg->activeBackup.UName; break;
    case 4:
    case 7: uname = cfg->aggregator.UName; break;
    case 8: uname = cfg->balanced.UName; break;
    default: return 1;
    }
    std::memset(uname, 0, 128);
    std::strncpy(uname, name, 127);
    return 0;
}

int conf_vt_configure_team_implementation_CONFIGURE(const char*, CNA_UINT32, int, const char*, int, int) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    return CLI_ERR_CLI_INV;
}

int conf_vt_testIfPropertyList() { return 1; }
