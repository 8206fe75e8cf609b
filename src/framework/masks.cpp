// Feature masks: the token language of the mask-bit keys, mask computation,
// built-in default patterns, validation and the CLI's own mask.
#include "framework/cfgn.h"

#include "framework/tracen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace {

// `number` is the value cfgn_getOS returns and `prefix` the start of the tokens that apply to that
// system, as in "L64-1" for number 6.
struct OsRow {
    int number;
    const char* name;
    const char* prefix;
};
const OsRow kOs[] = {
    {1, "Windows x86", "W86"}, {2, "Windows x64", "W64"}, {3, "Solaris x86", "S86"},
    {4, "Solaris Sparc", "SSP"}, {5, "Linux x86", "L86"}, {6, "Linux x64", "L64"},
    {7, "ESX", "VM"},
};

// Token families in the order the exclusive-token check walks them.
const char* const kFamilies[] = {"ALL", "W86", "W64", "S86", "SSP", "L86", "L64", "VM"};

// `word` goes into the key names built by cfgn_get_tag_name. `default_pattern` is read by
// apply_pattern with bit 31 leftmost; "u" leaves a bit as it is.
struct MaskType {
    int type;
    const char* word;
    const char* default_pattern;
};
// The order matters: the cfgn_superimpose_mask_defaults_4_ functions pick their row by a fixed
// index.
const MaskType kMaskTypes[] = {
    {CFGN_MASK_TYPE_VNTOOLS, "vntools", "uuuuuuuuuuuuuuuuuuuuuuuuuuu00u00"},
    {CFGN_MASK_TYPE_NPAR, "npar", "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuu00"},
    {CFGN_MASK_TYPE_NETWQMAPI, "netwqmapi", "uuuuuuuuuuuuuuuuuuuuuuuuu00100uu"},
    {CFGN_MASK_TYPE_LANVORA, "lanvora", "uuuuuuuuuuuuuuuuuuuuuuuuu0000000"},
};

int g_superimpose_defaults = 0;  // cfgn_superimpose_cli_default_bitmask
int g_simulated_os = CFGN_OS_NONE;  // loc_symulated_OS
// Replaced as a whole by cfgn_feature_update and read bit by bit by the
// cfgn_get_lanvora_bitmask1_bit_value functions. It is 0 until the first update.
uint32_t g_features = 0;  // cfgn_features

const MaskType* mask_type(int type) {
    for (const MaskType& m : kMaskTypes)
        if (m.type == type) return &m;
    return nullptr;
}

// Finds the key of a bit by stepping from the key of bit 0, so the 32 keys of a mask must lie one
// after another in CFGN_TRACE_CONFIG. The result points into the live configuration. Null means an
// unknown type, a mask number other than 1 or a bit outside 0 to 31.
const CFGN_TEXT* bit_key(int type, int mask_num, int bit) {
    if (!mask_type(type) || mask_num != 1 || bit < 0 || bit > 31) return nullptr;
    CFGN_TRACE_CONFIG* c = cfgn_get_trace_cfg_values();
    const CFGN_TEXT* first[] = {&c->net_cli_trace_param_vntools_mask_1_bit_0,
                                &c->net_cli_trace_param_npar_mask_1_bit_0,
                                &c->net_cli_trace_param_netwqmapi_mask_1_bit_0,
                                &c->net_cli_trace_param_lanvora_mask_1_bit_0};
    // Type numbers start at 1 and must follow the order of the array above.
    return first[type - 1] + bit;
}

// Calls `each` with the tokens of `text`, separated by single blanks (a tab
// belongs to its token), until it returns true. The masks are evaluated bit
// by bit for every system at each start: the tokens are views, not copies.
template <class Each>
void for_each_token(std::string_view text, Each each) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t blank = text.find(' ', pos);
        if (blank == std::string_view::npos) blank = text.size();
        // Two blanks in a row give an empty token, which is skipped. `pos` then moves behind the
        // blank; at the end of the text it becomes size + 1 and ends the loop.
        if (blank > pos && each(text.substr(pos, blank - pos))) return;
        pos = blank + 1;
    }
}

std::vector<std::string> split_any(const std::string& text, const char* delimiters) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : text) {
        if (std::strchr(delimiters, ch)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The first character stands for bit 31: "1u0" sets bit 31, leaves bit 30 alone and clears bit 29.
// Characters beyond the 32nd are ignored, and a shorter pattern leaves the low bits alone.
void apply_pattern(uint32_t& mask, const std::string& pattern) {
    for (size_t i = 0; i < pattern.size() && i < 32; ++i) {
        const uint32_t bit = 1u << (31 - i);
        if (pattern[i] == '1') mask |= bit;
        else if (pattern[i] == '0') mask &= ~bit;
    }
}

std::string key_name(int type, int mask_num, int bit) {
    char name[128] = "";
    cfgn_get_tag_name(type, mask_num, bit, name, sizeof name);
    return name;
}

}  // namespace

// Copies the text of one key, cut to `size`, together with its active flag. On failure neither
// output is written.
int cfgn_get_bit_cfgvalue(int type, int mask_num, int bit, char* buffer, int size, int* active) {
    if (!buffer || !active || size <= 0) return CFGN_FAIL;
    const CFGN_TEXT* key = bit_key(type, mask_num, bit);
    if (!key) return CFGN_FAIL;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", key->value);
    *active = key->active;
    return 0;
}

namespace {

// Whether `token` is `prefix` followed by "-" and `digit`, in any case.
bool is_setting(std::string_view token, const char* prefix, char digit) {
    // The length is compared first, so the later tests stay inside the view, which has no
    // terminator. For "L64-1" the prefix has 3 characters and the token 5.
    const size_t n = std::strlen(prefix);
    return token.size() == n + 2 && strncasecmp(token.data(), prefix, n) == 0 && token[n] == '-' &&
           token[n + 1] == digit;
}

// What one token sets a bit to on the running (or simulated) system: 1, 0,
// or -1 when it says nothing for that system.
int token_code(std::string_view token, int mask_num, int bit) {
    const int os = cfgn_getOS();
    int result = -1;
    if (token.empty()) {
        result = -1;
    } else if (is_setting(token, "ALL", '1')) {
        result = 1;
    } else if (is_setting(token, "ALL", '0')) {
        result = 0;
    } else {
        // Only the row of the current system counts: on Linux x64 "L64-0" gives 0, while "W64-0"
        // and "L64-U" leave the result at -1.
        for (const OsRow& r : kOs) {
            if (r.number != os) continue;
            if (is_setting(token, r.prefix, '1')) result = 1;
            else if (is_setting(token, r.prefix, '0')) result = 0;
        }
    }
    // Asked first because this runs for each token of each bit, and the description is only needed
    // for the trace. It is copied out of a static buffer.
    if (tracen_is_written(TRACEN_LEVEL_TRACE)) {
        const std::string desc = cfgn_getOSDescription(os);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "OS = %d\n", os);
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "%s\n", desc.c_str());
        TRACEN_LOG(TRACEN_LEVEL_TRACE, "mask=%d bit=%d OS=%s token=%.*s set_to=%d\n", mask_num, bit,
                   desc.c_str(), static_cast<int>(token.size()), token.data(), result);
    }
    return result;
}

// The code of the first token of `text` that sets the bit, else -1.
int suppression_code(std::string_view text, int mask_num, int bit) {
    int code = -1;
    // Only the first 1023 characters are read, and the first token that applies decides. On Linux
    // x64 "W64-1 L64-0 ALL-1" gives 0: the first token is for another system and the last is not
    // reached.
    for_each_token(text.substr(0, 1023), [&](std::string_view token) {
        const int r = token_code(token, mask_num, bit);
        if (r != 0 && r != 1) return false;
        code = r;
        return true;
    });
    return code;
}

}  // namespace

// Judges a single token, where cfgn_get_BIT_SuppressionCode takes a whole key text. With
// `evaluate` at 0 the answer is -1, the same as for a token that does not apply.
int cfgn_get_BIT_SuppressionCode_impl(const char* token, int evaluate, int type, int mask_num,
                                      int bit) {
    (void)type;
    if (!evaluate) return -1;
    return token_code(token ? token : "", mask_num, bit);
}

int cfgn_get_BIT_SuppressionCode(const char* text, int* code, int type, int mask_num, int bit) {
    (void)type;
    if (!code) return CFGN_FAIL;
    *code = suppression_code(text ? text : "", mask_num, bit);
    return 0;
}

// Applies the 32 keys of one mask to the value passed in. Bits whose key says nothing for the
// current system keep their value, so the caller's starting mask matters.
int cfgn_update_mask(uint32_t* mask, int type, int mask_num, int announce) {
    if (!mask) return CFGN_FAIL;
    const uint32_t before = *mask;
    // Records what happened to each bit in the notation of the default patterns, bit 31 first, for
    // the messages below.
    char ops[33];
    std::memset(ops, 'u', 32);
    ops[32] = '\0';
    int status = 0;
    for (int bit = 0; bit < 32; ++bit) {
        // The key's text read in place (what cfgn_get_bit_cfgvalue copies out).
        const CFGN_TEXT* key = bit_key(type, mask_num, bit);
        // Whether a key exists depends here only on the type and the mask number, so the status is
        // the same for each bit and the last one can be returned.
        status = key ? 0 : CFGN_FAIL;
        const int code = key ? suppression_code(key->value, mask_num, bit) : -1;
        if (code == 1) {
            *mask |= 1u << bit;
            ops[31 - bit] = '1';
        } else if (code == 0) {
            *mask &= ~(1u << bit);
            ops[31 - bit] = '0';
        }
    }
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "MASK: before setting=0x%08x; setting operations(%s); after setting: mask=0x%08x "
               "mask_type: %d mask_num: %d\n",
               before, ops, *mask, type, mask_num);
    // The user sees the message only if the caller asks for it and the configuration switches it
    // on.
    if (announce == 1 && cfgn_display_extra_messages_for_mask_setting() == 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "MASK: before setting=0x%08x; setting operations(%s); after setting: "
                   "mask=0x%08x  mask_type: %d mask_num: %d\n",
                   before, ops, *mask, type, mask_num);
    }
    return status;
}

// Applies a pattern whatever the superimpose switch says; cfgn_superimpose_mask_defaults is the
// entry that honours it. A null pattern changes nothing.
int cfgn_set_mask_impl(uint32_t* mask, const char* pattern, int type, int mask_num, int announce) {
    if (!mask) return CFGN_FAIL;
    const uint32_t before = *mask;
    const std::string p = pattern ? pattern : "";
    apply_pattern(*mask, p);
    const std::string bin = cfgn_get_bin_str(*mask);
    TRACEN_LOG(TRACEN_LEVEL_TRACE,
               "Superimposing for bitmaks=0x%08x; with \"%s\"; after setting: mask=0x%08x (%s)  "
               "mask_type: %d mask_num: %d\n",
               before, p.c_str(), *mask, bin.c_str(), type, mask_num);
    if (announce == 1 && cfgn_display_extra_messages_for_mask_setting() == 1) {
        TRACEN_LOG(TRACEN_LEVEL_USER,
                   "Superimposing for bitmaks=0x%08x; with \"%s\"; after setting: mask=0x%08x "
                   "(%s)  mask_type: %d mask_num: %d\n",
                   before, p.c_str(), *mask, bin.c_str(), type, mask_num);
    }
    return 0;
}

int cfgn_superimpose_mask_defaults(uint32_t* mask, const char* pattern, int type, int mask_num,
                                   int announce) {
    if (!mask) return CFGN_FAIL;
    // With the switch at 0 the mask is left untouched, and this counts as success.
    if (g_superimpose_defaults == 0) {
        TRACEN_LOG(TRACEN_LEVEL_TRACE,
                   "No CLI default will be used for mask_type: %d mask_num: %d ; lanvora.cfg will "
                   "be used\n",
                   type, mask_num);
        return 0;
    }
    return cfgn_set_mask_impl(mask, pattern, type, mask_num, announce);
}

int cfgn_superimpose_mask_defaults_4_vntools(uint32_t* mask, int mask_num, int announce) {
    return cfgn_superimpose_mask_defaults(mask, kMaskTypes[0].default_pattern,
                                          CFGN_MASK_TYPE_VNTOOLS, mask_num, announce);
}
int cfgn_superimpose_mask_defaults_4_npar(uint32_t* mask, int mask_num, int announce) {
    return cfgn_superimpose_mask_defaults(mask, kMaskTypes[1].default_pattern, CFGN_MASK_TYPE_NPAR,
                                          mask_num, announce);
}
int cfgn_superimpose_mask_defaults_4_netwqmapi(uint32_t* mask, int mask_num, int announce) {
    return cfgn_superimpose_mask_defaults(mask, kMaskTypes[2].default_pattern,
                                          CFGN_MASK_TYPE_NETWQMAPI, mask_num, announce);
}
int cfgn_superimpose_mask_defaults_4_lanvora(uint32_t* mask, int mask_num, int announce) {
    return cfgn_superimpose_mask_defaults(mask, kMaskTypes[3].default_pattern,
                                          CFGN_MASK_TYPE_LANVORA, mask_num, announce);
}

void cfgn_set_superimpose_cli_default_bitmask(int value) { g_superimpose_defaults = value; }
int cfgn_get_superimpose_cli_default_bitmask() { return g_superimpose_defaults; }

// A simulated system takes precedence over Linux x64, so cfgn_set_simulated_OS changes how each
// later token is judged.
int cfgn_getOS() { return g_simulated_os != CFGN_OS_NONE ? g_simulated_os : CFGN_OS_LINUX_X64; }

// Accepts 1 to 7, or CFGN_OS_NONE to end the simulation. Any other number also ends a running
// simulation and returns 1.
int cfgn_set_simulated_OS(int os) {
    if ((os >= 1 && os <= 7) || os == CFGN_OS_NONE) {
        g_simulated_os = os;
        return 0;
    }
    g_simulated_os = CFGN_OS_NONE;
    return 1;
}

int cfgn_get_simulated_OS() { return g_simulated_os; }

// Returns a static buffer that the next call overwrites, so keep a copy if it is needed longer. 6
// gives "Linux x64 (6)", 7 gives "ESX" without a number and 9 gives "Unsupported (9)".
const char* cfgn_getOSDescription(int os) {
    static char desc[32];
    for (const OsRow& r : kOs) {
        if (r.number != os) continue;
        if (os == 7) std::snprintf(desc, sizeof desc, "%s", r.name);
        else std::snprintf(desc, sizeof desc, "%s (%d)", r.name, r.number);
        return desc;
    }
    std::snprintf(desc, sizeof desc, "Unsupported (%d)", os);
    return desc;
}

const char* cfgn_getBitDescription(int type, int mask_num, int bit) {
    static char desc[96];
    const MaskType* m = mask_type(type);
    std::snprintf(desc, sizeof desc, "mask-type: %s mask-num: %d bit: %d", m ? m->word : "unknown",
                  mask_num, bit);
    return desc;
}

// Builds names such as "net.cli.trace.param.npar.mask.1.bit.5". Only the type is checked; mask
// number and bit are printed as given.
int cfgn_get_tag_name(int type, int mask_num, int bit, char* buffer, int size) {
    const MaskType* m = mask_type(type);
    if (!m || !buffer || size <= 0) return CFGN_FAIL;
    std::snprintf(buffer, static_cast<size_t>(size), "net.cli.trace.param.%s.mask.%d.bit.%d",
                  m->word, mask_num, bit);
    return 0;
}

// Reads at most `size` characters. Null or empty text returns 1 and leaves `count` alone; text
// made of delimiters alone succeeds with a count of 0.
int cfgn_get_subtokens_count(const char* text, int size, int* count, const char* delimiters) {
    if (!text || !*text || size <= 0 || !count || !delimiters) return 1;
    *count = static_cast<int>(split_any(std::string(text, strnlen(text, static_cast<size_t>(size))),
                                        delimiters)
                                  .size());
    return 0;
}

// The index starts at 0 and empty tokens are not counted: with "," as delimiter, index 1 of "a,,b"
// is "b". Past the last token it returns 1 and leaves `token` unchanged.
int cfgn_get_token_of_idx(int index, const char* text, char* token, int size,
                          const char* delimiters) {
    if (index < 0 || !text || !*text || !token || size <= 0 || !delimiters) return 1;
    std::vector<std::string> tokens = split_any(text, delimiters);
    if (static_cast<size_t>(index) >= tokens.size()) return 1;
    std::snprintf(token, static_cast<size_t>(size), "%s", tokens[static_cast<size_t>(index)].c_str());
    return 0;
}

// Accepts a family name plus "-1", "-0" or "-U" in any case. "-U" is valid although token_code
// draws no setting from it.
int cfgn_is_token_valid(const char* token) {
    if (!token) return 0;
    for (const char* family : kFamilies) {
        for (const char* op : {"-1", "-0", "-U"}) {
            if (strcasecmp(token, (std::string(family) + op).c_str()) == 0) return 1;
        }
    }
    return 0;
}

// Returns a static buffer that the next call overwrites. Bit 31 comes first, so 5 ends in "101".
const char* cfgn_get_bin_str(uint32_t value) {
    static char bin[33];
    for (int i = 0; i < 32; ++i) bin[i] = (value & (1u << (31 - i))) ? '1' : '0';
    bin[32] = '\0';
    return bin;
}

int cfgn_display_extra_messages_for_mask_setting() {
    const CFGN_BOOL& s = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_03;
    return s.active && s.value == 1 ? 1 : 0;
}

// Changes the live configuration. Both fields are needed, since the query above tests the active
// flag as well as the value.
void cfgn_force_display_extra_messages_for_mask_setting() {
    CFGN_BOOL& s = cfgn_get_trace_cfg_values()->net_cli_trace_generic_params_03;
    s.value = 1;
    s.active = 1;
}

// Returns the start of `text`, not the place of the match, so the result serves only as a yes or
// no.
const char* cfgn_starstr_ignore_case(const char* text, const char* part) {
    // Exclusive tokens are looked for in their upper-case spelling only.
    if (!text || !part) return nullptr;
    return std::strstr(text, part) ? text : nullptr;
}

// Tests the three pairs separately, so a text with "L64-1", "L64-0" and "L64-U" gets three
// warnings. They go to the trace in any case and to the user only with `announce` at 1; the result
// is 0 either way.
int cfgn_validate_repeated_tokens_impl(int announce, const char* text, const char* family,
                                       const char* tag) {
    static const char* const kPairs[][2] = {{"-1", "-0"}, {"-1", "-U"}, {"-0", "-U"}};
    for (const auto& pair : kPairs) {
        const std::string a = std::string(family) + pair[0];
        const std::string b = std::string(family) + pair[1];
        if (cfgn_starstr_ignore_case(text, a.c_str()) && cfgn_starstr_ignore_case(text, b.c_str())) {
            if (announce == 1) {
                TRACEN_LOG(TRACEN_LEVEL_USER,
                           "Warning: Tokens: %s and %s are exclusive for tag: \"%s\"\n", a.c_str(),
                           b.c_str(), tag);
            }
            TRACEN_LOG(TRACEN_LEVEL_TRACE,
                       "Warning: Tokens: %s and %s are exclusive for tag: \"%s\"\n", a.c_str(),
                       b.c_str(), tag);
        }
    }
    return 0;
}

int cfgn_validate_repeated_tokens(int announce, int type, int mask_num, int bit) {
    const CFGN_TEXT* key = bit_key(type, mask_num, bit);
    if (!key) return CFGN_FAIL;
    const std::string tag = key_name(type, mask_num, bit);
    for (const char* family : kFamilies)
        cfgn_validate_repeated_tokens_impl(announce, key->value, family, tag.c_str());
    return 0;
}

// Inactive keys are skipped. Bad tokens lead to warnings, not to a failure: CFGN_FAIL only means
// that the type or mask number is unknown.
int cfgn_validate_bitmasks_generic(int announce, int type, int mask_num) {
    for (int bit = 0; bit < 32; ++bit) {
        const CFGN_TEXT* key = bit_key(type, mask_num, bit);
        if (!key) return CFGN_FAIL;
        if (!key->active) continue;
        const std::string tag = key_name(type, mask_num, bit);
        // The callback returns false on both paths, so the walk goes on and each bad token is
        // reported, not just the first.
        for_each_token(key->value, [&](std::string_view view) {
            const std::string token(view);
            if (cfgn_is_token_valid(token.c_str())) return false;
            if (announce == 1) {
                TRACEN_LOG(TRACEN_LEVEL_USER, "Warning: Invalid token: \"%s\" following \"%s\"\n",
                           token.c_str(), tag.c_str());
            }
            TRACEN_LOG(TRACEN_LEVEL_TRACE, "Warning: Invalid token: \"%s\" following tag: \"%s\"\n",
                       token.c_str(), tag.c_str());
            return false;
        });
        cfgn_validate_repeated_tokens(announce, type, mask_num, bit);
    }
    return 0;
}

int cfgn_validate_exception_check_1(int announce, int type, int mask_num) {
    (void)announce;
    // A dry run: the result is only traced, never handed to a component.
    uint32_t mask = 0;
    return cfgn_update_mask(&mask, type, mask_num, 0);
}

int cfgn_validate_exception_check_1_for_each_OS(int announce) {
    for (int os = 1; os <= 7; ++os) {
        // Switches the system for the whole process, so any cfgn_getOS call made during the loop
        // sees the simulated one.
        cfgn_set_simulated_OS(os);
        for (int pass = 0; pass < 2; ++pass) {
            cfgn_validate_exception_check_1(announce, CFGN_MASK_TYPE_VNTOOLS, 1);
            cfgn_validate_exception_check_1(announce, CFGN_MASK_TYPE_NPAR, 1);
        }
    }
    // Ends the simulation altogether; one that was set before the call is not restored.
    cfgn_set_simulated_OS(CFGN_OS_NONE);
    return 0;
}

// Token warnings are announced to the user, while the dry runs for the seven systems are only
// traced. A simulated system has to be set after this call, as the dry runs reset it.
int cfgn_validate_bitmasks() {
    for (const MaskType& m : kMaskTypes) cfgn_validate_bitmasks_generic(1, m.type, 1);
    cfgn_validate_exception_check_1_for_each_OS(0);
    return 0;
}

void cfgn_feature_init() { g_features = 0; }
uint32_t cfgn_feature_get() { return g_features; }
int cfgn_feature_update(const uint32_t* mask) {
    if (!mask) return CFGN_FAIL;
    g_features = *mask;
    return 0;
}

// Reports a bit outside 0 to 31 as CFGN_FAIL. With features 0x6, bit 1 gives 1 and bit 0 gives 0.
int cfgn_get_lanvora_bitmask1_bit_value(int bit, int* value) {
    if (!value || bit < 0 || bit > 31) return CFGN_FAIL;
    *value = (g_features >> bit) & 1u;
    return 0;
}

// Returns the bit directly, so a number out of range cannot be told from a cleared bit.
int cfgn_get_lanvora_bitmask1_bit_value_v2(int bit) {
    if (bit < 0 || bit > 31) return 0;
    return static_cast<int>((g_features >> bit) & 1u);
}

// An active key is in force when its text has an "l" or "L" anywhere; the rest of the text does
// not matter.
int cfgn_feature_switch_in_force(const CFGN_TEXT* key) {
    if (!key || !key->active) return 0;
    return std::strchr(key->value, 'l') || std::strchr(key->value, 'L') ? 1 : 0;
}
