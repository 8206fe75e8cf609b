// Feature switches of the configuration: a switch given as letters is in
// force on this system when its text holds "l" or "L".
#include "portmodel/portmodel.h"

#include "framework/cfgn.h"
#include "framework/tracen.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr char kOsLetter = 'l';

bool names_this_os(const char* text) {
    return text != nullptr && (std::strchr(text, 'l') != nullptr || std::strchr(text, 'L') != nullptr);
}
}  // namespace

int getNICFuntionalitySuppressionCode(const char* text, int active) {
    if (!active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Feature switch not set: not suppressing\n");
        return 0;
    }
    const int code = names_this_os(text) ? 1 : 0;
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Feature switch \"%s\" for OS=%c: %d\n", text ? text : "", kOsLetter,
               code);
    return code;
}

int getSuppressionCode_ForceMiniDump() {
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    const int code = getNICFuntionalitySuppressionCode(cfg->net_cli_trace_generic_params_28.value,
                                                       cfg->net_cli_trace_generic_params_28.active);
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "net_cli_trace_generic_params_28 config flag suppress_ForceMinidump=%d\n",
               code);
    return code;
}

int getSuppressionCode_VLAN_Teaming() {
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    const int code = getNICFuntionalitySuppressionCode(cfg->net_cli_trace_generic_params_25.value,
                                                       cfg->net_cli_trace_generic_params_25.active);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "getSuppressionCode_VLAN_Teaming: net_cli_trace_generic_params_25 config flag - "
               "suppressVLANTeaming=%d\n",
               code);
    return code;
}

unsigned CNA_get_OEM_code() {
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    if (!cfg->net_cli_trace_generic_params_20.active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Using Devault OEM_code = 0x%x\n", 0u);
        return 0;
    }
    return static_cast<unsigned>(std::strtoul(cfg->net_cli_trace_generic_params_20.value, nullptr, 10));
}

int CNA_isZR() { return static_cast<int>(CNA_get_OEM_code() & 4u); }

int CNA_is_chip_reset_suppressed() {
    // The Tazmir-only switch needs a current port; the model has none to ask.
    const CFGN_TRACE_CONFIG* cfg = cfgn_get_trace_cfg_values();
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "chip reset not suppressed for Tazmir \n");
    if (!cfg->net_cli_trace_generic_params_22.active) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, " Not suppressing chip reset for OS=%c\n", kOsLetter);
        return 0;
    }
    if (names_this_os(cfg->net_cli_trace_generic_params_22.value)) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "Suppressing chip reset for OS=%c\n", kOsLetter);
        return 1;
    }
    return 0;
}
