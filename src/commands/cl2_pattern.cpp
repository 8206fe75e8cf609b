// The handler pattern: one port or all ports, the codes of all-ports runs,
// the setting switches' validators and the team allow flag.
#include "commands/cl2_pattern.h"

#include "commands/commands.h"

#include "framework/cfi_main.h"
#include "framework/cfi_params.h"
#include "framework/cfi_parser.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"

#include "params/conf_rename.h"
#include "params/port_params.h"
#include "portmodel/portmodel.h"
#include "portmodel/port_walk.h"
#include "teaming/team_rules.h"

#include <string>
#include <vector>

namespace {

// Argument functions store a port and name/value pairs; actions later ask cl2_selected_instance
// which port to use, and a result below 0 leads to an all-ports run. Such a run gathers one code
// per port and cl2_all_ports_result folds them into a single exit code. Port settings go to the
// table reached through the CFI_PARAM_PORTPARAM row, adapter settings to nicAdapterTable. The
// validators store pair by pair, so a refused pair does not undo those before it.
CFI_PARAM_ROW* port_param_table() { return static_cast<CFI_PARAM_ROW*>(cfi_paramTable[CFI_PARAM_PORTPARAM].value); }

// An odd count of three or more words starts with the port: 0 when there is
// none or it was stored, else its error. `first_pair` is where pairs begin.
int take_optional_port(int argc, char** argv, int& first_pair) {
    first_pair = 0;
    if (argc < 2) return CLI_ERR_CLI_INV;
    // Pairs always take an even number of words, so the count alone tells whether a port leads: 4
    // words are two pairs from index 0, 5 words are a port and two pairs from index 1.
    if (argc % 2 == 0) return 0;
    int instance = -1;
    int rc = cl2_port_word_instance(argv[0], instance);
    if (rc == 0) rc = cfi_setInstParam(std::to_string(instance).c_str());
    if (rc != 0) return rc;
    first_pair = 1;
    return 0;
}

}  // namespace

// With a count of 0 every form gives 0, because `any` stays false and `last` is 0; the codes
// pointer is not read then.
int cl2_all_ports_result(CL2_ALL_PORTS_FORM form, const int* codes, int count) {
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || codes[i] != 0;
    const int last = count > 0 ? codes[count - 1] : 0;
    switch (form) {
        case CL2_FORM_LAST:
            return last;
        case CL2_FORM_ANY_FAILURE_1:
            return any ? 1 : 0;
        case CL2_FORM_LAST_AS_0_OR_1:
            return last != 0 ? 1 : 0;
        // The unsupported code is passed on only when the last port returned it. Codes of
        // {unsupported, 0} therefore give the general setting error, and {0, unsupported} gives
        // unsupported.
        case CL2_FORM_SETTINGS:
            if (!any) return 0;
            return last == CLI_ERR_CLI_PARAM_CONFIG_UNSUPPORTED_ERROR ? last
                                                                      : static_cast<int>(CLI_ERR_CLI_PARAM_CONFIG_SETTING_ERROR);
        case CL2_FORM_ADAPTER_SETTINGS:
            return any ? static_cast<int>(CLI_ERR_CLI_PARAM_CONFIG_SETTING_ERROR) : 0;
        // Keeps the real code of the earliest failing port: {0, 7, 5} gives 7.
        case CL2_FORM_FIRST_FAILURE:
            for (int i = 0; i < count; ++i)
                if (codes[i] != 0) return codes[i];
            return 0;
    }
    return last;
}

// Instance 0 is a real port, so callers must test for >= 0 and not for non-zero.
int cl2_selected_instance() { return cfi_paramInt(CFI_PARAM_INSTANCE, -1); }

// The all-ports function returns its own finished result; nothing is folded here, unlike in
// cl2_run_each_port.
int cl2_run_standard(const char* action, int (*one_port)(int instance), int (*all_ports)()) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "Entering: %s\n", action);
    const int instance = cl2_selected_instance();
    const int rc = instance >= 0 ? one_port(instance) : all_ports();
    CORE_dbg_pause(action);
    return rc;
}

void cl2_port_banner(const char* words, int instance) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
    TRACEN_LOG(TRACEN_LEVEL_USER, "=== %s for %lld. CNA Port Index ===\n", words, static_cast<long long>(instance) + 1);
    TRACEN_LOG(TRACEN_LEVEL_USER, "\n");
}

int cl2_run_each_port(const char* words, int (*one_port)(int instance), CL2_ALL_PORTS_FORM form) {
    const int count = nicadapter_get_number_of_active_ports();
    std::vector<int> codes;
    // A negative count would become a huge number when converted to size_t, so it is replaced by 0
    // before reserving.
    codes.reserve(static_cast<size_t>(count > 0 ? count : 0));
    nicadapter_each_port([&](int instance) {
        // A caller that wants no banner passes null for the words.
        if (words != nullptr) cl2_port_banner(words, instance);
        codes.push_back(one_port(instance));
    });
    return cl2_all_ports_result(form, codes.data(), static_cast<int>(codes.size()));
}

int cl2_setSPortParam(char* name, char* value, int check) {
    CFI_PARAM_ROW* table = port_param_table();
    return check ? cfi_FW_searchSetParam(table, name, value) : cfi_FW_searchSetParamWithoutCheck(table, name, value);
}

int cl2_setSAdapterParam(char* name, char* value) { return cfi_FW_searchSetParam(nicAdapterTable, name, value); }

int cl2_validate_port_args_for_n_or_c_switch(int argc, char** argv) {
    int first = 0;
    const int rc = take_optional_port(argc, argv, first);
    if (rc != 0) return rc;
    // This is a warning only. The digits are still taken as the name of the first pair, since an
    // even count means no port was given.
    if (argc % 2 == 0 && nutils_only_digits(argv[0]))
        TRACEN_LOG(TRACEN_LEVEL_WARNING, "Suspected %s parameter when even number of parameters.\n", argv[0]);
    bool failed = false;
    // A bad pair does not end the loop, so the user sees a message for each one in a single run.
    for (int i = first; i + 1 < argc; i += 2) {
        char* name = argv[i];
        std::string renamed;
        if (const char* current = conf_rename_deprecated(name)) {
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Renamed deprecated name %s TO %s.\n", name, current);
            // The replacement name is copied because the table search takes a writable char*. The
            // messages below still use the name as the user typed it.
            renamed = current;
        }
        const int set = cl2_setSPortParam(renamed.empty() ? name : renamed.data(), argv[i + 1], 1);
        if (set == CLI_ERR_CLI_PARAM_CONFIG_UNSUPPORTED_ERROR)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Parameter %s is not supported for this adapter/port/OS.\n", name);
        else if (set != 0)
            TRACEN_LOG(TRACEN_LEVEL_USER, "Parameter %s is invalid.\n\n", name);
        failed = failed || set != 0;
    }
    return failed ? static_cast<int>(CLI_ERR_CLI_INV) : 0;
}

int cl2_validate_port_args_for_nh_or_ch_switch(int argc, char** argv) {
    int first = 0;
    const int rc = take_optional_port(argc, argv, first);
    if (rc != 0) return rc;
    int last = 0;
    for (int i = first; i + 1 < argc; i += 2) {
        // Adapter names go to the table as typed; the renaming of deprecated names applies only to
        // port settings.
        last = cl2_setSAdapterParam(argv[i], argv[i + 1]);
        if (last != 0) {
            TRACEN_LOG(TRACEN_LEVEL_WARNING, "Parameter %s is invalid.\n", argv[i]);
            // Whatever code the table gave, callers see only the invalid-input code.
            last = CLI_ERR_CLI_INV;
        }
    }
    return last;
}

void cl2_setAllowCNAsIn802_3Teams(unsigned char allow) {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_setAllowCNAsIn802_3Teams: setting global_allowCNAsIn802_3Teams to %d\n",
               static_cast<int>(allow));
    // The flag is a global shared with the teaming code, so a change holds for the whole process
    // until it is set again.
    global_allowCNAsIn802_3Teams = allow;
}

unsigned char cl2_getAllowCNAsIn802_3Teams() {
    TRACEN_LOG(TRACEN_LEVEL_TRACE, "cl2_getAllowCNAsIn802_3Teams: getting global_allowCNAsIn802_3Teams \n");
    return global_allowCNAsIn802_3Teams;
}
