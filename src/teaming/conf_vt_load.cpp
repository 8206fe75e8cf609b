// Loading the interface-property record from the API and saving it back.
#include "teaming/conf_vt.h"

#include "conf_vt_internal.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/conf_alias.h"
#include "params/port_params.h"
#include "portmodel/cnainterface.h"
#include "portmodel/nicadapter.h"
#include "teaming/teams.h"
#include "teaming/vlans.h"

#include <cstdio>
#include <cstring>

namespace conf_vt {

// Going through the set handler gives the row the same treatment as a set made elsewhere through
// it. Rows without one are skipped, and null is passed on as an empty text.
void seed_row(int row, const char* text) {
    if (PortParam[row].set != nullptr) PortParam[row].set(text != nullptr ? text : "");
}

void clear_row(int row) { cfi_FW_clearParam(PortParam, row); }

}  // namespace conf_vt

namespace {

using conf_vt::seed_row;

// The wide parameter takes both the unsigned API values and the signed local team type without a
// change of sign; 32 bytes hold any 64-bit number.
void seed_number(int row, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    seed_row(row, text);
}

}  // namespace

// Clears the working record, reads both property lists and the team configuration, and then seeds
// the team rows of PortParam from them. Statuses of the property reads are stored in the record
// rather than returned; the result concerns the team type.
int conf_vt_update_struct_implementation(const char* name, CNA_UINT32 ifType, const CNA_TEAM_CFG* cfgKept, int keep) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Updating parameters ... Please wait ...\n");
    configurable_params* p = conf_get_configurable_params();
    if (p == nullptr) return CLI_ERR_CLI_INV;
    // Copied before the record is cleared, because cfgKept may point to the record's own teamCfg,
    // which the clearing would wipe.
    CNA_TEAM_CFG kept = cfgKept != nullptr ? *cfgKept : p->teamCfg;
    const int32_t keptType = p->localTeamType;
    // A reload of the record names it by its own field, which the clearing
    // empties.
    char keptName[sizeof p->ifName] = {};
    if (name != nullptr) std::snprintf(keptName, sizeof keptName, "%.*s", 255, name);
    conf_vt_init_configurable_params();
    // This matters mainly for a null name, where the load stops soon after. With a name, teamCfg
    // is replaced further down by the caller's copy or a fresh read, and localTeamType whenever
    // the mode can be translated.
    if (keep) {
        p->teamCfg = kept;
        p->localTeamType = keptType;
    }
    // A name given on the command line outlives the load.
    if (cfi_in_interactive_mode() || params_cell(PortParam, conf_vt::kRowName) == nullptr)
        conf_vt::clear_row(conf_vt::kRowName);
    // These rows would otherwise still hold the values of the interface loaded before, as the code
    // below seeds some of them only for certain modes.
    for (int row : {conf_vt::kRowDistribution, conf_vt::kRowMode, conf_vt::kRowFailbackDelay,
                    conf_vt::kRowFailbackMode})
        conf_vt::clear_row(row);
    // Without a name the record stays empty apart from what keep restored, and the API is not
    // called.
    if (name == nullptr) return 0;

    std::memcpy(p->ifName, keptName, sizeof p->ifName);
    p->ifType = ifType;
    p->defaultStatus = cnainterface_getDefaultIfPropertyList(ifType, &p->defaults);
    p->currentStatus = cnainterface_getIfPropertyList(p->ifName, &p->current);
    p->currentStatusCopy = p->currentStatus;
    // The list as read: a save writes the list only when it changed.
    p->reference = p->current;

    // Stays 0 when the caller supplied the configuration, so its team name is seeded just as after
    // a successful read.
    int read = 0;
    if (cfgKept == nullptr) {
        p->teamCfg = CNA_TEAM_CFG{};
        read = cnainterface_getTeamConfig(p->ifName, &p->teamCfg);
    } else {
        p->teamCfg = kept;
    }
    if (read == 0) {
        std::snprintf(p->teamName, sizeof p->teamName, "%.*s", 127, conf_vt_GetTeamName(&p->teamCfg));
        seed_row(conf_vt::kRowName, p->teamName);
    }
    const CNA_UINT32 mode = p->teamCfg.Mode;
    // Modes 4, 7 and 8 are the ones with a distribution type. The flag set here later tells the
    // save whether to write distribution and MAC address back.
    if (mode == 7 || mode == 4 || mode == 8) {
        p->distributionFlag = 1;
        CNA_UINT32 distribution = 0;
        conf_vt_GetDistributionType(&distribution, &p->teamCfg);
        p->distributionType = static_cast<int32_t>(distribution);
        seed_number(conf_vt::kRowDistribution, distribution);
        CNA_MACADDR mac{};
        if (conf_vt_GetMac(&mac, &p->teamCfg) == 0) {
            p->teamMac = mac;
            seed_row(conf_vt::kRowMac, get_CNA_MACADDR_string(&mac));
        } else {
            seed_row(conf_vt::kRowMac, "");
        }
    } else {
        p->distributionFlag = 0;
    }
    CNA_UINT8 lacp = 0;
    conf_vt_is_ActiveLACPDU(&p->teamCfg, &lacp);
    int32_t local = 0;
    // The translation needs the LACP flag as well as the mode, so the flag has to be fetched
    // first. If it fails, the mode row is left empty instead of showing a wrong type.
    p->teamTypeStatus = TEAMS_cna_TeamType_to_local_TeamType(mode, &local, lacp);
    if (p->teamTypeStatus == 0) {
        p->localTeamType = local;
        seed_number(conf_vt::kRowMode, local);
    } else {
        seed_row(conf_vt::kRowMode, "");
    }
    // Only mode 1 has a failback mode and a delay to show in the rows; it ends with 0, the other
    // modes with the status of the type translation.
    if (mode == 1) {
        CNA_UINT32 value = 0;
        if (conf_vt_GetFailoverMode(&value, &p->teamCfg) == 0) {
            p->failbackMode = static_cast<int32_t>(value);
            seed_number(conf_vt::kRowFailbackMode, value);
        }
        if (conf_vt_GetFailoverDelayMillis(&value, &p->teamCfg) == 0) {
            p->failbackDelayMillisecs = static_cast<int32_t>(value);
            // The row holds whole seconds while the record keeps milliseconds: 2500 is shown as 2,
            // and the record still has 2500.
            seed_number(conf_vt::kRowFailbackDelay, value / 1000);
        }
        return 0;
    }
    return p->teamTypeStatus;
}

// ---- saving ---------------------------------------------------------------------------------

int conf_vt_teams_SAVE(const char* name, CNA_TEAM_CFG* cfg) {
    configurable_params* p = conf_get_configurable_params();
    if (p == nullptr) return CLI_ERR_CLI_INV;
    if (name == nullptr || cfg == nullptr) {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to save extended parameters.\n");
        return CLI_ERR_CLI_INV;
    }
    TRACEN_LOG(TRACEN_LEVEL_USER, "About to save team config. Please wait ...\n");
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Value in pparams->failbackDelayMillisecs = %d \n", p->failbackDelayMillisecs);
    if (const int rc = conf_vt_SetFailoverDelayMillis(static_cast<CNA_UINT32>(p->failbackDelayMillisecs), cfg))
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "conf_vt_SetFailoverDelayMillis failed with rc=%d\n", rc);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Value in pparams->failbackMode = %d \n", p->failbackMode);
    // A refusal is traced and the save goes on, because this setter accepts mode 1 only and would
    // otherwise block saving teams of modes 4, 7 and 8.
    if (const int rc = conf_vt_SetFailbackMode(p->failbackMode, cfg))
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "conf_vt_SetFailbackMode failed with rc=%d\n", rc);
    char ifName[256];
    std::snprintf(ifName, sizeof ifName, "%s", name);
    const int rc = cnainterface_setTeamConfig(ifName, cfg);
    if (rc == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved extended parameters.\n");
        return 0;
    }
    if (rc == 76) {
        const char* text = cnainterface_getNETWQMAPIErrorDescription(rc);
        TRACEN_LOG(TRACEN_LEVEL_USER, "Unable to set Primary. rc=%d (%s)\n", rc, text != nullptr ? text : "");
    }
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "Unable to save extended parameters.\n");
    return rc;
}

// Carries the record's team settings over to the interface as a read, change and write. Each step
// runs only if the one before succeeded, so nothing is written after a failure.
int conf_vt_save_user_defined_name_and_dist_type() {
    configurable_params* p = conf_get_configurable_params();
    if (p == nullptr || p->ifType != CONF_VT_IF_TEAM) return CLI_ERR_CLI_INV;
    // An empty team name counts as nothing to save: it returns 0, and the other team settings are
    // not written either.
    if (p->teamName[0] == '\0') return 0;
    CNA_TEAM_CFG cfg{};
    // Starting from the configuration as it is now keeps the fields that the record does not
    // carry.
    int rc = cnainterface_getTeamConfig(p->ifName, &cfg);
    if (rc == 0) rc = conf_vt_SetTeamName(p->teamName, &cfg);
    // The flag is off for mode 1, where conf_vt_SetDistributionType would return an error and end
    // the save.
    if (rc == 0 && p->distributionFlag) {
        rc = conf_vt_SetDistributionType(static_cast<CNA_UINT32>(p->distributionType), &cfg);
        if (rc == 0) rc = conf_vt_SetMACAddress(&p->teamMac, &cfg);
    }
    // The type comes after name, distribution and address because it changes Mode, by which those
    // setters choose the variant to write. The delay and failback mode set in conf_vt_teams_SAVE
    // then go by the new mode.
    if (rc == 0) rc = conf_vt_SetType(p->localTeamType, &cfg);
    if (rc == 0) rc = conf_vt_teams_SAVE(p->ifName, &cfg);
    return rc;
}

// Saves the property list and, for a team, the team settings. Each part is tried even if the other
// failed, and any failure is reported as CLI_ERR_CLI_INV.
int conf_vt_temp_SAVE(int ifType, int ask) {
    configurable_params* p = conf_get_configurable_params();
    if (p == nullptr) return CLI_ERR_CLI_INV;
    // The question is put only in interactive mode. Any answer but 1 returns 0 with nothing
    // written, so a 0 does not prove that a save took place.
    if (ask && cfi_in_interactive_mode() && conf_SaveConfiguratonQuestion() != 1) return 0;
    TRACEN_LOG(TRACEN_LEVEL_USER, "Saving modified extended values ... Please wait ... ");
    int failed = 0;
    if (std::memcmp(&p->current, &p->reference, sizeof p->current) != 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "ifPropertyList Saving modified values ... Please wait ... ");
        if (cnainterface_setIfPropertyList(p->ifName, &p->current) == 0) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "ifPropertyList Done.\n");
            // The saved list becomes the new reference, so a second save without changes writes
            // nothing. After a failure the reference stays, and the next save tries again.
            p->reference = p->current;
        } else {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "ifPropertyList Unable to save modified values.\n");
            failed = 1;
        }
        // Both interface tables are marked for a reload after the attempt, whether or not it
        // succeeded.
        TEAMS_set_interface_reload_needed(1);
        set_refresh_needed_for_VLANS_Global_interfaces(1);
    } else {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "ifPropertyList: Nothing to save.");
    }
    if (ifType == static_cast<int>(CONF_VT_IF_TEAM) && conf_vt_save_user_defined_name_and_dist_type() != 0) failed = 1;
    if (failed == 0) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved parameters.\n");
    } else {
        TRACEN_LOG(TRACEN_LEVEL_ERROR, "Failed to save one or more parameters.\n");
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Done.\n");
    return failed != 0 ? CLI_ERR_CLI_INV : 0;
}
