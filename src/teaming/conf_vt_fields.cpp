// The working record, the value functions of its interface property list,
// and the access to a team configuration's fields by its mode.
#include "teaming/conf_vt.h"

#include "conf_vt_internal.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "portmodel/cnainterface.h"
#include "teaming/teams.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The single working record. Clearing it assigns in place, so a pointer from
// conf_get_configurable_params stays valid across a reload while the contents change under it.
configurable_params g_params{};

// Result buffers of conf_vt_GetTeamName and conf_vt_get_formatted_value. Each call overwrites the
// previous result, so a caller that needs the text longer must copy it.
char g_teamName[128];
char g_formatted[32];

}  // namespace

namespace conf_vt {

// On failure *value is left untouched; a null value pointer just tests the text. Signs are
// refused, while leading zeros are accepted: "007" gives 7.
bool parse_u32(const char* text, CNA_UINT32* value) {
    if (text == nullptr) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    unsigned long long n = 0;
    const char* first = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so the 64-bit sum can't wrap however long the text is.
        // "4294967295" passes, "4294967296" is refused.
        if (n > 0xFFFFFFFFull) return false;
    }
    if (p == first) return false;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    // Anything after the trailing blanks makes the text invalid, so "12 3" is refused rather than
    // read as 12.
    if (*p != '\0') return false;
    if (value != nullptr) *value = static_cast<CNA_UINT32>(n);
    return true;
}

// The count comes from the API's record, so it is capped before it is used as a loop bound over
// the fixed Properties array.
int property_count(const CNA_IF_PROPERTY_LIST& list) {
    return list.PropertyCount > CONF_VT_IFP_MAX_PROPERTIES ? CONF_VT_IFP_MAX_PROPERTIES
                                                           : static_cast<int>(list.PropertyCount);
}

int option_count(const CNA_IF_PROPERTY& property) {
    return property.OptionsCount > CONF_VT_IFP_MAX_OPTIONS ? CONF_VT_IFP_MAX_OPTIONS : property.OptionsCount;
}

std::string options_text(CNA_UINT32 ifType, const CNA_IF_PROPERTY& property) {
    std::string text;
    for (int o = 0; o < option_count(property); ++o) {
        const CNA_UINT8 option = property.Options[o];
        const char* d = cnainterface_getIfPropertyOptionDescription(ifType, property.ID, option);
        char part[160];
        // Options 0 and 1 described as "Off" and "On" give "0-Off 1-On ". A part is cut at 159
        // characters, and a missing description leaves just the number and the dash.
        std::snprintf(part, sizeof part, "%u-%s ", static_cast<unsigned>(option), d != nullptr ? d : "");
        text += part;
    }
    if (text.size() > 255) text.resize(255);
    return text;
}

}  // namespace conf_vt

int conf_vt_init_configurable_params() {
    g_params = configurable_params{};
    return 0;
}

configurable_params* conf_get_configurable_params() { return &g_params; }

// ---- value functions --------------------------------------------------------------------

int conf_vt_find_if_property_idx(const CNA_IF_PROPERTY_LIST* list, CNA_UINT32 id) {
    if (list == nullptr) return -1;
    const int n = conf_vt::property_count(*list);
    for (int i = 0; i < n; ++i)
        if (list->Properties[i].ID == id) return i;
    return -1;
}

namespace {

// Finds a property in the working record by id, or null if the interface lacks it. The pointer
// goes into the record itself, so writing through it changes what the next save compares and
// stores.
CNA_IF_PROPERTY* current_property(CNA_UINT32 id) {
    const int i = conf_vt_find_if_property_idx(&g_params.current, id);
    return i < 0 ? nullptr : &g_params.current.Properties[i];
}

}  // namespace

// Checks a text against the property's type without storing it: any string for type 1, a number
// within the inclusive limits for type 2, one of the listed option numbers for type 3. With limits
// 64 and 500, "500" is valid and "501" is not.
int conf_vt_is_value_valid(const char* text, CNA_UINT32 id) {
    const CNA_IF_PROPERTY* p = current_property(id);
    if (text == nullptr || p == nullptr) return 0;
    CNA_UINT32 n = 0;
    switch (p->ValueType) {
    case 1:
        return 1;
    case 2:
        return conf_vt::parse_u32(text, &n) && n >= p->NumericMin && n <= p->NumericMax ? 1 : 0;
    case 3:
        if (!conf_vt::parse_u32(text, &n)) return 0;
        for (int o = 0; o < conf_vt::option_count(*p); ++o)
            if (p->Options[o] == n) return 1;
        return 0;
    default:
        return 0;
    }
}

// Stores a text in the record only; the interface changes when conf_vt_temp_SAVE runs. Numbers are
// checked for form alone, so limits and options have to be checked with conf_vt_is_value_valid
// beforehand.
int conf_vt_set_value(const char* text, CNA_UINT32 id) {
    CNA_IF_PROPERTY* p = current_property(id);
    if (text == nullptr || p == nullptr) return CLI_ERR_CLI_INV;
    CNA_UINT32 n = 0;
    switch (p->ValueType) {
    case 1:
        // The save compares the lists byte by byte, so the remains of a longer earlier string must
        // not stay behind the new terminator.
        std::memset(p->ValueStr, 0, sizeof p->ValueStr);
        std::snprintf(p->ValueStr, sizeof p->ValueStr, "%s", text);
        return 0;
    case 2:
    case 3:
        if (!conf_vt::parse_u32(text, &n)) return CLI_ERR_CLI_INV;
        p->Value = n;
        // Keeps the text form in step with Value, since both are part of the list that is written
        // back.
        std::snprintf(p->ValueStr, sizeof p->ValueStr, "%u", static_cast<unsigned>(n));
        return 0;
    default:
        return CLI_ERR_CLI_INV;
    }
}

// Never returns null: an unknown id, an unknown type or a value matching no option gives an empty
// text. Results are cut to 31 characters.
const char* conf_vt_get_formatted_value(CNA_UINT32 id, CNA_UINT32 ifType) {
    std::memset(g_formatted, 0, sizeof g_formatted);
    const CNA_IF_PROPERTY* p = current_property(id);
    if (p == nullptr) return g_formatted;
    switch (p->ValueType) {
    case 1:
        // Copying at most 31 bytes leaves the last zero of the cleared buffer as terminator, even
        // if the value is longer.
        std::memcpy(g_formatted, p->ValueStr, strnlen(p->ValueStr, sizeof g_formatted - 1));
        break;
    case 2:
        std::snprintf(g_formatted, sizeof g_formatted, "%u", static_cast<unsigned>(p->Value));
        break;
    case 3:
        for (int o = 0; o < conf_vt::option_count(*p); ++o) {
            if (p->Options[o] != p->Value) continue;
            const char* d = cnainterface_getIfPropertyOptionDescription(ifType, id, p->Options[o]);
            std::snprintf(g_formatted, sizeof g_formatted, "%s", d != nullptr ? d : "");
            break;
        }
        break;
    default:
        break;
    }
    return g_formatted;
}

// ---- team configuration fields by mode ----------------------------------------------------

const char* conf_vt_GetTeamName(const CNA_TEAM_CFG* cfg) {
    std::memset(g_teamName, 0, sizeof g_teamName);
    if (cfg == nullptr) return g_teamName;
    const char* name = nullptr;
    switch (cfg->Mode) {
    case 1: name = cfg->activeBackup.UName; break;
    case 4:
    case 7: name = cfg->aggregator.UName; break;
    case 8: name = cfg->balanced.UName; break;
    default: break;
    }
    if (name != nullptr) std::snprintf(g_teamName, sizeof g_teamName, "%.*s", 127, name);
    return g_teamName;
}

int conf_vt_SetTeamName(const char* name, CNA_TEAM_CFG* cfg) {
    if (name == nullptr || cfg == nullptr) return 0;
    char* target = nullptr;
    switch (cfg->Mode) {
    case 1: target = cfg->activeBackup.UName; break;
    case 4:
    case 7: target = cfg->aggregator.UName; break;
    case 8: target = cfg->balanced.UName; break;
    default: return 1;
    }
    // The whole 128-byte field is cleared before the copy, so name must not point into this same
    // configuration.
    std::memset(target, 0, 128);
    std::snprintf(target, 128, "%.*s", 127, name);
    return 0;
}

int conf_vt_GetDistributionType(CNA_UINT32* out, const CNA_TEAM_CFG* cfg) {
    if (out == nullptr || cfg == nullptr) return CLI_ERR_CLI_INV;
    switch (cfg->Mode) {
    // Mode 1 has no distribution type, so the output is set to 0 and the call reports an error.
    case 1: *out = 0; return CLI_ERR_CLI_INV;
    case 4:
    case 7: *out = cfg->aggregator.DistributionType; return 0;
    case 8: *out = cfg->balanced.DistributionType; return 0;
    default: return 0;
    }
}

int conf_vt_SetDistributionType(CNA_UINT32 value, CNA_TEAM_CFG* cfg) {
    if (cfg == nullptr) return 0;
    switch (cfg->Mode) {
    case 1: return CLI_ERR_CLI_INV;
    case 4:
    case 7: cfg->aggregator.DistributionType = value; return 0;
    case 8: cfg->balanced.DistributionType = value; return 0;
    default: return 1;
    }
}

// The answer is in *out alone, as the return value is 0 in every case. Modes other than 4 and 7,
// and a null configuration, give 0.
int conf_vt_is_ActiveLACPDU(const CNA_TEAM_CFG* cfg, CNA_UINT8* out) {
    if (out == nullptr) return 0;
    *out = cfg != nullptr && (cfg->Mode == 4 || cfg->Mode == 7) ? cfg->aggregator.ActiveLACPDU : 0;
    return 0;
}

namespace {

// The variant's MAC address and failover delay; null for modes without them.
CNA_MACADDR* mac_of(CNA_TEAM_CFG* cfg) {
    switch (cfg->Mode) {
    case 1: return &cfg->activeBackup.MACAddress;
    case 4:
    case 7: return &cfg->aggregator.MACAddress;
    case 8: return &cfg->balanced.MACAddress;
    default: return nullptr;
    }
}
// Returns a pointer into the configuration, so the getter and the setter share one choice of
// variant and can't disagree about where a mode keeps its delay.
CNA_UINT32* delay_of(CNA_TEAM_CFG* cfg) {
    switch (cfg->Mode) {
    case 1: return &cfg->activeBackup.MIIMonInterval;
    case 4:
    case 7: return &cfg->aggregator.MIIMonInterval;
    case 8: return &cfg->balanced.MIIMonInterval;
    default: return nullptr;
    }
}

}  // namespace

int conf_vt_GetMac(CNA_MACADDR* out, const CNA_TEAM_CFG* cfg) {
    if (out == nullptr || cfg == nullptr) return CLI_ERR_CLI_INV;
    // mac_of takes a non-const configuration because the setter uses it too; the cast is harmless
    // here since the address is only read.
    const CNA_MACADDR* mac = mac_of(const_cast<CNA_TEAM_CFG*>(cfg));
    if (mac == nullptr) return CLI_ERR_CLI_INV;
    *out = *mac;
    return 0;
}

int conf_vt_SetMACAddress(const CNA_MACADDR* mac, CNA_TEAM_CFG* cfg) {
    if (mac == nullptr || cfg == nullptr) return 1;
    CNA_MACADDR* target = mac_of(cfg);
    if (target == nullptr) return 1;
    *target = *mac;
    return 0;
}

// The output is zeroed before the mode test, so a caller that ignores the error still finds 0. The
// field exists for mode 1 only.
int conf_vt_GetFailoverMode(CNA_UINT32* out, const CNA_TEAM_CFG* cfg) {
    if (out == nullptr) return CLI_ERR_CLI_INV;
    *out = 0;
    if (cfg == nullptr || cfg->Mode != 1) return CLI_ERR_CLI_INV;
    *out = cfg->activeBackup.FailbackMode;
    return 0;
}

int conf_vt_GetFailoverDelayMillis(CNA_UINT32* out, const CNA_TEAM_CFG* cfg) {
    if (out == nullptr) return CLI_ERR_CLI_INV;
    *out = 0;
    const CNA_UINT32* delay = cfg != nullptr ? delay_of(const_cast<CNA_TEAM_CFG*>(cfg)) : nullptr;
    if (delay == nullptr) return CLI_ERR_CLI_INV;
    *out = *delay;
    return 0;
}

int conf_vt_SetFailoverDelayMillis(CNA_UINT32 value, CNA_TEAM_CFG* cfg) {
    CNA_UINT32* delay = cfg != nullptr ? delay_of(cfg) : nullptr;
    if (delay == nullptr) return CLI_ERR_CLI_INV;
    *delay = value;
    return 0;
}

int conf_vt_SetFailbackMode(int mode, CNA_TEAM_CFG* cfg) {
    // The value is tested before the configuration, so one outside 1 to 3 is traced and refused
    // whatever the team's mode.
    if (mode < 1 || mode > 3) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Warning: failbackMode=%d not in (%d, %d, %d)\n", mode, 1, 2, 3);
        return CLI_ERR_CLI_INV;
    }
    if (cfg == nullptr || cfg->Mode != 1) return CLI_ERR_CLI_INV;
    cfg->activeBackup.FailbackMode = static_cast<CNA_UINT32>(mode);
    return 0;
}

// Translates a local team type into the API's mode and LACP flag and stores them. A type the
// translation rejects leaves the configuration unchanged; with a null configuration the call
// merely tests the type.
int conf_vt_SetType(int localType, CNA_TEAM_CFG* cfg) {
    CNA_UINT32 mode = 0;
    CNA_UINT8 lacp = 0;
    const int rc = TEAMS_cna_TeamType_to_cnaWQMAPI_TeamType(localType, &mode, &lacp);
    if (rc != 0 || cfg == nullptr) return rc;
    // The switch goes by the mode held before the change, so it must be read before Mode is
    // overwritten.
    switch (cfg->Mode) {
    case 1:
    case 8: cfg->Mode = mode; break;
    case 4:
    case 7:
        cfg->Mode = mode;
        cfg->aggregator.ActiveLACPDU = lacp;
        break;
    default: return 1;
    }
    return rc;
}
