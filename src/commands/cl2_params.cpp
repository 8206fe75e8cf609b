// The setting switches by parameter name: "-n" changes port settings and
// "-nh" the adapter-level parameter. Their argument functions store the
// typed values into the rows of the parameter tables; the actions walk the
// rows for each port.
#include "commands/cl2_params.h"

#include "commands/cl2_pattern.h"
#include "commands/commands.h"

#include "framework/cfi_signal.h"
#include "framework/cfi_main.h"
#include "framework/cfi_menu.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/tracen.h"
#include "params/conf_alias.h"
#include "params/conf_caps.h"
#include "params/port_params.h"
#include "portmodel/pm_legacy.h"
#include "portmodel/portmodel.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kUnsupported = CLI_ERR_CLI_PARAM_CONFIG_UNSUPPORTED_ERROR;
constexpr int kKeepValue = 44;  // an empty answer: the caller keeps the current value

// The common start of the walks: the port must exist and be loaded.
int walk_start(int instance) {
    if (!nicadapter_valid_instance(instance)) return CLI_ERR_CLI_PORTINV;
    if (!nicadapter_CNAS_detected()) return nicadapter_noCNAs();
    if (nicadapter_get_instance_struct(instance) == nullptr || nicadapter_get_instance_adapter(instance) == nullptr ||
        nicadapter_get_instance_port(instance) == nullptr)
        return CLI_ERR_CLI_PORTINV;
    return 0;
}

bool selected(const CFI_PARAM_ROW& row, uint64_t mask) { return (row.groupMask & mask) != 0; }

// Runs `apply` for every selected row whose value passes its check; the
// first failure ends the walk.
template <typename Apply>
int apply_checked_rows(CFI_PARAM_ROW* rows, uint64_t mask, const char* what, Apply apply) {
    for (int i = 0; rows != nullptr && !cfi_isEndRow(rows[i]); ++i) {
        const CFI_PARAM_ROW& row = rows[i];
        if (!selected(row, mask) || row.check == nullptr || row.check() != 0) continue;
        if (const int rc = apply(row); rc != 0) {
            TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:error while calling %s\n", what);
            return rc;
        }
    }
    return 0;
}

// The ports a setting action runs for: the selected one, else every one.
std::vector<int> target_ports() {
    const int instance = cl2_selected_instance();
    if (instance >= 0) return {instance};
    std::vector<int> all;
    for (int i = 0; i < nicadapter_get_number_of_active_ports(); ++i) all.push_back(i);
    return all;
}

// Lists the rows that hold a value. The cells keep the words the user
// typed, since an all-ports run gives the same words to every port; the
// rows of `heldMask` of a port or adapter whose change failed (`held`, the
// record the table's get functions read) show what it now holds, not what
// was asked for.
void dump_rows(const CFI_PARAM_ROW* rows, void* held, uint64_t heldMask) {
    for (int i = 0; rows != nullptr && !cfi_isEndRow(rows[i]); ++i) {
        const CFI_PARAM_ROW& row = rows[i];
        if (row.value == nullptr) continue;
        const char* name = row.name ? row.name : "";
        switch (row.valueType & 0x0f) {
            case CFI_VT_TEXT:
            case CFI_VT_TEXT_KEEP: {
                const char* text = static_cast<const char*>(row.value);
                char now[257] = {};
                if (held != nullptr && selected(row, heldMask) && row.get != nullptr &&
                    row.get(held, now) == 0)
                    text = now;
                TRACEN_LOG(TRACEN_LEVEL_USER, "%-25s : %s\n", name, text);
                TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:%s\n", text);
                break;
            }
            case CFI_VT_INT:
            case CFI_VT_INT_KEEP:
                TRACEN_LOG(TRACEN_LEVEL_LOW, "DBG:%d\n", *static_cast<const int32_t*>(row.value));
                break;
            case CFI_VT_ONOFF:
            case CFI_VT_ONOFF_KEEP: {
                const int32_t v = *static_cast<const int32_t*>(row.value);
                TRACEN_LOG(TRACEN_LEVEL_LOW, "%s", v == 1 ? "DBG:on\n" : v == 2 ? "DBG:off\n" : "DBG:inv\n");
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

int actionValidateNamesForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask) {
    const int rc = walk_start(instance);
    if (rc != 0) return rc;
    bool unsupported = false;
    for (int i = 0; rows != nullptr && !cfi_isEndRow(rows[i]); ++i) {
        const CFI_PARAM_ROW& row = rows[i];
        if (!selected(row, mask) || row.check == nullptr) continue;
        // A value that was never given fails its check with 100: passed over.
        if (row.check() == kUnsupported) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Parameter %s is not supported for %lld. CNA Port Index\n",
                       row.name ? row.name : "", static_cast<long long>(instance) + 1);
            unsupported = true;
        }
    }
    return unsupported ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
}

int actionSetForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask) {
    const int rc = walk_start(instance);
    if (rc != 0) return rc;
    return apply_checked_rows(rows, mask, "actionSet", [&](const CFI_PARAM_ROW& row) {
        return row.paramAction != nullptr ? row.paramAction(&instance) : 0;
    });
}

int actionPutForMultipleParameters(CFI_PARAM_ROW* rows, int instance, uint64_t mask) {
    const int rc = walk_start(instance);
    if (rc != 0) return rc;
    NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
    char work[256] = {};
    return apply_checked_rows(rows, mask, "actionPut", [&](const CFI_PARAM_ROW& row) {
        return row.put != nullptr ? row.put(port, work) : 0;
    });
}

void dump_CNAPortParams(const CFI_PARAM_ROW* rows) { dump_rows(rows, nullptr, 0); }

int cl2_SETCNAPORTCFG_params(int argc, char** argv) {
    if (argc == 0) return CLI_ERR_CLI_INV;
    for (int i = 0; i < argc; ++i) TRACEN_LOG(TRACEN_LEVEL_TRACE, "argv[%d]=%s\n", i, argv[i]);
    if (!nicadapter_CNAS_detected()) return CLI_ERR_CLI_NO_PORT;
    params_setMaskAsGet(0);
    return cl2_validate_port_args_for_n_or_c_switch(argc, argv);
}

int cl2_SETCNAPORTCFG() {
    params_setMaskAsGet(0);
    const int chosen = cl2_selected_instance();
    std::vector<int> codes;
    bool first = true;
    for (int instance : target_ports()) {
        cfi_signalNext();  // no further port once the run is told to end
        nicadapter_set_current_instance(instance);
        cl2_port_banner("Changing Values", instance);
        int rc = actionValidateNamesForMultipleParameters(PortParam, instance, PORTPARAM_GROUP_ALIASES) +
                 actionValidateNamesForMultipleParameters(PortParam, instance, PORTPARAM_GROUP_SETTINGS);
        if (chosen < 0 && !first && rc == 0) conf_sleep(1);
        first = false;
        if (rc == 0) {
            // The first failing step ends the port's steps: a commit after a
            // put that failed halfway would send a half-edited port, and a
            // sum of codes names no failure.
            NICADAPTER_PORT_ENTRY* port = nicadapter_get_instance_port(instance);
            NICADAPTER_PORT_ENTRY* held = nullptr;
            uint64_t heldMask = 0;
            rc = actionSetForMultipleParameters(PortParam, instance, PORTPARAM_GROUP_ALIASES);
            if (rc != 0) {
                // Nothing after the failed alias reached the port.
                held = port;
                heldMask = PORTPARAM_GROUP_ALIASES | PORTPARAM_GROUP_SETTINGS;
            }
            if (rc == 0) rc = actionPutForMultipleParameters(PortParam, instance, PORTPARAM_GROUP_SETTINGS);
            if (rc == 0) {
                rc = conf_save_configured_port_for_inst(instance);
                if (rc != 0) {
                    held = port;
                    heldMask = PORTPARAM_GROUP_SETTINGS;
                }
            }
            dump_rows(PortParam, held, heldMask);
        }
        const long long number = static_cast<long long>(instance) + 1;
        if (rc == 0)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Successfully saved configured value(s) for %lld. CNA Port Index ===\n", number);
        else if (chosen < 0 && rc == kUnsupported)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Parameter(s) are not supported for %lld. CNA Port Index ===\n", number);
        else
            TRACEN_LOG(TRACEN_LEVEL_USER, "Failed to save one or all values for %lld. CNA Port Index ===\n", number);
        codes.push_back(rc);
    }
    const int rc = cl2_all_ports_result(CL2_FORM_SETTINGS, codes.data(), static_cast<int>(codes.size()));
    CORE_dbg_pause("cl2_SETCNAPORTCFG");
    return rc;
}

int cl2_SETCNACFG() {
    const int chosen = cl2_selected_instance();
    std::vector<int> codes;
    for (int instance : target_ports()) {
        cfi_signalNext();
        if (chosen < 0) cl2_port_banner("Changing CNA Values", instance);
        const int rc = actionSetForMultipleParameters(nicAdapterTable, instance, NICADAPTER_GROUP_ALIAS);
        codes.push_back(rc);
        dump_rows(nicAdapterTable, rc != 0 ? nicadapter_get_instance_adapter(instance) : nullptr,
                  NICADAPTER_GROUP_ALIAS);
    }
    const int rc = cl2_all_ports_result(CL2_FORM_ADAPTER_SETTINGS, codes.data(), static_cast<int>(codes.size()));
    CORE_dbg_pause("cl2_SETCNACFG");
    return rc;
}

int CNA_readParam_gen(void* record, CFI_PARAM_ROW* rows, int row, const char* prompt) {
    if (rows == nullptr || prompt == nullptr) return CLI_ERR_CLI_INV;
    CFI_PARAM_ROW& r = rows[row];
    char text[257] = {};
    const int rc = CNA_getCharVal(&r, record, text);
    if (rc != 0) return rc;
    // The prompt holds one "%s" for the current value; anything else in it
    // is printed as it is.
    const std::string format(prompt);
    const size_t at = format.find("%s");
    const std::string shown = at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
    TRACEN_LOG(TRACEN_LEVEL_USER, "%s", shown.c_str());
    char answer[256] = {};
    const int read = cfi_ui_readUserInput(answer, sizeof answer);
    if (read != 0) return read;
    if (answer[0] == '\0') return kKeepValue;
    const int set = r.set ? r.set(answer) : CLI_ERR_CLI_INV;
    if (set == 0 && (r.check == nullptr || r.check() == 0)) return 0;
    TRACEN_LOG(TRACEN_LEVEL_ERROR, "CNA parameter value %s invalid for %s.\n", answer, r.name ? r.name : "");
    cfi_FW_clearParam(rows, row);
    return CLI_ERR_CLI_INV;
}

int cl2_read_DCBX_Enable(NICADAPTER_PORT_ENTRY* port, const char* prompt) {
    return CNA_readParam_gen(port, PortParam, PORTPARAM_DCBX_ENABLE, prompt);
}

int cl2_DCBX_Enable_value() {
    const auto* value = static_cast<const int32_t*>(PortParam[PORTPARAM_DCBX_ENABLE].value);
    return value != nullptr ? *value : 0;
}

int cl2_ask_DCBX_Enable(NICADAPTER_PORT_ENTRY* port, int enabled, int* wanted) {
    cl2_keep_DCBX_Enable(enabled);
    if (const int rc = cl2_read_DCBX_Enable(port, "DCBX_Enable [%s]: ")) return rc;
    if (wanted != nullptr) *wanted = cl2_DCBX_Enable_value();
    return 0;
}

void cl2_keep_DCBX_Enable(int enabled) { set_DCBX_Enable(enabled == 1 ? "on" : "off"); }
