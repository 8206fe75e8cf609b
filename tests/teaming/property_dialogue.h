// The property dialogue of a team or VLAN interface driven without a
// terminal: one interface property as the API lists it, and a front end
// that answers that property's prompt (and the team mode's) with a new
// value, so that the dialogue has a change to write.
#pragma once

#include "cna/cna_library.h"
#include "framework/tracen.h"
#include "params/conf_upper.h"
#include "teaming/conf_vt.h"
#include "test_params.h"

#include <cstdio>
#include <cstring>
#include <string>

// The jumbo packet size, 1514 of 1514 .. 9014.
inline CNA_STATUS one_jumbo_property(char*, CNA_IF_PROPERTY_LIST* list) {
    *list = CNA_IF_PROPERTY_LIST{};
    CNA_IF_PROPERTY& p = list->Properties[0];
    p.ID = 1;
    p.ValueType = 2;
    p.NumericMin = 1514;
    p.NumericMax = 9014;
    p.Value = 1514;
    std::snprintf(p.ValueStr, sizeof p.ValueStr, "%u", static_cast<unsigned>(p.Value));
    list->PropertyCount = 1;
    return 0;
}

inline std::string g_answeredTeamMode = "2";

// Prints each prompt on a line of its own; an interface property gets 9000
// and the team mode g_answeredTeamMode, every other row keeps its value.
inline int answer_new_property_values(void*, CFI_PARAM_ROW* rows, int row, const char* prompt) {
    TRACEN_LOG(TRACEN_LEVEL_USER, prompt, "");
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    if (std::strncmp(rows[row].name, "IFP_", 4) == 0) return rows[row].set("9000");
    if (std::strcmp(rows[row].name, "VT_MODE") == 0) return rows[row].set(g_answeredTeamMode.c_str());
    return 44;
}

// Binds that front end, answering `teamMode` (2: load balancing) to the
// team mode, with the dialogue's own record and value functions;
// bind_test_param_services() puts the neutral one back.
inline void bind_property_dialogue_services(const char* teamMode = "2") {
    g_answeredTeamMode = teamMode;
    PARAMS_UPPER_SERVICES s = test_param_services();
    s.readParam = &answer_new_property_values;
    s.configurableParams = &conf_get_configurable_params;
    s.ifpIsValueValid = &conf_vt_is_value_valid;
    s.ifpSetValue = &conf_vt_set_value;
    s.ifpFormattedValue = &conf_vt_get_formatted_value;
    bind_test_param_services(s);
}
