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

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

using Keyword = int (*)(const char*);

// One of these words anywhere in the list sends "-sriov" to the VF form. The same seven keywords
// stand in the table of vf_action; a word added there alone would still be routed to another form
// by cl2_validate_args_for_sriov.
constexpr Keyword kVfWords[] = {&nutils_str_eq_vflist,      &nutils_str_eq_vfinfo,       &nutils_str_eq_vfstatus,
                                &nutils_str_eq_vfset_mac,   &nutils_str_eq_vfset_spoof,  &nutils_str_eq_vfset_vlanid,
                                &nutils_str_eq_vfset_bandwidth};
constexpr Keyword kVpWords[] = {&nutils_str_eq_vplist, &nutils_str_eq_vpinfo, &nutils_str_eq_vpstatus};
constexpr Keyword kVmqWords[] = {&nutils_str_eq_vmqinfo, &nutils_str_eq_vmqstatus};

// Tests each word against each keyword, whatever its position, since the target and selection
// words come before the action word. Null entries are skipped here; the form functions refuse them
// later.
template <size_t N>
bool any_word_is(int count, char** list, const Keyword (&keywords)[N]) {
    for (int i = 0; i < count; ++i)
        for (Keyword k : keywords)
            if (list[i] != nullptr && k(list[i])) return true;
    return false;
}

// Prints the refusal line and returns the code to pass on, so a caller can refuse a word in one
// return statement. A null word is printed as empty text.
int suspected_after(const char* sw, const char* word) {
    TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected value following %s switch: %s\n", sw, word ? word : "");
    return CLI_ERR_CLI_INV;
}

int suspected(const char* word) { return suspected_after("-sriov", word); }

// The leading decimal number of a word of digits (blanks allowed around
// it); false when it does not fit an int, where a plain conversion would
// hand back some other number.
bool number_of(const std::string& word, int* value) {
    // Reading stops at the first character that is not a digit and what follows is not examined,
    // so "12x" would give 12. Callers therefore test the word's format first. *value is written
    // only on success.
    size_t i = word.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return false;
    long long n = 0;
    bool any = false;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        n = n * 10 + (word[i] - '0');
        // The limit is tested after each digit, so n is at most INT_MAX before the next
        // multiplication and the long long cannot overflow. "2147483647" passes; "2147483648" is
        // refused at its last digit.
        if (n > INT_MAX) return false;
        any = true;
    }
    // No digit at the starting position means no number: "-5" stops at the sign and ends here.
    if (!any) return false;
    *value = static_cast<int>(n);
    return true;
}

// "x1,x2" with both numbers in range.
bool pair_of(const char* word, int* first, int* second) {
    // The format test has to stay in front. Without a comma, find gives npos, npos + 1 wraps to 0,
    // and both halves would be the whole word. "4,8" splits at index 1 into 4 and 8.
    if (!core_2digits_comma_separated(word, nullptr, nullptr)) return false;
    const std::string s(word);
    const size_t comma = s.find(',');
    return number_of(s.substr(0, comma), first) && number_of(s.substr(comma + 1), second);
}

// The array reference keeps sizeof at 32. Zero filling and copying at most 31 characters leave the
// text terminated; a longer word is cut. The word must not be null.
void copy31(char (&out)[32], const char* word) {
    std::memset(out, 0, sizeof out);
    std::strncpy(out, word, sizeof out - 1);
}

// The target word; serial numbers only for the physical-function form.
int target_word(NICSRIOV_USER_INPUT& input, char* word, bool serial_allowed) {
    // The order of the tests decides what a word means: the "all" words first, then digits, then a
    // MAC address, then a serial number. A word of digits alone is thus taken as a port instance
    // and does not reach the serial test. Both "all" words select the same target kind, but only
    // "allall" also sets all_adapters.
    if (nutils_str_eq_all(word) || nutils_str_eq_allall(word)) {
        input.target_kind = NICSRIOV_TARGET_ALL;
        if (nutils_str_eq_allall(word)) input.all_adapters = 1;
        return 0;
    }
    if (nutils_only_digits(word)) {
        int n = 0;
        // A number too large for an int is refused as a suspected word, while "0" converts and
        // gets the port instance message below.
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
        // The conversion works on a second copy, so target_mac_text keeps the typed word whatever
        // happens to the buffer. The kind and text are already set if the conversion fails, so the
        // caller has to go by the return code.
        char text[32];
        copy31(text, word);
        return nicadapter_StrToMACADDR(text, &input.target_mac) == 0 ? 0 : CLI_ERR_CLI_INV;
    }
    if (serial_allowed && nutils_validate_SN_format_simplified(word) == 0) {
        input.target_kind = NICSRIOV_TARGET_SERIAL;
        copy31(input.serial_number, word);
        return 0;
    }
    return suspected(word);
}

// Turns the action word into an action code and, where VFs are configured, a count for each of two
// ports. "on" gives 8 and 8, "off" 0 and 0, "5" gives 5 and 5, and "4,8" gives 4 and 8. The
// display actions leave the counts as the record reset left them.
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

// The selection word of the VF, VP and queue forms: "all" or "allall"
// gives `all`, a number from `lowest` up (and up to `highest`) `one` and the
// number. 0, or 100 after the form's message.
struct Selection {
    const char* sw;       // the form's switch in its refusal line
    const char* name;     // "vf_inst", "vp_inst", "vmq_inst"
    // all and one are the codes stored as the selection; lowest and highest are both inclusive. A
    // highest of INT_MAX leaves number_of as the only upper limit.
    int all, one, lowest, highest;
};

// Both outputs are left alone on refusal, and "all" leaves the number alone too. With the VF
// limits 1 to 63, "12" stores the single selection and 12, while "64" prints "Suspected vf_inst:
// 64" and is refused.
int selection_word(const Selection& form, const char* word, int* selection, int* number) {
    if (nutils_str_eq_all(word) || nutils_str_eq_allall(word)) {
        *selection = form.all;
        return 0;
    }
    int n = 0;
    if (!nutils_only_digits(word) || !number_of(word, &n)) return suspected_after(form.sw, word);
    if (n < form.lowest || n > form.highest) {
        TRACEN_LOG(TRACEN_LEVEL_USER, "Suspected %s: %d\n", form.name, n);
        return CLI_ERR_CLI_INV;
    }
    *selection = form.one;
    *number = n;
    return 0;
}

// A number word within 0..highest.
bool bounded_number(const char* word, int highest, int* value) {
    // The lower limit of 0 comes from the digits test, which leaves no room for a sign. The number
    // is stored before it is compared, so after false *value may hold the refused number and
    // callers must go by the result.
    return nutils_only_digits(word) && number_of(word, value) && *value <= highest;
}

// Looks the word up row by row and takes the first match; "vfinfo" and "vfstatus" share one
// action. A new setting action also has to fall within the range that
// cl2_validate_args_for_vfsriov uses to demand a value.
int vf_action(NICSRIOV_USER_INPUT& input, const char* word) {
    static const struct {
        Keyword keyword;
        int32_t action;
    } kActions[] = {
        {&nutils_str_eq_vflist, NICSRIOV_ACTION_VF_LIST},
        {&nutils_str_eq_vfinfo, NICSRIOV_ACTION_VF_DETAILS},
        {&nutils_str_eq_vfstatus, NICSRIOV_ACTION_VF_DETAILS},
        {&nutils_str_eq_vfset_mac, NICSRIOV_ACTION_VF_SET_MAC},
        {&nutils_str_eq_vfset_spoof, NICSRIOV_ACTION_VF_SET_SPOOF},
        {&nutils_str_eq_vfset_vlanid, NICSRIOV_ACTION_VF_SET_VLAN},
        {&nutils_str_eq_vfset_bandwidth, NICSRIOV_ACTION_VF_SET_BANDWIDTH},
    };
    for (const auto& row : kActions) {
        if (!row.keyword(word)) continue;
        input.action = row.action;
        return 0;
    }
    return suspected_after("-vfsriov", word);
}

// These upper limits are inclusive, and vf_value accepts 0 for both settings.
constexpr int kMaxVfVlan = 256;
constexpr int kMaxPercent = 100;

// Reads the fourth word according to the action vf_action stored, so that has to run first.
int vf_value(NICSRIOV_USER_INPUT& input, const char* word) {
    int first = 0, second = 0;
    switch (input.action) {
    case NICSRIOV_ACTION_VF_SET_MAC: {
        copy31(input.vf_mac_text, word);
        char text[32];
        copy31(text, word);
        return nicadapter_StrToMACADDR(text, &input.vf_mac) == 0 ? 0 : CLI_ERR_CLI_INV;
    }
    case NICSRIOV_ACTION_VF_SET_SPOOF:
        if (!bounded_number(word, 1, &input.anti_spoof)) return suspected(word);
        return 0;
    case NICSRIOV_ACTION_VF_SET_VLAN:
        if (!bounded_number(word, kMaxVfVlan, &input.vf_vlan)) return suspected(word);
        return 0;
    case NICSRIOV_ACTION_VF_SET_BANDWIDTH:
        // One number serves as both minimum and maximum: "40" gives 40 and 40. A pair must be in
        // ascending order with both numbers at most 100, so "20,60" passes while "60,20" and
        // "50,101" are refused. The record is written only after these tests.
        if (bounded_number(word, kMaxPercent, &first)) {
            second = first;
        } else if (!pair_of(word, &first, &second) || first > kMaxPercent || second > kMaxPercent || first > second) {
            return suspected(word);
        }
        input.min_bandwidth = first;
        input.max_bandwidth = second;
        return 0;
    default: return 0;  // the list and details ignore a value
    }
}

// The word matchers and copies that follow take each word as given, so the forms run this over the
// whole list first.
bool any_null(int count, char** list) {
    for (int i = 0; i < count; ++i)
        if (list[i] == nullptr) return true;
    return false;
}

// Clears the record for a form; false (after the usage text) without words.
bool start_form(int32_t kind, int count, char** list) {
    // The reset comes before the kind is stored, or it would wipe the kind again. It also keeps
    // values from an earlier command out of this one, because the record is shared.
    nicsriov_init_user_input();
    nicsriov_get_user_input()->command_kind = kind;
    if (count > 0 && list != nullptr) return true;
    nicsriov_display_help();
    return false;
}

// Target, selection and action of the VP and queue forms: exactly three.
int three_words(int count, char** list, const Selection& form, int* selection, int* number) {
    // The count and null tests cover the third word as well, which lets the callers compare
    // list[2] directly once this returns 0. Passing false to target_word rules out serial numbers.
    if (count != 3 || any_null(count, list)) return CLI_ERR_CLI_INV;
    if (int rc = target_word(*nicsriov_get_user_input(), list[0], false)) return rc;
    return selection_word(form, list[1], selection, number);
}

}  // namespace

// Picks the form by its action word and lets that form parse the whole list again from the start.
// "all 1 vfinfo" goes to the VF form because of its third word. The tables are tried in the order
// VF, VP, queue, and a list matching none of them is read as the physical-function form.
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
    if (!start_form(NICSRIOV_KIND_PF, count, list)) return CLI_ERR_CLI_INV;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    // Usage text is printed only for an empty list; a wrong count or a null word is refused
    // without a message.
    if ((count != 2 && count != 3) || any_null(count, list)) return CLI_ERR_CLI_INV;
    if (int rc = target_word(input, list[0], true)) return rc;
    if (int rc = pf_action(input, list[1])) return rc;
    if (count == 3) {
        if (!nutils_str_eq_ports(list[2]) && !nutils_str_eq_port(list[2])) return suspected(list[2]);
        input.port_lines = 1;
    }
    return 0;
}

int cl2_sriov_params(int count, char** list) { return cl2_validate_args_for_sriov(count, list); }

// The operation gets no words here; the argument function has to have filled the shared record
// before. The result is held across the pause and returned unchanged.
int cl2_sriov() {
    const int rc = nicsriov_sriov_implementation_main();
    CORE_dbg_pause(__func__);
    return rc;
}

int cl2_validate_args_for_vfsriov(int count, char** list) {
    if (!start_form(NICSRIOV_KIND_VF, count, list)) return CLI_ERR_CLI_INV;
    if (any_null(count, list)) return CLI_ERR_CLI_INV;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    // The words given are checked in order before their count, so a wrong
    // word is named as such; a count refusal names the last word given.
    if (int rc = target_word(input, list[0], false)) return rc;
    static constexpr Selection kVf = {"-vfsriov", "vf_inst", NICSRIOV_VF_ALL, NICSRIOV_VF_ONE, 1, 63};
    if (count >= 2)
        if (int rc = selection_word(kVf, list[1], &input.vf_selection, &input.vf_number)) return rc;
    if (count >= 3)
        if (int rc = vf_action(input, list[2])) return rc;
    // With too few words the last one is named even though it passed its own check: "1 5" is
    // refused with 5 as the suspected word.
    if (count != 3 && count != 4) return suspected(list[count - 1]);
    // This range test relies on the four VF setting actions having consecutive codes from
    // NICSRIOV_ACTION_VF_SET_MAC to NICSRIOV_ACTION_VF_SET_BANDWIDTH. Another action placed
    // between them would start to demand a value.
    const bool needs_value =
        input.action >= NICSRIOV_ACTION_VF_SET_MAC && input.action <= NICSRIOV_ACTION_VF_SET_BANDWIDTH;
    // A fourth word after a list or details action is accepted and ignored.
    if (!needs_value) return 0;
    if (count == 3) return CLI_ERR_CLI_INV;
    return vf_value(input, list[3]);
}

int cl2_validate_args_for_vpsriov(int count, char** list) {
    if (!start_form(NICSRIOV_KIND_VP, count, list)) return CLI_ERR_CLI_INV;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    static constexpr Selection kVp = {"-vpsriov", "vp_inst", NICSRIOV_VP_ALL, NICSRIOV_VP_ONE, 1, INT_MAX};
    // The target and selection are stored before the action word is looked at, so a refused action
    // leaves a partly filled record.
    if (int rc = three_words(count, list, kVp, &input.vp_selection, &input.vp_number)) return rc;
    if (nutils_str_eq_vplist(list[2])) input.action = NICSRIOV_ACTION_VP_LIST;
    else if (nutils_str_eq_vpinfo(list[2]) || nutils_str_eq_vpstatus(list[2]))
        input.action = NICSRIOV_ACTION_VP_DETAILS;
    else return suspected_after("-vpsriov", list[2]);
    return 0;
}

int cl2_validate_args_for_vmqsriov(int count, char** list) {
    if (!start_form(NICSRIOV_KIND_VMQ, count, list)) return CLI_ERR_CLI_INV;
    NICSRIOV_USER_INPUT& input = *nicsriov_get_user_input();
    static constexpr Selection kVmq = {"-vmqsriov", "vmq_inst", NICSRIOV_VMQ_ALL, NICSRIOV_VMQ_ONE, 1, INT_MAX};
    if (int rc = three_words(count, list, kVmq, &input.vmq_selection, &input.vmq_number)) return rc;
    // "vmqlist" has no operation of its own.
    if (!nutils_str_eq_vmqinfo(list[2]) && !nutils_str_eq_vmqstatus(list[2]))
        return suspected_after("-vmqsriov", list[2]);
    input.action = NICSRIOV_ACTION_VMQ_DETAILS;
    return 0;
}

int cl2_vfsriov_params(int count, char** list) { return cl2_validate_args_for_vfsriov(count, list); }

int cl2_vfsriov() {
    const int rc = nicsriov_vfsriov_implementation_main();
    CORE_dbg_pause(__func__);
    return rc;
}

int cl2_vpsriov_params(int count, char** list) { return cl2_validate_args_for_vpsriov(count, list); }

int cl2_vpsriov() {
    const int rc = nicsriov_vpsriov_implementation_main();
    CORE_dbg_pause(__func__);
    return rc;
}
