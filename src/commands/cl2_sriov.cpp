// The "-sriov" switch: which form its words take, and the physical-function
// form (a target, an action and optionally "ports").
#include "commands/cl2_sriov.h"

#include "framework/cfi_main.h"
#include "framework/cliret.h"
#include "framework/nutils.h"
#include "framework/tracen.h"
#include "portmodel/nicadapter.h"
#include "teaming/nicsriov.h"
#include "teaming/teaming.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

using Keyword = int (*)(const char*);

constexpr Keyword kVfWords[] = {&nutils_str_eq_vflist,      &nutils_str_eq_vfinfo,       &nutils_str_eq_vfstatus,
                                &nutils_str_eq_vfset_mac,   &nutils_str_eq_vfset_spoof,  &nutils_str_eq_vfset_vlanid,
                                &nutils_str_eq_vfset_bandwidth};
constexpr Keyword kVpWords[] = {&nutils_str_eq_vplist, &nutils_str_eq_vpinfo, &nutils_str_eq_vpstatus};
constexpr Keyword kVmqWords[] = {&nutils_str_eq_vmqinfo, &nutils_str_eq_vmqstatus};

template <size_t N>
bool any_word_is(int count, char** list, const Keyword (&keywords)[N]) {
    for (int i = 0; i < count; ++i)
        for (Keyword k : keywords)
            if (list[i] != nullptr && k(list[i])) return true;
    return false;
}

int suspected(const char* word) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected value following -sriov switch: %s\n", word ? word : "");
    return CLI_ERR_CLI_INV;
}

// The leading decimal number of a word of digits (blanks allowed around
// it); false when it does not fit an int, where a plain conversion would
// hand back some other number.
bool number_of(const std::string& word, int* value) {
    size_t i = word.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return false;
    long long n = 0;
    bool any = false;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        n = n * 10 + (word[i] - '0');
        if (n > INT_MAX) return false;
        any = true;
    }
    if (!any) return false;
    *value = static_cast<int>(n);
    return true;
}

// "x1,x2" with both numbers in range.
bool pair_of(const char* word, int* first, int* second) {
    if (!core_2digits_comma_separated(word, nullptr, nullptr)) return false;
    const std::string s(word);
    const size_t comma = s.find(',');
    return number_of(s.substr(0, comma), first) && number_of(s.substr(comma + 1), second);
}

void copy31(char (&out)[32], const char* word) {
    std::memset(out, 0, sizeof out);
    std::strncpy(out, word, sizeof out - 1);
}

int pf_target(NICSRIOV_USER_INPUT& input, char* word) {
    if (nutils_str_eq_all(word) || nutils_str_eq_allall(word)) {
        input.target_kind = NICSRIOV_TARGET_ALL;
        if (nutils_str_eq_allall(word)) input.all_adapters = 1;
        return 0;
    }
    if (nutils_only_digits(word)) {
        int n = 0;
        if (!number_of(word, &n)) return suspected(word);
        if (n <= 0) {
            TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected cna_port_inst: %d\n", n);
            return CLI_ERR_CLI_INV;
        }
        input.target_kind = NICSRIOV_TARGET_PORT;
        input.port_instance = n;
        return 0;
    }
    if (nicadapter_validateMACFormat(word) == 0) {
        input.target_kind = NICSRIOV_TARGET_MAC;
        copy31(input.target_mac_text, word);
        char text[32];
        copy31(text, word);
        return nicadapter_StrToMACADDR(text, &input.target_mac) == 0 ? 0 : CLI_ERR_CLI_INV;
    }
    if (nutils_validate_SN_format_simplified(word) == 0) {
        input.target_kind = NICSRIOV_TARGET_SERIAL;
        copy31(input.serial_number, word);
        return 0;
    }
    return suspected(word);
}

int pf_action(NICSRIOV_USER_INPUT& input, const char* word) {
    int first = 0, second = 0;
    if (nutils_str_eq_status(word) || nutils_str_eq_info(word)) {
        input.action = NICSRIOV_ACTION_STATUS;
    } else if (nutils_str_eq_pfstatus(word) || nutils_str_eq_pfinfo(word)) {
        input.action = NICSRIOV_ACTION_PF_INFO;
    } else if (nutils_str_eq_ranges(word)) {
        input.action = NICSRIOV_ACTION_RANGES;
    } else if (nutils_str_eq_on(word)) {
        input.action = NICSRIOV_ACTION_ON;
        input.vf_count_port1 = input.vf_count_port2 = 8;
    } else if (nutils_str_eq_off(word)) {
        input.action = NICSRIOV_ACTION_OFF;
        input.vf_count_port1 = input.vf_count_port2 = 0;
    } else if (nutils_only_digits(word) && number_of(word, &first)) {
        input.action = NICSRIOV_ACTION_SAME_COUNT;
        input.vf_count_port1 = input.vf_count_port2 = first;
    } else if (pair_of(word, &first, &second)) {
        input.action = NICSRIOV_ACTION_TWO_COUNTS;
        input.vf_count_port1 = first;
        input.vf_count_port2 = second;
    } else {
        return suspected(word);
    }
    return 0;
}

}  // namespace

int cl2_validate_args_for_sriov(int count, char** list) {
    if (count <= 0 || list == nullptr) {
        nicsriov_display_help();
        return CLI_ERR_CLI_INV;
    }
    if (any_word_is(count, list, kVfWords)) return cl2_validate_args_for_vfsriov(count, list);
    if (any_word_is(count, list, kVpWords)) return cl2_validate_args_for_vpsriov(count, list);
    if (any_word_is(count, list, kVmqWords)) return cl2_validate_args_for_vmqsriov(count, list);
    return cl2_validate_args_for_pfsriov(count, list);
}

int cl2_validate_args_for_pfsriov(int count, char** list) {
    nicsriov_init_user_input();
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    input.command_kind = NICSRIOV_KIND_PF;
    if (count <= 0 || list == nullptr) {
        nicsriov_display_help();
        return CLI_ERR_CLI_INV;
    }
    if (count != 2 && count != 3) return CLI_ERR_CLI_INV;
    for (int i = 0; i < count; ++i)
        if (list[i] == nullptr) return CLI_ERR_CLI_INV;
    if (int rc = pf_target(input, list[0])) return rc;
    if (int rc = pf_action(input, list[1])) return rc;
    if (count == 3) {
        if (!nutils_str_eq_ports(list[2]) && !nutils_str_eq_port(list[2])) return suspected(list[2]);
        input.port_lines = 1;
    }
    return 0;
}

int cl2_sriov_params(int count, char** list) { return cl2_validate_args_for_sriov(count, list); }

int cl2_sriov() {
    const int rc = nicsriov_sriov_implementation_main();
    CORE_dbg_pause(__func__);
    return rc;
}
