// The property dialogue of a team or VLAN interface and the command-line
// application of the team rows.
#include "teaming/conf_vt.h"

#include "conf_vt_internal.h"
#include "display/dsp_words.h"
#include "framework/cfi_params.h"
#include "framework/cfi_signal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/conf_upper.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/team_rules.h"
#include "teaming/teams.h"
#include "teaming/vt_model.h"
#include "teaming/vtdriver.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kKeepValue = 44;
// The count includes the first attempt, so a row is asked again at most twice.
constexpr int kTries = 3;

// The code 44 ends the asking just as 0 does, and ask_vt_user then reports both as 0.
bool accepted(int rc) { return rc == 0 || rc == kKeepValue; }

// One pass over a row: get turns the record's value into text, set loads that text into the row,
// the user may change it, and put writes the row back into the record. The first step that fails
// ends the pass, so the record is not written after a refused input.
int ask_once(configurable_params* record, int row, const char* help) {
    if (record == nullptr) return 1;
    CFI_PARAM_ROW& r = PortParam[row];
    if (r.get != nullptr) {
        char current[256] = {};
        int rc = r.get(record, current);
        if (rc == 0 && r.set != nullptr) rc = r.set(current);
        if (rc != 0) return rc;
    }
    // Outside interactive mode nothing is read, and the value already in the row goes straight to
    // put.
    if (cfi_in_interactive_mode()) {
        char prompt[1024];
        // The doubled percent sign leaves a %s in the finished prompt for readParam. A row named
        // Size with the help (1 .. 9) gives "Size (1 .. 9)[%s]: ".
        std::snprintf(prompt, sizeof prompt, "%s %s[%%s]: ", r.name, help != nullptr ? help : "");
        const int rc = params_upper().readParam(record, PortParam, row, prompt);
        if (rc != 0) return rc;
    }
    return r.put != nullptr ? r.put(record, PortParam) : 0;
}

void seed_number(int row, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    conf_vt::seed_row(row, text);
}

std::string property_help(CNA_UINT32 ifType, const CNA_IF_PROPERTY& p, bool* known) {
    char text[300] = {};
    *known = true;
    // Type 1 has no hint, type 2 shows its range, as in (64 .. 9000), and type 3 lists its
    // options. Any other type clears *known, and conf_vt_configure_params then does not ask for
    // the property.
    switch (p.ValueType) {
    case 1: break;
    case 2:
        std::snprintf(text, sizeof text, "(%u .. %u)", static_cast<unsigned>(p.NumericMin),
                      static_cast<unsigned>(p.NumericMax));
        break;
    case 3: std::snprintf(text, sizeof text, "(%s)", conf_vt::options_text(ifType, p).c_str()); break;
    default:
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Error - unrecognized IFProperty ValueType [%u]\n",
                   static_cast<unsigned>(p.ValueType));
        *known = false;
        break;
    }
    std::string help(text);
    // The hint is cut at 62 characters whatever it contains: one of 70 loses its last 8, the
    // closing bracket among them.
    if (help.size() > 62) help.resize(62);
    return help;
}

}  // namespace

// Each try runs the whole pass again, so the row is reloaded from the record first. After the
// third refusal the code of the last try is returned.
int ask_vt_user(configurable_params* record, int row, const char* help) {
    int rc = 0;
    for (int t = 0; t < kTries; ++t) {
        rc = ask_once(record, row, help);
        if (accepted(rc)) return 0;
    }
    return rc;
}

int ask_vt_user_2(int row, configurable_params* record, const char* help) { return ask_vt_user(record, row, help); }

int conf_vt_configure_params(int ifType) {
    configurable_params* p = conf_get_configurable_params();
    // The record must have been loaded without error, otherwise there are no valid properties to
    // ask for.
    if (p->currentStatus != 0) return CLI_ERR_CLI_INV;
    int failed = 0;
    for (CNA_UINT32 id = 1; id <= 11; ++id) {
        // A negative index means that this interface does not have the property, which is no
        // failure.
        const int i = conf_vt_find_if_property_idx(&p->current, id);
        if (i < 0) continue;
        bool known = false;
        const std::string help = property_help(static_cast<CNA_UINT32>(ifType), p->current.Properties[i], &known);
        if (!known) continue;
        // A refused row is remembered but does not stop the loop, so the remaining properties are
        // still asked.
        if (ask_vt_user(p, conf_vt::ifp_row(id), help.c_str()) != 0) failed = 1;
    }
    return failed != 0 ? CLI_ERR_CLI_INV : 0;
}

int conf_vt_configure_etc_params_impl(int ifType) {
    configurable_params* p = conf_get_configurable_params();
    if (p->currentStatus != 0) return CLI_ERR_CLI_INV;
    int failed = 0;
    // The name is placed in the row before asking, so a name put into the record beforehand is
    // what the user is offered.
    conf_vt::seed_row(conf_vt::kRowName, p->teamName);
    if (ask_vt_user(p, conf_vt::kRowName, "") != 0) failed = 1;
    if (p->distributionFlag) {
        seed_number(conf_vt::kRowDistribution, p->distributionType);
        // One word at a time: each call overwrites the words' one buffer.
        std::string help;
        for (int type = 1; type <= 3; ++type)
            help += (type > 1 ? " " : "") + std::to_string(type) + '=' + disp_get_NAC_AUTO_MAC_NON_description(type);
        if (ask_vt_user(p, conf_vt::kRowDistribution, help.c_str()) != 0) failed = 1;
        if (ask_vt_user(p, conf_vt::kRowMac, "") != 0) failed = 1;
    }
    // The failback rows apply to teams of type 1 and to nothing else; VLAN interfaces and other
    // team types skip them.
    if (ifType == static_cast<int>(CONF_VT_IF_TEAM) && p->localTeamType == 1) {
        char help[200];
        std::snprintf(help, sizeof help, "%lld=%s; %lld=%s; %lld=%s\n", 1LL, dsp_get_failback_mode_description_loc(1),
                      2LL, dsp_get_failback_mode_description_loc(2), 3LL, dsp_get_failback_mode_description_loc(3));
        if (ask_vt_user(p, conf_vt::kRowFailbackMode, help) != 0) failed = 1;
        // The buffer can be used again because the previous question has already returned.
        std::snprintf(help, sizeof help, "0 .. %d (in seconds)", conf_vt::kFailbackDelayMaxSeconds);
        if (ask_vt_user(p, conf_vt::kRowFailbackDelay, help) != 0) failed = 1;
    }
    return failed != 0 ? CLI_ERR_CLI_INV : 0;
}

int conf_vt_configure_etc_params_impl_MODE(int) {
    configurable_params* p = conf_get_configurable_params();
    if (p->currentStatus != 0) return CLI_ERR_CLI_INV;
    // These numbers are the local team types that change_team_type receives, where 4 and 5 differ
    // in the LACP activity.
    const char* help = "1=Fail Over; 2=Load Balanced; 3=Static; 4=Dynamic Team-Active; 5=Dynamic Team-Passive";
    return ask_vt_user(p, conf_vt::kRowMode, help) != 0 ? CLI_ERR_CLI_INV : 0;
}

int conf_vt_configure_USER_DEFINED_NAME_only(int, char* out, int size) {
    configurable_params* p = conf_get_configurable_params();
    if (p->currentStatus != 0) return CLI_ERR_CLI_INV;
    conf_vt::seed_row(conf_vt::kRowName, p->teamName);
    if (ask_vt_user(p, conf_vt::kRowName, "") != 0) return CLI_ERR_CLI_INV;
    if (out != nullptr && size > 0) {
        // At most size minus 2 characters are copied: a size of 10 gives up to 8 and the
        // terminator, a size of 1 an empty string.
        const int room = size >= 2 ? size - 2 : 0;
        std::snprintf(out, static_cast<size_t>(size), "%.*s", room, p->teamName);
    }
    return 0;
}

namespace {

// A new team type goes to the API at once: the rest of the dialogue depends
// on the team mode.
int change_team_type(configurable_params* p, int newType) {
    CNA_UINT32 mode = 0;
    CNA_UINT8 lacp = 0;
    // A type that cannot be translated is refused here, before the team configuration is touched.
    if (TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(newType, &mode, &lacp) != 0) return CLI_ERR_CLI_INV;
    int rc = cnainterface_changeTeamConfigMode(&p->teamCfg, mode);
    // The activity flag has to be set before the save to be part of what is sent: type 4 sets it
    // to 1, type 5 to 0.
    if (rc == 0 && (newType == 4 || newType == 5)) p->teamCfg.aggregator.ActiveLACPDU = newType == 4 ? 1 : 0;
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "About to save team config. Please wait ...\n");
        rc = cnainterface_setTeamConfig(p->ifName, &p->teamCfg);
        if (rc == 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved team config.\n");
        } else {
            TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to save team config.\n");
        }
    }
    // When any step fails, localTeamType is not assigned the new type here and the record is not
    // reloaded.
    if (rc != 0) return CLI_ERR_CLI_INV;
    // The new type is told: told to end by now, neither the reload of the
    // record nor the rest of the dialogue begins.
    cfi_signalNext();
    if (mode == 4) p->teamCfg.aggregator.ActiveLACPDU = lacp;
    p->localTeamType = newType;
    conf_vt_update_struct_implementation(p->ifName, p->ifType, &p->teamCfg, 1);
    return 0;
}

}  // namespace

int conf_vt_configure_team_implementation_CONFIGURE(const char* name, int ifType, int askSave, const char* newName,
                                                    int skipType, int teamIndex) {
    if (vtdriver_CAN_vt_actions_be_performed(1) == 0) {
        nicadapter_pause();
        return CLI_ERR_CLI_VT_DRIVER_NOT_INSTALLED;
    }
    TEAMS_reload_interfaces_when_needed(1);
    // The type question is left out when the caller asks for that or gives -1 as index.
    const bool typeStep = !skipType && teamIndex != -1;
    const bool team = ifType == static_cast<int>(CONF_VT_IF_TEAM);
    // The caller's index is of the table it chose from; the rebuild above
    // lists the team by its name, elsewhere or not at all.
    if (typeStep && team) {
        teamIndex = TEAMS_find_team(name);
        if (teamIndex < 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Team %s no longer exists; nothing was changed.\n", name != nullptr ? name : "");
            nicadapter_pause();
            return CLI_ERR_CLI_INV;
        }
    }
    conf_vt_update_struct_implementation(name, static_cast<CNA_UINT32>(ifType), nullptr, 0);
    configurable_params* p = conf_get_configurable_params();
    // The new name must follow the load of the record, which fills the same structure. It is cut
    // to 127 characters.
    if (newName != nullptr && newName[0] != '\0') std::snprintf(p->teamName, sizeof p->teamName, "%.*s", 127, newName);
    if (typeStep) {
        int oldType = 0;
        int newType = 0;
        if (team) {
            oldType = p->localTeamType;
            conf_vt_configure_etc_params_impl_MODE(ifType);
            // The status in the record decides whether the answer was valid, so the result of the
            // call above is not used.
            if (p->teamTypeStatus != 0) return CLI_ERR_CLI_INV;
            newType = p->localTeamType;
        }
        // For a VLAN both types are still 0 here, so the check runs with 0 and the change below
        // does not take place.
        if (TEAMS_can_change_team_MODE(newType, teamIndex) == 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER,
                       "The team Mode cannot be changed to an 802.3ad team type if the team includes ports of type "
                       "CNA (multiple protocols supported: FCoE, iSCSI).\n");
            nicadapter_pause();
            return CLI_ERR_CLI_INV;
        }
        if (newType != oldType && change_team_type(p, newType) != 0) return CLI_ERR_CLI_INV;
    }
    // Both groups are asked even if the first fails. Each returns 0 or the same error code, so the
    // sum is 0 just when both succeeded, and the save depends on that.
    int sum = conf_vt_configure_params(ifType);
    sum += conf_vt_configure_etc_params_impl(ifType);
    if (sum != 0 && p->currentStatus == CLI_ERR_WQM_NOT_SUPPORTED)
        TRACEN_LOG(TRACEN_LEVEL_USER, "Configuration of properties is not supported by hardware/driver for this interface.\n");
    if (sum == 0) sum = conf_vt_temp_SAVE(ifType, askSave);
    return sum != 0 ? CLI_ERR_CLI_INV : 0;
}

// Applies the rows without any dialogue, in table order. It stops at the first put that fails, and
// what earlier rows wrote to the record stays there.
int conf_vt_configure_vt_params(configurable_params* record, CFI_PARAM_ROW* table, uint64_t mask) {
    if (record == nullptr || table == nullptr ||
        (record->ifType != CONF_VT_IF_TEAM && record->ifType != CONF_VT_IF_VLAN))
        return CLI_ERR_CLI_INV;
    for (CFI_PARAM_ROW* row = table; !cfi_isEndRow(*row); ++row) {
        // A row outside the mask, without a check or put function, or whose check does not return
        // 0 is skipped and is no error.
        if ((row->groupMask & mask) == 0 || row->check == nullptr || row->check() != 0 || row->put == nullptr)
            continue;
        if (const int rc = row->put(record, table); rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:error while calling actionPut\n");
            return rc;
        }
    }
    return 0;
}
